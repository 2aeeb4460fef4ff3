#include "platform/app.h"

#include <fmt/format.h>
#include <semaphore.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/interface_object.h"
#include "platform/log.h"
#include "platform/main_thread.h"
#include "platform/perf_counters.h"
#include "platform/picture_state.h"
#include "platform/random.h"
#include "platform/threads.h"
#include "platform/time.h"

namespace Platform {

// ---------------------------------------------------------------- Application
std::string Application::Version() {
#ifdef TM_VERSION
    return TM_VERSION;
#else
    return "0.0.0";
#endif
}

// The override decides first (-1 means none), then the environment variable, then the build type.
// A non-empty variable other than "0" counts as yes, even "false".
bool Application::IsDebugBuild() {
    if (_debugOverride >= 0) return _debugOverride == 1;
    if (const char* e = std::getenv("TM_DEVELOPMENT"); e && *e) return std::string(e) != "0";
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void Application::Quit() {
    // Without a current world this does nothing. Run looks at the world's quit request after
    // stepping, so the frame in progress is still rendered.
    if (World::HasCurrent()) World::Current().Quit();
}

void Application::OpenURL(const std::string& url) {
    if (_urlOpener) {
        _urlOpener(url);
        return;
    }
    Log::Info("Open URL: {0}", url);
}

void Application::RaiseWindow() {
    Log::Info("Another copy of the game asked this one to come to the front");
    if (_windowRaiser) _windowRaiser();
}

void Application::RequestRaise() {
    _raiseRequested = true;
    MainThreadQueue::Wake();
}

bool Application::ServeRaiseRequest() {
    if (!_raiseRequested.exchange(false)) return false;
    RaiseWindow();
    return true;
}

void Application::Reset() {
    _targetFrameRate = 60;
    _runInBackground = false;
    _debugOverride = -1;
    _urlOpener = nullptr;
    _windowRaiser = nullptr;
    _closeGuard = nullptr;
    _exitCode = 0;
    _raiseRequested = false;
    _headless = false;
    _realTimeFrames = false;
}

// ---------------------------------------------------------------- command line
namespace {
bool ParseInt(const std::string& s, long long& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}
bool ParseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// The flags that stand alone; false: a is not one of them.
bool SetSwitch(const std::string& a, AppOptions& o) {
    if (a == "--headless")
        o.headless = true;
    else if (a == "--verbose")
        o.verbose = true;
    else if (a == "--help" || a == "-h")
        o.help = true;
    else
        return false;
    return true;
}

// Each flag that takes a value checks it here; false with error set names what it wants.
bool SetFrames(const std::string& v, AppOptions& o, std::string& error) {
    long long n = 0;
    if (!ParseInt(v, n) || n <= 0 || n > 1'000'000'000) {
        error = "--frames wants a whole number above 0, not '" + v + "'";
        return false;
    }
    o.frames = static_cast<int>(n);
    return true;
}

bool SetFixedDt(const std::string& v, AppOptions& o, std::string& error) {
    if (!ParseFloat(v, o.fixedDt) || o.fixedDt <= 0 || o.fixedDt > 1) {
        error = "--fixed-dt wants seconds above 0 and at most 1, not '" + v + "'";
        return false;
    }
    return true;
}

bool SetSeed(const std::string& v, AppOptions& o, std::string& error) {
    long long n = 0;
    if (!ParseInt(v, n) || n < 0) {
        error = "--seed wants a whole number of 0 or more, not '" + v + "'";
        return false;
    }
    o.seed = static_cast<std::uint64_t>(n);
    return true;
}

bool SetClockOffset(const std::string& v, AppOptions& o, std::string& error) {
    double seconds = 0;
    // A century either way tries any wait; much more runs off the calendar DateTime holds.
    if (!ParseDouble(v, seconds) || !(std::abs(seconds) <= 3.2e9)) {
        error = "--clock-offset wants seconds (negative allowed), not '" + v + "'";
        return false;
    }
    o.clockOffsetSeconds = seconds;
    return true;
}

bool SetClockAt(const std::string& v, AppOptions& o, std::string& error) {
    double seconds = 0;
    // From 1970 to the last instant a save's date can hold, less a century of offsets.
    if (!ParseDouble(v, seconds) || seconds < 0 || seconds > 2.5e11) {
        error = "--clock-at wants seconds since 1970 (UTC), not '" + v + "'";
        return false;
    }
    o.clockAtUnixSeconds = seconds;
    return true;
}

// A flag naming a file or folder takes any name but an empty one.
bool SetName(const std::string& v, std::string& out, const char* empty, std::string& error) {
    out = v;
    if (out.empty()) {
        error = empty;
        return false;
    }
    return true;
}

bool SetDataDir(const std::string& v, AppOptions& o, std::string& error) {
    return SetName(v, o.dataDir, "--data-dir wants a folder", error);
}

bool SetScreenshot(const std::string& v, AppOptions& o, std::string& error) {
    return SetName(v, o.screenshot, "--screenshot wants a file name", error);
}

bool SetPerfLog(const std::string& v, AppOptions& o, std::string& error) {
    return SetName(v, o.perfLog, "--perf-log wants a file name", error);
}

bool SetScreenshotCrop(const std::string& v, AppOptions& o, std::string& error) {
    long long n[4] = {};
    std::size_t from = 0;
    bool ok = true;
    for (int part = 0; part < 4 && ok; ++part) {
        const std::size_t comma = part < 3 ? v.find(',', from) : v.size();
        ok = comma != std::string::npos && ParseInt(v.substr(from, comma - from), n[part]) && n[part] >= 0 &&
             n[part] <= 8192;
        from = comma + 1;
    }
    if (!ok || n[2] == 0 || n[3] == 0) {
        error = "--screenshot-crop wants X,Y,WIDTH,HEIGHT in pixels from the top left, not '" + v + "'";
        return false;
    }
    o.cropX = static_cast<int>(n[0]);
    o.cropY = static_cast<int>(n[1]);
    o.cropWidth = static_cast<int>(n[2]);
    o.cropHeight = static_cast<int>(n[3]);
    return true;
}

bool SetWindow(const std::string& v, AppOptions& o, std::string& error) {
    const std::size_t x = v.find('x');
    long long w = 0, h = 0;
    // Below the window's smallest size or beyond any display is a typo, not a wish.
    if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 180 ||
        h < 180 || w > 8192 || h > 8192) {
        error = "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '" + v + "'";
        return false;
    }
    o.windowWidth = static_cast<int>(w);
    o.windowHeight = static_cast<int>(h);
    return true;
}

struct ValueFlag {
    const char* name;
    bool (*set)(const std::string& value, AppOptions& o, std::string& error);
};
constexpr ValueFlag kValueFlags[] = {
    {"--frames", SetFrames},
    {"--fixed-dt", SetFixedDt},
    {"--seed", SetSeed},
    {"--clock-offset", SetClockOffset},
    {"--clock-at", SetClockAt},
    {"--data-dir", SetDataDir},
    {"--screenshot", SetScreenshot},
    {"--screenshot-crop", SetScreenshotCrop},
    {"--perf-log", SetPerfLog},
    {"--window", SetWindow},
};

const ValueFlag* FindValueFlag(const std::string& a) {
    for (const ValueFlag& f : kValueFlags)
        if (a == f.name) return &f;
    return nullptr;
}
}  // namespace

std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (SetSwitch(a, o)) continue;
        const ValueFlag* flag = FindValueFlag(a);
        if (!flag) {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        if (!flag->set(args[++i], o, error)) return std::nullopt;
    }
    return o;
}

