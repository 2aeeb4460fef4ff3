/*
 * Drives the application loop with fake backends and checks how many frames run, when the game is
 * told to pause, and how the loop ends. A component in the world writes each update and pause
 * notice into a journal owned by the fixture, and the tests compare that journal, shortened to one
 * line of text, with the expected story. A second backend carries its own clock, so frame pacing
 * and measured frame times come out the same on any machine. The remaining tests cover the command
 * line, applying its options, and the check of the data folder. Application, Clock, Files, Random
 * and the signal handlers are process-wide, so tests that change them have to put them back.
 */
#include "platform/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/random.h"
#include "platform/time.h"
#include "support/test_world.h"

namespace {
using namespace Platform;

// Writes what it sees into a shared journal: every frame's update and every pause notice.
class Probe : public Component {
    TM_COMPONENT(Probe)
  public:
    // Owned by the fixture. It must be set before the first frame, because the callbacks use it
    // without a null check.
    std::vector<std::string>* journal = nullptr;
    // The count is already 1 when first compared, so -1 never matches and the probe does not quit
    // by default.
    int quitAtFrame = -1;
    // Carries on from one run to the next. A test that runs the loop again sets it back to 0, or
    // quitAtFrame would be compared with the old total.
    int frames = 0;
    void Update() override {
        journal->push_back("update");
        // The entry is written before the quit is requested, so with quitAtFrame 4 the journal
        // still holds the fourth update.
        if (++frames == quitAtFrame) Application::Quit();
    }
    // The tests read a "pause" entry as the moment the game saves, so two in a row would mean a
    // double save.
    void OnApplicationPause(bool paused) override { journal->push_back(paused ? "pause" : "resume"); }
};

class AppTest : public TestSupport::WorldTest {
  protected:
    AppTest() {
        // Reset comes first so that settings left by an earlier test do not reach this one.
        Application::Reset();
        probe = scene().CreateObject("Probe")->AddComponent<Probe>();
        probe->journal = &journal;
    }
    ~AppTest() override { Application::Reset(); }

