// Sounds and pictures kept in the cache folder: a hit gives back exactly what was made, and a
// file that is damaged, foreign, of another version or of another key is made afresh, with one
// log line, and replaced.
#include "platform/cache_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"

namespace {
using namespace Platform;
namespace fs = std::filesystem;

// Samples that show the name, the rate and the version, and a count of how often it made them.
class CountingSounds final : public ISoundProvider {
  public:
    std::vector<std::string> Names() const override { return {"beep", "boop"}; }
    float Length(const std::string&) const override { return 0.01f; }
    std::vector<std::int16_t> Samples(const std::string& name, int rate) const override {
        // Samples is const, so the count has to be mutable. Direct calls from a test count too,
        // which is why the tests check made before they compare against sounds.Samples(), or set
        // it back to 0 first.
        ++made;
        std::vector<std::int16_t> s(static_cast<std::size_t>(rate / 100));
        // Each sample depends on its index, the second letter of the name and the version. At
        // version 1 "beep" starts at -9000 + 101 * 11 + 1000 = -6889 and "boop" at -6779, so
        // samples served for the wrong clip can't pass as the right ones.
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<std::int16_t>(static_cast<int>(i) * 37 - 9000 + name[1] * 11 + version * 1000);
        return s;
    }
    std::uint32_t Version() const override { return version; }
    // Tests change this midway to play a newer build. It also shifts every sample by 1000, so
    // stale samples differ from new ones.
    std::uint32_t version = 1;
    mutable int made = 0;
};

class CountingArt final : public IArtProvider {
  public:
    PictureInfo Info(const std::string&) const override {
        PictureInfo i;
        i.known = i.fullScreen = true;
        return i;
    }
    Bitmap Draw(const std::string&, int w, int h) const override {
        ++drawn;
        Bitmap b(w, h);
        // Red and green wrap at 256, so the pattern repeats every 256 pixels. A width of 33
        // doesn't divide that, so neighbouring rows differ and a shifted row would show.
        for (std::size_t i = 0; i < b.pixels.size(); ++i)
            b.pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 7), 200, 255};
        return b;
    }
    std::uint32_t Version() const override { return 3; }
    mutable int drawn = 0;
};

// Log lines that contain these words.
int LinesWith(const LogCapture& logs, const std::string& words) {
    int n = 0;
    // An entry counts once, however often the words occur in it.
    for (const LogEntry& e : logs.Entries()) n += e.text.find(words) != std::string::npos ? 1 : 0;
    return n;
}

class CacheFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and other tests out of this folder.
        // It is only named here, not created, so the first cached call starts without one.
        folder =
            (fs::temp_directory_path() / ("tm_cache_test_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string SoundFile(const std::string& name, int rate) const {
        // The key must be spelled as CachedSamples spells it, name@rate, or the checks that a file
        // exists would look at the wrong path.
        return CacheFileFor(folder, "sounds", name + "@" + std::to_string(rate));
    }
    std::string folder;
};

TEST_F(CacheFileTest, AHitGivesTheSamplesAndPixelsThatWereMadeWithoutMakingThemAgain) {
    CountingSounds sounds;
    const auto fresh = CachedSamples(sounds, "beep", 8000, folder);
    EXPECT_EQ(sounds.made, 1);
    ASSERT_TRUE(fs::exists(SoundFile("beep", 8000)));
    const auto cached = CachedSamples(sounds, "beep", 8000, folder);
    EXPECT_EQ(sounds.made, 1) << "read from the cache";
    EXPECT_EQ(cached, fresh);
    // Compares with samples that never went through the cache. This call raises made, so it comes
    // after the count was checked.
    EXPECT_EQ(cached, sounds.Samples("beep", 8000));
    // Another name or rate is another file.
    EXPECT_EQ(CachedSamples(sounds, "boop", 8000, folder), sounds.Samples("boop", 8000));
    EXPECT_EQ(CachedSamples(sounds, "beep", 4000, folder), sounds.Samples("beep", 4000));
    EXPECT_NE(SoundFile("beep", 4000), SoundFile("beep", 8000));

    CountingArt art;
    // Width and height differ and are odd, so swapped sides or padded rows would not go unnoticed.
    const Bitmap drawn = CachedPicture(art, "bg", 33, 17, folder);
    const Bitmap read = CachedPicture(art, "bg", 33, 17, folder);
    EXPECT_EQ(art.drawn, 1);
    // The sizes are asserted first because the loop below uses the read picture's length to index
    // the drawn one.
    ASSERT_EQ(read.width, 33);
    ASSERT_EQ(read.height, 17);
    for (std::size_t i = 0; i < read.pixels.size(); ++i) {
        const Pixel a = drawn.pixels[i], b = read.pixels[i];
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << "pixel " << i;
    }
    EXPECT_EQ(CachedPicture(art, "bg", 34, 17, folder).width, 34);
    EXPECT_EQ(art.drawn, 2) << "another size is drawn";
}

