// The mixer backend on SDL's dummy audio device: sounds start, change and stop.
#include "platform/audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/sdl/sdl_audio.h"
#include "shell/art_names.h"
#include "sound/game_sounds.h"

namespace {
using namespace Platform;

// What the process writes to its standard error while `run` runs: stdio and libraries writing
// to the descriptor alike.
std::string StderrOf(const std::function<void()>& run) {
    char path[] = "/tmp/tm_stderr_XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) return "(no temporary file)";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    return text.str();
}

TEST(SdlAudio, PlaysChangesAndStopsVoicesOnTheDummyDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Content::InstallGameSounds();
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
    Audio::SetSoundProvider(nullptr);
}

// Sounds made on worker threads: a voice asked for before its clip is ready is a voice all the
// same (it counts as playing, takes changes and can be stopped), and a loop starts once the clip
// arrives, on the voice number it was given.
TEST(SdlAudio, VoicesAskedForWhileClipsAreMadeInTheBackgroundStartWhenTheyArrive) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Content::InstallGameSounds();
    auto audio = OpenSdlAudio(SoundLoading::Background);
    ASSERT_NE(audio, nullptr);
    const int music = audio->PlayVoice(AudioClip::Named(Art::kMusicFarm), 0.5f, 1, true);
    const int stopped = audio->PlayVoice(AudioClip::Named(Art::kMusicMeadow), 0.5f, 1, true);
    ASSERT_GT(music, 0);
    ASSERT_GT(stopped, 0);
    EXPECT_TRUE(audio->VoicePlaying(music));
    audio->SetVoice(music, 0.2f, 1);
    audio->StopVoice(stopped);
    EXPECT_FALSE(audio->VoicePlaying(stopped));
    // The farm's loop is the longest clip and so the last made: once it plays, all are here.
    // No fixed wait: frames pass until it sounds (a generous bound for slow machines).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Mix_Playing(-1) == 0 && std::chrono::steady_clock::now() < until) {
        audio->Update(0);
        std::this_thread::yield();
    }
    EXPECT_EQ(Mix_Playing(-1), 1) << "the loop started and the stopped one did not";
    EXPECT_TRUE(audio->VoicePlaying(music));
    EXPECT_FALSE(audio->VoicePlaying(stopped));
    // Everything is ready now: a short sound plays at once.
    const int pick = audio->PlayVoice(AudioClip::Named(Art::kSoundPick), 1, 1, false);
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_TRUE(audio->VoicePlaying(pick));
    audio.reset();
    Audio::SetSoundProvider(nullptr);
}

TEST(SdlAudio, NoDeviceMeansNoBackendAndOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture logs;
    EXPECT_EQ(OpenSdlAudio(), nullptr);
    EXPECT_EQ(logs.Entries().size(), 1u);
    EXPECT_TRUE(logs.Entries()[0].text.rfind("No sound:", 0) == 0) << logs.Entries()[0].text;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SdlAudio, NoSoundCardGivesOurOneLineAndNothingFromTheSoundLibrary) {
    // A device that cannot exist stands for a machine without a sound card: the sound library
    // complains the same way, and the game must go on silently with one line of its own.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("AUDIODEV", "tm_no_such_device", 1);
    LogCapture logs;
    std::shared_ptr<IAudioBackend> audio;
    const std::string err = StderrOf([&] { audio = OpenSdlAudio(); });
    unsetenv("AUDIODEV");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(audio, nullptr);
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    ASSERT_EQ(logs.Entries().size(), 1u);
    EXPECT_TRUE(logs.Entries()[0].text.rfind("No sound:", 0) == 0) << logs.Entries()[0].text;
}

}  // namespace
