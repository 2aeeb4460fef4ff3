#pragma once
// The desktop notifier over libnotify (the freedesktop notification service on the session bus).
// Its own library, so the rest of the game and every test stay free of a desktop.
#include <memory>
#include <string>

#include "platform/notifications.h"

namespace Platform::Desktop {

// A notifier that names itself `appName` to the desktop. Never null; when the session has no
// notification service its Available() answers false and Post shows nothing.
std::shared_ptr<Notifications::IDesktopNotifier> MakeLibnotifyNotifier(const std::string& appName);

}  // namespace Platform::Desktop
