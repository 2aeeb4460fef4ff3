#pragma once
// The game's pictures, drawn in code from distance functions (anti-aliased shapes, gradients,
// soft shadows) at whatever size the backend draws them. Their names are in shell/art_names.h;
// a new picture is a name there and a case here, nothing in the platform.
#include <string>

#include "platform/pictures.h"

namespace Content {

class GameArt final : public Platform::IArtProvider {
  public:
    Platform::PictureInfo Info(const std::string& name) const override;
    Platform::Bitmap Draw(const std::string& name, int width, int height) const override;
};

// Makes GameArt the pictures the backend draws.
void InstallGameArt();

}  // namespace Content
