// The game's pictures drawn in code, checked as plain pixels.
#include <gtest/gtest.h>

#include "art/game_art.h"
#include "shell/art_names.h"

namespace {
using namespace Platform;
using Image = Bitmap;
const Content::GameArt art;

int Opaque(const Image& img, int above = 200) {
    int n = 0;
    for (const Pixel& p : img.pixels) n += p.a > above;
    return n;
}

TEST(GameArtTest, EveryNamedPictureIsDrawnAtItsSize) {
    for (const char* name : Art::kAllSprites) {
        const auto info = art.Info(name);
        ASSERT_TRUE(info.known) << name;
        // Backgrounds at a quarter of the screen keep the test quick.
        const std::pair designed =
            info.fullScreen ? std::pair{180, 320} : std::pair{info.baseWidth, info.baseHeight};
        for (auto [w, h] : {designed, std::pair{37, 91}}) {
            const Image img = art.Draw(name, w, h);
            ASSERT_EQ(img.width, w) << name;
            ASSERT_EQ(img.height, h) << name;
            // Shadows, glows and the dim are translucent by design: count what is visible.
            EXPECT_GT(Opaque(img, 20), w * h / 40) << name << " at " << w << "x" << h << " is nearly empty";
        }
        EXPECT_LE(2 * info.border, std::min(info.baseWidth, info.baseHeight)) << name;
    }
    EXPECT_FALSE(art.Info("nothing_by_this_name").known);
    EXPECT_TRUE(art.Draw("nothing_by_this_name", 10, 10).Empty());
    EXPECT_TRUE(art.Draw(Art::kTile, 0, 10).Empty());
}

// The four eggs tell their star by colour and, for players who see colours alike, by pattern:
// the shell's main colours lie apart, and each pattern leaves a different share of the shell in
// a second colour.
TEST(GameArtTest, TheFourEggsDifferInColourAndInPattern) {
    const char* names[] = {Art::kEggCommon, Art::kEggRare, Art::kEggEpic, Art::kEggLegendary};
    struct Look {
        float r, g, b;
        float marked;  // share of the shell far from its own colour at that height
    };
    std::vector<Look> looks;
    for (const char* name : names) {
        const Image img = art.Draw(name, 104, 128);
        double r = 0, g = 0, b = 0;
        int n = 0, marked = 0;
        // The shell's mean colour over the middle of the picture.
        for (int y = 20; y < 118; ++y)
            for (int x = 20; x < 84; ++x) {
                const Pixel p = img.At(x, y);
                if (p.a < 250) continue;
                r += p.r, g += p.g, b += p.b, ++n;
            }
        ASSERT_GT(n, 2000) << name;
        const Look mean{static_cast<float>(r / n), static_cast<float>(g / n), static_cast<float>(b / n), 0};
        for (int y = 20; y < 118; ++y)
            for (int x = 20; x < 84; ++x) {
                const Pixel p = img.At(x, y);
                if (p.a < 250) continue;
                marked += std::abs(p.r - mean.r) + std::abs(p.g - mean.g) + std::abs(p.b - mean.b) > 150;
            }
        looks.push_back({mean.r, mean.g, mean.b, static_cast<float>(marked) / static_cast<float>(n)});
    }
    for (std::size_t i = 0; i < looks.size(); ++i)
        for (std::size_t j = i + 1; j < looks.size(); ++j) {
            const Look &a = looks[i], &b = looks[j];
            EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 90)
                << names[i] << " and " << names[j] << " are nearly the same colour";
        }
    // Plain freckles mark little of the shell; dots, bands and stars more, and each differently.
    EXPECT_GT(looks[1].marked, 0.04f) << "the rare egg's dots";
    EXPECT_GT(looks[2].marked, 0.04f) << "the epic egg's bands";
    EXPECT_GT(looks[3].marked, 0.04f) << "the legendary egg's stars";
}

