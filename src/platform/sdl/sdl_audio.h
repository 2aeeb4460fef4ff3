#pragma once
// Sound through SDL2_mixer: every clip of the sound provider is turned into samples (or read
// from the cache folder) when the device opens, at once or on worker threads; pitch is played
// by resampling (one chunk per clip and pitch step, made on first use).
#include <memory>

#include "platform/audio.h"

namespace Platform {

// Synchronous: every clip is ready when the device opens (tests, fixed-step runs, which must
// hear the same at every frame). Background: the clips are made on worker threads of a lower
// priority, begun once the first frame is drawn, and handed over on the main thread as frames
// pass; a sound asked for before its clip is ready plays
// when it arrives (a loop) or not at all (a short sound that would come too late).
enum class SoundLoading { Synchronous, Background };

// Opens the audio device. Null when there is none (the reason is logged once); the game then
// carries on with the silent backend.
std::shared_ptr<IAudioBackend> OpenSdlAudio(SoundLoading loading = SoundLoading::Synchronous);

}  // namespace Platform
