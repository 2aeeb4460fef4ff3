/*
 * Drives the application loop through scripted backends and judges it by the traces it leaves: a
 * journal of updates and pause notices, recorded sleeps and waits, and the times at which pictures
 * were drawn. Polling is the main way in: a poll delivers window events and can run a hook that
 * queues input, raises a signal or flips a flag, and the loop's answer is then read from the
 * journal. On the fake clocks time moves by known amounts, so expected frames and waits can be
 * worked out by hand. Application, time, clock, folder and signal settings are process-wide, so
 * they are reset or put back around the tests that touch them. Option parsing, the data folder and
 * the picture fingerprint are checked directly, without running the loop.
 */
#include "platform/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/main_thread.h"
#include "platform/particles.h"
#include "platform/perf_counters.h"
#include "platform/picture_state.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "support/test_world.h"

namespace {
using namespace Platform;

// Writes what it sees into a shared journal: every frame's update and every pause notice.
class Probe : public Component {
    TM_COMPONENT(Probe)
  public:
    // Owned by the test. It has to be set before the first frame, because Update and the pause
    // notice write through it without a null check.
    std::vector<std::string>* journal = nullptr;
    // The default of -1 never matches, since the frame count is already 1 at the first comparison.
    int quitAtFrame = -1;
    // Counts across runs, so a test that runs the loop again sets it back to 0; otherwise
    // quitAtFrame would be compared with a total that includes the earlier run.
    int frames = 0;
    void Update() override {
        journal->push_back("update");
        // The journal entry comes first, so the frame that asks to quit is itself recorded:
        // quitAtFrame = 4 leaves four updates.
        if (++frames == quitAtFrame) Application::Quit();
    }
    // It only journals frames: a resting window owes it none.
    double UpdateDueIn() const override { return kNotDue; }
    void OnApplicationPause(bool paused) override { journal->push_back(paused ? "pause" : "resume"); }
};

// Gives each test a world with one journalling probe and a headless backend. Tests schedule events
// on the backend, call Run, then compare Story() with the expected order of updates and pause
// notices.
class AppTest : public TestSupport::WorldTest {
  protected:
    // Application is reached through static calls, so its state is reset before the test as well
    // as after it; a quit or a setting from another test must not shape this run.
    AppTest() {
        Application::Reset();
        probe = scene().CreateObject("Probe")->AddComponent<Probe>();
        probe->journal = &journal;
    }
    ~AppTest() override { Application::Reset(); }

    // The options come in by value, so forcing headless does not change the caller's copy, which
    // some tests run again. The frame count is copied out because the App is gone once this
    // returns.
    int Run(AppOptions o) {
        o.headless = true;
        App app(world, backend, o);
        const int rc = app.Run();
        framesRun = app.FramesRun();
        return rc;
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), what));
    }
    // The journal with runs of updates collapsed to "update xN".
    std::string Story() const {
        // Walks the journal one run of equal entries at a time: i marks the start of the run and j
        // the first entry that differs. For update, update, pause the first pass has i = 0 and j =
        // 2 and gives "update x2"; the next has i = 2 and j = 3 and adds ", pause" with no count.
        // An empty journal gives an empty string.
        std::string out;
        for (std::size_t i = 0; i < journal.size();) {
            std::size_t j = i;
            while (j < journal.size() && journal[j] == journal[i]) ++j;
            if (!out.empty()) out += ", ";
            out += journal[i];
            if (j - i > 1) out += " x" + std::to_string(j - i);
            i = j;
        }
        return out;
    }

    HeadlessBackend backend;
    Probe* probe = nullptr;
    std::vector<std::string> journal;
    int framesRun = 0;
};

// Twelve steps of 0.05 s make 0.6 s of game time however fast the machine is. The single "pause"
// at the end is the notice on which a game saves, and it comes even though the run ended by its
// limit and nobody closed the window.
TEST_F(AppTest, FrameLimitRunsExactlyThatManyFixedFramesThenSavesOnce) {
    AppOptions o;
    o.frames = 12;
    o.fixedDt = 0.05f;
    EXPECT_EQ(Run(o), 0);
    EXPECT_EQ(framesRun, 12);
    EXPECT_EQ(Story(), "update x12, pause");
    EXPECT_NEAR(Time::GameTime(), 12 * 0.05, 1e-4);
}

// With no fixedDt given, sixty frames must add up to one second, which pins the default step at
// 1/60 s.
TEST_F(AppTest, HeadlessFramesDefaultToASixtiethOfASecond) {
    AppOptions o;
    o.frames = 60;
    Run(o);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 1.0, 1e-4);
}

// Poll indexes start at 0 and the poll comes before the update, so an event at index 5 is seen
// after the updates of polls 0 to 4: five of them.
TEST_F(AppTest, LifecycleEventsPauseBeforeAnythingElseRunsAndSaveOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, AppEvent>> events;  // poll index, event
        bool runInBackground;
        std::string story;
    };
    // The limit of 10 counts frames that ran, not polls. Minimised at poll 3 and restored at poll
    // 6, the world stands still for polls 3 to 5 and still gets 3 + 7 = 10 updates. When running
    // in the background those three polls update too, giving 3 + 3 + 4. Two reasons to be paused
    // at once still give one pause and one resume, and a close while paused adds no second pause.
    const Case cases[] = {
        {"close", {{5, AppEvent::CloseRequested}}, false, "update x5, pause"},
        {"minimise and come back",
         {{3, AppEvent::Minimized}, {6, AppEvent::Restored}},
         false,
         "update x3, pause, resume, update x7, pause"},
        {"focus lost while minimised saves once",
         {{2, AppEvent::Minimized},
          {3, AppEvent::FocusLost},
          {4, AppEvent::Restored},
          {5, AppEvent::FocusGained}},
         false,
         "update x2, pause, resume, update x8, pause"},
        {"close while minimised: already saved",
         {{2, AppEvent::Minimized}, {4, AppEvent::CloseRequested}},
         false,
         "update x2, pause"},
        {"running in the background keeps updating",
         {{3, AppEvent::FocusLost}, {6, AppEvent::FocusGained}},
         true,
         "update x3, pause, update x3, resume, update x4, pause"},
    };
    // The cases share one fixture, so journal, frame count and backend script are cleared for
    // each; a leftover event would otherwise fire in the next case.
    for (const Case& c : cases) {
        journal.clear();
        probe->frames = 0;
        backend.Reset();
        for (auto [frame, e] : c.events) backend.ScheduleEvent(frame, e);
        Application::SetRunInBackground(c.runInBackground);
        AppOptions o;
        o.frames = 10;
        Run(o);
        EXPECT_EQ(Story(), c.story) << c.name;
    }
}

