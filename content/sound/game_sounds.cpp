#include "sound/game_sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "shell/art_names.h"

namespace Content {

namespace {

constexpr double kTau = 2 * std::numbers::pi;

struct ClipInfo {
    const char* name;
    float length;
};
// The music loop is four bars of 2 s so it repeats on a bar line.
constexpr ClipInfo kClipInfos[] = {
    {Art::kSoundPick, 0.14f},        {Art::kSoundClear, 0.55f},    {Art::kSoundCoin, 0.32f},
    {Art::kSoundWin, 1.30f},         {Art::kSoundLose, 1.10f},     {Art::kSoundButton, 0.07f},
    {Art::kSoundPop, 0.12f},         {Art::kSoundHatch, 0.70f},    {Art::kMusicMeadow, 16.0f},
    {Art::kSoundBlocked, 0.16f},     {Art::kSoundPickWarn, 0.16f}, {Art::kSoundFanfare, 0.95f},
    {Art::kSoundTick, 0.09f},        {Art::kSoundSpinTick, 0.05f}, {Art::kSoundSpinWin, 0.9f},
    {Art::kSoundDailyCollect, 0.8f}, {Art::kSoundEat, 0.42f},      {Art::kSoundSnore, 1.40f},
    {Art::kMusicFarm, 16.0f},
};

// The notes the clips use, worked out once: pow per sample was a good part of making them.
// The same expression as before, so the samples do not change.
constexpr int kLowestNote = -48, kHighestNote = 48;
const std::array<double, kHighestNote - kLowestNote + 1>& NoteTable() {
    static const auto table = [] {
        std::array<double, kHighestNote - kLowestNote + 1> t{};
        for (int n = kLowestNote; n <= kHighestNote; ++n)
            t[static_cast<std::size_t>(n - kLowestNote)] = 440.0 * std::pow(2.0, n / 12.0);
        return t;
    }();
    return table;
}

double NoteHz(int semitonesFromA4) {
    if (semitonesFromA4 < kLowestNote || semitonesFromA4 > kHighestNote)
        return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
    return NoteTable()[static_cast<std::size_t>(semitonesFromA4 - kLowestNote)];
}

// A decaying tone with a little second harmonic: a soft bell.
double Bell(double t, double hz, double decay) {
    if (t < 0) return 0;
    const double attack = std::min(1.0, t / 0.004);
    return attack * std::exp(-t * decay) * (std::sin(kTau * hz * t) + 0.25 * std::sin(kTau * 2 * hz * t));
}

class Writer {
  public:
    Writer(int rate, float length)
        : _rate(rate), _buf(static_cast<std::size_t>(std::lround(length * rate)), 0.0) {}
    std::size_t Size() const { return _buf.size(); }
    double Time(std::size_t i) const { return static_cast<double>(i) / _rate; }
    double& operator[](std::size_t i) { return _buf[i]; }
    std::vector<std::int16_t> Finish(double gain) {
        std::vector<std::int16_t> out(_buf.size());
        // Short fades at both ends so nothing clicks.
        const std::size_t fade =
            std::min<std::size_t>(_buf.size() / 2, static_cast<std::size_t>(_rate / 500));
        for (std::size_t i = 0; i < _buf.size(); ++i) {
            double v = _buf[i] * gain;
            if (i < fade) v *= static_cast<double>(i) / static_cast<double>(fade);
            if (_buf.size() - i <= fade)
                v *= static_cast<double>(_buf.size() - i - 1) / static_cast<double>(fade);
            v = std::tanh(v);  // soft limit instead of hard clipping
            out[i] = static_cast<std::int16_t>(std::lround(v * 32000.0));
        }
        return out;
    }

