#pragma once
// The program around the World: command line, the frame loop over a backend (a window, or
// nothing when headless), application lifecycle and the application-wide settings that game
// code may change (target frame rate, running in the background, the development flag).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/world.h"

namespace Platform {

class PerfLog;

// Settings game code reads and writes while the app runs.
class Application {
  public:
    static int TargetFrameRate() { return _targetFrameRate; }
    // <= 0: as fast as the display allows.
    static void SetTargetFrameRate(int fps) { _targetFrameRate = fps; }
    static bool RunInBackground() { return _runInBackground; }
    // Off: while the window is in the background the world is paused and no frames run.
    static void SetRunInBackground(bool on) { _runInBackground = on; }
    // A development build (debug configuration or TM_DEVELOPMENT=1 in the environment).
    static bool IsDebugBuild();
    static void SetDebugBuild(bool on) { _debugOverride = on ? 1 : 0; }
    static std::string Identifier() { return "com.tilemeadow.game"; }
    // The project's version, as the build sets it.
    static std::string Version();
    // Asks the running world to stop after this frame.
    static void Quit();
    // Opens a link in the system browser; the backend installs the opener (headless: logs it).
    static void OpenURL(const std::string& url);
    static void SetUrlOpener(std::function<void(const std::string&)> opener) {
        _urlOpener = std::move(opener);
    }
    // Brings the game's window to the front (another copy of the game was started and asked);
    // the window backend installs the raiser, headless there is nothing to raise.
    static void RaiseWindow();
    static void SetWindowRaiser(std::function<void()> raiser) { _windowRaiser = std::move(raiser); }
    // Any thread: the window is raised on the main thread at the frame loop's next turn. The
    // loop looks for it itself, not through MainThreadQueue: that queue is drained by the world,
    // which stands still while the window is in the background, just when it is to be raised.
    static void RequestRaise();
    // Main thread (the frame loop): raises the window once if asked since the last call.
    static bool ServeRaiseRequest();
    // Asked after the save when the player closes the window: false keeps the app running (the
    // game could not save and asks the player first). Quit() and signals do not ask.
    static void SetCloseGuard(std::function<bool()> guard) { _closeGuard = std::move(guard); }
    static bool MayClose() { return !_closeGuard || _closeGuard(); }
    static void Reset();
    // The code Run returns when the world quit without a failure of the app itself (a second
    // copy of the game that refuses to start, for instance); 0 unless game code sets it.
    static void SetExitCode(int code) { _exitCode = code; }
    static int ExitCode() { return _exitCode; }
    // The run has no window and no player to ask (set by App from its options).
    static bool Headless() { return _headless; }
    static void SetHeadless(bool on) { _headless = on; }
    // Frames follow the real clock (a window without --fixed-dt); false before App runs, so
    // tests and tools step in fixed frames and stay the same from run to run.
    static bool RealTimeFrames() { return _realTimeFrames; }
    static void SetRealTimeFrames(bool on) { _realTimeFrames = on; }

