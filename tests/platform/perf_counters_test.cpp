// The frame counters: percentiles by nearest rank, the window of the last frames, the guard for
// a frame of no time, what a frame step records, and the once-a-second performance log.
#include "platform/perf_counters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/object.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

struct PercentileCase {
    std::vector<double> values;
    double p;
    double expected;
};

TEST(PercentileTest, NearestRankOverTable) {
    std::vector<double> hundred(100), window(120);
    std::iota(hundred.begin(), hundred.end(), 1.0);
    std::iota(window.begin(), window.end(), 1.0);
    const std::vector<PercentileCase> cases = {
        {{}, 0.99, 0},            // nothing measured yet
        {{7}, 0.99, 7},           // one frame is every percentile
        {{7}, 0.0, 7},            //
        {{3, 1, 2}, 0.5, 2},      // order of arrival does not matter
        {{3, 1, 2}, 1.0, 3},      // the worst
        {{3, 1, 2}, 0.0, 1},      // the best
        {{4, 1, 3, 2}, 0.5, 2},   // rank ceil(0.5 * 4) = 2: no averaging of two middles
        {hundred, 0.99, 99},      // rank 99 of 100
        {window, 0.99, 119},      // rank ceil(118.8) = 119 of 120: one frame may be worse
        {window, 0.5, 60},        //
        {{5, 5, 5, 9}, 0.99, 9},  // rank ceil(3.96) = 4
        {{1, 2}, 7.0, 2},         // a fraction beyond 1 is the worst, not past the end
        {{1, 2}, -1.0, 1},        // below 0 the best
    };
    for (const auto& c : cases) {
        std::vector<double> v = c.values;
        EXPECT_DOUBLE_EQ(Percentile(v, c.p), c.expected) << "p " << c.p << " of " << c.values.size();
    }
}

TEST(FrameTimeSummaryTest, OneSpikeInAWindowIsTheWorstButNotThe99th) {
    std::vector<double> frames(120, 0.016);
    frames[40] = 0.1;
    FrameTimeSummary s = SummariseFrameTimes(frames);
    EXPECT_EQ(s.frames, 120);
    EXPECT_NEAR(s.worstMs, 100, 1e-9);
    EXPECT_NEAR(s.p99Ms, 16, 1e-9);
    EXPECT_NEAR(s.meanMs, (119 * 16 + 100) / 120.0, 1e-9);
    // Two spikes: the 99th percentile sees them.
    frames[80] = 0.05;
    s = SummariseFrameTimes(frames);
    EXPECT_NEAR(s.p99Ms, 50, 1e-9);
    EXPECT_NEAR(s.worstMs, 100, 1e-9);
    // More than a window's worth (the performance log's second at a high rate) works the same.
    std::vector<double> many(500, 0.002);
    many[0] = 0.02;
    s = SummariseFrameTimes(many);
    EXPECT_EQ(s.frames, 500);
    EXPECT_NEAR(s.worstMs, 20, 1e-9);
    EXPECT_NEAR(s.p99Ms, 2, 1e-9);
    EXPECT_EQ(SummariseFrameTimes({}).frames, 0);
    EXPECT_EQ(SummariseFrameTimes({}).meanMs, 0);
}

TEST(FrameRateTest, AFrameOfNoTimeHasNoRateRatherThanInfinity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float dt : {0.0f, -0.016f, nan, inf, -0.0f}) {
        EXPECT_EQ(FrameRate(dt), 0.0f) << dt;
        EXPECT_EQ(FrameRate(static_cast<double>(dt)), 0.0) << dt;
    }
    EXPECT_FLOAT_EQ(FrameRate(1.0f / 60.0f), 60.0f);
    EXPECT_DOUBLE_EQ(FrameRate(0.5), 2.0);
}

class PerfCountersTest : public TestSupport::WorldTest {
  protected:
    PerfCountersTest() { PerfCounters::Reset(); }
    ~PerfCountersTest() override { PerfCounters::Reset(); }
};

TEST_F(PerfCountersTest, TheWindowKeepsTheLast120FramesOldestFirst) {
    for (int i = 0; i < 200; ++i) PerfCounters::RecordFrame(i / 1000.0);
    const std::vector<double> recent = PerfCounters::RecentFrameSeconds();
    ASSERT_EQ(recent.size(), 120u);
    EXPECT_DOUBLE_EQ(recent.front(), 0.080);
    EXPECT_DOUBLE_EQ(recent.back(), 0.199);
    const FrameTimeSummary s = PerfCounters::RecentFrameTimes();
    EXPECT_EQ(s.frames, 120);
    EXPECT_NEAR(s.worstMs, 199, 1e-9);
    EXPECT_NEAR(s.p99Ms, 198, 1e-9);
    EXPECT_NEAR(s.meanMs, (80 + 199) / 2.0, 1e-9);
    EXPECT_EQ(PerfCounters::FramesCounted(), 200);
    // A broken measurement is a frame of no time, not a poisoned mean.
    PerfCounters::RecordFrame(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(PerfCounters::RecentFrameTimes().meanMs));
    EXPECT_EQ(PerfCounters::LastFrameSeconds(), 0);
}