std::optional<AppOptions> ParseAppOptions(int argc, const char* const* argv, std::string& error) {
    std::vector<std::string> args;
    // Skips the program name in argv[0].
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseAppOptions(args, error);
}

namespace {
std::vector<std::string>& ExtraUsage() {
    static std::vector<std::string> lines;
    return lines;
}
}  // namespace

// Text already added is ignored, so a module may register more than once. AppUsage joins the
// blocks as they are, so each must bring its own final line break.
void AddAppUsage(const std::string& lines) {
    auto& all = ExtraUsage();
    if (std::find(all.begin(), all.end(), lines) == all.end()) all.push_back(lines);
}

std::string AppUsage(const std::string& program) {
    std::string extra;
    for (const auto& l : ExtraUsage()) extra += l;
    return "usage: " + program +
           " [--headless] [--frames N] [--fixed-dt S] [--seed N] [--data-dir DIR] [--screenshot FILE.png]"
           " [--screenshot-crop X,Y,W,H]"
           " [--window WxH] [--clock-offset SECONDS] [--clock-at UNIX_SECONDS] [--perf-log FILE] "
           "[--verbose]\n"
           "  --headless         no window, no sound (fixed 1/60 s frames unless --fixed-dt)\n"
           "  --frames N         stop after N frames (the game saves as when sent to the background)\n"
           "  --fixed-dt S       every frame lasts S seconds\n"
           "  --seed N           seed of the random source (deals, effects)\n"
           "  --data-dir DIR     folder of the save files\n"
           "  --screenshot FILE  save the last frame as PNG (windowed only)\n"
           "  --screenshot-crop X,Y,W,H  only that part of it (pixels from the top left)\n"
           "  --window WxH       a screen of exactly W x H pixels (phone, tablet or desktop shapes)\n"
           "  --clock-offset S   the game's wall clock runs S seconds ahead (negative: behind)\n"
           "  --clock-at T       the game's wall clock starts at T seconds since 1970 (UTC, plus any\n"
           "                     --clock-offset) and runs with the frames: a seeded headless run replays\n"
           "  --perf-log FILE    one line per second of frame times and memory (CSV) to FILE\n"
           "  --verbose          log info lines too (warnings and errors are always logged)\n" +
           extra;
}

