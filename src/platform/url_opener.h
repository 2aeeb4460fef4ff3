#pragma once
// Opens a link with the desktop's own handler (xdg-open). The link is passed as one argument to
// the handler, never through a shell, so nothing in it can run as a command.
#include <string>
#include <vector>

namespace Platform {

// The argument vector the handler is started with.
std::vector<std::string> UrlHandlerCommand(const std::string& url);
// Starts the handler and does not wait for it; false (logged) when it could not be started or
// the link is not a web address.
bool OpenUrlWithSystemHandler(const std::string& url);

}  // namespace Platform
