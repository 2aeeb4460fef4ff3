#pragma once
// The system clipboard through SDL (needs the video part of SDL started).
#include <memory>

#include "platform/clipboard.h"

namespace Platform {

std::shared_ptr<IClipboard> MakeSdlClipboard();

}  // namespace Platform
