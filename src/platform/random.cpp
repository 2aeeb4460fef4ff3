#include "platform/random.h"

namespace Platform {

int SeededRandom::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Rejection sampling keeps the draw uniform for any range width.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do {
        r = _engine();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float SeededRandom::Value() {
    // 24 random bits give every float in [0, 1) on a uniform grid.
    return static_cast<float>(_engine() >> 40) * (1.0f / 16777216.0f);
}

namespace {
std::shared_ptr<IRandom>& Current() {
    static std::shared_ptr<IRandom> source = std::make_shared<SeededRandom>(std::random_device{}());
    return source;
}
}  // namespace

IRandom& Random::Source() {
    return *Current();
}
void Random::SetSource(std::shared_ptr<IRandom> source) {
    if (source) Current() = std::move(source);
}
void Random::Seed(std::uint64_t seed) {
    Current() = std::make_shared<SeededRandom>(seed);
}

}  // namespace Platform
