// The time challenge's pictures and its tick, checked as plain pixels and samples.
#include <gtest/gtest.h>

#include <cmath>

#include "art/game_art.h"
#include "shell/art_names.h"
#include "sound/game_sounds.h"

namespace {
using namespace Platform;
const Content::GameArt art;

// Each picture is drawn at its own base size and again at 37x91, an odd, tall shape, so a drawing
// that ignores the requested size fails.
TEST(ChallengeArtTest, EveryChallengePictureIsDrawnAtItsSize) {
    for (const char* name : {Art::kStopwatch, Art::kTimeFillLow}) {
        const auto info = art.Info(name);
        ASSERT_TRUE(info.known) << name;
        for (auto [w, h] : {std::pair{info.baseWidth, info.baseHeight}, std::pair{37, 91}}) {
            const Bitmap img = art.Draw(name, w, h);
            ASSERT_EQ(img.width, w) << name;
            ASSERT_EQ(img.height, h) << name;
            int seen = 0;
            for (const Pixel& p : img.pixels) seen += p.a > 20;
            // The area is divided as integers: 37x91 is 3367 pixels, a tenth is 336, so at least
            // 337 must have an alpha above 20.
            EXPECT_GT(seen, w * h / 10) << name << " at " << w << "x" << h << " is nearly empty";
        }
        // Borders on two opposite sides must fit into the shorter side: with a side of 40, a
        // border of 20 passes and 21 fails.
        EXPECT_LE(2 * info.border, std::min(info.baseWidth, info.baseHeight)) << name;
    }
}

TEST(ChallengeArtTest, TheStopwatchHasALightFaceInARedCaseAndTheLowFillIsRed) {
    const Bitmap watch = art.Draw(Art::kStopwatch, 128, 128);
    EXPECT_LT(watch.At(2, 2).a, 10) << "round, not a square";
    // Left of the centre on the face, between the marks and the hand: white.
    const Pixel face = watch.At(50, 80);
    EXPECT_EQ(face.a, 255);
    // The sum must exceed 660, an average above 220 per channel, so a slight tint still passes.
    EXPECT_GT(face.r + face.g + face.b, 3 * 220);
    // The case, just inside its edge at the bottom: red.
    const Pixel rim = watch.At(64, 122);
    EXPECT_GT(rim.a, 200);
    EXPECT_GT(rim.r, rim.g + 80);

    const Bitmap low = art.Draw(Art::kTimeFillLow, 96, 40);
    const Pixel mid = low.At(48, 26);
    EXPECT_GT(mid.r, mid.g + 80) << "the last seconds' fill reads red";
}

TEST(ChallengeArtTest, TheTickIsShortAndDiesAwayBeforeTheNextSecond) {
    const Content::GameSounds sounds;
    EXPECT_LT(sounds.Length(Art::kSoundTick), 0.2f);
    const auto pcm = sounds.Samples(Art::kSoundTick, 22050);
    ASSERT_FALSE(pcm.empty());
    int early = 0, late = 0;
    // The conditional names a variable, not a copy, so one statement updates whichever peak the
    // sample belongs to. Of 4000 samples, 0 to 999 count as early and the rest as late.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        (i < pcm.size() / 4 ? early : late) =
            std::max(i < pcm.size() / 4 ? early : late, std::abs(int{pcm[i]}));
    EXPECT_GT(early, 8000);
    EXPECT_LT(late, early / 2) << "a click, not a tone";
}

}  // namespace
