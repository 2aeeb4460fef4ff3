#include "platform/picture_sizes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/log.h"

namespace {

using namespace Platform;

// "icon" is an ordinary picture, "panel" a nine-slice, "sky" a background, "dot" a flat colour.
class SizedArt final : public IArtProvider {
  public:
    PictureInfo Info(const std::string& name) const override {
        PictureInfo i;
        i.known = name == "icon" || name == "panel" || name == "sky" || name == "dot";
        if (name == "panel") i.border = 10;
        if (name == "sky") i.fullScreen = true;
        if (name == "dot") i.baseWidth = i.baseHeight = 4;
        return i;
    }
    Bitmap Draw(const std::string&, int w, int h) const override { return Bitmap(w, h); }
};

class PictureSizesTest : public ::testing::Test {
  protected:
    PictureSizesTest() { Pictures::SetProvider(std::make_shared<SizedArt>()); }
    ~PictureSizesTest() override { Pictures::SetProvider(nullptr); }
    PictureSizes sizes;
    std::set<std::string> kept;
    PictureSizes::Kept Kept() {
        return [this](const std::string& k) { return kept.count(k) > 0; };
    }
    LogCapture logs;
};

TEST_F(PictureSizesTest, EachKindIsMadeAtItsOwnSize) {
    // A nine-slice's scale is taken in eighths (1.3 → 1.25), so a panel keeps few sizes.
    struct Case {
        const char* name;
        float w, h, slice;
        int wantW, wantH, wantBorder;
    };
    for (const Case& c : {Case{"icon", 50.4f, 20.6f, 0, 50, 21, 0}, Case{"sky", 10, 10, 0, 720, 1280, 0},
                          Case{"dot", 300, 300, 0, 4, 4, 0}, Case{"panel", 500, 300, 1.3f, 160, 160, 13},
                          Case{"icon", 9000, 9000, 0, 2048, 2048, 0}}) {
        const auto s = sizes.For(c.name, c.w, c.h, c.slice, 720, 1280, Kept());
        ASSERT_TRUE(s) << c.name;
        EXPECT_EQ(s->w, c.wantW) << c.name;
        EXPECT_EQ(s->h, c.wantH) << c.name;
        EXPECT_EQ(s->border, c.wantBorder) << c.name;
        EXPECT_EQ(s->key, std::string(c.name) + "@" + std::to_string(c.wantW) + "x" +
                              std::to_string(c.wantH) + "b" + std::to_string(c.wantBorder));
    }
}

TEST_F(PictureSizesTest, AfterItsExactSizesAPictureComesInStepsButKeepsTheSizesItHas) {
    for (std::size_t i = 0; i < PictureSizes::kExactSizes; ++i)
        EXPECT_EQ(sizes.For("icon", 100.0f + static_cast<float>(i), 100, 0, 720, 1280, Kept())->w,
                  100 + static_cast<int>(i));
    // One size more comes from the steps; one of the sizes it was made at stays exact.
    EXPECT_EQ(sizes.For("icon", 150, 100, 0, 720, 1280, Kept())->w, SizeBucket(150));
    EXPECT_EQ(sizes.For("icon", 101, 100, 0, 720, 1280, Kept())->w, 101);
    // A size the backend keeps already is always used as it is.
    kept.insert("icon@151x100b0");
    EXPECT_EQ(sizes.For("icon", 151, 100, 0, 720, 1280, Kept())->w, 151);
    // Once the pictures are forgotten the count starts again.
    sizes.Forget();
    EXPECT_EQ(sizes.For("icon", 152, 100, 0, 720, 1280, Kept())->w, 152);
}

TEST_F(PictureSizesTest, AnUnknownPictureIsNoneAndLoggedOnce) {
    EXPECT_FALSE(sizes.For("nothing", 10, 10, 0, 720, 1280, Kept()));
    EXPECT_FALSE(sizes.For("nothing", 20, 20, 0, 720, 1280, Kept()));
    EXPECT_EQ(logs.Count("Unknown sprite: nothing"), 1);
}

TEST(SizeBucketTest, StepsAreAboutNinePercentAndNeverSmallerThanAsked) {
    for (float px : {5.0f, 17.0f, 100.0f, 333.3f, 2048.0f}) {
        const int b = SizeBucket(px);
        EXPECT_GE(static_cast<float>(b) + 0.5f, px);
        EXPECT_LE(static_cast<float>(b), px * 1.1f + 1);
    }
    EXPECT_EQ(SizeBucket(2), 4);
}

}  // namespace