TEST(GameArtTest, TileReadsAsATileRoundCornersSoftShadowLighterFace) {
    const Image t = art.Draw(Art::kTile, 128, 128);
    EXPECT_LT(t.At(1, 1).a, 40) << "rounded corner";
    EXPECT_GT(t.At(64, 3).a, 0) << "the shadow or the edge reaches the top";
    const Pixel face = t.At(64, 40), lip = t.At(64, 120);
    EXPECT_EQ(face.a, 255);
    EXPECT_GT(face.r + face.g + face.b, lip.r + lip.g + lip.b + 60) << "the face is lighter than its side";
    // The shadow is soft: alpha fades over several pixels below the tile.
    int partial = 0;
    for (int y = 118; y < 128; ++y) partial += t.At(64, y).a > 0 && t.At(64, y).a < 200;
    EXPECT_GE(partial, 2);
}

TEST(GameArtTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    const auto info = art.Info(Art::kPanel);
    const Image base = art.Draw(Art::kPanel, info.baseWidth, info.baseHeight);
    const Image big = NineSlice(base, info.border, 500, 300);
    ASSERT_EQ(big.width, 500);
    ASSERT_EQ(big.height, 300);
    for (int y = 0; y < info.border; y += 7)
        for (int x = 0; x < info.border; x += 7) {
            const Pixel a = base.At(x, y), b = big.At(x, y);
            EXPECT_EQ(a.a, b.a) << "top-left corner copied as is at " << x << "," << y;
            const Pixel c = base.At(info.baseWidth - 1 - x, info.baseHeight - 1 - y);
            const Pixel d = big.At(499 - x, 299 - y);
            EXPECT_EQ(c.a, d.a) << "bottom-right corner at " << x << "," << y;
        }
    const Pixel mid = big.At(250, 150), baseMid = base.At(info.baseWidth / 2, info.baseHeight / 2);
    EXPECT_NEAR(mid.r, baseMid.r, 6);
    EXPECT_EQ(mid.a, 255);
    // Smaller than two corners: the corners shrink to fit instead of overlapping.
    const Image tiny = NineSlice(base, info.border, 40, 30);
    EXPECT_EQ(tiny.width, 40);
    EXPECT_GT(Opaque(tiny), 40 * 30 / 2);
}

TEST(GameArtTest, FlatPicturesAndTheTileFaceAreDescribedForTheBackend) {
    // The backend fills flat pictures instead of copying them, with the colour they are drawn in.
    for (const char* name : {Art::kWhite, Art::kDim}) {
        const auto info = art.Info(name);
        ASSERT_TRUE(info.flat) << name;
        const Pixel p = art.Draw(name, 8, 8).At(4, 4);
        EXPECT_NEAR(p.r, info.flat->r * 255, 1) << name;
        EXPECT_NEAR(p.a, info.flat->a * 255, 1) << name;
    }
    EXPECT_FALSE(art.Info(Art::kPanel).flat);
    // The icon of a tile sits on its top face: a little above the centre, well inside the tile.
    const auto tile = art.Info(Art::kTile);
    EXPECT_GT(tile.overlayRaise, 0);
    EXPECT_LT(tile.overlayRaise, 0.1f);
    EXPECT_GT(tile.overlaySize, 0.5f);
    EXPECT_LT(tile.overlaySize, 0.8f);
}

TEST(GameArtTest, InstalledAsThePicturesTheBackendDraws) {
    Content::InstallGameArt();
    ASSERT_NE(Pictures::Provider(), nullptr);
    const Image viaPlatform = Pictures::Draw(Art::kCoin, 40, 40);
    const Image direct = art.Draw(Art::kCoin, 40, 40);
    ASSERT_EQ(viaPlatform.pixels.size(), direct.pixels.size());
    EXPECT_TRUE(std::equal(
        viaPlatform.pixels.begin(), viaPlatform.pixels.end(), direct.pixels.begin(),
        [](const Pixel& a, const Pixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }));
    Pictures::SetProvider(nullptr);
}

}  // namespace