    // Takes the options by value: headless is forced on the copy only, so a test can pass the same
    // options to several runs. Tests that need real pacing build an App themselves instead.
    int Run(AppOptions o) {
        o.headless = true;
        App app(world, backend, o);
        const int rc = app.Run();
        // Copied out here because the App is gone once this method returns.
        framesRun = app.FramesRun();
        return rc;
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(journal.begin(), journal.end(), what));
    }
    // The journal with runs of updates collapsed to "update xN".
    std::string Story() const {
        // For example, the entries update, update, pause become "update x2, pause". A single entry
        // gets no count, and an empty journal gives an empty text.
        std::string out;
        for (std::size_t i = 0; i < journal.size();) {
            // j ends one past the run that starts at i, so j - i is its length. It is at least 1,
            // which keeps the outer loop moving.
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

TEST_F(AppTest, FrameLimitRunsExactlyThatManyFixedFramesThenSavesOnce) {
    AppOptions o;
    o.frames = 12;
    o.fixedDt = 0.05f;
    EXPECT_EQ(Run(o), 0);
    EXPECT_EQ(framesRun, 12);
    EXPECT_EQ(Story(), "update x12, pause");
    // 12 frames of 0.05 s make 0.6 s of game time. The tolerance absorbs the rounding of summed
    // floats.
    EXPECT_NEAR(Time::GameTime(), 12 * 0.05, 1e-4);
}

TEST_F(AppTest, HeadlessFramesDefaultToASixtiethOfASecond) {
    // fixedDt stays unset, so the step has to come from the headless default: 60 frames of 1/60 s
    // add up to one second.
    AppOptions o;
    o.frames = 60;
    Run(o);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 1.0, 1e-4);
}

TEST_F(AppTest, LifecycleEventsPauseBeforeAnythingElseRunsAndSaveOnce) {
    struct Case {
        const char* name;
        // Poll indexes start at 0 and an event acts before that frame's update. A close at index 5
        // therefore follows the five updates of polls 0 to 4.
        std::vector<std::pair<int, AppEvent>> events;  // poll index, event
        bool runInBackground;
        std::string story;
    };
    // Time spent minimised does not use up the frame limit: with 3 updates before and 7 after, the
    // ten frames are still complete. With background running allowed, losing focus still gives the
    // pause notice, but updates go on, 3 + 3 + 4 frames in all.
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
    for (const Case& c : cases) {
        journal.clear();
        probe->frames = 0;
        // Each case counts its polls from 0 again and must not see events scheduled for the case
        // before.
        backend.Reset();
        for (auto [frame, e] : c.events) backend.ScheduleEvent(frame, e);
        Application::SetRunInBackground(c.runInBackground);
        AppOptions o;
        o.frames = 10;
        Run(o);
        EXPECT_EQ(Story(), c.story) << c.name;
    }
}

TEST_F(AppTest, QuitFromTheGameEndsAfterThatFrameWithTheSave) {
    probe->quitAtFrame = 4;
    AppOptions o;
    // Far above the quit frame, so only the quit can end this run at four frames.
    o.frames = 100;
    Run(o);
    EXPECT_EQ(framesRun, 4);
    EXPECT_EQ(Story(), "update x4, pause");
}

TEST_F(AppTest, InputQueuedByTheBackendArrivesInThatFrame) {
    std::vector<int> downFrames;
    backend.onPoll = [&](int frame) {
        if (frame == 2) Input::QueueKeyDown(Key::Back);
    };
    class BackWatcher : public Component {
        TM_COMPONENT(BackWatcher)
      public:
        std::vector<int>* seen = nullptr;
        void Update() override {
            // The key counts as down only in the frame it arrives, hence the single entry expected
            // below.
            if (Input::GetKeyDown(Key::Back)) seen->push_back(static_cast<int>(Time::FrameCount()));
        }
    };
    scene().CreateObject("W")->AddComponent<BackWatcher>()->seen = &downFrames;
    // The frame counter may already have moved before the run, so the test compares differences.
    // Poll 0 belongs to frame start + 1, which puts poll 2 at start + 3.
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
    bool vsync = false;
    bool initOk = true;
    // The only time the loop sees through this backend. It moves in Render, in Sleep, and where a
    // test adds to it.
    double now = 0;
    std::vector<double> sleeps;
    bool Init(const AppOptions&) override { return initOk; }
    void PollEvents(std::vector<AppEvent>&) override {}
    void Render(World&) override { now += 0.004; }
    bool SaveScreenshot(const std::string&) override {
        ++shots;
        return true;
    }
    void Present() override {}
    bool VSynced() const override { return vsync; }
    double Now() const override { return now; }
    // Wakes exactly on time, so the next frame starts precisely at the target and the sleeps can
    // be checked to a nanosecond.
    void Sleep(double s) override {
        sleeps.push_back(s);
        now += s;
    }
    void Shutdown() override { ++shutdowns; }
    int shots = 0, shutdowns = 0;
};

TEST_F(AppTest, WithoutVsyncTheLoopSleepsToTheTargetFrameRate) {
    struct Case {
        bool vsync;
        int fps;
        // The frame's length less the 4 ms of work: at 60 fps 16.67 - 4 = 12.67 ms, at 30 fps
        // 33.33 - 4 = 29.33 ms. Vsync already paces the loop, and a rate of 0 means no limit, so
        // neither sleeps.
        double expectedSleep;  // per frame, 0 = none
    };
    for (const Case c : {Case{false, 60, 1.0 / 60 - 0.004}, Case{false, 30, 1.0 / 30 - 0.004},
                         Case{true, 60, 0}, Case{false, 0, 0}}) {
        PacedBackend b;
        b.vsync = c.vsync;
        Application::SetTargetFrameRate(c.fps);
        AppOptions o;
        o.frames = 5;
        // Built directly, since the fixture's Run would force headless mode.
        App app(world, b, o);
        app.Run();
        if (c.expectedSleep == 0) {
            EXPECT_TRUE(b.sleeps.empty()) << c.fps;
            continue;
        }
        ASSERT_EQ(b.sleeps.size(), 4u) << "no wait after the last frame";
        for (double s : b.sleeps) EXPECT_NEAR(s, c.expectedSleep, 1e-9) << c.fps;
    }
}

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
        // Together with the 4 ms of rendering, the next frame measures about 5.004 s, which the
        // loop must cut to 0.1 s.
        void Update() override { b->now += 5; }
    };
    // Added only after the first run, so the stall cannot disturb the 4 ms measured there.
    scene().CreateObject("S")->AddComponent<Stall>()->b = &stalled;
    app2.Run();
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
}

