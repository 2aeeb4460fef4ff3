#pragma once
// The game's pictures, drawn in code from distance functions (anti-aliased shapes, gradients,
// soft shadows) at whatever size the backend draws them. Their names are in shell/art_names.h;
// a new picture is a name there and a case here, nothing in the platform.
#include <cstdint>
#include <string>

#include "platform/pictures.h"

namespace Content {

// Raise it with every change to how any picture is drawn: cached pictures of another number
// are drawn afresh.
inline constexpr std::uint32_t kArtVersion = 2;

class GameArt final : public Platform::IArtProvider {
  public:
    Platform::PictureInfo Info(const std::string& name) const override;
    Platform::Bitmap Draw(const std::string& name, int width, int height) const override;
    std::uint32_t Version() const override { return kArtVersion; }
};

// Makes GameArt the pictures the backend draws.
void InstallGameArt();

}  // namespace Content
