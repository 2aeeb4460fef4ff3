// Tile Meadow: the game. A window with sound by default; --headless runs the same frames with
// no display at all (tests, CI, servers).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "persistence/data_manager.h"
#include "platform/app.h"
#include "platform/cache_file.h"
#include "platform/clock.h"
#include "platform/files.h"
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
#ifdef TM_HAVE_SDL
#include "platform/sdl/sdl_backend.h"
#endif
#ifdef TM_HAVE_LIBNOTIFY
#include "platform/desktop/libnotify_notifier.h"
#endif

namespace {

void InstallDesktopNotifier() {
#ifdef TM_HAVE_LIBNOTIFY
    Platform::Notifications::DesktopNotifier::Set(Platform::Desktop::MakeLibnotifyNotifier("Tile Meadow"));
#endif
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
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    bool systemctl = false;
    for (std::string dir; !systemctl && std::getline(dirs, dir, ':');)
        systemctl = !dir.empty() && ::access((fs::path(dir) / "systemctl").c_str(), X_OK) == 0;
    if (!systemctl) {
        Platform::Log::Info("No systemctl: reminders are shown only while the game runs");
        return;
    }
    Platform::Notifications::DeliveryTimer::Set(Platform::Notifications::MakeSystemdUserTimer(kUnit));
}

// Run by the reminder timer while the game is closed: show what is due, then exit.
int DeliverReminders(const Platform::AppOptions& options) {
    Platform::ApplyAppOptions(options);
    InstallDesktopNotifier();
    Packs::NotificationManager::ReminderSchedule schedule;
    const auto result = Packs::NotificationManager::DeliverReminders(
        schedule, Platform::Notifications::DesktopNotifier::Get(), Platform::Clock::Now());
    std::printf("tile-meadow: %d reminder(s) shown, %d kept\n", result.posted, result.kept);
    Platform::Notifications::DesktopNotifier::Set(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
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
        world.LoadSceneNow(0);
        code = app.Run();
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