TEST_F(AppTest, ARaiseAskedForWhileInTheBackgroundHappensThereOnTheMainThread) {
    // The world stands still in the background, so nothing drained by it could raise the window.
    Application::SetWindowRaiser([this] { journal.push_back("raise"); });
    // Focus is away from poll 2 until poll 6 and the raise is asked for at poll 4, in the middle.
    // "raise" standing between "pause" and "resume" in the story shows that it was carried out
    // while the updates were stopped.
    backend.ScheduleEvent(2, AppEvent::FocusLost);
    backend.ScheduleEvent(6, AppEvent::FocusGained);
    backend.onPoll = [](int frame) {
        if (frame == 4) Application::RequestRaise();
    };
    AppOptions o;
    o.frames = 10;
    Run(o);
    // The raiser captures this fixture, so it is taken out before the fixture goes away.
    Application::SetWindowRaiser(nullptr);
    EXPECT_EQ(Story(), "update x2, pause, raise, resume, update x8, pause");
}

TEST_F(AppTest, QuitFromTheGameEndsAfterThatFrameWithTheSave) {
    // The quit is asked for inside the fourth Update. That frame still counts as run, and the save
    // notice follows it with no fifth update, far below the limit of 100.
    probe->quitAtFrame = 4;
    AppOptions o;
    o.frames = 100;
    Run(o);
    EXPECT_EQ(framesRun, 4);
    EXPECT_EQ(Story(), "update x4, pause");
}

TEST_F(AppTest, InputQueuedByTheBackendArrivesInThatFrame) {
    // Holds the frame number of each update that saw the key go down. A single entry at the end
    // means that the press was visible for one frame and did not repeat in the next.
    std::vector<int> downFrames;
    backend.onPoll = [&](int frame) {
        if (frame == 2) Input::QueueKeyDown(Key::Back);
    };
    class BackWatcher : public Component {
        TM_COMPONENT(BackWatcher)
      public:
        std::vector<int>* seen = nullptr;
        void Update() override {
            if (Input::GetKeyDown(Key::Back)) seen->push_back(static_cast<int>(Time::FrameCount()));
        }
    };
    scene().CreateObject("W")->AddComponent<BackWatcher>()->seen = &downFrames;
    // Time's frame count is not assumed to start at 0, so the check is on the difference. Poll 0
    // belongs to frame start + 1, which puts poll 2 in frame start + 3.
    const long long start = Time::FrameCount();
    AppOptions o;
    o.frames = 5;
    Run(o);
    ASSERT_EQ(downFrames.size(), 1u);
    EXPECT_EQ(downFrames[0] - start, 3) << "the third frame (poll index 2)";
}

// A windowed backend on a fake clock: each frame's work takes 4 ms.
class PacedBackend final : public IPlatformBackend {
  public:
    // Reported through VSynced(). When true, presenting is taken to set the pace, and the loop is
    // expected not to sleep on its own.
    bool vsync = false;
    // False makes Init fail, which stands for a window that could not be opened.
    bool initOk = true;
    double now = 0;
    std::vector<double> sleeps;
    bool Init(const AppOptions&) override { return initOk; }
    void PollEvents(std::vector<AppEvent>&) override {}
    // Apart from Sleep, this is the one place where the backend itself moves its clock, so a frame
    // costs exactly 4 ms and intervals can be compared closely.
    void Render(World&) override { now += 0.004; }
    bool SaveScreenshot(const std::string&) override {
        ++shots;
        return true;
    }
    void Present() override {}
    bool VSynced() const override { return vsync; }
    double Now() const override { return now; }
    // Sleeps exactly as long as asked, with none of a real timer's overshoot, so the next frame
    // starts right on its target.
    void Sleep(double s) override {
        sleeps.push_back(s);
        now += s;
    }
    void Shutdown() override { ++shutdowns; }
    int shots = 0, shutdowns = 0;
};

// The wait is what is left of the frame after its work: at 60 frames per second 1/60 - 0.004,
// about 12.7 ms, and at 30 about 29.3 ms. With vsync on, or with a target of 0, no sleep is
// expected at all.
TEST_F(AppTest, WithoutVsyncTheLoopSleepsToTheTargetFrameRate) {
    struct Case {
        bool vsync;
        int fps;
        double expectedSleep;  // per frame, 0 = none
    };
    for (const Case c : {Case{false, 60, 1.0 / 60 - 0.004}, Case{false, 30, 1.0 / 30 - 0.004},
                         Case{true, 60, 0}, Case{false, 0, 0}}) {
        PacedBackend b;
        b.vsync = c.vsync;
        Application::SetTargetFrameRate(c.fps);
        AppOptions o;
        o.frames = 5;
        App app(world, b, o);
        app.Run();
        if (c.expectedSleep == 0) {
            EXPECT_TRUE(b.sleeps.empty()) << c.fps;
            continue;
        }
        // Five frames have four gaps between them. The size is asserted first because a loop over
        // an empty list would pass without checking anything.
        ASSERT_EQ(b.sleeps.size(), 4u) << "no wait after the last frame";
        for (double s : b.sleeps) EXPECT_NEAR(s, c.expectedSleep, 1e-9) << c.fps;
    }
}

// With vsync on nothing sleeps, so the time from one frame start to the next is just the work done
// in between. The delta read after the run is that of the third and last frame.
TEST_F(AppTest, RealTimeFramesAreMeasuredAndALongStallIsCapped) {
    PacedBackend b;
    b.vsync = true;
    AppOptions o;
    o.frames = 3;
    App app(world, b, o);
    b.now = 0;
    app.Run();
    // 4 ms of work per frame (the first frame has nothing before it).
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 0.004f, 1e-6f);
    PacedBackend stalled;
    stalled.vsync = true;
    App app2(world, stalled, o);
    stalled.now = 0;
    struct Stall : public Component {
        TM_COMPONENT(Stall)
      public:
        PacedBackend* b = nullptr;
        // Moves the clock 5 s on inside the update, so the next frame measures 5.004 s with the
        // drawing. The game is to be told 0.1 s, so that one long stall does not make it jump
        // ahead.
        void Update() override { b->now += 5; }
    };
    scene().CreateObject("S")->AddComponent<Stall>()->b = &stalled;
    app2.Run();
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
}