void ApplyAppOptions(const AppOptions& options) {
    if (options.seed) Random::Seed(*options.seed);
    if (!options.dataDir.empty()) Files::SetPersistentDataPath(options.dataDir);
    if (options.clockOffsetSeconds != 0) Clock::SetOffset(TimeSpan::FromSeconds(options.clockOffsetSeconds));
    if (options.clockAtUnixSeconds) {
        // Whole ticks from the start plus the run's own time: in a fixed-step run that is frames
        // times the step, whatever the machine's clock and load.
        const DateTime start(
            DateTime::UnixEpochTicks +
                static_cast<std::int64_t>(*options.clockAtUnixSeconds * TimeSpan::TicksPerSecond),
            DateTimeKind::Utc);
        Clock::SetSource([start] {
            return start.Add(TimeSpan::FromTicks(
                static_cast<std::int64_t>(Time::RealtimeSinceStartup() * TimeSpan::TicksPerSecond)));
        });
    }
    if (options.verbose) Log::SetVerbose(true);
}

// ---------------------------------------------------------------- close signals
namespace {
volatile std::sig_atomic_t g_closeSignal = 0;
// Posted from the handler (sem_post is safe there) so a loop resting without a deadline hears the
// signal: the watcher thread turns it into a main-thread notice, which wakes the wait.
sem_t g_closeSignalPosted;
extern "C" void OnCloseSignal(int) {
    g_closeSignal = 1;
    sem_post(&g_closeSignalPosted);
}

// Turns the signals that end a session into a close with the save for as long as it lives.
class CloseSignals {
  public:
    CloseSignals() {
        g_closeSignal = 0;
        sem_init(&g_closeSignalPosted, 0, 0);
        _watcher = std::thread([this] {
            for (;;) {
                while (sem_wait(&g_closeSignalPosted) != 0) {
                }
                if (_stopping.load()) return;
                MainThreadQueue::Post([] {});
            }
        });
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            _previous[i] = std::signal(kSignals[i], OnCloseSignal);
            // Started under nohup or in the background with the signal ignored: keep it so.
            if (_previous[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
        }
    }
    ~CloseSignals() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            std::signal(kSignals[i], _previous[i] == SIG_ERR ? SIG_DFL : _previous[i]);
        _stopping = true;
        sem_post(&g_closeSignalPosted);
        _watcher.join();
        sem_destroy(&g_closeSignalPosted);
    }
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;
    static bool Take() {
        if (!g_closeSignal) return false;
        g_closeSignal = 0;
        return true;
    }

