// Resumable tasks: waits by frames, game time, real time and condition; nesting; stopping.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/object.h"
#include "platform/time.h"
#include "support/test_world.h"

using namespace Platform;

namespace {

// The tasks under test. Each method waits in one way and then writes a label to log, mostly with
// the frame number, so a test can compare the whole log and catch a wake that comes early, late,
// twice or not at all. Calling a method only makes the task; its body runs once StartCoroutine is
// given it.
class Runner : public Component {
    TM_COMPONENT(Runner)
  public:
    std::vector<std::string> log;
    bool flag = false;

    Task IeFrames() {
        log.push_back("start@" + std::to_string(Time::FrameCount()));
        co_await NextFrame();
        log.push_back("next@" + std::to_string(Time::FrameCount()));
        co_await WaitFrames(3);
        log.push_back("three@" + std::to_string(Time::FrameCount()));
    }
    Task IeSeconds(double s) {
        co_await WaitSeconds(s);
        log.push_back("seconds@" + std::to_string(Time::FrameCount()));
    }
    Task IeReal(double s) {
        co_await WaitRealSeconds(s);
        log.push_back("real@" + std::to_string(Time::FrameCount()));
    }
    Task IeUntil() {
        // The lambda captures only this, so it owns nothing and may be written inside the await.
        // It reads flag afresh at each check.
        co_await WaitUntil([this] { return flag; });
        log.push_back("until@" + std::to_string(Time::FrameCount()));
    }
    // Conditions that own shared state; the task keeps its copies alive while it waits, even
    // when the named original has gone out of scope.
    Task IeUntilOwned(std::shared_ptr<bool> gate) {
        {
            auto open = [gate] { return *gate; };
            WaitAwaiter wait = WaitUntil(open);
            co_await wait;
        }
        log.push_back("owned-until@" + std::to_string(Time::FrameCount()));
        // The captured string is read on every check, so the condition depends on its own copy
        // still being intact, not just on the gate. WaitWhile goes on when the result turns false,
        // the reverse of WaitUntil.
        auto shut = [gate, text = std::string(64, 'x')] { return *gate && text.size() == 64; };
        co_await WaitWhile(shut);
        log.push_back("owned-while@" + std::to_string(Time::FrameCount()));
    }
    Signal signal;
    // Each turn of the loop begins a new wait, so a raise counts only if it comes after the task
    // has come back to the await.
    Task IeSignal() {
        for (;;) {
            co_await WaitFor(signal);
            log.push_back("signal@" + std::to_string(Time::FrameCount()));
        }
    }
    Task IeAtClock(DateTime at) {
        co_await WaitUntilClock(at);
        log.push_back("clock@" + std::to_string(Time::FrameCount()));
    }
    // Whichever comes first ends the wait, and the log entry does not say which it was. The test
    // therefore sets the clock and the signal so that the cause is plain.
    Task IeSignalOrClock(DateTime at) {
        co_await WaitFor(signal, at);
        log.push_back("signal-or-clock@" + std::to_string(Time::FrameCount()));
    }
    Task IeChild(std::string name) {
        log.push_back(name + ":in");
        co_await NextFrame();
        log.push_back(name + ":out");
    }
    Task IeParent() {
        co_await IeChild("c1");
        co_await IeChild("c2");
        log.push_back("parent:done");
    }
    // The first tick is logged before any wait, so n frames after the start leave n + 1 ticks.
    Task IeForever() {
        for (;;) {
            log.push_back("tick");
            co_await NextFrame();
        }
    }
    // Waiting first makes the exception come out while the world is stepping its tasks, not inside
    // StartCoroutine.
    Task IeThrows() {
        co_await NextFrame();
        throw std::runtime_error("task failed");
    }
    Task IeStopsItself() {
        log.push_back("before");
        // The task stopped here is the one running this line. It carries on to its next wait and
        // is not resumed from there, so "after" is never logged.
        StopAllCoroutines();
        co_await NextFrame();
        log.push_back("after");
    }
};

class TaskTest : public TestSupport::WorldTest {
  protected:
    // The base fixture is constructed before this member, so scene() can already be used here.
    // Each test gets a new fixture and so a new runner with an empty log.
    Runner* r = scene().CreateObject("runner")->AddComponent<Runner>();
};

// The waits add up from the frame in which each begins: started in frame 1, NextFrame resumes in
// 2, and WaitFrames(3) from there resumes in 5.
TEST_F(TaskTest, RunsAtOnceUpToTheFirstWaitThenOncePerFrame) {
    Frames(1);  // frame 1
    r->StartCoroutine(r->IeFrames());
    EXPECT_EQ(r->log, (std::vector<std::string>{"start@1"}));
    Frames(5);
    EXPECT_EQ(r->log, (std::vector<std::string>{"start@1", "next@2", "three@5"}));
    EXPECT_EQ(world.RunningTaskCount(), 0u);
}

TEST_F(TaskTest, TimedWaitsFollowTheirClock) {
    Time::SetTimeScale(0.5f);
    r->StartCoroutine(r->IeSeconds(0.5));  // 1 s of frames at half speed
    r->StartCoroutine(r->IeReal(0.5));     // 30 frames
    Frames(70);
    EXPECT_EQ(r->log, (std::vector<std::string>{"real@30", "seconds@60"}));
}

TEST_F(TaskTest, ConditionIsCheckedFromTheNextFrame) {
    r->flag = true;
    r->StartCoroutine(r->IeUntil());
    EXPECT_TRUE(r->log.empty());
    Frames(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"until@1"}));
}

