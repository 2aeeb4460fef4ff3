#include "platform/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "platform/log.h"

extern char** environ;

namespace Platform {

namespace {

// Handlers that already ended are collected at the next open, so none lingers as a zombie for
// long and the game never waits for a browser.
std::vector<pid_t>& Running() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapEnded() {
    auto& pids = Running();
    for (auto it = pids.begin(); it != pids.end();) {
        int status = 0;
        const pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == 0) {
            ++it;
        } else {
            it = pids.erase(it);
        }
    }
}

bool IsWebAddress(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

std::vector<std::string> UrlHandlerCommand(const std::string& url) {
    return {"xdg-open", url};
}

bool OpenUrlWithSystemHandler(const std::string& url) {
    // A handler given something else (a file, an option) could do anything with it.
    if (!IsWebAddress(url)) {
        Log::Warning("Not a web address, not opened: {0}", url);
        return false;
    }
    ReapEnded();
    std::vector<std::string> args = UrlHandlerCommand(url);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Log::Warning("Cannot open {0}: {1}", url, std::strerror(rc));
        return false;
    }
    Running().push_back(pid);
    return true;
}

}  // namespace Platform
