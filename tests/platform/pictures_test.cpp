// Pictures by name through the installed provider, and the pixel operations the backend uses.
#include "platform/pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using namespace Platform;

// Knows one picture, "square", in a colour that shows the size it was asked for.
class OnePicture final : public IArtProvider {
  public:
    PictureInfo Info(const std::string& name) const override {
        PictureInfo i;
        i.known = name == "square";
        i.border = 3;
        return i;
    }
    Bitmap Draw(const std::string& name, int width, int height) const override {
        ++draws;
        if (name != "square") return {};
        Bitmap b(width, height);
        for (auto& p : b.pixels)
            p = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), 0, 255};
        return b;
    }
    mutable int draws = 0;
};

TEST(PicturesTest, NamesReachTheInstalledProviderAndNothingIsKnownWithoutOne) {
    Pictures::SetProvider(nullptr);
    EXPECT_FALSE(Pictures::Info("square").known);
    EXPECT_TRUE(Pictures::Draw("square", 4, 4).Empty());

    auto provider = std::make_shared<OnePicture>();
    Pictures::SetProvider(provider);
    EXPECT_TRUE(Pictures::Info("square").known);
    EXPECT_EQ(Pictures::Info("square").border, 3);
    EXPECT_FALSE(Pictures::Info("circle").known);
    const Bitmap b = Pictures::Draw("square", 5, 7);
    ASSERT_EQ(b.width, 5);
    ASSERT_EQ(b.height, 7);
    EXPECT_EQ(b.At(4, 6).r, 5);
    EXPECT_EQ(b.At(4, 6).g, 7);
    EXPECT_TRUE(Pictures::Draw("circle", 5, 7).Empty());
    // A size below one pixel never reaches the provider.
    const int before = provider->draws;
    EXPECT_TRUE(Pictures::Draw("square", 0, 7).Empty());
    EXPECT_TRUE(Pictures::Draw("square", 7, -1).Empty());
    EXPECT_EQ(provider->draws, before);
    Pictures::SetProvider(nullptr);
}

TEST(PicturesTest, ResampleAveragesWithoutDarkeningTransparentEdges) {
    // Half transparent black, half opaque red: shrinking must give red, not a dark red.
    Bitmap src(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src.At(x, y) = x < 4 ? Pixel{0, 0, 0, 0} : Pixel{255, 0, 0, 255};
    const Bitmap one = Resample(src, 1, 1);
    EXPECT_EQ(one.At(0, 0).r, 255);
    EXPECT_NEAR(one.At(0, 0).a, 128, 1);
    const Bitmap up = Resample(src, 16, 16);
    EXPECT_EQ(up.At(15, 8).r, 255);
    EXPECT_EQ(up.At(0, 8).a, 0);
    EXPECT_TRUE(Resample(Bitmap{}, 4, 4).Empty());
}

// Each pixel's red channel is its place in the source, so a turn shows where every pixel went.
Bitmap Numbered(int w, int h) {
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.At(x, y) = {static_cast<std::uint8_t>(1 + y * w + x), 0, 0, 255};
    return b;
}

TEST(PicturesTest, TurnedMovesEveryPixelOfAQuarterTurnWhereTheScreenPutsIt) {
    // A 3x2 picture, numbered 1..6 row by row; each row of the table is the turned picture's rows.
    struct Case {
        double degrees;
        bool flip;
        int width, height;
        std::vector<int> red;  // row-major
    };
    const Case cases[] = {
        {0, false, 3, 2, {1, 2, 3, 4, 5, 6}},   {0, true, 3, 2, {3, 2, 1, 6, 5, 4}},
        {90, false, 2, 3, {4, 1, 5, 2, 6, 3}},  // clockwise: the left column becomes the top row
        {-90, false, 2, 3, {3, 6, 2, 5, 1, 4}}, {180, false, 3, 2, {6, 5, 4, 3, 2, 1}},
        {90, true, 2, 3, {6, 3, 5, 2, 4, 1}},  // mirrored first, then turned
        {360, false, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees" << (c.flip ? ", mirrored" : ""));
        const Bitmap t = Turned(Numbered(3, 2), c.degrees, c.flip);
        ASSERT_EQ(t.width, c.width);
        ASSERT_EQ(t.height, c.height);
        std::vector<int> red;
        for (const Pixel& p : t.pixels) red.push_back(p.r);
        EXPECT_EQ(red, c.red);
    }
}

TEST(PicturesTest, TurnedByASlantGrowsTheCanvasAndLeavesItsCornersClear) {
    Bitmap square(10, 10);
    for (auto& p : square.pixels) p = {200, 100, 50, 255};
    const Bitmap t = Turned(square, 45);
    // The diagonal of ten pixels, 14.14, rounded up.
    EXPECT_EQ(t.width, 15);
    EXPECT_EQ(t.height, 15);
    EXPECT_EQ(t.At(0, 0).a, 0);
    EXPECT_EQ(t.At(14, 14).a, 0);
    EXPECT_EQ(t.At(7, 7).a, 255);
    EXPECT_EQ(t.At(7, 0).r, 200);  // the top corner of the diamond reaches the edge
    // A pet's small tilt: the canvas grows by a pixel or so, and the middle stays the middle.
    const Bitmap tilt = Turned(Numbered(5, 5), 4);
    EXPECT_EQ(tilt.width, 6);
    EXPECT_EQ(tilt.height, 6);
    EXPECT_TRUE(Turned(Bitmap{}, 30).Empty());
}

}  // namespace