TEST_F(AppTest, ScreenshotIsTakenOfTheLastFrameOnlyAndABackendThatCannotStartRunsNothing) {
    PacedBackend b;
    b.vsync = true;
    AppOptions o;
    o.frames = 4;
    o.screenshot = "last.png";
    App(world, b, o).Run();
    EXPECT_EQ(b.shots, 1);
    EXPECT_EQ(b.shutdowns, 1);

    // The first run filled the journal. Cleared, it shows that a failed Init leads to neither an
    // update nor a pause notice, only the return code 1.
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
    // Too large for 32 bits, and an odd number above 2^54, which a double cannot hold exactly. It
    // comes back unchanged only if it is parsed as a 64-bit integer.
    const auto seeded = ParseAppOptions({"--seed", "18446744073709551"}, err);
    ASSERT_TRUE(seeded);
    EXPECT_EQ(seeded->seed, 18446744073709551ull);
    const auto sized = ParseAppOptions({"--window", "1200x800"}, err);
    ASSERT_TRUE(sized) << err;
    EXPECT_EQ(sized->windowWidth, 1200);
    EXPECT_EQ(sized->windowHeight, 800);
    // A value that begins with a minus sign must be taken as the value, not as another option, and
    // its fraction kept.
    const auto behind = ParseAppOptions({"--clock-offset", "-86400.5"}, err);
    ASSERT_TRUE(behind) << err;
    EXPECT_DOUBLE_EQ(behind->clockOffsetSeconds, -86400.5);

    // Besides plain mistakes, the rows cover input that a loose parser lets through: trailing
    // characters (12x, 1day), nan, a finite number far out of range (1e300) and a third part in a
    // window size.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "0"}, "--frames wants a whole number above 0, not '0'"},
        {{"--frames", "12x"}, "--frames wants a whole number above 0, not '12x'"},
        {{"--fixed-dt", "-1"}, "--fixed-dt wants seconds above 0 and at most 1, not '-1'"},
        {{"--fixed-dt", "nan"}, "--fixed-dt wants seconds above 0 and at most 1, not 'nan'"},
        {{"--seed", "-5"}, "--seed wants a whole number of 0 or more, not '-5'"},
        {{"--data-dir", ""}, "--data-dir wants a folder"},
        {{"--clock-offset", "1day"}, "--clock-offset wants seconds (negative allowed), not '1day'"},
        {{"--clock-offset", "1e300"}, "--clock-offset wants seconds (negative allowed), not '1e300'"},
        {{"--fullscreen"}, "unknown argument '--fullscreen'"},
        {{"--window", "1200"}, "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '1200'"},
        {{"--window", "100x800"}, "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '100x800'"},
        {{"--window", "540x1170x2"},
         "--window wants WIDTHxHEIGHT in pixels, each 180 to 8192, not '540x1170x2'"},
    };
    for (const auto& [args, message] : bad) {
        std::string e;
        EXPECT_FALSE(ParseAppOptions(args, e)) << message;
        EXPECT_EQ(e, message);
    }
}

