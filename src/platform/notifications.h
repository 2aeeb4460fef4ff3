#pragma once
// The desktop's notification service: show a notice now, take a shown one away. The game keeps
// its own schedule of reminders and asks this only when one is due; the desktop knows nothing of
// fire times or repeats. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Notifications {

struct Notice {
    std::string title;
    std::string text;
    std::string icon;  // a name the desktop's icon theme knows, an absolute file path, or empty
    // The label of the notice's default action (a click on it); empty for a notice with none.
    std::string defaultAction;
};

// The icon a notice names for a theme icon of the game's: an installed game passes the theme name
// (its package puts the pictures in the hicolor theme); a game run from its build tree passes the
// absolute path of the picture the build drew under `buildIconDir`, which no theme knows. A
// missing picture falls back to the theme name, logged.
std::string LocateNoticeIcon(const std::string& themeName, const std::string& buildIconDir);

class IDesktopNotifier {
  public:
    virtual ~IDesktopNotifier() = default;
    // Whether the desktop's service answers right now.
    virtual bool Available() = 0;
    // Shows the notice, in the place of the shown notice `replaces` (the desktop's id, 0 for
    // none). The desktop's id of the shown notice, 0 when it could not be shown.
    virtual std::uint32_t Post(const Notice& notice, std::uint32_t replaces) = 0;
    // Takes a shown notice away; false when the desktop did not take it.
    virtual bool Close(std::uint32_t shownId) = 0;
    // Waits at most `seconds` for a click on one of the notices this notifier posted with a
    // default action; true when one came. Returns early once all of them are closed, and at once
    // when there are none or the desktop does not do actions.
    virtual bool AwaitDefaultAction(double /*seconds*/) { return false; }
};

// The notifier the game uses, installed by the program. Until one is set, Get answers with one
// that is never available.
class DesktopNotifier {
  public:
    static IDesktopNotifier& Get();
    // Null uninstalls the notifier.
    static void Set(std::shared_ptr<IDesktopNotifier> notifier);
    static bool Installed();
};

// The system's timer that shows due notices while the game is closed (it runs the program's
// delivery). The player's yes switches it on and a no switches it off. Installed by the program
// only where such a timer is shipped beside it; until then switching does nothing.
class IDeliveryTimer {
  public:
    virtual ~IDeliveryTimer() = default;
    // False (logged) when the system would not switch it.
    virtual bool SetEnabled(bool enabled) = 0;
};

class DeliveryTimer {
  public:
    static IDeliveryTimer& Get();
    // Null uninstalls the timer.
    static void Set(std::shared_ptr<IDeliveryTimer> timer);
};

// Runs a program (argv[0] looked up on PATH) and gives its exit code, -1 when it could not start.
using CommandRunner = std::function<int(const std::vector<std::string>& argv)>;
// The runner that starts the program, with no shell between, and waits for it.
int RunCommand(const std::vector<std::string>& argv);

// A systemd user unit, switched with `systemctl --user enable|disable --now UNIT`.
std::shared_ptr<IDeliveryTimer> MakeSystemdUserTimer(std::string unit, CommandRunner run = RunCommand);

}  // namespace Platform::Notifications