// The same options serve both halves: a backend that starts gives one picture for four frames and
// one shutdown, while one that fails to start returns 1 with an empty journal, so not even a pause
// notice was sent.
TEST_F(AppTest, ScreenshotIsTakenOfTheLastFrameOnlyAndABackendThatCannotStartRunsNothing) {
    PacedBackend b;
    b.vsync = true;
    AppOptions o;
    o.frames = 4;
    o.screenshot = "last.png";
    App(world, b, o).Run();
    EXPECT_EQ(b.shots, 1);
    EXPECT_EQ(b.shutdowns, 1);

    // Cleared because the first run journalled its updates, and the check below is that the failed
    // run adds nothing.
    journal.clear();
    PacedBackend broken;
    broken.initOk = false;
    EXPECT_EQ(App(world, broken, o).Run(), 1);
    EXPECT_TRUE(journal.empty()) << Story();
}

TEST(AppOptionsTest, ParsesTheCommandLineAndRejectsBadValues) {
    struct Good {
        std::vector<std::string> args;
        bool headless;
        int frames;
        float dt;
        std::string dataDir, shot;
    };
    // The rows list the whole result, so a flag that was not given must leave its field at the
    // default: no frame limit, no fixed step, no folder and no screenshot.
    const Good good[] = {
        {{}, false, 0, 0, "", ""},
        {{"--headless", "--frames", "30"}, true, 30, 0, "", ""},
        {{"--fixed-dt", "0.02", "--data-dir", "/tmp/x", "--screenshot", "a.png"},
         false,
         0,
         0.02f,
         "/tmp/x",
         "a.png"},
    };
    for (const Good& g : good) {
        std::string err;
        const auto o = ParseAppOptions(g.args, err);
        ASSERT_TRUE(o) << err;
        EXPECT_EQ(o->headless, g.headless);
        EXPECT_EQ(o->frames, g.frames);
        EXPECT_FLOAT_EQ(o->fixedDt, g.dt);
        EXPECT_EQ(o->dataDir, g.dataDir);
        EXPECT_EQ(o->screenshot, g.shot);
    }
    std::string err;
    // This seed is an odd number above 2^54, where a double can hold only multiples of 4. Reading
    // it through a double, or in 32 bits, would give another number, so the exact match shows that
    // it is parsed as a 64-bit integer.
    const auto seeded = ParseAppOptions({"--seed", "18446744073709551"}, err);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->seed, 18446744073709551ull);
    const auto sized = ParseAppOptions({"--window", "1200x800"}, err);
    ASSERT_TRUE(sized) << err;
    EXPECT_EQ(sized->windowWidth, 1200);
    EXPECT_EQ(sized->windowHeight, 800);
    // The four numbers must land as x, y, width, height in that order; all of them differ, so a
    // swap would show.
    const auto cropped = ParseAppOptions({"--screenshot-crop", "0,20,720,150"}, err);
    ASSERT_TRUE(cropped) << err;
    EXPECT_EQ(std::vector<int>({cropped->cropX, cropped->cropY, cropped->cropWidth, cropped->cropHeight}),
              std::vector<int>({0, 20, 720, 150}));
    // The value starts with a dash and must still be taken as a number, as an offset may point
    // into the past.
    const auto behind = ParseAppOptions({"--clock-offset", "-86400.5"}, err);
    ASSERT_TRUE(behind) << err;
    EXPECT_DOUBLE_EQ(behind->clockOffsetSeconds, -86400.5);
    const auto at = ParseAppOptions({"--clock-at", "1800000000"}, err);
    ASSERT_TRUE(at) << err;
    EXPECT_EQ(at->clockAtUnixSeconds, 1800000000.0);
    // A flag's value is the next argument whatever it looks like, so it is never read as a flag.
    const auto taken = ParseAppOptions({"--data-dir", "--headless", "--perf-log", "perf.txt", "-h"}, err);
    ASSERT_TRUE(taken) << err;
    EXPECT_EQ(taken->dataDir, "--headless");
    EXPECT_FALSE(taken->headless);
    EXPECT_EQ(taken->perfLog, "perf.txt");
    EXPECT_TRUE(taken->help);

    // Pairs of arguments and the full message, since the user sees that text. The rows probe
    // different ways to fail: a missing value, zero or negative numbers, text after a number (12x,
    // 1day, 540x1170x2), numbers that parse but cannot be used (nan, 1e300), a window side below
    // 180, and a crop with too few or too many parts or with no width.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames wants a whole number above 0, not '0'"},
        {{"--frames", "12x"}, "--frames wants a whole number above 0, not '12x'"},
        {{"--fixed-dt", "-1"}, "--fixed-dt wants seconds above 0 and at most 1, not '-1'"},
        {{"--fixed-dt", "nan"}, "--fixed-dt wants seconds above 0 and at most 1, not 'nan'"},
        {{"--seed", "-5"}, "--seed wants a whole number of 0 or more, not '-5'"},
        {{"--data-dir", ""}, "--data-dir wants a folder"},
        {{"--screenshot", ""}, "--screenshot wants a file name"},
        {{"--perf-log", ""}, "--perf-log wants a file name"},
        {{"--headless", "--window"}, "--window needs a value"},
        {{"--clock-offset", "1day"}, "--clock-offset wants seconds (negative allowed), not '1day'"},
        {{"--clock-offset", "1e300"}, "--clock-offset wants seconds (negative allowed), not '1e300'"},
        {{"--clock-at", "-1"}, "--clock-at wants seconds since 1970 (UTC), not '-1'"},
        {{"--clock-at", "tomorrow"}, "--clock-at wants seconds since 1970 (UTC), not 'tomorrow'"},
        {{"--clock-at", "1e300"}, "--clock-at wants seconds since 1970 (UTC), not '1e300'"},
        {{"--clock-at"}, "--clock-at needs a value"},
        {{"--fullscreen"}, "unknown argument '--fullscreen'"},
        {{"--window", "1200"}, "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '1200'"},
        {{"--window", "100x800"}, "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '100x800'"},
        {{"--window", "540x1170x2"},
         "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '540x1170x2'"},
        {{"--screenshot-crop", "0,0,720"},
         "--screenshot-crop wants X,Y,WIDTH,HEIGHT in pixels from the top left, not '0,0,720'"},
        {{"--screenshot-crop", "0,0,720,150,9"},
         "--screenshot-crop wants X,Y,WIDTH,HEIGHT in pixels from the top left, not '0,0,720,150,9'"},
        {{"--screenshot-crop", "0,-1,720,150"},
         "--screenshot-crop wants X,Y,WIDTH,HEIGHT in pixels from the top left, not '0,-1,720,150'"},
        {{"--screenshot-crop", "0,0,0,150"},
         "--screenshot-crop wants X,Y,WIDTH,HEIGHT in pixels from the top left, not '0,0,0,150'"},
    };
    for (const auto& [args, message] : bad) {
        std::string e;
        EXPECT_FALSE(ParseAppOptions(args, e)) << message;
        EXPECT_EQ(e, message);
    }
}

