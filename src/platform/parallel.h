#pragma once
// Work made of many independent pieces, done on a few threads at once: the start-up reads and
// checks hundreds of level files before the first frame.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace Platform {

// Calls fn(i) once for every i below n, on up to maxThreads threads (the calling thread is one
// of them), and returns when all are done. fn must not touch what another i touches; results
// go into slots of their own, so the caller can take them in order afterwards. Few pieces stay
// on the calling thread: a thread costs more than a handful of small ones.
template <typename Fn>
void ParallelFor(std::size_t n, unsigned maxThreads, const Fn& fn) {
    constexpr std::size_t kPiecesPerThread = 16;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto useful = static_cast<unsigned>(std::min<std::size_t>(n / kPiecesPerThread, cores));
    const unsigned threads = std::clamp(std::min(useful, maxThreads), 1u, std::max(maxThreads, 1u));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < n; i = next++) fn(i);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}

}  // namespace Platform
