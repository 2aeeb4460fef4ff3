// Tile Meadow: the game. A window with sound by default; --headless runs the same frames with
// no display at all (tests, CI, servers).
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "persistence/data_manager.h"
#include "platform/app.h"
#include "platform/cache_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/instance_channel.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/world.h"
#include "puzzle/autoplay.h"
#include "rewards/rewards_autoplay.h"
#include "scenes/content_catalogue.h"
#include "scenes/content_check.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/reminders.h"
#include "scenes/startup_probe.h"
#include "services/notification_manager.h"
#include "services/score_services.h"
#include "services/standins/local_ads.h"
#include "shell/art_names.h"
#include "shell/diagnostics.h"
#include "shell/startup_scene.h"
#ifdef TM_HAVE_SDL
#include "platform/sdl/sdl_backend.h"
#endif
#ifdef TM_HAVE_LIBNOTIFY
#include "platform/desktop/libnotify_notifier.h"
#endif

namespace {

// The icons' folder of the build this program came from, when it runs from there; empty for an
// installed game, whose package put the icons in the theme.
std::string BuildIconDir() {
#ifdef TM_BUILD_ICON_DIR
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !Content::InstalledContentDir(exe.string()).empty()) return {};
    return TM_BUILD_ICON_DIR;
#else
    return {};
#endif
}

void InstallDesktopNotifier() {
#ifdef TM_HAVE_LIBNOTIFY
    Platform::Notifications::DesktopNotifier::Set(Platform::Desktop::MakeLibnotifyNotifier(
        "Tile Meadow", [dir = BuildIconDir()](const std::string& theme) {
            return Platform::Notifications::LocateNoticeIcon(theme, dir);
        }));
#endif
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    return false;
}

// The click on a reminder opens the game as the menu entry does: this program with no arguments,
// in a session of its own so it outlives the delivery run. Under the reminders' timer it goes into
// a scope of its own too: systemd ends what is left in a oneshot unit's group when the run exits.
// A copy already open keeps the save files; the new one then asks it to come to the front and ends.
void StartTheGame() {
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec) {
        Platform::Log::Warning("Reminder clicked, but the game's program is not known: {0}", ec.message());
        return;
    }
    std::vector<std::string> words;
    if (std::getenv("INVOCATION_ID") && OnPath("systemd-run"))
        words = {"systemd-run", "--user", "--scope", "--quiet"};
    words.push_back(exe);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (failed != 0)
        Platform::Log::Warning("Reminder clicked, but the game did not start: {0}", std::strerror(failed));
    else
        Platform::Log::Info("Reminder clicked: the game starts (process {0})", static_cast<long>(pid));
}

// An installed package ships the reminders' timer as a systemd user unit beside the program
// (/usr/games/../lib/systemd/user); the player's answer to the reminders question switches it for
// this user. A build tree has none (tools/install-reminders.sh installs one by hand).
void InstallDeliveryTimer() {
    namespace fs = std::filesystem;
    constexpr const char* kUnit = "tile-meadow-reminders.timer";
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !fs::exists(exe.parent_path().parent_path() / "lib/systemd/user" / kUnit, ec)) return;
    if (!OnPath("systemctl")) {
        Platform::Log::Info("No systemctl: reminders are shown only while the game runs");
        return;
    }
    Platform::Notifications::DeliveryTimer::Set(Platform::Notifications::MakeSystemdUserTimer(kUnit));
}

// How long a delivery run waits for a click on what it showed: about as long as a desktop shows a
// notice, and far below the timer's 15 minutes.
constexpr double kWaitForClickSeconds = 30.0;