TEST(AppOptionsTest, ApplyingSetsTheSeedTheDataFolderAndTheClock) {
    const std::string before = Files::PersistentDataPath();
    AppOptions o;
    o.seed = 99;
    o.clockOffsetSeconds = 86400;
    o.dataDir = (std::filesystem::temp_directory_path() / "tm_app_opts").string();
    ApplyAppOptions(o);
    // The first draw after applying the options. Seeding again with 99 must repeat it, so nothing
    // may draw a number between ApplyAppOptions and this line.
    const int first = Random::Range(0, 1'000'000);
    Random::Seed(99);
    EXPECT_EQ(Random::Range(0, 1'000'000), first);
    EXPECT_EQ(Files::PersistentDataPath(), o.dataDir);
    EXPECT_DOUBLE_EQ(Clock::Offset().TotalSeconds(), 86400);
    // The clock offset and the data path outlive this test, so both are put back for the ones that
    // follow.
    Clock::SetOffset(TimeSpan());
    Files::SetPersistentDataPath(before);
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
        // Raised from inside the loop, when the run's own handler must already be in place. With
        // the default action the signal would end the test program.
        backend.onPoll = [sig](int frame) {
            if (frame == 3) std::raise(sig);
        };
        AppOptions o;
        o.frames = 50;
        EXPECT_EQ(Run(o), 0);
        EXPECT_EQ(Story(), "update x3, pause") << sig;
    }
    // std::signal returns the handler it replaces, so this call reads the current one while
    // setting the default.
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL) << "the previous handler is back after the run";
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_DFL);
}

// Started under nohup: the hang-up is ignored and must stay so, not end the game.
TEST_F(AppTest, ASignalTheProcessIgnoresStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    backend.onPoll = [](int frame) {
        if (frame == 3) std::raise(SIGHUP);
    };
    AppOptions o;
    o.frames = 10;
    EXPECT_EQ(Run(o), 0);
    EXPECT_EQ(Story(), "update x10, pause");
    // Checks that the ignore setting survived the run and also restores the default for later
    // tests.
    EXPECT_EQ(std::signal(SIGHUP, SIG_DFL), SIG_IGN);
}

// The close guard lets the game keep a window open whose save failed; signals and Quit() never
// ask it.
TEST_F(AppTest, CloseGuardCanKeepTheWindowOpenButNotStopASignal) {
    int asked = 0;
    bool allow = false;
    // Returning false keeps the window open. Both variables are captured by reference, so the test
    // can change the answer during a run.
    Application::SetCloseGuard([&] {
        ++asked;
        return allow;
    });
    backend.ScheduleEvent(3, AppEvent::CloseRequested);
    backend.ScheduleEvent(6, AppEvent::CloseRequested);
    // The refusal at poll 3 gives pause, then resume, and polls 3 to 5 still update. From poll 6
    // the guard agrees, so the second request ends the run.
    backend.onPoll = [&allow](int frame) {
        if (frame == 6) allow = true;
    };
    AppOptions o;
    o.frames = 50;
    Run(o);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Story(), "update x3, pause, resume, update x3, pause") << "saved at each request";

    journal.clear();
    probe->frames = 0;
    backend.Reset();
    // The guard would refuse again. The run ending after two updates without a question shows that
    // the signal goes past it.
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
    // This must also drop the onPoll hook, or the signal at poll 2 would end the run before the
    // quit at frame 4.
    backend.Reset();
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
    // The process id keeps test programs running at the same time out of each other's folders.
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
    // The order matters: base comes first, while it holds only a_file. The second case creates
    // "new" inside it, which would raise the count checked below to 2.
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
            // base keeps its one file and a newly made folder is empty, so a higher count means
            // the check left its own file behind.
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
        // The owner may list and enter the folder but not create files in it, so it exists and
        // only the trial write can fail.
        fs::permissions(base / "read_only", fs::perms::owner_read | fs::perms::owner_exec);
        Files::SetPersistentDataPath((base / "read_only").string());
        std::string error;
        EXPECT_FALSE(Files::PrepareDataFolder(error));
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        fs::permissions(base / "read_only", fs::perms::owner_all);
    }
    // Points the data path away from the test folder before that folder is deleted.
    Files::SetPersistentDataPath(before);
    fs::remove_all(base);
}
}  // namespace