TEST_F(CacheFileTest, ADamagedOrForeignFileIsMadeAfreshWithOneLogLineAndReplaced) {
    CountingSounds sounds;
    const auto good = sounds.Samples("beep", 8000);
    const std::string file = SoundFile("beep", 8000);
    struct Damage {
        const char* what;
        // A plain function pointer, so the lambdas can't capture anything and must work out the
        // cache folder from the path they are given.
        void (*apply)(const std::string& file);
    };
    const Damage cases[] = {
        {"cut short", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) - 7); }},
        {"one sample changed",
         [](const std::string& f) {
             // Opening for both reading and writing keeps the contents. One byte is then
             // overwritten in place, so the length stays the same and a check of the size alone
             // would miss it.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(-3, std::ios::end);
             io.put('\x55');
         }},
        {"longer", [](const std::string& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "xx"; }},
        {"someone else's file",
         [](const std::string& f) { std::ofstream(f, std::ios::trunc) << "hello there"; }},
        {"empty", [](const std::string& f) { std::ofstream(f, std::ios::trunc); }},
        {"the file of another clip",
         [](const std::string& f) {
             CountingSounds other;
             // The cache folder is two levels above the file, past "sounds". The other provider
             // has the same version and "boop" gives as many samples as "beep", 80 at this rate,
             // so what sets the copied file apart is the clip it was made for.
             CachedSamples(other, "boop", 8000, fs::path(f).parent_path().parent_path().string());
             fs::copy_file(
                 CacheFileFor(fs::path(f).parent_path().parent_path().string(), "sounds", "boop@8000"), f,
                 fs::copy_options::overwrite_existing);
         }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        // Puts a good file in place before the damage. In the first round it is made; later rounds
        // find the one the round before put back.
        CachedSamples(sounds, "beep", 8000, folder);
        d.apply(file);
        // Capturing starts after the damage, so lines logged while preparing the file are not
        // counted.
        LogCapture logs;
        sounds.made = 0;
        EXPECT_EQ(CachedSamples(sounds, "beep", 8000, folder), good);
        EXPECT_EQ(sounds.made, 1);
        // With one line in all, the two checks below must both match that same line: it names the
        // file and says it was made afresh.
        EXPECT_EQ(static_cast<int>(logs.Entries().size()), 1);
        EXPECT_EQ(LinesWith(logs, "Cache file " + file), 1);
        EXPECT_EQ(LinesWith(logs, "made afresh"), 1);
        // Replaced: the next start reads it again, silently.
        logs.Clear();
        EXPECT_EQ(CachedSamples(sounds, "beep", 8000, folder), good);
        // Still 1 from the call before, so these samples came from the replaced file.
        EXPECT_EQ(sounds.made, 1);
        EXPECT_TRUE(logs.Entries().empty());
    }
}

TEST_F(CacheFileTest, AnotherVersionOfTheCodeInvalidatesWhatTheOldOneMade) {
    CountingSounds sounds;
    const auto v1 = CachedSamples(sounds, "beep", 8000, folder);
    sounds.version = 2;
    LogCapture logs;
    const auto v2 = CachedSamples(sounds, "beep", 8000, folder);
    EXPECT_EQ(sounds.made, 2);
    // The versions' samples lie 1000 apart, -6889 against -5889 for the first one, so handing out
    // the old file would fail here.
    EXPECT_NE(v1, v2);
    EXPECT_EQ(v2, sounds.Samples("beep", 8000));
    EXPECT_EQ(LinesWith(logs, "was made by another version of the game; made afresh"), 1);
    // A provider of version 0, or no folder, never reads or writes the cache.
    sounds.version = 0;
    sounds.made = 0;
    // "boop" has no file yet in this test, so the check below can tell that none was written. Both
    // calls make the samples, which gives the count of 2.
    CachedSamples(sounds, "boop", 8000, folder);
    CachedSamples(sounds, "boop", 8000, folder);
    EXPECT_EQ(sounds.made, 2);
    EXPECT_FALSE(fs::exists(SoundFile("boop", 8000)));
    // Back to a version that is cached, so the empty folder alone is what keeps the next call from
    // storing anything.
    sounds.version = 1;
    CachedSamples(sounds, "boop", 8000, "");
    EXPECT_FALSE(fs::exists(SoundFile("boop", 8000)));
}

TEST_F(CacheFileTest, AFolderThatCannotBeWrittenOnlyCostsTheTime) {
    // A regular file takes the folder's path, so no directory can be created there or below it.
    // Both calls must still return the right samples.
    std::ofstream(folder) << "a file where the folder should be";
    CountingSounds sounds;
    EXPECT_EQ(CachedSamples(sounds, "beep", 8000, folder), sounds.Samples("beep", 8000));
    EXPECT_EQ(CachedSamples(sounds, "beep", 8000, folder), sounds.Samples("beep", 8000));
    fs::remove(folder);
}

TEST(CacheFolderTest, FollowsXdgCacheHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_CACHE_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. Afterwards oldXdg only
    // tells whether the variable was set at all, so that an unset one stays unset at the end.
    const std::string keepXdg = oldXdg ? oldXdg : "";
    setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(CacheFolder::Default(), "/tmp/xdg-cache/tile-meadow");
    unsetenv("XDG_CACHE_HOME");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(CacheFolder::Default(), std::string(home) + "/.cache/tile-meadow");
    }
    if (oldXdg) setenv("XDG_CACHE_HOME", keepXdg.c_str(), 1);
    // Tests never touch the user's cache: nothing is cached until the game sets a folder.
    EXPECT_EQ(CacheFolder::Path(), "");
}

}  // namespace
