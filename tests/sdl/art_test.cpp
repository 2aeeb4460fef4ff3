// The pictures drawn in code, checked as plain pixels.
#include "platform/sdl/art.h"

#include <gtest/gtest.h>

#include "platform/art_names.h"

namespace {
using namespace Platform;
using SdlArt::Image;
using SdlArt::Pixel;

int Opaque(const Image& img, int above = 200) {
    int n = 0;
    for (const Pixel& p : img.pixels) n += p.a > above;
    return n;
}

TEST(SdlArtTest, EveryNamedPictureIsDrawnAtItsSize) {
    for (const char* name : Art::kAllSprites) {
        const auto info = SdlArt::Info(name);
        ASSERT_TRUE(info.known) << name;
        // Backgrounds at a quarter of the screen keep the test quick.
        const std::pair designed =
            info.fullScreen ? std::pair{180, 320} : std::pair{info.baseWidth, info.baseHeight};
        for (auto [w, h] : {designed, std::pair{37, 91}}) {
            const Image img = SdlArt::Draw(name, w, h);
            ASSERT_EQ(img.width, w) << name;
            ASSERT_EQ(img.height, h) << name;
            // Shadows, glows and the dim are translucent by design: count what is visible.
            EXPECT_GT(Opaque(img, 20), w * h / 40) << name << " at " << w << "x" << h << " is nearly empty";
        }
        EXPECT_LE(2 * info.border, std::min(info.baseWidth, info.baseHeight)) << name;
    }
    EXPECT_FALSE(SdlArt::Info("nothing_by_this_name").known);
    EXPECT_TRUE(SdlArt::Draw("nothing_by_this_name", 10, 10).Empty());
    EXPECT_TRUE(SdlArt::Draw(Art::kTile, 0, 10).Empty());
}

TEST(SdlArtTest, TileReadsAsATileRoundCornersSoftShadowLighterFace) {
    const Image t = SdlArt::Draw(Art::kTile, 128, 128);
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

TEST(SdlArtTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    const auto info = SdlArt::Info(Art::kPanel);
    const Image base = SdlArt::Draw(Art::kPanel, info.baseWidth, info.baseHeight);
    const Image big = SdlArt::NineSlice(base, info.border, 500, 300);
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
    const Image tiny = SdlArt::NineSlice(base, info.border, 40, 30);
    EXPECT_EQ(tiny.width, 40);
    EXPECT_GT(Opaque(tiny), 40 * 30 / 2);
}

TEST(SdlArtTest, ResampleAveragesWithoutDarkeningTransparentEdges) {
    // Half transparent black, half opaque red: shrinking must give red, not a dark red.
    Image src(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src.At(x, y) = x < 4 ? Pixel{0, 0, 0, 0} : Pixel{255, 0, 0, 255};
    const Image one = SdlArt::Resample(src, 1, 1);
    EXPECT_EQ(one.At(0, 0).r, 255);
    EXPECT_NEAR(one.At(0, 0).a, 128, 1);
    const Image up = SdlArt::Resample(src, 16, 16);
    EXPECT_EQ(up.At(15, 8).r, 255);
    EXPECT_EQ(up.At(0, 8).a, 0);
    EXPECT_TRUE(SdlArt::Resample(Image{}, 4, 4).Empty());
}

}  // namespace
