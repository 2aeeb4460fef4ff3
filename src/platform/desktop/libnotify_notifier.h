#pragma once
// The desktop notifier over libnotify (the freedesktop notification service on the session bus).
// Its own library, so the rest of the game and every test stay free of a desktop.
#include <functional>
#include <memory>
#include <string>

#include "platform/notifications.h"

namespace Platform::Desktop {

// A notifier that names itself `appName` to the desktop. Never null; when the session has no
// notification service its Available() answers false and Post shows nothing. `iconFor` turns the
// icon a notice names into what the desktop is sent (empty: sent as it is).
std::shared_ptr<Notifications::IDesktopNotifier> MakeLibnotifyNotifier(
    const std::string& appName, std::function<std::string(const std::string&)> iconFor = nullptr);

}  // namespace Platform::Desktop
