#pragma once
// Sound through SDL2_mixer: every clip of the sound provider is turned into samples when the
// device opens; pitch is played by resampling (one chunk per clip and pitch step, made on first use).
#include <memory>

#include "platform/audio.h"

namespace Platform {

// Opens the audio device. Null when there is none (the reason is logged once); the game then
// carries on with the silent backend.
std::shared_ptr<IAudioBackend> OpenSdlAudio();

}  // namespace Platform