// Applying writes to process-wide state, so the data path is remembered first and put back at the
// end along with the clock offset.
TEST(AppOptionsTest, ApplyingSetsTheSeedTheDataFolderAndTheClock) {
    const std::string before = Files::PersistentDataPath();
    AppOptions o;
    o.seed = 99;
    o.clockOffsetSeconds = 86400;
    o.dataDir = (std::filesystem::temp_directory_path() / "tm_app_opts").string();
    ApplyAppOptions(o);
    // The first number must be drawn right after the options are applied, since any other draw
    // would move the generator on. Seeding again with 99 and getting the same number shows that
    // the option's seed was in force.
    const int first = Random::Range(0, 1'000'000);
    Random::Seed(99);
    EXPECT_EQ(Random::Range(0, 1'000'000), first);
    EXPECT_EQ(Files::PersistentDataPath(), o.dataDir);
    EXPECT_DOUBLE_EQ(Clock::Offset().TotalSeconds(), 86400);
    Clock::SetOffset(TimeSpan());
    Files::SetPersistentDataPath(before);
}

// A run given its start instant sees that instant (and the offset on top), then moves on with
// its own frames only: the same frames give the same instants, however long they took.
TEST(AppOptionsTest, TheClockAtAStartInstantMovesWithTheFrames) {
    AppOptions o;
    o.clockAtUnixSeconds = 1800000000;  // 2027-01-15 08:00:00 UTC
    o.clockOffsetSeconds = 86400;
    // Frame time from earlier tests is cleared first, so that the ninety steps below are all the
    // time this run has seen.
    Time::Reset();
    ApplyAppOptions(o);
    // The 86400 s offset is exactly one day, which turns 15 January 08:00 into 16 January at the
    // same hour.
    EXPECT_EQ(Clock::Now().ToIsoString(), "2027-01-16T08:00:00.0000000Z");
    EXPECT_EQ(Clock::UtcNow().Ticks(), Clock::Now().Ticks());
    for (int i = 0; i < 90; ++i) Time::BeginFrame(1.0f / 60);
    // Ninety frames of 1/60 s make 1.5 s. Ticks are 100 ns long, hence the division by 1e7: about
    // 15,000,000 ticks become 1.5. The tolerance leaves room for the rounding of a float step.
    EXPECT_NEAR((Clock::Now().Ticks() - DateTime(2027, 1, 16, 8, 0, 0).Ticks()) / 1e7, 1.5, 1e-4);
    const auto later = Clock::Now();
    EXPECT_EQ(Clock::Now().Raw(), later.Raw()) << "no frame, no time";
    Clock::Reset();
    Time::Reset();
}

}  // namespace

namespace {
// Ctrl-C, a shutdown's terminate signal or the terminal closing must not lose the game: each
// closes like the window's close button, with the save first.
TEST_F(AppTest, InterruptTerminateAndHangUpSignalsCloseWithTheSave) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A test run started in the background may inherit an ignored interrupt.
        std::signal(sig, SIG_DFL);
        journal.clear();
        probe->frames = 0;
        backend.Reset();
        // std::raise runs the handler on this thread before it returns, so the signal is already
        // noted when poll 3 ends. The run closes before the fourth update, which gives three
        // updates and then the save.
        backend.onPoll = [sig](int frame) {
            if (frame == 3) std::raise(sig);
        };
        AppOptions o;
        o.frames = 50;
        EXPECT_EQ(Run(o), 0);
        EXPECT_EQ(Story(), "update x3, pause") << sig;
    }
    // std::signal returns the handler it replaces, so this one call both checks that the run left
    // the default in place and makes sure that it is the default afterwards.
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL) << "the previous handler is back after the run";
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_DFL);
}

// Started under nohup: the hang-up is ignored and must stay so, not end the game.
TEST_F(AppTest, ASignalTheProcessIgnoresStaysIgnored) {
    // Must be set before the run starts, because what is tested is that the loop finds the signal
    // ignored and leaves it so. With a handler installed, poll 3 would close the run after three
    // updates; here all ten happen.
    std::signal(SIGHUP, SIG_IGN);
    backend.onPoll = [](int frame) {
        if (frame == 3) std::raise(SIGHUP);
    };
    AppOptions o;
    o.frames = 10;
    EXPECT_EQ(Run(o), 0);
    EXPECT_EQ(Story(), "update x10, pause");
    // Reads back the ignored state after the run and restores the default for the tests that
    // follow.
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
}

// The close guard lets the game keep a window open whose save failed; signals and Quit() never
// ask it.
TEST_F(AppTest, CloseGuardCanKeepTheWindowOpenButNotStopASignal) {
    int asked = 0;
    bool allow = false;
    // Called when the window's close button is used: true lets the window close, false keeps it
    // open. The lambda refers to the locals above, so the test can change the answer while the
    // loop runs.
    Application::SetCloseGuard([&] {
        ++asked;
        return allow;
    });
    backend.ScheduleEvent(3, AppEvent::CloseRequested);
    backend.ScheduleEvent(6, AppEvent::CloseRequested);
    // The first request, at poll 3, is refused: pause, resume, and the updates of polls 3 to 5 go
    // on. The answer changes in the very poll that delivers the second request, so that one ends
    // the run after 3 + 3 updates.
    backend.onPoll = [&allow](int frame) {
        if (frame == 6) allow = true;
    };
    AppOptions o;
    o.frames = 50;
    Run(o);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Story(), "update x3, pause, resume, update x3, pause") << "saved at each request";

    // The guard stays installed for the next two runs and would refuse, as allow is false again.
    // Ending with asked still at 0 therefore shows that it was passed by, not that it agreed.
    journal.clear();
    probe->frames = 0;
    backend.Reset();
    allow = false;
    asked = 0;
    backend.onPoll = [](int frame) {
        if (frame == 2) std::raise(SIGTERM);
    };
    Run(o);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Story(), "update x2, pause");

    journal.clear();
    probe->frames = 0;
    backend.Reset();
    // Quitting from the game comes last because the request stays in force after the run and would
    // end a later one early.
    probe->quitAtFrame = 4;
    Run(o);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Story(), "update x4, pause");
}

