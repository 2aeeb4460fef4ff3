#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/art_names.h"
#include "platform/log.h"

namespace Platform {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 32;
// Pitches are rounded to this step so a glide reuses a few dozen chunks, not thousands.
constexpr float kPitchStep = 1.0f / 32.0f;

class SdlAudioBackend final : public IAudioBackend {
  public:
    SdlAudioBackend() {
        Mix_AllocateChannels(kChannels);
        _owner.assign(kChannels, 0);
        for (const char* name : Art::kAllSounds) _source[name] = SynthesizeClip(name, kRate);
    }
    ~SdlAudioBackend() override {
        Mix_HaltChannel(-1);
        for (auto& [key, c] : _chunks) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
    }

    int PlayVoice(const AudioClip& clip, float volume, float pitch, bool loop) override {
        Mix_Chunk* chunk = ChunkFor(clip.name, pitch);
        if (!chunk) return 0;
        const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return 0;  // every channel busy: drop the sound
        Mix_Volume(ch, ToMixVolume(volume));
        const int id = _next++;
        _owner[static_cast<std::size_t>(ch)] = id;
        return id;
    }
    void StopVoice(int voice) override {
        if (const int ch = ChannelOf(voice); ch >= 0) {
            Mix_HaltChannel(ch);
            _owner[static_cast<std::size_t>(ch)] = 0;
        }
    }
    void SetVoice(int voice, float volume, float) override {
        if (const int ch = ChannelOf(voice); ch >= 0) Mix_Volume(ch, ToMixVolume(volume));
    }
    bool VoicePlaying(int voice) const override { return ChannelOf(voice) >= 0; }
    void Update(float) override {
        for (int ch = 0; ch < kChannels; ++ch)
            if (_owner[static_cast<std::size_t>(ch)] && !Mix_Playing(ch))
                _owner[static_cast<std::size_t>(ch)] = 0;
    }

  private:
    struct Chunk {
        std::vector<std::int16_t> pcm;  // interleaved stereo; the chunk points into it
        Mix_Chunk* chunk = nullptr;
    };
    static int ToMixVolume(float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }
    int ChannelOf(int voice) const {
        if (voice <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (_owner[static_cast<std::size_t>(ch)] == voice && Mix_Playing(ch)) return ch;
        return -1;
    }
    Mix_Chunk* ChunkFor(const std::string& name, float pitch) {
        auto src = _source.find(name);
        if (src == _source.end() || src->second.empty()) return nullptr;
        const int step =
            std::max(1, static_cast<int>(std::lround(std::clamp(pitch, 0.1f, 8.0f) / kPitchStep)));
        const std::string key = name + "@" + std::to_string(step);
        if (auto it = _chunks.find(key); it != _chunks.end()) return it->second.chunk;
        const double speed = step * kPitchStep;
        const auto& in = src->second;
        const auto frames = static_cast<std::size_t>(static_cast<double>(in.size()) / speed);
        Chunk c;
        c.pcm.resize(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            // Linear interpolation between neighbouring samples.
            const double pos = static_cast<double>(i) * speed;
            const auto i0 = std::min(static_cast<std::size_t>(pos), in.size() - 1);
            const auto i1 = std::min(i0 + 1, in.size() - 1);
            const double f = pos - static_cast<double>(i0);
            const auto v = static_cast<std::int16_t>(std::lround(in[i0] * (1 - f) + in[i1] * f));
            c.pcm[2 * i] = c.pcm[2 * i + 1] = v;
        }
        c.chunk =
            Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.pcm.data()), static_cast<Uint32>(c.pcm.size() * 2));
        if (!c.chunk) return nullptr;
        return _chunks.emplace(key, std::move(c)).first->second.chunk;
    }

    std::map<std::string, std::vector<std::int16_t>> _source;
    std::map<std::string, Chunk> _chunks;
    std::vector<int> _owner;  // voice id playing on each channel
    int _next = 1;
};

}  // namespace

std::shared_ptr<IAudioBackend> OpenSdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning("No sound: {0}", SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning("No sound: {0}", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (rate != kRate || format != AUDIO_S16SYS || channels != 2) {
        // The chunks are made for exactly this format; anything else would play garbled.
        Log::Warning("No sound: the device wants {0} Hz, {1} channels", rate, channels);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_shared<SdlAudioBackend>();
}

}  // namespace Platform