// An owning lambda written inside the await is released twice by GCC 12 when the task suspends
// (a use-after-free under the address sanitizer), so only named or non-owning conditions compile.
[[maybe_unused]] auto g_owning = [gate = std::make_shared<bool>()] { return *gate; };
// Used only through decltype below and never called, so the null pointer is not read.
[[maybe_unused]] auto g_pointing = [flag = static_cast<bool*>(nullptr)] { return *flag; };
// A plain type stands for a temporary and a reference type for a named object, which is how the
// concept tells the two apart.
static_assert(!WaitCondition<decltype(g_owning)>, "owning temporary");
static_assert(WaitCondition<decltype(g_owning)&>, "named owning condition");
static_assert(WaitCondition<decltype(g_pointing)>, "non-owning temporary");
static_assert(!WaitCondition<std::function<bool()>>, "std::function temporary owns its target");
static_assert(!WaitCondition<decltype([] {})>, "not a condition");

// The gate opens after frame 3, so the first wait ends in frame 4 and the second begins there. In
// frame 5 the gate is still open and WaitWhile holds; it closes before frame 6, which ends the
// task.
TEST_F(TaskTest, ConditionsOwningTheirStateStayAliveWhileTheTaskWaits) {
    auto gate = std::make_shared<bool>(false);
    r->StartCoroutine(r->IeUntilOwned(gate));
    Frames(3);
    EXPECT_TRUE(r->log.empty());
    EXPECT_GT(gate.use_count(), 1);  // the waiting condition still holds its copy
    *gate = true;
    Frames(2);
    EXPECT_EQ(r->log, (std::vector<std::string>{"owned-until@4"}));
    *gate = false;
    Frames(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"owned-until@4", "owned-while@6"}));
    Frames(1);
    EXPECT_EQ(gate.use_count(), 1);  // and lets it go once the task is over
}
TEST_F(TaskTest, ASignalWakesItsWaitersOnceARaiseAndNeverByItself) {
    r->signal.Raise();  // before anyone waits: not counted
    r->StartCoroutine(r->IeSignal());
    Frames(3);
    EXPECT_TRUE(r->log.empty());
    EXPECT_FALSE(world.NextTaskWake().everyFrame) << "nothing to poll while it is not raised";
    r->signal.Raise();
    r->signal.Raise();  // two raises before the frame: one wake
    EXPECT_TRUE(world.NextTaskWake().everyFrame) << "raised: due at the next frame";
    Frames(2);
    EXPECT_EQ(r->log, (std::vector<std::string>{"signal@4"}));

    // A copy made from a template has a signal of its own.
    GameObject* copy = Instantiate(*r->gameObject());
    // The twin's log is emptied so that whatever it holds from the original cannot be taken for a
    // wake of its own.
    auto* twin = copy->GetComponent<Runner>();
    twin->log.clear();
    twin->StartCoroutine(twin->IeSignal());
    r->signal.Raise();
    Frames(1);
    // The original's task is still looping, so this raise adds a second entry to its "signal@4".
    EXPECT_EQ(r->log.size(), 2u);
    EXPECT_TRUE(twin->log.empty()) << "the original's raise reached the copy";
}

