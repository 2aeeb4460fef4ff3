// Pictures by name through the installed provider, and the pixel operations the backend uses.
#include "platform/pictures.h"

#include <gtest/gtest.h>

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

}  // namespace
