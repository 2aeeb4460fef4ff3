// The game's sounds made in code, checked as plain samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "art/game_art.h"
#include "platform/cache_file.h"
#include "shell/art_names.h"
#include "sound/game_sounds.h"

namespace {
using namespace Platform;

TEST(GameSoundsTest, EveryNamedSoundMatchesItsLengthAndIsAudible) {
    const Content::GameSounds sounds;
    // Equal counts close the gap the loop leaves: it looks up each listed name, but would not
    // notice a sound that the list lacks.
    EXPECT_EQ(sounds.Names().size(), Art::kAllSounds.size());
    for (const char* name : Art::kAllSounds) {
        const AudioClip clip{name, sounds.Length(name)};
        ASSERT_GT(clip.length, 0) << name;
        const auto pcm = sounds.Samples(name, 22050);
        // The sample count is the length times the rate, rounded to nearest: half a second at
        // 22050 gives 11025 samples.
        EXPECT_EQ(pcm.size(), static_cast<std::size_t>(std::lround(clip.length * 22050))) << name;
        int peak = 0;
        // Widened to int so that a sample of -32768 counts as 32768 and fails the clipping check
        // below, as one at 32767 does.
        for (auto v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 3000) << name << " is nearly silent";
        EXPECT_LT(peak, 32767) << name << " clips";
        // Starts and ends at rest: no click, and the music loop joins up smoothly.
        EXPECT_LT(std::abs(pcm.front()), 200) << name;
        EXPECT_LT(std::abs(pcm.back()), 200) << name;
        EXPECT_EQ(sounds.Samples(name, 22050), pcm) << name << " is not deterministic";
    }
    // An unknown name or a rate of zero yields nothing rather than an error.
    EXPECT_EQ(sounds.Length("no_such_sound_x"), 0);
    EXPECT_TRUE(sounds.Samples("no_such_sound_x", 44100).empty());
    EXPECT_TRUE(sounds.Samples(Art::kSoundWin, 0).empty());
}

TEST(GameSoundsTest, InstalledClipsKnowTheirLengths) {
    Content::InstallGameSounds();
    EXPECT_FLOAT_EQ(AudioClip::Named(Art::kSoundPop).length, Content::GameSounds().Length(Art::kSoundPop));
    EXPECT_GT(AudioClip::Named(Art::kMusicMeadow).length, 10);
    // The provider is shared by the whole process, so it is cleared for the tests that follow.
    Audio::SetSoundProvider(nullptr);
}

}  // namespace

namespace {
// What a later start reads from the cache folder is exactly what the synthesis makes, for every
// clip, and so is every background read back at its drawn size.
TEST(GameSoundsTest, SoundsAndBackgroundsReadFromTheCacheAreThoseJustMade) {
    namespace fs = std::filesystem;
    const std::string folder =
        (fs::temp_directory_path() / ("tm_game_cache_test_" + std::to_string(::getpid()))).string();
    // Files left by an earlier process with the same id would be read as if just made, and would
    // upset the count below.
    fs::remove_all(folder);
    const Content::GameSounds sounds;
    ASSERT_NE(sounds.Version(), 0u);
    for (const char* name : Art::kAllSounds) {
        // The folder starts empty, so this call has to synthesise the clip; the same call again
        // can then be served from the file.
        const auto fresh = CachedSamples(sounds, name, 22050, folder);
        EXPECT_EQ(fresh, sounds.Samples(name, 22050)) << name;
        EXPECT_EQ(CachedSamples(sounds, name, 22050, folder), fresh) << name;
    }
    // One file per clip: a clip that was not stored, or was stored twice under different names,
    // changes the count.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(fs::path(folder) / "sounds"),
                                                     fs::directory_iterator())),
              Art::kAllSounds.size());
    const Content::GameArt art;
    for (const char* name : {Art::kBgMeadow, Art::kBgFarm, Art::kBgSky}) {
        ASSERT_TRUE(art.Info(name).fullScreen) << name;
        const Bitmap drawn = art.Draw(name, 90, 160);
        // Called only to fill the cache, so the result is dropped and the next call has a file to
        // read.
        CachedPicture(art, name, 90, 160, folder);
        const Bitmap read = CachedPicture(art, name, 90, 160, folder);
        // Must stop here on a mismatch, since memcmp reads the drawn picture's byte count from
        // both buffers.
        ASSERT_EQ(read.pixels.size(), drawn.pixels.size()) << name;
        EXPECT_EQ(std::memcmp(read.pixels.data(), drawn.pixels.data(), drawn.pixels.size() * sizeof(Pixel)),
                  0)
            << name;
    }
    fs::remove_all(folder);
}
}  // namespace