// A data folder the game cannot write to must be refused before the game runs, not found out
// at the first save.
TEST(DataFolderTest, OnlyAFolderThatTakesAFileIsAccepted) {
    namespace fs = std::filesystem;
    const std::string before = Files::PersistentDataPath();
    // The process id keeps test runs at the same time apart. The folder is removed first all the
    // same, as an id can come round again and an old tree would spoil the entry counts below.
    const fs::path base = fs::temp_directory_path() / ("tm_data_folder_" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    { std::ofstream(base / "a_file") << "x"; }
    struct Case {
        const char* name;
        fs::path dir;
        bool ok;
        const char* says;
    };
    // The order matters: base is checked while it holds just a_file. Were the row that makes "new"
    // to come first, base would have two entries and its count would no longer be 1.
    const Case cases[] = {
        {"existing folder", base, true, ""},
        {"missing folders are made", base / "new" / "deeper", true, ""},
        {"a regular file", base / "a_file", false, "is not a folder"},
        {"below a regular file", base / "a_file" / "sub", false, "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files::SetPersistentDataPath(c.dir.string());
        std::string error;
        EXPECT_EQ(Files::PrepareDataFolder(error), c.ok) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        if (c.ok) {
            EXPECT_TRUE(fs::is_directory(c.dir));
            // Counts what is left in the folder: a_file in base and nothing in the newly made one.
            // Anything more would be a file that the writability check left behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(c.dir), fs::directory_iterator()),
                      c.dir == base ? 1 : 0)
                << "the write probe is gone";
        } else {
            EXPECT_NE(error.find(c.dir.string()), std::string::npos) << "names the folder";
        }
    }
    // Root writes through permission bits, so a read-only folder only shows as one to others.
    if (::geteuid() != 0) {
        fs::create_directories(base / "read_only");
        // Reading and entering stay allowed and writing is taken away, so the folder exists and
        // can be listed, and the failure can come only from the attempt to write.
        fs::permissions(base / "read_only", fs::perms::owner_read | fs::perms::owner_exec);
        Files::SetPersistentDataPath((base / "read_only").string());
        std::string error;
        EXPECT_FALSE(Files::PrepareDataFolder(error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        fs::permissions(base / "read_only", fs::perms::owner_all);
    }
    // Put back before the tree is deleted, so that the process is not left with a data path to a
    // folder that no longer exists.
    Files::SetPersistentDataPath(before);
    fs::remove_all(base);
}
// A window on a fake clock that can rest: waiting for an event ends at the first scripted
// happening that queues an event or posts a main-thread notice, or when the time is up.
class RestingBackend final : public IPlatformBackend {
  public:
    double now = 0;
    struct Happening {
        double at;
        std::function<void(RestingBackend&)> what;
    };
    std::vector<Happening> script;                 // in time order
    std::vector<AppEvent> queued;                  // delivered by the next poll
    // Filled by WaitForEvent alone, not by Sleep, so it lists the loop's rests and leaves out its
    // pauses between frames. A length may be infinite.
    std::vector<std::pair<double, double>> waits;  // when, how long
    std::vector<double> draws;
    std::function<void()> onRender;
    std::function<void()> onPresent;

    bool Init(const AppOptions&) override {
        // Lets a posted notice end a wait. The hook captures this backend, which is why Shutdown
        // takes it out again.
        MainThreadQueue::SetWakeHook([this] { _woken = true; });
        return true;
    }
    // Hands over everything queued since the last poll and empties the list, so no event is
    // delivered twice.
    void PollEvents(std::vector<AppEvent>& events) override {
        events.insert(events.end(), queued.begin(), queued.end());
        queued.clear();
    }
    void Render(World&) override {
        // The time is noted before the 2 ms of drawing are added, so a draw caused by an event at
        // 0.5 is recorded at 0.5, and DrawsAt can look for it within one millisecond.
        draws.push_back(now);
        if (onRender) onRender();
        now += 0.002;
    }
    bool SaveScreenshot(const std::string&) override { return true; }
    void Present() override {
        if (onPresent) onPresent();
    }
    bool VSynced() const override { return false; }
    double Now() const override { return now; }
    // Script entries that fall within a sleep still run, but they do not cut it short; events they
    // queue wait for the next poll.
    void Sleep(double s) override { Advance(now + s, false); }
    bool CanWaitForEvents() const override { return true; }
    // An infinite wait ends only through a script entry that queues an event or posts a notice.
    // With none left the clock itself would run to infinity, so a test that may rest needs a
    // scripted quit.
    bool WaitForEvent(double s) override {
        waits.emplace_back(now, s);
        return Advance(now + s, true);
    }
    void Shutdown() override { MainThreadQueue::SetWakeHook(nullptr); }
    // Appends without sorting. Calls have to come in time order, as Advance looks at the front
    // entry alone and a late one there would hold back those behind it.
    void At(double t, std::function<void(RestingBackend&)> what) { script.push_back({t, std::move(what)}); }
    void QuitAt(double t) {
        // Asking to quit does not by itself end this backend's wait, so an event is queued along
        // with it.
        At(t, [](RestingBackend& b) {
            Application::Quit();
            b.queued.push_back(AppEvent::Input);  // anything that wakes the loop
        });
    }
    // How many draws came within a millisecond after t.
    int DrawsAt(double t) const {
        return static_cast<int>(
            std::count_if(draws.begin(), draws.end(), [t](double d) { return d >= t && d < t + 0.001; }));
    }

  private:
    // Moves the clock to end and runs the script entries due on the way; returns true if one of
    // them cut the wait short. From 0.1 with an infinite end and an entry at 0.5 that queues
    // input, the clock stops at 0.5 and the result is true. An entry that only sets a variable is
    // run and the wait goes on.
    bool Advance(double end, bool stopAtEvent) {
        while (!script.empty() && script.front().at <= end) {
            // Moved out and erased before it is called, so the entry may add to the script without
            // disturbing the one that is running.
            Happening h = std::move(script.front());
            script.erase(script.begin());
            // An entry can be overdue when drawing has carried the clock past it. Taking the
            // larger value keeps time from going backwards.
            now = std::max(now, h.at);
            h.what(*this);
            if (stopAtEvent && (_woken || !queued.empty())) {
                // The wake is used up here; left set, it would end a later wait at an entry that
                // woke nothing.
                _woken = false;
                return true;
            }
        }
        now = std::max(now, end);
        return false;
    }
    // Set by the wake hook when a notice is posted and cleared by the wait that it ends.
    bool _woken = false;
};

// Puts one sprite on screen and runs the loop on the resting backend. The options have no frame
// limit, fixed step or headless flag, since any of these makes the loop step and draw every frame.
class RestingLoopTest : public AppTest {
  protected:
    RestingLoopTest() {
        MainThreadDispatcher::Instance();
        sprite = scene().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        sprite->sprite = {"circle"};
    }
    // A notice that was posted but not run may capture this fixture, so the queue is emptied
    // before another test could run it.
    ~RestingLoopTest() override { MainThreadQueue::Clear(); }
    // Runs the loop on real (fake) time until the scripted quit.
    void RunWindowed(double quitAt) {
        // Appended last, so quitAt has to be later than everything the test has scripted. The
        // counters are copied out because the App lives only inside this call.
        b.QuitAt(quitAt);
        App app(world, b, AppOptions{});
        app.Run();
        framesRun = app.FramesRun();
        rests = app.Rests();
        fingerprints = app.Fingerprints();
    }
    RestingBackend b;
    SpriteRenderer* sprite = nullptr;
    int rests = 0;
    int fingerprints = 0;
};

TEST_F(RestingLoopTest, SleepsWhileNothingIsPendingAndWakesForInputAWindowEventAndANotice) {
    b.At(0.5, [](RestingBackend& rb) {
        // The pointer press is what the game would see; the queued event is what ends the
        // backend's wait, so both are needed.
        Input::QueuePointerDown({10, 10});
        rb.queued.push_back(AppEvent::Input);
    });
    b.At(1.0, [](RestingBackend& rb) { rb.queued.push_back(AppEvent::Exposed); });
    // An ad network's answer from its own thread: the notice changes what is shown.
    b.At(1.5, [this](RestingBackend&) {
        MainThreadQueue::Post([this] { sprite->color = Color{1, 0, 0, 1}; });
    });
    RunWindowed(2.0);

    EXPECT_EQ(b.draws.size(), 4u) << "the first frame, the input, the exposed window, the notice";
    EXPECT_EQ(b.DrawsAt(0.0), 1);
    EXPECT_EQ(b.DrawsAt(0.5), 1) << "input wakes the loop at once";
    EXPECT_EQ(b.DrawsAt(1.0), 1);
    EXPECT_EQ(b.DrawsAt(1.5), 1) << "the notice is run and drawn when it comes";
    // Resting: one wait for each thing that came, with no wake-up of its own in between.
    EXPECT_EQ(rests, 4);
    // Two seconds at full rate would be about 120 frames. The few that do run are those that keep
    // the loop awake for a moment after each change.
    EXPECT_LT(framesRun, 60);
    int unbounded = 0;
    for (auto [at, w] : b.waits) unbounded += std::isinf(w) ? 1 : 0;
    // An infinite length means that the loop had no deadline of its own. Were it waking up now and
    // then to look around, finite waits would show up here.
    EXPECT_EQ(unbounded, rests) << "nothing was due: every rest waits for an event alone";
    // Game time still follows the clock, however the frames were spaced (the quit came during
    // the last rest).
    EXPECT_NEAR(Time::RealtimeSinceStartup(), b.now, 1.0 / 60);
    EXPECT_NEAR(Time::GameTime(), Time::RealtimeSinceStartup(), 1e-4);
    EXPECT_EQ(Count("update"), framesRun);
}

// The frames that follow a change, and a wake that ran nothing, leave the picture as it was:
// the world is walked for a fingerprint only after a step in which something ran.
TEST_F(RestingLoopTest, AStepInWhichNothingRanTakesNoFingerprint) {
    b.At(0.5, [](RestingBackend& rb) { rb.queued.push_back(AppEvent::Exposed); });
    // A notice that changes nothing on screen still runs, so that step is looked at.
    b.At(0.8, [](RestingBackend&) { MainThreadQueue::Post([] {}); });
    RunWindowed(1.2);
    EXPECT_GE(framesRun, 2 * 6) << "each frame drawn keeps the loop stepping for a moment";
    EXPECT_EQ(fingerprints, 3) << "the first frame, the exposed window and the notice";
    // The third fingerprint, taken after the notice, equals the one before it, and so that step is
    // not drawn.
    EXPECT_EQ(b.draws.size(), 2u) << "the notice changed nothing";
}

TEST_F(RestingLoopTest, ATimedTaskWakesTheLoopAtItsDeadlineAndItsAnimationIsDrawnFromTheFirstFrame) {
    // A countdown label that changes each second, and a slide that starts after 1.25 s.
    struct Timers : public Component {
        TM_COMPONENT(Timers)
      public:
        Text* label = nullptr;
        GameObject* slider = nullptr;
        void Start() override {
            StartCoroutine(IeCountdown());
            StartCoroutine(IeSlide());
        }
        Task IeCountdown() {
            // Shows 3 at once, 2 at 1 s, 1 at 2 s and 0 at 3 s. The wait after the 0 would last
            // until 4 s, but the run quits at 3.5.
            for (int left = 3; left >= 0; --left) {
                label->text = std::to_string(left);
                co_await WaitSeconds(1.0);
            }
        }
        Task IeSlide() {
            co_await WaitSeconds(1.25);
            // Moves one unit per frame for five frames from 1.25 s on, so the loop has to stay
            // awake here and not sleep to the next deadline.
            for (int x = 1; x <= 5; ++x) {
                slider->SetLocalPosition({static_cast<float>(x), 0, 0});
                co_await NextFrame();
            }
        }
    };
    auto* timers = scene().CreateObject("Timers")->AddComponent<Timers>();
    timers->label = scene().CreateObject("Label")->AddComponent<Text>();
    timers->slider = sprite->gameObject();
    std::vector<std::pair<double, std::string>> drawn;
    // Called for real draws only, so the list holds pictures shown and not steps taken. An entry
    // reads label@position: "2@3" is the countdown at 2 with the slider at x = 3.
    b.onRender = [&] {
        drawn.emplace_back(b.now, timers->label->text + "@" +
                                      std::to_string(static_cast<int>(timers->slider->LocalPosition().x)));
    };
    RunWindowed(3.5);

    std::vector<std::string> shown;
    for (auto& d : drawn) shown.push_back(d.second);
    EXPECT_EQ(shown,
              (std::vector<std::string>{"3@0", "2@0", "2@1", "2@2", "2@3", "2@4", "2@5", "1@5", "0@5"}));
    ASSERT_EQ(drawn.size(), 9u);
    // Each is drawn when its deadline comes (within a frame, as when every frame runs), not at
    // the end of a rest; the countdown's next second starts from the last.
    EXPECT_NEAR(drawn[1].first, 1.0, 1.0 / 60);
    EXPECT_NEAR(drawn[2].first, 1.25, 1.0 / 60);
    for (int i = 3; i <= 6; ++i) EXPECT_NEAR(drawn[i].first - drawn[i - 1].first, 1.0 / 60, 0.003) << i;
    // Entry 1 is the change to 2 and entry 7 the change to 1, with the five slide pictures between
    // them. One second apart means that the slide did not delay the countdown.
    EXPECT_NEAR(drawn[7].first - drawn[1].first, 1.0, 1.0 / 60);
    EXPECT_NEAR(drawn[8].first - drawn[7].first, 1.0, 1.0 / 60);
    // One rest up to each deadline, none cut short by a wake-up of the loop's own.
    EXPECT_EQ(rests, 5);
}

TEST_F(RestingLoopTest, AWaitForAConditionKeepsSteppingEveryFrameButAnUnchangedPictureIsNotDrawn) {
    bool open = false;
    struct Gate : public Component {
        TM_COMPONENT(Gate)
      public:
        bool* open = nullptr;
        SpriteRenderer* sprite = nullptr;
        void Start() override { StartCoroutine(IeWait()); }
        Task IeWait() {
            // The condition is a plain function that has to be called again to notice a change, so
            // the loop cannot work out a time to sleep until.
            co_await WaitUntil([this] { return *open; });
            sprite->alpha = 0.5f;
        }
    };
    auto* gate = scene().CreateObject("Gate")->AddComponent<Gate>();
    gate->open = &open;
    gate->sprite = sprite;
    // Nothing tells the loop that the condition holds: only a frame can see it.
    b.At(0.5, [&](RestingBackend&) { open = true; });
    RunWindowed(1.0);
    ASSERT_FALSE(b.waits.empty()) << "rests once nothing waits";
    // Without a rest before it, the change at 0.5 is seen within a frame; the loop then stays
    // awake for kAwakeAfterChange before its first wait.
    EXPECT_GE(b.waits.front().first, 0.5 + App::kAwakeAfterChange)
        << "none while the condition is waited for";
    // Half a second at 60 frames per second is 30 steps, yet two pictures were enough, as the
    // others would have looked the same.
    EXPECT_GE(framesRun, 30);
    ASSERT_EQ(b.draws.size(), 2u) << "the first frame and the one the condition changed";
    EXPECT_NEAR(b.draws[1], 0.5, 1.0 / 60 + 1e-9);
}

TEST_F(RestingLoopTest, ATaskWaitingForASignalRestsUntilItIsRaisedAndGoesOnInThatFrame) {
    struct Waiter : public Component {
        TM_COMPONENT(Waiter)
      public:
        Signal changed;
        SpriteRenderer* sprite = nullptr;
        int woken = 0;
        void Start() override { StartCoroutine(IeWait()); }
        Task IeWait() {
            // Waits anew after each raise, so one task answers both. The alpha differs each time
            // (0.5, then 0.25) so that both wakes change the picture and are drawn.
            for (;;) {
                co_await WaitFor(changed);
                ++woken;
                sprite->alpha = woken == 1 ? 0.5f : 0.25f;
            }
        }
    };
    auto* waiter = scene().CreateObject("Waiter")->AddComponent<Waiter>();
    waiter->sprite = sprite;
    // Raised by a tap's handler, as the tray raises its signal when a tile lands in it.
    b.At(0.5, [&](RestingBackend& rb) {
        // The raise makes the task ready and the queued event ends the wait. Raised before the
        // event is polled, the signal lets the task go on in that same frame.
        waiter->changed.Raise();
        rb.queued.push_back(AppEvent::Input);
    });
    b.At(0.8, [&](RestingBackend& rb) {
        waiter->changed.Raise();
        rb.queued.push_back(AppEvent::Input);
    });
    RunWindowed(1.5);
    EXPECT_EQ(waiter->woken, 2);
    ASSERT_EQ(b.draws.size(), 3u) << "the first frame and one for each raise";
    EXPECT_NEAR(b.draws[1], 0.5, 1e-9) << "the task goes on in the frame the input wakes";
    EXPECT_NEAR(b.draws[2], 0.8, 1e-9);
    ASSERT_FALSE(b.waits.empty());
    EXPECT_TRUE(std::isinf(b.waits.front().second)) << "a signal waited for is no deadline";
    EXPECT_LT(framesRun, 40);
}

TEST_F(RestingLoopTest, AnUpdateWakesTheLoopAtTheTimeItIsDue) {
    // A hint that disappears at 1.0 s, counted in its Update.
    struct Hint : public Component {
        TM_COMPONENT(Hint)
      public:
        SpriteRenderer* sprite = nullptr;
        double hideAt = 1.0;
        void Update() override {
            // The alpha test makes this happen once; later updates leave the picture alone.
            if (Time::RealtimeSinceStartup() >= hideAt && sprite->alpha == 1) sprite->alpha = 0;
        }
        // Seconds until Update has something to do: at 0.1 s it answers 0.9, and once the sprite
        // is hidden it answers kNotDue, so the loop can rest without a deadline. It must use the
        // same condition as Update, or the loop would sleep past the moment or wake for nothing.
        double UpdateDueIn() const override {
            return sprite->alpha == 1 ? hideAt - Time::RealtimeSinceStartup() : kNotDue;
        }
    };
    auto* hint = scene().CreateObject("Hint")->AddComponent<Hint>();
    hint->sprite = sprite;
    RunWindowed(2.0);
    ASSERT_EQ(b.draws.size(), 2u);
    EXPECT_NEAR(b.draws[1], 1.0, 1.0 / 60 + 1e-9);
    EXPECT_LT(framesRun, 40);
    ASSERT_GE(b.waits.size(), 2u);
    // Start plus length of the first wait gives the time it aimed for, which has to be the 1.0 s
    // named by the hint.
    EXPECT_NEAR(b.waits.front().first + b.waits.front().second, 1.0, 1.0 / 60 + 1e-9)
        << "the first rest ends at the hint's time";
}

// Counter does not override UpdateDueIn, so the loop cannot know what its Update is worth and must
// not skip any. One such component is enough to keep the loop from resting, although the probe
// says that it is never due.
TEST_F(RestingLoopTest, AnUpdateThatSaysNothingAboutItsTimeIsSteppedEveryFrame) {
    struct Counter : public Component {
        TM_COMPONENT(Counter)
      public:
        float seconds = 0;
        void Update() override { seconds += Time::DeltaTime(); }
    };
    auto* counter = scene().CreateObject("Counter")->AddComponent<Counter>();
    RunWindowed(1.0);
    EXPECT_EQ(rests, 0);
    EXPECT_GE(framesRun, 55);
    EXPECT_NEAR(counter->seconds, 1.0f, 0.05f);
}

TEST_F(RestingLoopTest, TheTimeInsidePresentCountsAsRenderTime) {
    // The software renderer runs its queued draws inside Present: most of a frame's cost.
    RestingBackend slow;
    // Uses up 4 ms of the performance counter's own time, not of the backend's fake clock, because
    // the phase times are measured with that counter.
    slow.onPresent = [] {
        const double start = PerfCounters::Now();
        while (PerfCounters::Now() - start < 0.004) {
        }
    };
    AppOptions o;
    o.frames = 3;
    App app(world, slow, o);
    app.Run();
    EXPECT_GE(PerfCounters::LastFrame().phaseSeconds[static_cast<std::size_t>(FramePhase::Render)], 0.004);
}

// Nothing changes on screen in these runs, so every draw beyond the first comes from the rule that
// such runs draw each frame. A tool that wants frame 30 must get a picture of it even if it equals
// the one before.
TEST_F(RestingLoopTest, FixedStepHeadlessAndFrameLimitedRunsStepAndDrawEveryFrame) {
    AppOptions h;
    h.headless = true;
    h.frames = 30;
    HeadlessBackend headless;
    App app(world, headless, h);
    app.Run();
    EXPECT_EQ(headless.RenderCount(), 30);
    EXPECT_EQ(app.Rests(), 0);

    AppOptions limited;  // a tool's run to frame N (a picture of that moment)
    limited.frames = 30;
    AppOptions fixedStep;
    fixedStep.fixedDt = 1.0f / 60;
    // The fixed-step run ends with the game's quit, which stays asked for: it goes last.
    for (AppOptions o : {limited, fixedStep}) {
        RestingBackend rb;
        // Picks out the fixed-step run, which has no frame limit and would not end without a
        // scripted quit. The other one stops by itself at 30.
        if (o.frames == 0) rb.QuitAt(0.5);
        App run(world, rb, o);
        run.Run();
        const int frames = run.FramesRun();
        EXPECT_GE(frames, 30);
        EXPECT_EQ(run.FramesDrawn(), frames);
        EXPECT_EQ(rb.draws.size(), static_cast<std::size_t>(frames));
        EXPECT_TRUE(rb.waits.empty());
        EXPECT_EQ(run.Rests(), 0);
    }
}

TEST_F(RestingLoopTest, TheFingerprintChangesWithEverythingThatIsDrawnAndOnlyWithThat) {
    GameObject* ui = scene().CreateObject("Canvas");
    ui->AddComponent<Canvas>();
    GameObject* panel = ui->CreateChild("Panel");
    auto* rect = panel->AddComponent<RectTransform>();
    auto* image = panel->AddComponent<Image>();
    auto* group = panel->AddComponent<CanvasGroup>();
    auto* button = panel->AddComponent<Button>();
    auto* label = panel->CreateChild("Label")->AddComponent<Text>();
    auto* sparks = scene().CreateObject("Sparks")->AddComponent<ParticleEmitter>();
    auto* words = scene().CreateObject("Words")->AddComponent<TextRenderer>();
    struct Case {
        const char* name;
        std::function<void()> change;
        bool changes;
    };
    // The changes pile up in one world and run in this order: showing the panel again needs the
    // row that hid it. The rows that set a value to itself guard against counting an assignment as
    // a change.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the same colour again", [&] { sprite->color = sprite->color; }, false},
        {"the same property block again", [&] { sprite->SetPropertyBlock(sprite->PropertyBlock()); }, false},
        {"a sprite's colour", [&] { sprite->color.a = 0.5f; }, true},
        {"a sprite's picture", [&] { sprite->sprite = {"star"}; }, true},
        {"a renderer's alpha", [&] { sprite->alpha = 0.3f; }, true},
        {"a property block",
         [&] {
             MaterialPropertyBlock pb;
             pb.SetFloat("_Darkness", 0.5f);
             sprite->SetPropertyBlock(pb);
         },
         true},
        {"a move",
         [&] {
             sprite->gameObject()->SetLocalPosition({0, 0.01f, 0});
         },
         true},
        {"a parent's turn", [&] { ui->SetLocalRotation(3); }, true},
        {"hiding an object", [&] { panel->SetActive(false); }, true},
        {"showing it again", [&] { panel->SetActive(true); }, true},
        {"a component turned off", [&] { image->SetEnabled(false); }, true},
        {"a label's text", [&] { label->text = "5"; }, true},
        {"a world text", [&] { words->text = "+10"; }, true},
        {"an image's fill", [&] { image->fillAmount = 0.5f; }, true},
        {"a canvas group's fade", [&] { group->alpha = 0.9f; }, true},
        {"a layout change",
         [&] {
             rect->anchoredPosition = {0, 4};
         },
         true},
        {"a button turned off", [&] { button->interactable = false; }, true},
        {"particles", [&] { sparks->Emit(3); }, true},
        {"a new object", [&] { scene().CreateObject("Late"); }, true},
        {"the screen's size",
         [] { Camera::SetScreenSize(Camera::ScreenWidth() + 1, Camera::ScreenHeight()); }, true},
    };
    // The screen size is shared by the whole process, so the row that widens it by one pixel is
    // undone after the loop.
    const int screenW = Camera::ScreenWidth(), screenH = Camera::ScreenHeight();
    for (const Case& c : cases) {
        // Taken afresh for each row, so the comparison covers that row's change alone and not
        // those made before it.
        const std::uint64_t before = PictureFingerprint(world);
        c.change();
        EXPECT_EQ(PictureFingerprint(world) != before, c.changes) << c.name;
    }
    Camera::SetScreenSize(screenW, screenH);
}
}  // namespace
