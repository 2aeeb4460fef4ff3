/*
 * Checks sound playback without an audio device: sources play into a NullAudioBackend that records
 * each request and tracks its running voices. The fixture installs that backend and a provider of
 * fixed clip lengths, a test plays clips through sources, and Audio::Update then moves time by a
 * given step, so results depend on counted frames rather than on a clock. Backend and provider are
 * set through Audio and outlive a single source, so the fixture puts them in before a test and
 * replaces them after it. The last two tests skip the fixture and drive the backend and the clip
 * lookup directly.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_world.h"

namespace {
using namespace Platform;

constexpr const char* kCoin = "coin";
constexpr const char* kWin = "win";
constexpr const char* kButton = "button";
constexpr const char* kPop = "pop";
constexpr const char* kMusic = "music";

// A few clips of known lengths; the samples are never asked for headless.
class Clips final : public ISoundProvider {
  public:
    std::vector<std::string> Names() const override { return {kCoin, kWin, kButton, kPop, kMusic}; }
    // A name outside the list falls through to 0, the length the unknown-clip test below expects
    // from AudioClip::Named.
    float Length(const std::string& name) const override {
        return name == kCoin     ? 0.32f
               : name == kWin    ? 1.3f
               : name == kButton ? 0.07f
               : name == kPop    ? 0.12f
               : name == kMusic  ? 16.0f
                                 : 0.0f;
    }
    std::vector<std::int16_t> Samples(const std::string&, int) const override { return {}; }
};

class AudioTest : public TestSupport::WorldTest {
  protected:
    // The fixture keeps its own reference to the backend so that tests can read the history. The
    // provider has to be set before Source() looks up a clip, since the clip's length comes from
    // it.
    AudioTest() {
        backend = std::make_shared<NullAudioBackend>();
        Audio::SetBackend(backend);
        Audio::SetSoundProvider(std::make_shared<Clips>());
    }
    // This body runs before the members and the WorldTest base are destroyed. Without it, the
    // backend and provider of one test would still be set when the next one starts.
    ~AudioTest() override {
        Audio::SetBackend(nullptr);
        Audio::SetSoundProvider(nullptr);
    }

    // Each call makes a new object, so two calls give independent sources. The scene owns the
    // result; callers must not delete it.
    AudioSource* Source(const char* clipName = kCoin) {
        auto* s = scene().CreateObject("Speaker")->AddComponent<AudioSource>();
        s->clip = AudioClip::Named(clipName);
        return s;
    }
    // Lets the sounds run for `seconds` in frames of 1/60 s.
    void Advance(float seconds) {
        // Rounding up lets at least the asked time pass, and at most about a frame more: 0.9 of
        // the 1.3 s clip is 1.17 s, or 70.2 frames, so 71 are run.
        const int n = static_cast<int>(std::ceil(seconds * 60));
        for (int i = 0; i < n; ++i) Audio::Update(1.0f / 60);
    }

    std::shared_ptr<NullAudioBackend> backend;
};

TEST_F(AudioTest, VoiceLastsTheClipLengthOverThePitchOrForeverWhenLooping) {
    struct Case {
        float pitch;
        bool loop;
        float lengths;  // clip lengths of time to let pass
        bool playing;
    };
    // A voice lasts length / pitch. At pitch 2 the 1.3 s clip ends after 0.65 s, so it still plays
    // at 0.4 lengths (0.52 s) and is over at 0.6 (0.78 s). The fractions stay more than a frame
    // away from the end, so the rounding in Advance can't change a result.
    const Case cases[] = {
        {1, false, 0.9f, true},  {1, false, 1.1f, false},   {2, false, 0.4f, true},
        {2, false, 0.6f, false}, {0.5f, false, 1.9f, true}, {1, true, 20, true},
    };
    for (const Case& c : cases) {
        auto* s = Source(kWin);
        s->pitch = c.pitch;
        s->loop = c.loop;
        s->Play();
        ASSERT_TRUE(s->IsPlaying());
        Advance(s->clip.length * c.lengths);
        EXPECT_EQ(s->IsPlaying(), c.playing)
            << "pitch " << c.pitch << " loop " << c.loop << " after " << c.lengths;
        const auto& last = backend->History().back();
        EXPECT_EQ(last.clip, kWin);
        EXPECT_FLOAT_EQ(last.pitch, c.pitch);
        EXPECT_EQ(last.loop, c.loop);
        s->Stop();
    }
}

TEST_F(AudioTest, PlayAgainRestartsOnOneVoice) {
    auto* s = Source();
    s->Play();
    s->Play();
    // The history counts requests, so it shows both calls, while the second Play ended the first
    // one's voice and left a single one running.
    EXPECT_EQ(backend->CountPlayed(kCoin), 2);
    EXPECT_EQ(backend->PlayingCount(), 1);
}

TEST_F(AudioTest, VolumeAndMuteReachPlayingVoicesAndOneShotsKeepTheirScale) {
    auto* s = Source(kMusic);
    s->loop = true;
    s->volume = 0.8f;
    s->Play();
    s->PlayOneShot(AudioClip::Named(kWin), 0.5f);
    // Voice ids are picked by request order: the looping clip was asked for first, the one-shot
    // second.
    const int loopVoice = backend->History()[0].voice, shotVoice = backend->History()[1].voice;
    EXPECT_FLOAT_EQ(backend->VoiceVolume(loopVoice), 0.8f);
    // Source volume times the one-shot's own scale: 0.8 * 0.5.
    EXPECT_FLOAT_EQ(backend->VoiceVolume(shotVoice), 0.4f);

    struct Step {
        float volume;
        bool mute;
        float loopVolume, shotVolume;
    };
    // The looping voice follows the source's volume and the one-shot gets half of it; mute brings
    // both to 0. The step after volume 0 expects 0.5 again, so the scale has to be stored on its
    // own and can't be worked out from the voice's current volume.
    const Step steps[] = {{0, false, 0, 0}, {1, false, 1, 0.5f}, {1, true, 0, 0}, {0.6f, false, 0.6f, 0.3f}};
    for (const Step& st : steps) {
        s->volume = st.volume;
        s->mute = st.mute;
        // A step of zero hands the new settings to the voices without using up any of the 1.3 s
        // one-shot, which has to last through all the steps.
        Audio::Update(0);
        EXPECT_FLOAT_EQ(backend->VoiceVolume(loopVoice), st.loopVolume) << st.volume << " mute " << st.mute;
        EXPECT_FLOAT_EQ(backend->VoiceVolume(shotVoice), st.shotVolume) << st.volume << " mute " << st.mute;
    }
    s->pitch = 1.5f;
    Audio::Update(0);
    EXPECT_FLOAT_EQ(backend->VoicePitch(loopVoice), 1.5f);
    EXPECT_FLOAT_EQ(backend->VoicePitch(shotVoice), 1.0f) << "a one-shot keeps its starting pitch";
}

TEST_F(AudioTest, StopEndsThePlayedClipAndItsOneShots) {
    auto* s = Source();
    s->Play();
    s->PlayOneShot(AudioClip::Named(kWin));
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(backend->PlayingCount(), 0);
}

TEST_F(AudioTest, OneShotAloneCountsAsPlayingUntilItEnds) {
    auto* s = Source();
    s->PlayOneShot(AudioClip::Named(kButton));
    EXPECT_TRUE(s->IsPlaying());
    // Well past the 0.07 s of the button clip, so the one-shot has ended.
    Advance(0.2f);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioTest, InactiveSourcesDoNotPlayAndGoingInactiveStops) {
    auto* s = Source();
    s->Play();
    s->gameObject()->SetActive(false);
    EXPECT_EQ(backend->PlayingCount(), 0);
    s->Play();
    s->PlayOneShot(AudioClip::Named(kPop));
    // Only the Play before the deactivation reached the backend. The two later calls were refused,
    // each with a log line of its own.
    EXPECT_EQ(backend->History().size(), 1u);
    EXPECT_EQ(logs.Count("Can not play a disabled audio source"), 2);
}

TEST_F(AudioTest, PlayOnAwakeStartsEachTimeTheSourceBecomesActive) {
    GameObject* g = scene().CreateObject("Jingle");
    // Switched off before the source is added, so that the clip and playOnAwake are set by the
    // time it first becomes active.
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = AudioClip::Named(kWin);
    s->playOnAwake = true;
    EXPECT_EQ(backend->History().size(), 0u);
    g->SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
    // Going off and on again starts the clip a second time, so playback is tied to activation and
    // not to the creation of the source.
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_EQ(backend->CountPlayed(kWin), 2);
}

TEST_F(AudioTest, CopiesPlayOnTheirOwnAndADestroyedSourceIsForgotten) {
    auto* original = Source(kMusic);
    original->loop = true;
    original->Play();
    auto* copy = Instantiate(*original);
    EXPECT_FALSE(copy->IsPlaying()) << "a copy does not share the original's voice";
    // Fails if copying a source also copied its hold on a voice: the copy's Stop would then
    // silence the original.
    copy->Play();
    copy->Stop();
    EXPECT_TRUE(original->IsPlaying());

    Destroy(original->gameObject());
    // Destruction waits for the end of the frame, so one has to run before the voice can be gone.
    Frames(1);
    EXPECT_EQ(backend->PlayingCount(), 0) << "destroying stops the sound";
    Audio::Update(1.0f / 60);  // must not touch the destroyed source
}

TEST_F(AudioTest, EmptyClipPlaysNothing) {
    auto* s = Source();
    s->clip = {};
    s->Play();
    s->PlayOneShot({});
    EXPECT_TRUE(backend->History().empty());
    EXPECT_FALSE(s->IsPlaying());
}

TEST(NullAudio, KeepsOnlyTheLatestRequestsButCountsThemAll) {
    // A long headless run plays thousands of sounds; the record of them must not grow with it.
    NullAudioBackend null;
    constexpr int kPlays = 5000;
    for (int i = 0; i < kPlays; ++i) {
        // At 0.01 s the clip is shorter than a 1/60 s frame. The pitch rises by 0.001 with each
        // play and so marks the request; the last one has 1 + 4999 * 0.001 = 5.999.
        const int voice = null.PlayVoice(AudioClip{i % 2 ? "odd" : "even", 0.01f}, 1, 1 + i * 0.001f, false);
        ASSERT_GT(voice, 0);
        null.Update(1.0f / 60);  // each ends at once
    }
    // Makes sure that more plays were made than the record holds; otherwise the checks below would
    // not exercise the trimming.
    ASSERT_LT(null.History().size(), static_cast<std::size_t>(kPlays));
    EXPECT_EQ(null.History().size(), NullAudioBackend::kHistoryLimit);
    EXPECT_EQ(null.PlayingCount(), 0);
    // Oldest first, and the newest is the last one asked for.
    EXPECT_FLOAT_EQ(null.History().back().pitch, 1 + (kPlays - 1) * 0.001f);
    // Ids rise from request to request, so a smaller id in front shows that the order was kept
    // while old entries were dropped.
    EXPECT_LT(null.History().front().voice, null.History().back().voice);
    EXPECT_EQ(null.CountPlayed("odd"), kPlays / 2) << "counts reach past the kept record";
    EXPECT_EQ(null.CountPlayed("even"), kPlays / 2);
    EXPECT_EQ(null.CountPlayed("never"), 0);
    // Clearing resets the counts along with the record, so the next play counts as 1.
    null.ClearHistory();
    EXPECT_TRUE(null.History().empty());
    EXPECT_EQ(null.CountPlayed("odd"), 0);
    null.PlayVoice(AudioClip{"odd", 1}, 1, 1, false);
    EXPECT_EQ(null.CountPlayed("odd"), 1);
}

TEST(AudioClips, LengthsComeFromTheProviderAndAnUnknownClipIsReportedOnce) {
    Platform::LogCapture logs;
    Audio::SetSoundProvider(std::make_shared<Clips>());
    EXPECT_FLOAT_EQ(AudioClip::Named(kWin).length, 1.3f);
    EXPECT_EQ(AudioClip::Named("no_such_sound_x").length, 0);
    // The second lookup gives 0 again but adds no report, so the names already reported have to be
    // remembered between calls.
    EXPECT_EQ(AudioClip::Named("no_such_sound_x").length, 0);
    EXPECT_EQ(logs.Count("Unknown sound clip: no_such_sound_x"), 1);
    // Without a provider every clip is unknown.
    Audio::SetSoundProvider(nullptr);
    EXPECT_EQ(AudioClip::Named("no_provider_y").length, 0);
    EXPECT_EQ(logs.Count("Unknown sound clip: no_provider_y"), 1);
    EXPECT_EQ(logs.Entries().size(), 2u) << "nothing else is reported";
}

}  // namespace