  private:
    using Handler = void (*)(int);
    static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
    std::array<Handler, 3> _previous{};
    std::atomic<bool> _stopping{false};
    std::thread _watcher;
};
}  // namespace

// ---------------------------------------------------------------- headless backend
bool HeadlessBackend::Init(const AppOptions& options) {
    // Scheduled events are keyed by frame, so counting restarts with each run.
    _frame = 0;
    if (options.windowWidth > 0 && options.windowHeight > 0)
        Camera::SetScreenSize(options.windowWidth, options.windowHeight);
    return true;
}

void HeadlessBackend::PollEvents(std::vector<AppEvent>& events) {
    // The hook runs before the schedule is looked up, so it can still add events for this very
    // frame.
    if (onPoll) onPoll(_frame);
    auto [lo, hi] = _scheduled.equal_range(_frame);
    for (auto it = lo; it != hi; ++it) events.push_back(it->second);
    ++_frame;
}

void HeadlessBackend::Shutdown() {}

void HeadlessBackend::Reset() {
    _scheduled.clear();
    onPoll = nullptr;
    _frame = _renders = 0;
    _now = 0;
}

bool HeadlessBackend::SaveScreenshot(const std::string& file) {
    Log::Warning("No screenshot in headless mode: {0}", file);
    return false;
}

// ---------------------------------------------------------------- App
App::App(World& world, IPlatformBackend& backend, AppOptions options)
    : _world(world), _backend(backend), _options(std::move(options)) {
    if (_options.headless && _options.fixedDt <= 0) _options.fixedDt = 1.0f / 60.0f;
    Application::SetHeadless(_options.headless);
    Application::SetRealTimeFrames(_options.fixedDt <= 0);
}

// Passes on changes only. Run calls it every frame, yet the world hears of a pause or a return
// once.
void App::Pause(bool paused) {
    if (_paused == paused) return;
    _paused = paused;
    _world.SendApplicationPause(paused);
}

namespace {
// One line each time what keeps a window stepping changes: the way to find out why it does not
// rest, without a line a frame.
void LogAwake(const Component* by, const char* what, std::string& last) {
    std::string now = std::string(what) + " " + (by ? ShortTypeName(typeid(*by)) : std::string("?"));
    if (by && by->gameObject()) now += " on " + by->gameObject()->Name();
    if (now == last) return;
    last = now;
    Log::Info("Kept awake by {0}", now);
}
}  // namespace

// What a run holds from Begin to End besides the loop's own state.
struct App::RunState {
    PerfLog perfLog;
    std::optional<CloseSignals> signals;
};

App::~App() = default;

int App::Run() {
    if (const int failed = Begin(); failed != 0) return failed;
    while (Turn() != TurnResult::Done) {
    }
    return End();
}

int App::Begin() {
    if (!_backend.Init(_options)) return 1;
    _run = std::make_unique<RunState>();
    if (!_options.perfLog.empty()) {
        std::string error;
        // A long run that charts nothing would be found out only at its end.
        if (!_run->perfLog.Open(_options.perfLog, error)) {
            Log::Error("{0}", error);
            std::fprintf(stderr, "%s\n", error.c_str());
            _backend.Shutdown();
            _run.reset();
            return 2;
        }
    }
    // After the backend's start, so these handlers are the ones in force while frames run. A
    // build without threads has no signals to hear either.
    if constexpr (Threads::kAvailable) _run->signals.emplace();
    // Resting needs real time and a backend that wakes for events. Fixed steps, and runs of a
    // set number of frames (tools that stop or take a picture at frame N), run every frame.
    _loop = Loop{};
    _loop.rests = _options.fixedDt <= 0 && _options.frames <= 0 && _backend.CanWaitForEvents();
    _loop.last = _loop.lastChange = _backend.Now();
    return 0;
}

