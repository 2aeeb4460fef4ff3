/*
 * Checks the queue that carries work to the main thread, and the dispatcher that empties it. Any
 * thread may post; actions run later, in order, inside Drain on the thread that calls it. Most
 * tests call Drain by hand, while the last one leaves it to the dispatcher's frame.
 */
#include "platform/main_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "services/fakes.h"

namespace {

class MainThreadTest : public ServicesTesting::ServicesTest {};

TEST_F(MainThreadTest, DrainRunsInPostingOrderAndDefersWhatIsPostedMeanwhile) {
    std::vector<std::string> ran;
    Platform::MainThreadQueue::Post([&] { ran.push_back("a"); });
    Platform::MainThreadQueue::Post([&] {
        ran.push_back("b");
        Platform::MainThreadQueue::Post([&] { ran.push_back("c"); });
    });
    Platform::MainThreadQueue::Post(nullptr);  // nothing to run: not queued
    EXPECT_EQ(Platform::MainThreadQueue::Pending(), 2u);
    EXPECT_EQ(Platform::MainThreadQueue::Drain(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    // A drain takes only what was queued when it began, so an action that posts again cannot keep
    // it going for ever.
    EXPECT_EQ(Platform::MainThreadQueue::Drain(), 1u);
    EXPECT_EQ(ran.back(), "c");
}

TEST_F(MainThreadTest, AThrowingActionIsLoggedAndTheRestStillRun) {
    int after = 0;
    Platform::MainThreadQueue::Post([] { throw std::runtime_error("boom"); });
    Platform::MainThreadQueue::Post([&] { ++after; });
    // The exception must not leave Drain, or the second action would be lost.
    Platform::MainThreadQueue::Drain();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Exception in main-thread action: boom"));
}

TEST_F(MainThreadTest, PostsFromManyThreadsAllArrive) {
    constexpr int kThreads = 8, kEach = 250;
    int count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&count] {
            for (int i = 0; i < kEach; ++i) Platform::MainThreadQueue::Post([&count] { ++count; });
        });
    // All 8 * 250 = 2000 posts are in once the threads have joined. The counter needs no atomic,
    // since it is raised only in the drain on this thread.
    for (auto& t : threads) t.join();
    EXPECT_EQ(Platform::MainThreadQueue::Drain(), static_cast<std::size_t>(kThreads * kEach));
    EXPECT_EQ(count, kThreads * kEach);
}

// The dispatcher drains once a frame and outlives scene loads.
TEST_F(MainThreadTest, DispatcherDrainsEachFrameFromThePersistentScene) {
    world.RegisterScene(1, "Next", [](Platform::Scene& s) { s.CreateObject("Something"); });
    auto* dispatcher = Platform::MainThreadDispatcher::Instance();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_EQ(Platform::MainThreadDispatcher::Instance(), dispatcher);
    EXPECT_EQ(dispatcher->gameObject()->GetScene(), &world.PersistentScene());
    world.LoadScene(1);
    Frames(1);
    int ran = 0;
    Platform::MainThreadQueue::Post([&] { ++ran; });
    // Posting alone runs nothing; the action waits for the next frame.
    EXPECT_EQ(ran, 0);
    Frames(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Platform::MainThreadDispatcher::Instance(), dispatcher);
}

}  // namespace