  private:
    static inline int _exitCode = 0;
    static inline bool _headless = false;
    static inline bool _realTimeFrames = false;
    static inline int _targetFrameRate = 60;
    static inline bool _runInBackground = false;
    static inline int _debugOverride = -1;
    static inline std::function<void(const std::string&)> _urlOpener;
    static inline std::function<void()> _windowRaiser;
    static inline std::atomic<bool> _raiseRequested{false};
    static inline std::function<bool()> _closeGuard;
};

struct AppOptions {
    bool headless = false;
    int frames = 0;     // > 0: stop after this many frames
    float fixedDt = 0;  // > 0: every frame is this long (headless: 1/60 unless given)
    std::optional<std::uint64_t> seed;
    // Moves the wall clock the game sees (a day later, or back): eggs, spins and daily rewards
    // can be tried without waiting. Negative allowed.
    double clockOffsetSeconds = 0;
    // Seconds since 1970 (UTC): the wall clock the game sees at the start, which then moves on
    // with the run's own frames instead of the machine's clock, so a seeded fixed-step run sees the
    // same instants every time. --clock-offset moves it further.
    std::optional<double> clockAtUnixSeconds;
    std::string dataDir;
    std::string screenshot;  // PNG of the last frame (windowed backends)
    // Only this part of the frame goes into the screenshot (pixels from the top left); all of it
    // while cropWidth is 0.
    int cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
    // > 0: the screen is exactly this many pixels (a window of that size, or the headless
    // screen), whatever the display; 0: the backend's own choice.
    int windowWidth = 0;
    int windowHeight = 0;
    // One line per second of frame times and memory to this file (a long run can be charted).
    std::string perfLog;
    // Info lines are written out in a release build too (they always are in a development one).
    bool verbose = false;
    bool help = false;
};

// Parses the command line (argv[0] is skipped). On a bad argument returns nothing and sets
// error to a line naming it; unknown arguments are errors, so a typo is never ignored.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error);
std::optional<AppOptions> ParseAppOptions(int argc, const char* const* argv, std::string& error);
std::string AppUsage(const std::string& program);
// Adds usage lines of options a program takes out before ParseAppOptions (its own flags);
// AppUsage shows them after its own. The same lines added twice show once.
void AddAppUsage(const std::string& lines);
// Applies the options that must hold before any asset exists: the seed and the data folder.
void ApplyAppOptions(const AppOptions& options);

// Input: pointer, key or typed input arrived (it is in Input's queue). Exposed: the window was
// uncovered, shown or resized, so its picture must be drawn again.
enum class AppEvent { FocusLost, FocusGained, Minimized, Restored, CloseRequested, Input, Exposed };

// What the frame loop runs on. PollEvents feeds pointer and key input into Input's queue and
// reports lifecycle events; Render draws the world and its interface.
class IPlatformBackend {
  public:
    virtual ~IPlatformBackend() = default;
    // False when the backend cannot run (no display); the reason is logged.
    virtual bool Init(const AppOptions& options) = 0;
    virtual void PollEvents(std::vector<AppEvent>& events) = 0;
    virtual void Render(World& world) = 0;
    // Saves what Render drew as a PNG; false (logged) when it cannot.
    virtual bool SaveScreenshot(const std::string& file) = 0;
    virtual void Present() = 0;
    // True when Present waits for the display, so the loop need not sleep.
    virtual bool VSynced() const = 0;
    // Seconds on a steady clock (frame timing).
    virtual double Now() const = 0;
    virtual void Sleep(double seconds) = 0;
    // True when WaitForEvent wakes for input, window events and main-thread notices (a real
    // window): then a loop on real time rests while nothing on screen can change.
    virtual bool CanWaitForEvents() const { return false; }
    // Waits until an event is queued for PollEvents or the seconds pass; true when one came.
    virtual bool WaitForEvent(double seconds) {
        Sleep(seconds);
        return false;
    }
    virtual void Shutdown() = 0;
};

// No window, no audio, no real time: every frame lasts the fixed frame time. Tests script
// lifecycle events by frame number.
class HeadlessBackend final : public IPlatformBackend {
  public:
    HeadlessBackend() = default;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;
    ~HeadlessBackend() override { Shutdown(); }
    // Delivers the event in the poll of that frame (frames count from 0).
    void ScheduleEvent(int frame, AppEvent e) { _scheduled.emplace(frame, e); }
    // Runs at the start of each frame's poll, before events (a test's scripted input).
    std::function<void(int frame)> onPoll;
    int RenderCount() const { return _renders; }

    bool Init(const AppOptions& options) override;
    void PollEvents(std::vector<AppEvent>& events) override;
    void Render(World&) override { ++_renders; }
    bool SaveScreenshot(const std::string& file) override;
    void Present() override {}
    bool VSynced() const override { return true; }
    double Now() const override { return _now; }
    void Sleep(double seconds) override { _now += seconds; }
    void Shutdown() override;
    // Forgets the scripted events and counters (tests reuse one backend for several runs).
    void Reset();