App::TurnResult App::Turn() {
    CountLastWait();
    // After the wait is counted: a quit that came while resting ends with the clocks up to date.
    if (_world.QuitRequested()) return TurnResult::Done;
    const double frameStart = _backend.Now();
    const Pumped pumped = PumpEvents();
    if (pumped == Pumped::Close) return TurnResult::Done;
    if (pumped == Pumped::Away) {
        ShowWhileAway();
        return TurnResult::Rest;
    }
    const float dt = StepWorld();
    const bool lastFrame = (_options.frames > 0 && _frames >= _options.frames) || _world.QuitRequested();
    const bool drew = DrawFrame(lastFrame, _run->perfLog, dt);
    if (lastFrame) return TurnResult::Done;
    return PaceFrame(frameStart, drew) ? TurnResult::Rest : TurnResult::Again;
}

int App::End() {
    // Leaving is going to the background for good: the stores save here, once.
    Pause(true);
    if (_run) _run->signals.reset();
    _run.reset();
    if (_options.verbose) LogWakes();
    _backend.Shutdown();
    return Application::ExitCode();
}

App::Pumped App::PumpEvents() {
    _events.clear();
    _backend.PollEvents(_events);
    // Before the pause below: a window in the background is the one to bring up.
    Application::ServeRaiseRequest();
    bool asked = false;
    for (AppEvent e : _events) {
        switch (e) {
            case AppEvent::FocusLost:
                _unfocused = true;
                break;
            case AppEvent::FocusGained:
                _unfocused = false;
                break;
            case AppEvent::Minimized:
                _minimized = true;
                break;
            case AppEvent::Restored:
                _minimized = false;
                break;
            case AppEvent::CloseRequested:
                asked = true;
                break;
            case AppEvent::Input:
            case AppEvent::Exposed:
                break;
        }
        if (e != AppEvent::CloseRequested) _loop.redraw = true;
    }
    const bool signalled = CloseSignals::Take();
    bool closing = asked || signalled;
    // The save must happen before anything else can run or the process can end.
    bool background = closing || _minimized || _unfocused;
    if (background) Pause(true);
    if (closing && !signalled && !Application::MayClose()) {
        Log::Warning("Close refused: the game asks the player first");
        closing = false;
        background = _minimized || _unfocused;
    }
    if (closing) return Pumped::Close;
    if (background && !Application::RunInBackground()) return Pumped::Away;
    if (!background) Pause(false);
    return Pumped::Run;
}

void App::ShowWhileAway() {
    // Nothing runs while away; a visible but unfocused window keeps showing the game, drawn
    // again only when the window asks (the world stands still).
    if (!_minimized && (_loop.redraw || !_loop.rests)) {
        _backend.Render(_world);
        _backend.Present();
        ++_drawn;
        _loop.redraw = false;
    }
    if (_loop.rests)
        _backend.WaitForEvent(0.05);
    else
        _backend.Sleep(0.05);
    _loop.after = Loop::After::Away;
}

float App::StepWorld() {
    float dt = _options.fixedDt;
    if (dt <= 0) {
        const double now = _backend.Now();
        // A long stall (a dragged window, a debugger) must not turn into one huge step.
        dt = static_cast<float>(std::clamp(now - _loop.last, 0.0, 0.1));
        _loop.last = now;
    }
    _world.Step(dt);
    Audio::Update(dt);
    ++_frames;
    return dt;
}

bool App::DrawFrame(bool lastFrame, PerfLog& perfLog, float dt) {
    bool draw = true;
    if (_loop.rests) {
        // A step in which nothing ran that could move, show or change anything leaves the
        // picture as it was: no walk over the world to find that out.
        if (_loop.redraw || _world.LastStepMayHaveChanged()) {
            const std::uint64_t picture = PictureFingerprint(_world);
            draw = _loop.redraw || picture != _loop.drawnPicture;
            _loop.drawnPicture = picture;
            ++_fingerprints;
        } else {
            draw = false;
        }
        if (lastFrame && !_options.screenshot.empty()) draw = true;
    }
    if (draw) {
        PhaseTimer timer(FramePhase::Render);
        _backend.Render(_world);
        ++_drawn;
        _loop.redraw = false;
        _loop.lastChange = _backend.Now();
    }
    if (perfLog.IsOpen() && PerfCounters::FramesCounted() > 0)
        perfLog.OnFrame(Time::RealtimeSinceStartup(), dt, PerfCounters::LastFrameSeconds(),
                        PerfCounters::LastFrame());
    if (lastFrame && !_options.screenshot.empty()) _backend.SaveScreenshot(_options.screenshot);
    if (draw) {
        // The software renderer runs its queued draws here: most of a frame's cost.
        PhaseTimer timer(FramePhase::Render);
        _backend.Present();
    }
    return draw;
}