  private:
    int _rate;
    std::vector<double> _buf;
};

// A small deterministic noise source (the crack of an egg), independent of the game's random.
struct Noise {
    std::uint32_t state = 0x1234567u;
    double Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
};

std::vector<std::int16_t> MakeMusic(Writer& w) {
    // C - Am - F - G, twice, with a plucked pentatonic tune over a soft pad.
    const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    const int tune[32] = {3, 7, 10, 7, 15, 10, 7, 10, 3, 7, 12, 7,  15, 12, 10, 7,
                          0, 5, 8,  5, 12, 8,  5, 3,  2, 5, 10, 14, 10, 7,  5,  2};
    const double bar = 2.0, beat = 0.5;
    for (std::size_t i = 0; i < w.Size(); ++i) {
        const double t = w.Time(i);
        double v = 0;
        const int barIndex = static_cast<int>(t / bar) % 4;
        const double tb = std::fmod(t, bar);
        const double env = std::min({1.0, tb / 0.35, (bar - tb) / 0.35});
        for (int n : chords[barIndex]) {
            const double hz = NoteHz(n - 12);
            v += 0.11 * env * (std::sin(kTau * hz * t) + 0.3 * std::sin(kTau * hz * 2.003 * t));
        }
        const int step = static_cast<int>(t / beat) % 32;
        const double ts = std::fmod(t, beat);
        v += 0.32 * Bell(ts, NoteHz(tune[step]), 6.0);
        // Gentle bass on each bar's first beat.
        v += 0.25 * std::exp(-tb * 2.5) * std::sin(kTau * NoteHz(chords[barIndex][0] - 24) * t);
        w[i] = v;
    }
    return w.Finish(0.55);
}

// The farm's loop: slower, major and open, a drone with a lazy tune on top.
std::vector<std::int16_t> MakeFarmMusic(Writer& w) {
    const int chords[4][3] = {{-9, -5, -2}, {-4, 0, 3}, {-7, -4, 0}, {-9, -5, -2}};
    const int tune[16] = {3, 5, 7, 10, 7, 5, 3, 0, 5, 7, 10, 12, 10, 7, 5, 3};
    const double bar = 4.0, beat = 1.0;
    for (std::size_t i = 0; i < w.Size(); ++i) {
        const double t = w.Time(i);
        double v = 0;
        const int barIndex = static_cast<int>(t / bar) % 4;
        const double tb = std::fmod(t, bar);
        const double env = std::min({1.0, tb / 0.8, (bar - tb) / 0.8});
        for (int n : chords[barIndex]) v += 0.09 * env * std::sin(kTau * NoteHz(n - 12) * t);
        const int step = static_cast<int>(t / beat) % 16;
        v += 0.28 * Bell(std::fmod(t, beat), NoteHz(tune[step]), 3.5);
        v += 0.16 * std::sin(kTau * NoteHz(-33) * t);
        w[i] = v;
    }
    return w.Finish(0.5);
}

// What a clip's voice carries from one sample to the next: the phase of a sliding pitch and the
// noise source, with the clip's rate and length.
struct ClipVoice {
    int sampleRate;
    float length;
    double phase = 0;
    Noise noise;
};

// One function a clip: the value of its sample at time t, before the clip is levelled.
double PickSample(ClipVoice& voice, double t) {
    // A round "bloop": the pitch slides up as it fades.
    const double hz = 520 + 700 * (t / voice.length);
    voice.phase += kTau * hz / voice.sampleRate;
    return std::exp(-t * 28) * std::sin(voice.phase) * std::min(1.0, t / 0.003);
}

double PopSample(ClipVoice& voice, double t) {
    const double hz = 480 - 260 * (t / voice.length);
    voice.phase += kTau * hz / voice.sampleRate;
    return std::exp(-t * 30) * std::sin(voice.phase) * std::min(1.0, t / 0.002);
}

double ButtonSample(ClipVoice& voice, double t) {
    return 0.8 * Bell(t, 1318.5, 70) + 0.3 * std::exp(-t * 300) * voice.noise.Next();
}

double ClearSample(ClipVoice&, double t) {
    return 0.5 * (Bell(t, NoteHz(15), 9) + Bell(t - 0.06, NoteHz(19), 9) + Bell(t - 0.12, NoteHz(22), 7));
}

double CoinSample(ClipVoice&, double t) {
    return 0.6 * (t < 0.07 ? Bell(t, NoteHz(14), 10) : Bell(t - 0.07, NoteHz(19), 9));
}

double WinSample(ClipVoice&, double t) {
    double v = 0;
    const int notes[5] = {3, 7, 10, 15, 19};
    for (int k = 0; k < 5; ++k) v += 0.38 * Bell(t - 0.11 * k, NoteHz(notes[k]), k == 4 ? 3.0 : 7.0);
    return v;
}

double LoseSample(ClipVoice&, double t) {
    double v = 0;
    const int notes[4] = {-2, -3, -4, -5};
    for (int k = 0; k < 4; ++k) {
        const double tk = t - 0.22 * k;
        if (tk < 0) continue;
        const double hz = NoteHz(notes[k]) * (k == 3 ? (1 - 0.03 * tk) : 1);
        // Triangle wave: a softer, sadder timbre than the bells.
        const double ph = std::fmod(hz * tk, 1.0);
        v += 0.4 * std::exp(-tk * (k == 3 ? 2.5 : 6)) * (4 * std::abs(ph - 0.5) - 1);
    }
    return v;
}

double BlockedSample(ClipVoice&, double t) {
    double v = 0;
    // Two soft knocks low down, dull rather than harsh: "not that one".
    for (const double start : {0.0, 0.07}) {
        const double tk = t - start;
        if (tk < 0) continue;
        const double hz = 210 - 60 * std::min(1.0, tk / 0.05);
        v += 0.55 * std::exp(-tk * 45) * std::sin(kTau * hz * tk) * std::min(1.0, tk / 0.002);
    }
    return v;
}

double PickWarnSample(ClipVoice& voice, double t) {
    // The pick's slide, lower and with odd harmonics: the same gesture in a tenser voice.
    const double hz = 380 + 420 * (t / voice.length);
    voice.phase += kTau * hz / voice.sampleRate;
    const double env = std::exp(-t * 22) * std::min(1.0, t / 0.003);
    return env * (0.75 * std::sin(voice.phase) + 0.28 * std::sin(3 * voice.phase) +
                  0.12 * std::sin(5 * voice.phase));
}

double FanfareSample(ClipVoice&, double t) {
    double v = 0;
    // Ta-ta-taa: three quick calls and a held top note, brassy harmonics with a little
    // vibrato on the last one.
    const struct {
        double start, length;
        int note;
    } calls[] = {{0.0, 0.11, 10}, {0.13, 0.11, 10}, {0.26, 0.11, 10}, {0.40, 0.55, 15}};
    for (const auto& c : calls) {
        const double tk = t - c.start;
        if (tk < 0 || tk > c.length) continue;
        const double vib = c.length > 0.3 ? 1 + 0.006 * std::sin(kTau * 5.5 * tk) : 1;
        const double hz = NoteHz(c.note) * vib;
        const double env = std::min({1.0, tk / 0.015, (c.length - tk) / 0.04}) *
                           (c.length > 0.3 ? std::exp(-tk * 1.5) : 1.0);
        double tone = 0;
        for (int h = 1; h <= 5; ++h) tone += std::sin(kTau * hz * h * tk) / (h * 1.3);
        v += 0.28 * env * tone;
    }
    return v;
}

double TickSample(ClipVoice& voice, double t) {
    // A clock's tick: a dry click of noise and a short wooden knock under it.
    return 0.5 * std::exp(-t * 400) * voice.noise.Next() +
           0.6 * std::exp(-t * 90) * std::sin(kTau * 2100 * t) +
           0.35 * std::exp(-t * 60) * std::sin(kTau * 900 * t);
}

double SpinTickSample(ClipVoice& voice, double t) {
    // A peg under the pointer: a short knock with a little wood in it.
    return 0.7 * std::exp(-t * 160) * std::sin(kTau * 1900 * t) * std::min(1.0, t / 0.0008) +
           0.35 * std::exp(-t * 220) * voice.noise.Next();
}

double SpinWinSample(ClipVoice&, double t) {
    double v = 0;
    // Up a bright scale to a held top note with a sparkle on it.
    const int notes[6] = {7, 10, 12, 15, 19, 22};
    for (int k = 0; k < 6; ++k) v += 0.3 * Bell(t - 0.07 * k, NoteHz(notes[k]), k == 5 ? 3.5 : 9.0);
    v += 0.12 * Bell(t - 0.42, NoteHz(34), 10) + 0.1 * Bell(t - 0.5, NoteHz(31), 10);
    return v;
}

double DailyCollectSample(ClipVoice&, double t) {
    double v = 0;
    // Two warm chimes a fifth apart, then a soft shimmer.
    v = 0.45 * Bell(t, NoteHz(3), 5) + 0.45 * Bell(t - 0.12, NoteHz(10), 4.5);
    for (int k = 0; k < 4; ++k) v += 0.12 * Bell(t - 0.3 - 0.05 * k, NoteHz(27 + 2 * k), 12);
    return v;
}

double EatSample(ClipVoice& voice, double t) {
    double v = 0;
    // Three nibbles: short bursts of filtered noise with a low thump under each.
    for (int k = 0; k < 3; ++k) {
        const double tk = t - 0.13 * k;
        if (tk < 0 || tk > 0.1) continue;
        v += 0.45 * std::exp(-tk * 60) * voice.noise.Next() +
             0.35 * std::exp(-tk * 40) * std::sin(kTau * 160 * tk);
    }
    return v;
}

double SnoreSample(ClipVoice& voice, double t) {
    // Breathing in through the nose (a low rough buzz that swells), then a soft sigh out.
    const double in = std::sin(kTau * 0.5 * std::min(t, 1.0)) * (t < 1.0 ? 1.0 : 0.0);
    const double buzz = std::sin(kTau * 95 * t) * (0.6 + 0.4 * std::sin(kTau * 31 * t));
    double v = 0.45 * std::max(0.0, in) * buzz;
    if (t > 0.9) v += 0.2 * std::exp(-(t - 0.9) * 5) * voice.noise.Next();
    return v;
}

double HatchSample(ClipVoice& voice, double t) {
    return 0.7 * std::exp(-t * 40) * voice.noise.Next() + 0.4 * Bell(t - 0.12, NoteHz(22), 8) +
           0.4 * Bell(t - 0.2, NoteHz(27), 8) + 0.35 * Bell(t - 0.28, NoteHz(31), 6);
}

constexpr struct {
    const char* name;
    double (*sample)(ClipVoice&, double t);
} kVoices[] = {
    {Art::kSoundPick, PickSample},         {Art::kSoundPop, PopSample},
    {Art::kSoundButton, ButtonSample},     {Art::kSoundClear, ClearSample},
    {Art::kSoundCoin, CoinSample},         {Art::kSoundWin, WinSample},
    {Art::kSoundLose, LoseSample},         {Art::kSoundBlocked, BlockedSample},
    {Art::kSoundPickWarn, PickWarnSample}, {Art::kSoundFanfare, FanfareSample},
    {Art::kSoundTick, TickSample},         {Art::kSoundSpinTick, SpinTickSample},
    {Art::kSoundSpinWin, SpinWinSample},   {Art::kSoundDailyCollect, DailyCollectSample},
    {Art::kSoundEat, EatSample},           {Art::kSoundSnore, SnoreSample},
    {Art::kSoundHatch, HatchSample},
};

}  // namespace

std::vector<std::string> GameSounds::Names() const {
    std::vector<std::string> names;
    for (const auto& c : kClipInfos) names.emplace_back(c.name);
    return names;
}

std::uint32_t GameSounds::Version() const {
    return kSoundsVersion;
}

float GameSounds::Length(const std::string& name) const {
    for (const auto& c : kClipInfos)
        if (name == c.name) return c.length;
    return 0;
}

std::vector<std::int16_t> GameSounds::Samples(const std::string& name, int sampleRate) const {
    const float length = Length(name);
    if (length <= 0 || sampleRate <= 0) return {};
    Writer w(sampleRate, length);
    if (name == Art::kMusicMeadow) return MakeMusic(w);
    if (name == Art::kMusicFarm) return MakeFarmMusic(w);
    double (*sample)(ClipVoice&, double) = nullptr;
    for (const auto& v : kVoices)
        if (name == v.name) sample = v.sample;
    ClipVoice voice{sampleRate, length, 0, Noise{}};
    const std::size_t n = w.Size();
    for (std::size_t i = 0; i < n; ++i) w[i] = sample ? sample(voice, w.Time(i)) : 0.0;
    return w.Finish(1.2);
}

void InstallGameSounds() {
    Platform::Audio::SetSoundProvider(std::make_shared<GameSounds>());
}

}  // namespace Content
