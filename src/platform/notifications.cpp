/*
 * Holds the one installed desktop notifier and answers with a do-nothing notifier while there is
 * none, so callers of Get need no null check.
 */
#include "platform/notifications.h"

namespace Platform::Notifications {

namespace {

class NoDesktop final : public IDesktopNotifier {
  public:
    bool Available() override { return false; }
    std::uint32_t Post(const Notice&, std::uint32_t) override { return 0; }
    bool Close(std::uint32_t) override { return false; }
};

std::shared_ptr<IDesktopNotifier>& Current() {
    static std::shared_ptr<IDesktopNotifier> notifier;
    return notifier;
}

}  // namespace

IDesktopNotifier& DesktopNotifier::Get() {
    static NoDesktop none;
    auto& current = Current();
    // The result is a bare reference; do not keep it across a Set, which releases the share held
    // here.
    return current ? *current : none;
}

void DesktopNotifier::Set(std::shared_ptr<IDesktopNotifier> notifier) {
    Current() = std::move(notifier);
}

bool DesktopNotifier::Installed() {
    return Current() != nullptr;
}

}  // namespace Platform::Notifications