bool App::PaceFrame(double frameStart, bool drew) {
    const int fps = Application::TargetFrameRate();
    // A frame not presented does not wait for the display: pace it like an unsynced one.
    const double period = fps > 0 ? 1.0 / fps : (drew ? 0.0 : 1.0 / 60);
    if (_loop.rests && !drew && _backend.Now() - _loop.lastChange >= kAwakeAfterChange &&
        TryRest(frameStart, period))
        return true;
    if (!(drew && _backend.VSynced()) && period > 0) {
        const double wait = period - (_backend.Now() - frameStart);
        if (wait > 0) _backend.Sleep(wait);
    }
    return false;
}

bool App::TryRest(double frameStart, double period) {
    const World::TaskWake wake = _world.NextTaskWake();
    if (_options.verbose && wake.everyFrame) LogAwake(wake.by, "a task of", _loop.awakeBy);
    if (wake.everyFrame || Animator::AnyPlaying() || MainThreadQueue::Pending() != 0) return false;
    const World::UpdateWake updates = _world.NextUpdateWake();
    const double due = std::min(wake.seconds, updates.seconds);
    if (due <= 0) {
        if (_options.verbose) LogAwake(updates.by, "the Update of", _loop.awakeBy);
        return false;
    }
    // Until the next deadline (reckoned from the time the world was stepped to), but never
    // sooner than the next frame would have come. No deadline at all waits for an event
    // however long that takes.
    const double untilDeadline = _loop.last + due - _backend.Now();
    const double untilFrame = period - (_backend.Now() - frameStart);
    const double wait = std::max(untilDeadline, untilFrame);
    ++_rests;
    const bool woken = wait > 0 && _backend.WaitForEvent(wait);
    if (_options.verbose && !woken && std::isfinite(due)) {
        // What the rest ended for, tallied for the log at the end (the way to find a poll).
        const Component* by = wake.seconds <= updates.seconds ? wake.nearest : updates.by;
        std::string what = wake.seconds <= updates.seconds ? "a timed task of " : "the Update of ";
        what += by ? ShortTypeName(typeid(*by)) : std::string("?");
        if (by && by->gameObject()) what += " on " + by->gameObject()->Name();
        ++_loop.wakes[what];
    }
    // The time rested is counted at the start of the next turn: a backend that cannot block
    // (the page) comes back only when the wait is over.
    _loop.restFrame = period > 0 ? period : 1.0 / 60;
    _loop.after = Loop::After::Rest;
    return true;
}

void App::CountLastWait() {
    switch (std::exchange(_loop.after, Loop::After::Nothing)) {
        case Loop::After::Nothing:
            return;
        case Loop::After::Away:
            _loop.last = _backend.Now();
            break;
        case Loop::After::Rest: {
            // The rest passes on both clocks at once and the next step is one frame long, so
            // what moves after the rest starts smoothly instead of jumping.
            const double rested = _backend.Now() - _loop.last - _loop.restFrame;
            if (rested > 0) {
                Time::Skip(rested);
                _loop.last += rested;
            }
            break;
        }
    }
    // A rest, or a time away, is not a slow frame.
    PerfCounters::Interrupt();
}

void App::LogWakes() const {
    if (!_loop.rests) return;
    std::string tally;
    for (const auto& [what, n] : _loop.wakes)
        tally += fmt::format("{}{} x {}", tally.empty() ? "" : "; ", n, what);
    Log::Info("Rests: {0}, frames drawn: {1} of {2}, fingerprints: {3}; rests ended by a deadline: {4}",
              _rests, _drawn, _frames, _fingerprints, tally.empty() ? std::string("none") : tally);
}

}  // namespace Platform
