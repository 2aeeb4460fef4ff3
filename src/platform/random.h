#pragma once
// Uniform random numbers from an injectable, seedable source, so a deal replays from a seed.
#include <cstdint>
#include <memory>
#include <random>

namespace Platform {

class IRandom {
  public:
    virtual ~IRandom() = default;
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    virtual int Range(int minInclusive, int maxExclusive) = 0;
    // Uniform float in [0, 1).
    virtual float Value() = 0;
};

class SeededRandom final : public IRandom {
  public:
    explicit SeededRandom(std::uint64_t seed = 1) : _engine(seed) {}
    int Range(int minInclusive, int maxExclusive) override;
    float Value() override;
    void Reseed(std::uint64_t seed) { _engine.seed(seed); }

  private:
    std::mt19937_64 _engine;
};

// The game's shared source. Tests and tools replace it with a seeded one.
class Random {
  public:
    static IRandom& Source();
    static void SetSource(std::shared_ptr<IRandom> source);
    static void Seed(std::uint64_t seed);
    static int Range(int minInclusive, int maxExclusive) {
        return Source().Range(minInclusive, maxExclusive);
    }
    // Uniform float in [min, max].
    static float Range(float min, float max) { return min + (max - min) * Source().Value(); }
    static float Value() { return Source().Value(); }
};

}  // namespace Platform