TEST_F(PerfCountersTest, CountsOfAFrameBecomeTheLastFrameWhenItEnds) {
    for (int i = 0; i < 3; ++i) PerfCounters::CountDrawCall();
    PerfCounters::CountTextureUpload();
    PerfCounters::AddPhase(FramePhase::Render, 0.004);
    EXPECT_EQ(PerfCounters::LastFrame().drawCalls, 0);
    PerfCounters::RecordFrame(0.016);
    EXPECT_EQ(PerfCounters::LastFrame().drawCalls, 3);
    EXPECT_EQ(PerfCounters::LastFrame().texturesUploaded, 1);
    EXPECT_DOUBLE_EQ(PerfCounters::LastFrame().phaseSeconds[static_cast<std::size_t>(FramePhase::Render)],
                     0.004);
    // The next frame starts from nothing.
    PerfCounters::RecordFrame(0.016);
    EXPECT_EQ(PerfCounters::LastFrame().drawCalls, 0);
    EXPECT_EQ(PerfCounters::LastFrame().phaseSeconds[static_cast<std::size_t>(FramePhase::Render)], 0);
}

TEST_F(PerfCountersTest, FrameStepsAreTimedAndObjectsCounted) {
    const long long objects = PerfCounters::LiveObjects();
    const long long components = PerfCounters::LiveComponents();
    GameObject* g = scene().CreateObject("Counted");
    g->AddComponent<BoxCollider2D>();
    EXPECT_EQ(PerfCounters::LiveObjects(), objects + 2);  // the object and its component
    EXPECT_EQ(PerfCounters::LiveComponents(), components + 1);
    Frames(3);
    // The first step only starts the clock; each later one closes the frame before it.
    EXPECT_EQ(PerfCounters::FramesCounted(), 2);
    for (double s : PerfCounters::RecentFrameSeconds()) EXPECT_GE(s, 0);
    Destroy(g);
    Frames(1);
    EXPECT_EQ(PerfCounters::LiveObjects(), objects);
    EXPECT_EQ(PerfCounters::LiveComponents(), components);
}

TEST_F(PerfCountersTest, TimeInTheBackgroundIsNoFrame) {
    PerfCounters::BeginFrame();
    PerfCounters::Interrupt();  // the app sleeps in the background here
    PerfCounters::BeginFrame();
    EXPECT_EQ(PerfCounters::FramesCounted(), 0);
    PerfCounters::BeginFrame();
    EXPECT_EQ(PerfCounters::FramesCounted(), 1);
}

TEST_F(PerfCountersTest, TheStatsListIsSortedByCategoryThenName) {
    const std::vector<StatInfo> stats = PerfCounters::AvailableStats();
    ASSERT_FALSE(stats.empty());
    for (std::size_t i = 1; i < stats.size(); ++i) {
        const auto& a = stats[i - 1];
        const auto& b = stats[i];
        EXPECT_TRUE(a.Cat < b.Cat || (a.Cat == b.Cat && a.Name < b.Name)) << a.Name << " / " << b.Name;
    }
    EXPECT_GT(PerfCounters::ResidentBytes(), 0u);  // Linux tells
}

class PerfLogTest : public ::testing::Test {
  protected:
    PerfLogTest() {
        dir = std::filesystem::temp_directory_path() /
              ("tm_perf_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~PerfLogTest() override { std::filesystem::remove_all(dir); }
    std::vector<std::string> Lines(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    static std::vector<std::string> Columns(const std::string& line) {
        std::vector<std::string> out;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, ',');) out.push_back(c);
        return out;
    }
    std::filesystem::path dir;
};

TEST_F(PerfLogTest, OneLinePerSecondOfTheGamesClock) {
    const auto file = dir / "perf.csv";
    PerfLog log;
    std::string error;
    ASSERT_TRUE(log.Open(file.string(), error)) << error;
    FrameCounts counts;
    counts.drawCalls = 10;
    counts.phaseSeconds[static_cast<std::size_t>(FramePhase::Update)] = 0.002;
    double t = 0;
    for (int i = 0; i < 150; ++i) {
        t += 1.0 / 60;
        // One slow frame in the first second.
        log.OnFrame(t, 1.0f / 60.0f, i == 10 ? 0.050 : 0.010, counts);
    }
    EXPECT_EQ(log.LinesWritten(), 2);
    log.Close();  // the last half second too
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], PerfLog::Header());
    const auto header = Columns(lines[0]);
    const auto first = Columns(lines[1]);
    ASSERT_EQ(first.size(), header.size());
    auto col = [&](const std::vector<std::string>& row, const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << name;
        return std::stod(row[static_cast<std::size_t>(at - header.begin())]);
    };
    EXPECT_EQ(col(first, "frames"), 60);
    EXPECT_NEAR(col(first, "fps"), 60, 0.5);
    EXPECT_NEAR(col(first, "worst_ms"), 50, 1e-6);
    EXPECT_NEAR(col(first, "p50_ms"), 10, 1e-6);
    EXPECT_NEAR(col(first, "update_ms"), 2, 1e-6);
    EXPECT_NEAR(col(first, "draw_calls"), 10, 1e-6);
    EXPECT_GT(col(first, "resident_mb"), 0);
    EXPECT_NEAR(col(Columns(lines[2]), "worst_ms"), 10, 1e-6);
    EXPECT_EQ(col(Columns(lines[3]), "frames"), 30);
    EXPECT_EQ(col(first, "dropped"), 1);
    EXPECT_EQ(col(Columns(lines[2]), "dropped"), 0);
}

