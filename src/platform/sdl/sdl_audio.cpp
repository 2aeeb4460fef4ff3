#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifdef TM_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/cache_file.h"
#include "platform/log.h"

namespace Platform {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 32;
// Pitches are rounded to this step so a glide reuses a few dozen chunks, not thousands.
constexpr float kPitchStep = 1.0f / 32.0f;
// A short sound whose samples come later than this after it was asked for stays silent.
constexpr Uint64 kLateSoundMs = 120;

class SdlAudioBackend final : public IAudioBackend {
  public:
    explicit SdlAudioBackend(SoundLoading loading) {
        Mix_AllocateChannels(kChannels);
        _voices.resize(kChannels);
        // Every clip is made before it is first asked for, so no level hitches: at once, or on
        // worker threads while the start-up scene shows (a clip asked for before it is ready
        // starts when it arrives, a moment late, or stays silent if that is too late). The
        // workers begin once the first frame is on screen and run below the main thread's
        // priority: on two cores they would otherwise hold back that frame.
        std::shared_ptr<const ISoundProvider> sounds = Audio::SharedSounds();
        if (!sounds) return;
        const std::string cache = CacheFolder::Path();
        std::vector<std::string> names = sounds->Names();
        if (loading == SoundLoading::Synchronous) {
            for (const std::string& name : names) _source[name] = CachedSamples(*sounds, name, kRate, cache);
            return;
        }
        // The short sounds first: the first taps want them; the music loops come last.
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return sounds->Length(a) < sounds->Length(b);
        });
        _loading.insert(names.begin(), names.end());
        _loader = std::make_shared<Loader>();
        _loader->names = std::move(names);
        _loader->provider = std::move(sounds);
        _loader->cacheFolder = cache;
    }
    ~SdlAudioBackend() override {
        if (_loader) _loader->stop = true;
        for (auto& t : _workers) t.join();
        Mix_HaltChannel(-1);
        for (auto& v : _voices) FreeTail(v);
        for (auto& [key, c] : _chunks) Mix_FreeChunk(c.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);  // balances the start in OpenSdlAudio
    }

    int PlayVoice(const AudioClip& clip, float volume, float pitch, bool loop) override {
        TakeReady();
        if (_loading.count(clip.name)) {
            const int id = _next++;
            _pending.push_back({id, clip.name, volume, pitch, loop, SDL_GetTicks64()});
            return id;
        }
        return StartVoice(_next++, clip.name, volume, pitch, loop);
    }
    void StopVoice(int voice) override {
        std::erase_if(_pending, [voice](const Pending& p) { return p.id == voice; });
        if (const int ch = ChannelOf(voice); ch >= 0) {
            Mix_HaltChannel(ch);
            FreeTail(_voices[static_cast<std::size_t>(ch)]);
            _voices[static_cast<std::size_t>(ch)].id = 0;
        }
    }
    void SetVoice(int voice, float volume, float pitch) override {
        for (auto& p : _pending)
            if (p.id == voice) {
                p.volume = volume;
                if (pitch > 0) p.pitch = pitch;
            }
        const int ch = ChannelOf(voice);
        if (ch < 0) return;
        Mix_Volume(ch, ToMixVolume(volume));
        if (pitch > 0) Repitch(ch, pitch);
    }
    bool VoicePlaying(int voice) const override {
        return ChannelOf(voice) >= 0 || std::any_of(_pending.begin(), _pending.end(),
                                                    [voice](const Pending& p) { return p.id == voice; });
    }
    void Update(float) override {
        // Called after each frame's step: the second call comes once the first frame is drawn.
        if (_loader && _workers.empty() && ++_updates >= 2) StartWorkers();
        for (int ch = 0; ch < kChannels; ++ch) {
            auto& v = _voices[static_cast<std::size_t>(ch)];
            if (v.id && !Mix_Playing(ch)) {
                FreeTail(v);
                v.id = 0;
            }
        }
        TakeReady();
        if (_pending.empty()) return;
        const Uint64 now = SDL_GetTicks64();
        std::vector<Pending> waiting;
        for (const Pending& p : _pending) {
            if (_loading.count(p.clip)) {
                waiting.push_back(p);
                continue;
            }
            // A loop (the music) starts late; a short sound only while it still fits its moment.
            if (p.loop || now - p.asked <= kLateSoundMs) StartVoice(p.id, p.clip, p.volume, p.pitch, p.loop);
        }
        _pending = std::move(waiting);
    }

  private:
    // Samples made on worker threads; the main thread takes them in PlayVoice and Update.
    struct Loader {
        std::shared_ptr<const ISoundProvider> provider;
        std::string cacheFolder;
        std::vector<std::string> names;
        std::atomic<std::size_t> nextName{0};
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::vector<std::pair<std::string, std::vector<std::int16_t>>> ready;
        void Work(const ISoundProvider& sounds, const std::string& cache) {
            for (std::size_t i = nextName++; i < names.size() && !stop; i = nextName++) {
                auto samples = CachedSamples(sounds, names[i], kRate, cache);
                std::lock_guard<std::mutex> lock(mutex);
                ready.emplace_back(names[i], std::move(samples));
            }
        }
    };
    void StartWorkers() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned workers = std::clamp(cores - 1, 1u, 3u);
        for (unsigned i = 0; i < workers; ++i)
            _workers.emplace_back([loader = _loader] {
                LowerThisThreadsPriority();
                loader->Work(*loader->provider, loader->cacheFolder);
            });
    }
    // Nice 10 for the calling thread only (Linux keeps a nice value per thread): the frames
    // come first, the sounds fill the idle time.
    static void LowerThisThreadsPriority() {
#ifdef __linux__
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    }
    struct Pending {
        int id;
        std::string clip;
        float volume, pitch;
        bool loop;
        Uint64 asked;
    };
    void TakeReady() {
        if (!_loader || _loading.empty()) return;
        std::vector<std::pair<std::string, std::vector<std::int16_t>>> ready;
        {
            std::lock_guard<std::mutex> lock(_loader->mutex);
            ready.swap(_loader->ready);
        }
        for (auto& [name, samples] : ready) {
            _loading.erase(name);
            _source[name] = std::move(samples);
        }
    }
    int StartVoice(int id, const std::string& clip, float volume, float pitch, bool loop) {
        Chunk* chunk = ChunkFor(clip, pitch);
        if (!chunk) return 0;
        const int ch = Mix_PlayChannel(-1, chunk->chunk, loop ? -1 : 0);
        if (ch < 0 || ch >= kChannels) return 0;  // every channel busy: drop the sound
        Mix_Volume(ch, ToMixVolume(volume));
        auto& v = _voices[static_cast<std::size_t>(ch)];
        FreeTail(v);
        v = Voice{id, clip, chunk->speed, 0.0, SDL_GetTicks64(), loop, nullptr};
        return v.id;
    }
    struct Chunk {
        std::vector<std::int16_t> pcm;  // interleaved stereo; the chunk points into it
        Mix_Chunk* chunk = nullptr;
        double speed = 1;
    };
    struct Voice {
        int id = 0;
        std::string clip;
        double speed = 1;
        double sourcePos = 0;  // source frames played before the current segment
        Uint64 segmentStart = 0;
        bool loop = false;
        Mix_Chunk* tail = nullptr;  // a chunk that starts part-way into a resampled clip
    };
    static void FreeTail(Voice& v) {
        if (v.tail) Mix_FreeChunk(v.tail);  // only the header: the samples belong to a Chunk
        v.tail = nullptr;
    }
    static int ToMixVolume(float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    }
    int ChannelOf(int voice) const {
        if (voice <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (_voices[static_cast<std::size_t>(ch)].id == voice && Mix_Playing(ch)) return ch;
        return -1;
    }
    // A new pitch while a sound plays: go on from the same point of the clip at the new speed
    // (the pitch glide of the pop sound). Looping music keeps its pitch.
    void Repitch(int ch, float pitch) {
        auto& v = _voices[static_cast<std::size_t>(ch)];
        if (v.loop) return;
        Chunk* c = ChunkFor(v.clip, pitch);
        if (!c || c->speed == v.speed) return;
        const Uint64 now = SDL_GetTicks64();
        const double played =
            v.sourcePos + static_cast<double>(now - v.segmentStart) / 1000.0 * kRate * v.speed;
        const std::size_t frames = c->pcm.size() / 2;
        const auto offset = static_cast<std::size_t>(played / c->speed);
        if (offset >= frames) return;
        Mix_Chunk* tail = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c->pcm.data() + 2 * offset),
                                            static_cast<Uint32>((frames - offset) * 4));
        if (!tail) return;
        const int volume = Mix_Volume(ch, -1);
        Mix_PlayChannel(ch, tail, 0);
        Mix_Volume(ch, volume);
        FreeTail(v);
        v.tail = tail;
        v.sourcePos = played;
        v.segmentStart = now;
        v.speed = c->speed;
    }
    Chunk* ChunkFor(const std::string& name, float pitch) {
        auto src = _source.find(name);
        if (src == _source.end()) {
            // A clip the provider did not list (or one installed after the device opened).
            const ISoundProvider* sounds = Audio::Sounds();
            src = _source
                      .emplace(name, sounds ? CachedSamples(*sounds, name, kRate, CacheFolder::Path())
                                            : std::vector<std::int16_t>{})
                      .first;
        }
        if (src == _source.end() || src->second.empty()) return nullptr;
        const int step =
            std::max(1, static_cast<int>(std::lround(std::clamp(pitch, 0.1f, 8.0f) / kPitchStep)));
        const std::string key = name + "@" + std::to_string(step);
        if (auto it = _chunks.find(key); it != _chunks.end()) return &it->second;
        const double speed = step * kPitchStep;
        const auto& in = src->second;
        const auto frames = static_cast<std::size_t>(static_cast<double>(in.size()) / speed);
        Chunk c;
        c.speed = speed;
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
        return &_chunks.emplace(key, std::move(c)).first->second;
    }

    std::map<std::string, std::vector<std::int16_t>> _source;
    std::set<std::string> _loading;  // clips the workers have not handed over yet
    std::vector<Pending> _pending;   // voices asked for before their clip was ready
    std::shared_ptr<Loader> _loader;
    std::vector<std::thread> _workers;
    std::map<std::string, Chunk> _chunks;
    std::vector<Voice> _voices;  // what plays on each channel
    int _next = 1;
    int _updates = 0;
};

#ifdef TM_HAVE_ALSA
// ALSA writes its own lines straight to the terminal while SDL looks for a device (eight of
// them on a machine without a sound card) and on later hiccups; SDL's error text already says
// why there is no sound, in our one log line.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void SilenceSoundLibraries() {
#ifdef TM_HAVE_ALSA
    snd_lib_error_set_handler(&QuietAlsa);
#endif
}

}  // namespace

std::shared_ptr<IAudioBackend> OpenSdlAudio(SoundLoading loading) {
    SilenceSoundLibraries();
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
    return std::make_shared<SdlAudioBackend>(loading);
}

}  // namespace Platform
