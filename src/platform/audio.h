#pragma once
// Sound as game code sees it: clips by name, the provider that makes them, AudioSource
// components that play them, and the backend that makes them audible. The SDL layer installs a
// mixer backend; headless runs and tests keep the null backend, which only remembers what was
// asked of it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace Platform {

// A sound by name. The length comes from the sound provider, so game code that times itself
// to a clip (a pitch glide over part of it) behaves the same headless.
struct AudioClip {
    std::string name;
    float length = 0;  // seconds at pitch 1

    // The clip of that name with its length; a name the provider does not know (or no
    // provider) gives length 0 and logs once.
    static AudioClip Named(const std::string& name);
    bool Empty() const { return name.empty(); }
    bool operator==(const AudioClip& o) const { return name == o.name; }
    bool operator<(const AudioClip& o) const { return name < o.name; }
};

// Where the sounds come from: the game installs one at start, and the mixer backend asks it
// for the samples of each clip it plays.
class ISoundProvider {
  public:
    virtual ~ISoundProvider() = default;
    // Every clip it can make (a backend may make them all before the first one plays).
    virtual std::vector<std::string> Names() const = 0;
    // Seconds at pitch 1; 0 for an unknown name.
    virtual float Length(const std::string& name) const = 0;
    // Mono 16-bit samples at the given rate; the same name and rate give the same samples.
    // Empty for an unknown name.
    virtual std::vector<std::int16_t> Samples(const std::string& name, int sampleRate) const = 0;
    // Changes whenever the samples of some name and rate would change: the key of cached
    // samples (cache_file.h). 0: never cached.
    virtual std::uint32_t Version() const { return 0; }
};

// What actually makes a sound. Voices are numbered by the backend; 0 means "nothing plays"
// (no sound card, unknown clip).
class IAudioBackend {
  public:
    virtual ~IAudioBackend() = default;
    virtual int PlayVoice(const AudioClip& clip, float volume, float pitch, bool loop) = 0;
    virtual void StopVoice(int voice) = 0;
    // Volume applies at once; pitch <= 0 leaves the pitch as it is.
    virtual void SetVoice(int voice, float volume, float pitch) = 0;
    virtual bool VoicePlaying(int voice) const = 0;
    // Called once a frame with the frame's unscaled time.
    virtual void Update(float dt) = 0;
};

// Headless backend: voices "play" for the clip's length divided by the pitch (forever when
// looping) as frames pass. The latest requests are kept for tests; a long headless run keeps
// only the last kHistoryLimit of them, so it does not grow with every sound it plays.
class NullAudioBackend final : public IAudioBackend {
  public:
    struct Played {
        std::string clip;
        float volume;
        float pitch;
        bool loop;
        int voice;
    };
    static constexpr std::size_t kHistoryLimit = 256;
    int PlayVoice(const AudioClip& clip, float volume, float pitch, bool loop) override;
    void StopVoice(int voice) override;
    void SetVoice(int voice, float volume, float pitch) override;
    bool VoicePlaying(int voice) const override;
    void Update(float dt) override;

    // The last requests, oldest first (at most kHistoryLimit).
    const std::deque<Played>& History() const { return _history; }
    // Every request of this clip since the start or the last ClearHistory, not only those
    // still in History.
    int CountPlayed(const std::string& clip) const;
    // Current volume and pitch of a playing voice (after SetVoice), or of its start.
    float VoiceVolume(int voice) const;
    float VoicePitch(int voice) const;
    int PlayingCount() const;
    void ClearHistory();

  private:
    struct Voice {
        int id;
        float remaining;  // seconds of sound left (unless looping)
        bool loop;
        float volume;
        float pitch;
    };
    const Voice* FindVoice(int voice) const;
    std::vector<Voice> _voices;
    std::deque<Played> _history;
    std::map<std::string, int> _playedCounts;  // one entry per clip name, however long the run
    int _next = 1;
};

class Audio {
  public:
    // The backend sources play through; by default a NullAudioBackend.
    static IAudioBackend& Backend();
    static void SetBackend(std::shared_ptr<IAudioBackend> backend);
    // The null backend when it is the one in use, for tests; else null.
    static NullAudioBackend* Null();
    // The sounds clips are made of; none (every clip unknown) until one is set.
    static void SetSoundProvider(std::shared_ptr<const ISoundProvider> provider);
    static const ISoundProvider* Sounds();
    // The same, shared: a worker thread keeps the provider alive while it makes samples.
    static std::shared_ptr<const ISoundProvider> SharedSounds();
    // Pushes changed volumes and pitches of playing sources to the backend and lets it advance;
    // the app runs it once a frame (tests may call it to let sounds end).
    static void Update(float dt);
};

// Plays a clip on a scene object. volume and pitch may be changed while it plays; the change is
// heard from the next Audio::Update. Sources stop when their object goes inactive or is destroyed.
class AudioSource : public Component {
    TM_COMPONENT(AudioSource)
  public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);  // a copy plays nothing yet
    ~AudioSource() override;

    AudioClip clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed; > 0
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;

    // Starts the clip from the beginning (restarts it if playing).
    void Play();
    // Plays a clip once on top of whatever plays, at volume x volumeScale; later changes of
    // volume and mute reach it too. Stop() ends it as well.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1);
    void Stop();
    // The clip started with Play, or a one-shot, is still sounding.
    bool IsPlaying() const;

    // playOnAwake starts the clip each time the source becomes active.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class Audio;
    float EffectiveVolume(float scale) const;
    void Sync();
    int _voice = 0;
    float _sentVolume = -1, _sentPitch = -1;
    struct OneShot {
        int voice;
        float scale;
        float sentVolume;
    };
    std::vector<OneShot> _oneShots;
};

}  // namespace Platform
