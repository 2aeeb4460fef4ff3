// Pieces of work shared among a few threads: each done once, whatever the count and the cap.
#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs ParallelFor over a table of piece counts and thread caps, counting in one atomic per piece
// how often it ran and in another how many ran off the calling thread.
TEST(ParallelForTest, EveryPieceIsDoneOnceAndFewPiecesStayOnTheCallingThread) {
    const struct {
        std::size_t pieces;
        unsigned maxThreads;
    } cases[] = {{0, 4}, {1, 4}, {15, 4}, {500, 4}, {500, 1}, {500, 0}, {10'000, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pieces << " pieces, at most " << c.maxThreads << " threads");
        std::vector<std::atomic<int>> done(c.pieces);
        std::atomic<int> elsewhere{0};
        const std::thread::id caller = std::this_thread::get_id();
        Platform::ParallelFor(c.pieces, c.maxThreads, [&](std::size_t i) {
            ++done[i];
            if (std::this_thread::get_id() != caller) ++elsewhere;
        });
        for (std::size_t i = 0; i < c.pieces; ++i) ASSERT_EQ(done[i].load(), 1) << "piece " << i;
        // Up to 15 pieces, or a cap of 0 or 1, must stay on the caller. For 500 pieces and a cap
        // of 4, other threads are allowed but not demanded.
        if (c.pieces < 16 || c.maxThreads <= 1) {
            EXPECT_EQ(elsewhere.load(), 0) << "no thread for so little";
        }
    }
}

}  // namespace
