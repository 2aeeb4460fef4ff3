/*
 * Holds the installed desktop notifier and delivery timer, and stands in a do-nothing object for
 * whichever is not set, so callers of Get need no null check. The systemd timer builds a systemctl
 * command and hands it to a CommandRunner, by default RunCommand, which starts the program and
 * waits for its exit code. LocateNoticeIcon chooses between a picture's file path and its theme
 * name.
 */
#include "platform/notifications.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "platform/log.h"

extern char** environ;

namespace Platform::Notifications {

namespace {

class NoTimer final : public IDeliveryTimer {
  public:
    // Reports success, so having no timer does not look like a failed switch.
    bool SetEnabled(bool) override { return true; }
};

std::shared_ptr<IDeliveryTimer>& CurrentTimer() {
    static std::shared_ptr<IDeliveryTimer> timer;
    return timer;
}

class SystemdUserTimer final : public IDeliveryTimer {
  public:
    SystemdUserTimer(std::string unit, CommandRunner run) : _unit(std::move(unit)), _run(std::move(run)) {}
    bool SetEnabled(bool enabled) override {
        // --no-block: the player's tap does not wait for the timer's first start.
        const std::vector<std::string> argv{
            "systemctl", "--user", "--no-block", enabled ? "enable" : "disable", "--now", _unit};
        std::string line;
        // Joined for the log lines alone; the runner gets the separate words, so no quoting is
        // needed.
        for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
        // An empty runner counts as a program that could not start.
        const int code = _run ? _run(argv) : -1;
        if (code == 0) {
            Log::Info("Reminder timer {0}: {1}", enabled ? "on" : "off", line);
            return true;
        }
        Log::Warning("Reminder timer not switched {0}: `{1}` {2}", enabled ? "on" : "off", line,
                     code < 0 ? std::string("could not start") : "ended with code " + std::to_string(code));
        return false;
    }

  private:
    std::string _unit;
    CommandRunner _run;
};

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
    // Holds a reference to the shared slot, so the result follows the latest Set; a caller should
    // not keep it across a Set, which may destroy the old notifier.
    auto& current = Current();
    return current ? *current : none;
}

void DesktopNotifier::Set(std::shared_ptr<IDesktopNotifier> notifier) {
    Current() = std::move(notifier);
}

bool DesktopNotifier::Installed() {
    return Current() != nullptr;
}

IDeliveryTimer& DeliveryTimer::Get() {
    static NoTimer none;
    auto& current = CurrentTimer();
    return current ? *current : none;
}

void DeliveryTimer::Set(std::shared_ptr<IDeliveryTimer> timer) {
    CurrentTimer() = std::move(timer);
}

int RunCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    // posix_spawnp takes pointers to non-const chars, hence the copy. The pointers in args lead
    // into these strings, so words must stay unchanged until the spawn.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    // The argument list has to end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait before the child ends; EINTR means wait again, any other
    // error gives up.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // An exit with code 3 gives 3; a child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LocateNoticeIcon(const std::string& themeName, const std::string& buildIconDir) {
    // With no build folder the theme name is returned without a warning, as this is the normal
    // case for an installed game.
    if (buildIconDir.empty() || themeName.empty()) return themeName;
    namespace fs = std::filesystem;
    // The size desktops draw notices at; the others are there for menus and launchers.
    const fs::path file = fs::path(buildIconDir) / "hicolor" / "128x128" / "apps" / (themeName + ".png");
    // The error_code overloads report a failed lookup through ec instead of throwing, so an
    // unreadable folder ends in the fallback below.
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return fs::absolute(file, ec).string();
    Log::Warning("Notice icon {0} not drawn in {1}; naming it by its theme name", themeName, buildIconDir);
    return themeName;
}

std::shared_ptr<IDeliveryTimer> MakeSystemdUserTimer(std::string unit, CommandRunner run) {
    return std::make_shared<SystemdUserTimer>(std::move(unit), std::move(run));
}

}  // namespace Platform::Notifications
