#pragma once
// The desktop's notification service: show a notice now, take a shown one away. The game keeps
// its own schedule of reminders and asks this only when one is due; the desktop knows nothing of
// fire times or repeats. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Notifications {

struct Notice {
    std::string title;
    std::string text;
    std::string icon;  // a name the desktop's icon theme knows, or empty
};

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

}  // namespace Platform::Notifications