  private:
    std::multimap<int, AppEvent> _scheduled;
    int _frame = 0;
    int _renders = 0;
    double _now = 0;
};

// Runs frames until the game quits, the window closes or the frame limit is reached:
//   poll events -> lifecycle (pause BEFORE anything else, so stores are saved) -> step the
//   world -> audio -> render -> present -> wait for the next frame when not vsynced.
// On real time over a backend that can wait for events, the picture rests when nothing moves:
// a frame is drawn only when its fingerprint (picture_state.h) differs from the last one drawn,
// or input or a window event came (the fingerprint is taken only after a step in which something
// ran, World::LastStepMayHaveChanged); and while nothing is pending (no task waiting for frames or
// a condition, no animator playing, no main-thread notice, no Update due now, nothing drawn or
// put in for a moment) the loop waits for the next event or the nearest deadline of a task or an
// Update (Component::UpdateDueIn), however far off, with no wake-up of its own. The time rested
// passes on the clocks at once (Time::Skip) and the step after it is one frame long. Headless and fixed-step
// runs, and runs of a set number of frames (--frames: tools that stop or take a picture at frame N), step and
// draw every frame. At the end it tells the world once that the app goes to the background (the save), unless
// that was the last thing it heard anyway. While it runs, an interrupt, terminate or hang-up
// signal (Ctrl-C, a shutdown, the terminal closed) ends it the same way, with the save, whatever
// the backend; a signal the process was started to ignore stays ignored.
class App {
  public:
    App(World& world, IPlatformBackend& backend, AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    // 0 on a clean end; 1 when the backend could not start.
    int Run();
    // The same loop a turn at a time, for a host that calls back once a frame instead of letting
    // Run block (the browser): Begin (Run's codes when it fails), Turn until Done, then End.
    // A turn that ends on a wait says Rest; a backend that cannot block has set up its wake-up
    // by then, and the next turn counts the time rested.
    enum class TurnResult { Again, Rest, Done };
    int Begin();
    TurnResult Turn();
    int End();
    int FramesRun() const { return _frames; }
    // Frames drawn, and waits for an event while nothing was pending (tests, the idle tool).
    int FramesDrawn() const { return _drawn; }
    int Rests() const { return _rests; }
    // How long the loop keeps stepping every frame after a drawn frame or input, for what
    // reacts a few frames later.
    static constexpr double kAwakeAfterChange = 0.1;
    bool Paused() const { return _paused; }

    // World walks that looked for a changed picture (the idle tool's count).
    int Fingerprints() const { return _fingerprints; }

  private:
    // What the event pump leaves the frame to do.
    enum class Pumped { Run, Away, Close };
    // Event pump: the backend's events, the close signals and the pause that saves.
    Pumped PumpEvents();
    // Away from the window: the world stands still, the picture is kept up when asked.
    void ShowWhileAway();
    // Update step: the world and the audio, by a fixed or a real, clamped frame time.
    float StepWorld();
    // Draw step: renders and presents when the picture can have changed; true when it drew.
    bool DrawFrame(bool lastFrame, PerfLog& perfLog, float dt);
    // Frame pacer: rests until the next event or deadline when nothing is pending, else waits
    // out the rest of the frame's period unless the display did; true when it rested.
    bool PaceFrame(double frameStart, bool drew);
    bool TryRest(double frameStart, double period);
    // The time the last turn's rest or time away took, counted on the clocks.
    void CountLastWait();
    void LogWakes() const;
    void Pause(bool paused);
    // What one run of the loop carries from frame to frame.
    struct Loop {
        bool rests = false;
        bool redraw = true;  // the first frame is always drawn
        std::uint64_t drawnPicture = 0;
        double last = 0;        // the steady time the world was last stepped to
        double lastChange = 0;  // when a frame was last drawn
        std::string awakeBy;    // what kept the last frame from resting, for --verbose
        std::map<std::string, int> wakes;
        // What the last turn ended on a wait for: the next turn first counts the time it took.
        enum class After { Nothing, Rest, Away } after = After::Nothing;
        double restFrame = 1.0 / 60;
    };
    struct RunState;
    std::unique_ptr<RunState> _run;
    World& _world;
    IPlatformBackend& _backend;
    AppOptions _options;
    int _frames = 0;
    int _drawn = 0;
    int _rests = 0;
    int _fingerprints = 0;
    bool _paused = false;
    Loop _loop;
    std::vector<AppEvent> _events;
    bool _minimized = false;
    bool _unfocused = false;
};

}  // namespace Platform