// Run by the reminder timer while the game is closed: show what is due, then exit.
int DeliverReminders(const Platform::AppOptions& options) {
    Platform::ApplyAppOptions(options);
    InstallDesktopNotifier();
    Packs::NotificationManager::ReminderSchedule schedule;
    const auto result = Packs::NotificationManager::DeliverReminders(
        schedule, Platform::Notifications::DesktopNotifier::Get(), Platform::Clock::Now());
    std::printf("tile-meadow: %d reminder(s) shown, %d kept, %d older daily one(s) moved on\n", result.posted,
                result.kept, result.skipped);
    std::fflush(stdout);
    // A click reaches only the program that showed the notice, so the run stays a while for it;
    // it ends at once when the desktop closes every notice first or does not do actions.
    if (result.posted > 0 &&
        Platform::Notifications::DesktopNotifier::Get().AwaitDefaultAction(kWaitForClickSeconds))
        StartTheGame();
    Platform::Notifications::DesktopNotifier::Set(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures of a screen's size come and go (a background, a popup's panel). With a fixed
    // threshold each gets pages of its own that go back to the system when it is put away; the
    // allocator's moving threshold would soon place them in the heap, which never shrinks.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    std::string error;
    // The game's own flags (autoplay) come out first; the rest is the app runner's.
    std::vector<std::string> args(argv + 1, argv + argc);
    Platform::AddAppUsage(Services::Standins::StandinUsage());
    Platform::AddAppUsage(Content::FarmUsage());
    Platform::AddAppUsage(Services::ScoresUsage());
    Platform::AddAppUsage(Content::StartupProbeUsage());
    Platform::AddAppUsage(Platform::RendererUsage());
    Platform::RendererChoice rendererChoice = Platform::RendererChoice::Auto;
    const auto deliver = std::find(args.begin(), args.end(), "--deliver-reminders");
    const bool deliverReminders = deliver != args.end();
    if (deliverReminders) args.erase(deliver);
    // The rewards' stop moments come out before the puzzle's options, which know only their own.
    if (!Rewards::ExtractRewardsAutoplayOptions(args, Rewards::RewardsAutoplaySettings(), error) ||
        !Puzzle::ExtractAutoplayOptions(args, Puzzle::AutoplaySettings(), error) ||
        !Shell::ExtractDiagnosticsOptions(args, Shell::DiagnosticsSettings(), error) ||
        !Services::Standins::TakeStandinOptions(args, error) || !Content::TakeReminderOptions(args, error) ||
        !Services::TakeScoresOptions(args, error) || !Content::TakeFarmOptions(args, error) ||
        !Content::TakeStartupProbeOptions(args, error) ||
        !Platform::TakeRendererOption(args, rendererChoice, error)) {
        std::fprintf(stderr, "tile-meadow: %s\n", error.c_str());
        return 2;
    }
    const auto options = Platform::ParseAppOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "tile-meadow: %s\n%s", error.c_str(), Platform::AppUsage("tile-meadow").c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(Platform::AppUsage("tile-meadow").c_str(), stdout);
        return 0;
    }
    if (deliverReminders) return DeliverReminders(*options);
    Platform::ApplyAppOptions(*options);
    // From the first line on: the stores log as they are read, before any scene sets up.
    Platform::Log::SetMinimumLevel(Platform::Application::IsDebugBuild() || options->verbose
                                       ? Platform::LogLevel::Info
                                       : Platform::LogLevel::Warning);
    // Broken content would start a game with no levels or an interface of default sizes; say
    // which file and field instead, whatever the build (log output may be off).
    // The game is then built from these very objects: nothing reads a content file again.
    const std::shared_ptr<const Content::ContentCatalogue> content =
        Content::ReadContent(Content::ContentDir());
    if (!Content::ContentIsSound(*content, stderr)) return 2;
    // A game that cannot save must not start as if it could: the player would lose everything.
    if (!Platform::Files::PrepareDataFolder(error)) {
        std::fprintf(stderr, "tile-meadow: %s\n", error.c_str());
        return 2;
    }

    // A copy that answers holds the save files (it listens only once it has them): a window of
    // this one would only flash up to say so, so that copy comes to the front before any opens.
    // Headless runs and a copy that does not answer go on to the start-up scene, which refuses.
    if (!options->headless && Platform::InstanceChannel::AskToRaise(Platform::Files::PersistentDataPath()) ==
                                  Platform::InstanceChannel::Answer::Raised) {
        std::fputs("tile-meadow: Tile Meadow is already open in another window; it comes to the front\n",
                   stderr);
        return Shell::StartupScene::kAlreadyOpenExitCode;
    }

    // Warnings and errors also go to a file beside the saves, so a player's report of lost
    // progress can say what went wrong; a few hundred kilobytes at most, in three files.
    const std::string logFile =
        Platform::Files::Combine(Platform::Files::PersistentDataPath(), "tile-meadow.log");
    if (!Platform::Log::AddRotatingFile(logFile, 256 * 1024, 2, error))
        std::fprintf(stderr, "tile-meadow: %s\n", error.c_str());

    // Sounds and backgrounds made at one start are read back at the next.
    Platform::CacheFolder::Set(Platform::CacheFolder::Default());

    // A headless run (tests, CI, servers) has no desktop to show notices on, and must not wait
    // for a session bus that is not there.
    if (!options->headless) {
        InstallDesktopNotifier();
        InstallDeliveryTimer();
    }

    std::unique_ptr<Platform::IPlatformBackend> backend;
#ifdef TM_HAVE_SDL
    if (!options->headless) {
        Platform::SdlBackendOptions window;
        window.icon = Art::kTile;  // a tile, drawn like the ones on the board
        window.renderer = rendererChoice;
        backend = std::make_unique<Platform::SdlBackend>(window);
    }
#endif
    if (!backend) {
        if (!options->headless) Platform::Log::Warning("Built without a display; running headless");
        backend = std::make_unique<Platform::HeadlessBackend>();
    }

    // A run of fixed frames replays from its seed only if the ad stand-in's notices land in the
    // same frames whatever the machine's load.
    const bool fixedStep =
        dynamic_cast<Platform::HeadlessBackend*>(backend.get()) != nullptr || options->fixedDt > 0;
    if (fixedStep)
        Services::Standins::LocalAdsService::SetDefaultMode(
            Services::Standins::LocalAdsService::Mode::Lockstep);

    int code = 0;
    {
        Platform::World world;
        Content::CreateAssets(content);
        Content::RegisterScenes(world);
        Content::InstallStartupProbe(world);
        Platform::AppOptions run = *options;
        run.headless = run.headless || dynamic_cast<Platform::HeadlessBackend*>(backend.get()) != nullptr;
        Platform::App app(world, *backend, run);
        // The window must exist before the first scene is built: it sets the screen size the
        // camera fit and the interface read.
        if (!backend->Init(run)) {
            std::fputs("tile-meadow: no display; --headless runs the game without one\n", stderr);
            return 1;
        }
        Shell::StartupScene::SetOneCopyPerFolder(true);
        world.LoadSceneNow(0);
        code = app.Run();
        Platform::InstanceChannel::Stop();
        // A run nobody watches must not end as if all went well when its progress is not on disk.
        Platform::Scene* scene = world.ActiveScene();
        auto* saver = scene ? scene->FindObjectOfType<DataManager::DataManager>(true) : nullptr;
        if (code == 0 && saver && saver->LastSaveFailed()) {
            std::fputs("tile-meadow: the last save failed; the progress of this run is not on disk\n",
                       stderr);
            code = 3;
        }
    }
    Platform::Log::RemoveFile();
    Platform::Assets::Clear();
    Platform::Notifications::DesktopNotifier::Set(nullptr);
    Platform::Notifications::DeliveryTimer::Set(nullptr);
    return code;
}