// A frame over 20 ms is dropped; the count is of the last minute of frame time, so a stutter
// an hour ago no longer shows, and a frame of exactly 20 ms is still on time.
TEST_F(PerfCountersTest, DroppedFramesAreCountedOverTheLastMinute) {
    PerfCounters::Reset();
    PerfCounters::RecordFrame(0.020);
    EXPECT_EQ(PerfCounters::DroppedLastMinute(), 0);
    PerfCounters::RecordFrame(0.021);
    PerfCounters::RecordFrame(0.100);
    EXPECT_EQ(PerfCounters::DroppedLastMinute(), 2);
    for (int i = 0; i < 59 * 60; ++i) PerfCounters::RecordFrame(1.0 / 60);
    EXPECT_EQ(PerfCounters::DroppedLastMinute(), 2) << "still within the minute";
    for (int i = 0; i < 2 * 60; ++i) PerfCounters::RecordFrame(1.0 / 60);
    EXPECT_EQ(PerfCounters::DroppedLastMinute(), 0) << "a minute later";
    PerfCounters::RecordFrame(90.0);  // a stall longer than the minute
    EXPECT_EQ(PerfCounters::DroppedLastMinute(), 1);
    EXPECT_EQ(PerfCounters::DroppedFrames(), 3);
    PerfCounters::Reset();
    EXPECT_EQ(PerfCounters::DroppedFrames(), 0);
}

TEST_F(PerfLogTest, FramesOfNoTimeNeverMakeARateOfInfinity) {
    const auto file = dir / "still.csv";
    PerfLog log;
    std::string error;
    ASSERT_TRUE(log.Open(file.string(), error));
    for (int i = 0; i < 500; ++i) log.OnFrame(0, 0.0f, 0.0, FrameCounts{});
    EXPECT_EQ(log.LinesWritten(), 0);  // no time passed: no second to report
    log.Close();
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].find("inf"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("nan"), std::string::npos) << lines[1];
}

TEST_F(PerfLogTest, AFileThatCannotBeWrittenIsNamedInTheError) {
    PerfLog log;
    std::string error;
    const std::string file = (dir / "missing" / "perf.csv").string();
    EXPECT_FALSE(log.Open(file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_FALSE(log.IsOpen());
    log.OnFrame(1, 1, 0.01, FrameCounts{});  // harmless
}

TEST_F(PerfLogTest, AHeadlessRunChartsItsSeconds) {
    const auto file = dir / "run.csv";
    World world;
    world.CreateScene("Run");
    HeadlessBackend backend;
    AppOptions o;
    o.headless = true;
    o.frames = 150;  // two and a half seconds at 1/60 s
    o.perfLog = file.string();
    App app(world, backend, o);
    EXPECT_EQ(app.Run(), 0);
    const auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 4u);  // the header, two whole seconds and the last half
    EXPECT_EQ(lines[0], PerfLog::Header());

    // A log that cannot be written stops the run before its first frame: nothing is lost.
    HeadlessBackend other;
    o.perfLog = (dir / "missing" / "run.csv").string();
    App refused(world, other, o);
    EXPECT_EQ(refused.Run(), 2);
    EXPECT_EQ(refused.FramesRun(), 0);
}

TEST(PerfLogOptionTest, TheCommandLineNamesTheFile) {
    std::string error;
    auto o = ParseAppOptions(std::vector<std::string>{"--perf-log", "run.csv"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->perfLog, "run.csv");
    EXPECT_FALSE(ParseAppOptions(std::vector<std::string>{"--perf-log"}, error));
    EXPECT_NE(error.find("--perf-log"), std::string::npos);
    EXPECT_FALSE(ParseAppOptions(std::vector<std::string>{"--perf-log", ""}, error));
}

}  // namespace
