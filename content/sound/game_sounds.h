#pragma once
// The game's sounds, made in code: soft bells, pops and a gentle music loop, the same samples
// for the same name and rate on every run. Their names are in shell/art_names.h.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace Content {

// Raise it with every change to how any clip sounds: cached samples of another number are made
// afresh (a test compares the cache with fresh samples, but not with what they were).
inline constexpr std::uint32_t kSoundsVersion = 1;

class GameSounds final : public Platform::ISoundProvider {
  public:
    std::vector<std::string> Names() const override;
    float Length(const std::string& name) const override;
    std::vector<std::int16_t> Samples(const std::string& name, int sampleRate) const override;
    std::uint32_t Version() const override;
};

// Makes GameSounds the sounds clips are made of.
void InstallGameSounds();

}  // namespace Content
