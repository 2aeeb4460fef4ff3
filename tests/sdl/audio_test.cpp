// The mixer backend on SDL's dummy audio device: sounds start, change and stop.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/art_names.h"
#include "platform/log.h"
#include "platform/sdl/sdl_audio.h"

namespace {
using namespace Platform;

TEST(SdlAudio, PlaysChangesAndStopsVoicesOnTheDummyDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto audio = OpenSdlAudio();
    ASSERT_NE(audio, nullptr);
    const int music = audio->PlayVoice(AudioClip::Named(Art::kMusicMeadow), 0.5f, 1, true);
    const int fanfare = audio->PlayVoice(AudioClip::Named(Art::kSoundWin), 1, 1, false);
    ASSERT_GT(music, 0);
    ASSERT_GT(fanfare, 0);
    EXPECT_NE(music, fanfare);
    EXPECT_TRUE(audio->VoicePlaying(music));
    EXPECT_TRUE(audio->VoicePlaying(fanfare));
    // A pitch change part-way goes on from the same place; the voice keeps its number.
    audio->SetVoice(fanfare, 0.3f, 1.7f);
    audio->Update(0);
    EXPECT_TRUE(audio->VoicePlaying(fanfare));
    audio->StopVoice(fanfare);
    EXPECT_FALSE(audio->VoicePlaying(fanfare));
    EXPECT_TRUE(audio->VoicePlaying(music));
    EXPECT_EQ(audio->PlayVoice(AudioClip::Named("no_such_sound_y"), 1, 1, false), 0);
    EXPECT_EQ(audio->PlayVoice({}, 1, 1, false), 0);
    audio.reset();
}

TEST(SdlAudio, NoDeviceMeansNoBackendAndOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture logs;
    EXPECT_EQ(OpenSdlAudio(), nullptr);
    EXPECT_EQ(logs.Entries().size(), 1u);
    EXPECT_TRUE(logs.Entries()[0].text.rfind("No sound:", 0) == 0) << logs.Entries()[0].text;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