// A wait for an instant of the wall clock is a deadline the loop can sleep until: it tells how
// far off it is, never goes on before it, and sees a clock moved by hand at the next frame.
TEST_F(TaskTest, AClockWaitIsADeadlineAndEndsAtItsInstantOrAtTheRaiseBeforeIt) {
    // The instant waited for is noon plus 60 seconds, so a moveTo of 59.999 is just short of it
    // and 60 is exactly on it.
    const DateTime noon(2024, 3, 10, 12, 0, 0, DateTimeKind::Local);
    const struct {
        const char* what;
        bool withSignal;
        bool raise;     // raised after the first frames
        double moveTo;  // seconds after noon the clock is then put at
        bool ends;      // in the frame after the move
    } cases[] = {
        {"the clock short of the instant", false, false, 59.999, false},
        {"the clock at the instant", false, false, 60, true},
        {"the clock past the instant", false, false, 3600, true},
        {"a signal raised before the instant", true, true, 0, true},
        {"the instant with no raise", true, false, 60, true},
        {"neither", true, false, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Frozen again for each case, because the one before left the clock moved. Frames then
        // pass without bringing the instant nearer.
        Clock::Freeze(noon);
        Runner* runner = scene().CreateObject(c.what)->AddComponent<Runner>();
        const DateTime at = noon.AddSeconds(60);
        runner->StartCoroutine(c.withSignal ? runner->IeSignalOrClock(at) : runner->IeAtClock(at));
        const int start = Time::FrameCount();
        Frames(3);
        EXPECT_TRUE(runner->log.empty()) << "frames alone never end it";
        const World::TaskWake wake = world.NextTaskWake();
        EXPECT_FALSE(wake.everyFrame);
        EXPECT_NEAR(wake.seconds, 60, 1e-6) << "due at its instant, not before";
        // Only this case's runner may be waiting, or an older one could be reported as the
        // nearest.
        EXPECT_EQ(wake.nearest, runner);
        if (c.raise) runner->signal.Raise();
        Clock::Freeze(noon.AddSeconds(c.moveTo));
        Frames(1);
        // Three frames of waiting and one after the move: the wake is due in the fourth frame
        // after the start.
        const std::string expected =
            std::string(c.withSignal ? "signal-or-clock@" : "clock@") + std::to_string(start + 4);
        EXPECT_EQ(runner->log, c.ends ? std::vector<std::string>{expected} : std::vector<std::string>{});
        // Cases that do not end leave a task waiting. Deactivating the object stops it, so it
        // cannot affect the next case's wake.
        runner->gameObject()->SetActive(false);
    }
    // The frozen clock is global and would otherwise carry over into later tests.
    Clock::Reset();
}

TEST_F(TaskTest, AwaitedTasksRunInSequence) {
    r->StartCoroutine(r->IeParent());
    Frames(3);
    EXPECT_EQ(r->log, (std::vector<std::string>{"c1:in", "c1:out", "c2:in", "c2:out", "parent:done"}));
}

// Three ticks are one at the start and two from the frames run while disabled. The second
// IeForever is needed because deactivation ended the first, leaving Destroy nothing to stop.
TEST_F(TaskTest, StopsWhenTheObjectGoesInactiveOrIsDestroyedButNotWhenDisabled) {
    r->StartCoroutine(r->IeForever());
    r->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(r->log.size(), 3u) << "a disabled component keeps its tasks";
    r->gameObject()->SetActive(false);
    Frames(2);
    EXPECT_EQ(r->log.size(), 3u);
    r->gameObject()->SetActive(true);
    r->SetEnabled(true);
    EXPECT_EQ(world.RunningTaskCount(), 0u) << "reactivation does not restart tasks";
    r->StartCoroutine(r->IeForever());
    Destroy(r->gameObject());
    Frames(3);
    EXPECT_EQ(world.RunningTaskCount(), 0u);
}

TEST_F(TaskTest, ExplicitStopAndSelfStop) {
    TaskHandle h = r->StartCoroutine(r->IeForever());
    Frames(1);
    r->StopCoroutine(h);
    Frames(2);
    EXPECT_EQ(r->log, (std::vector<std::string>{"tick", "tick"}));
    r->log.clear();
    r->StartCoroutine(r->IeStopsItself());
    Frames(2);
    EXPECT_EQ(r->log, (std::vector<std::string>{"before"}));
}

// The one task left is IeForever, started after the failing one and still being stepped once that
// has thrown.
TEST_F(TaskTest, ExceptionEndsOnlyThatTask) {
    r->StartCoroutine(r->IeThrows());
    r->StartCoroutine(r->IeForever());
    Frames(3);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Exception in task: task failed"));
    EXPECT_EQ(world.RunningTaskCount(), 1u);
}

// The returned handle tests false, and as IeForever logs before its first wait, the empty log
// shows that none of its body ran.
TEST_F(TaskTest, CannotStartOnAnInactiveObject) {
    r->gameObject()->SetActive(false);
    EXPECT_FALSE(r->StartCoroutine(r->IeForever()));
    EXPECT_TRUE(r->log.empty());
}

}  // namespace
