// Laying labels out in their boxes with the headless measurer: what fits stays as it is, what
// does not shrinks to the largest size that fits, and only below the floor is it cut.
#include "platform/text_layout.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/test_world.h"

namespace {
using namespace Platform;

// Every character 10 pixels wide at 20 px, lines 22 px apart: easy to reckon with.
class EvenMeasurer final : public ITextMeasurer {
  public:
    float LineWidth(const std::string& line, bool, int px) override {
        float chars = 0;
        for (unsigned char c : line) chars += (c & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return chars * static_cast<float>(px) / 2;
    }
    float LineSkip(bool, int px) override { return static_cast<float>(px) * 1.1f; }
};

TEST(TextLayout, FitsShrinksWrapsAndCutsOnlyBelowTheFloor) {
    EvenMeasurer m;
    struct Case {
        const char* what;
        const char* text;
        bool wrap;
        float boxW, boxH;
        int px;
        std::vector<std::string> lines;
        bool shrunk, truncated;
    };
    const Case cases[] = {
        {"fits as it is", "Level 9", true, 200, 30, 20, {"Level 9"}, false, false},
        {"too wide: smaller", "Legendary", false, 60, 30, 13, {"Legendary"}, true, false},
        {"a box of one line keeps one line, smaller, not a lone word under it",
         "Level 9",
         true,
         60,
         40,
         17,
         {"Level 9"},
         true,
         false},
        {"two lines in a box of one: one smaller line",
         "Level 9",
         true,
         60,
         24,
         17,
         {"Level 9"},
         true,
         false},
        {"wraps where it has the height", "one two", true, 40, 50, 20, {"one", "two"}, false, false},
        {"one word wider than the box: smaller", "Nourriture", true, 80, 50, 16, {"Nourriture"}, true, false},
        {"below the floor: cut with an ellipsis",
         "Legendary egg",
         false,
         50,
         30,
         12,
         {"Legenda\xE2\x80\xA6"},
         true,
         true},
        {"lines past the box's height are left out",
         "aa bb cc dd",
         true,
         20,
         45,
         12,
         {"aa", "bb", "cc\xE2\x80\xA6"},
         true,
         true},
        {"empty", "", true, 10, 10, 20, {""}, false, false},
    };
    for (const Case& c : cases) {
        const TextFit f = FitText(m, c.text, 20, 12, true, c.wrap, c.boxW, c.boxH);
        EXPECT_EQ(f.px, c.px) << c.what;
        EXPECT_EQ(f.lines, c.lines) << c.what;
        EXPECT_EQ(f.shrunk, c.shrunk) << c.what;
        EXPECT_EQ(f.truncated, c.truncated) << c.what;
        if (!c.truncated && c.text[0]) {
            EXPECT_LE(f.width, c.boxW) << c.what;
            EXPECT_LE(f.height, c.boxH) << c.what;
        }
    }
}

// The table is the interface font's own widths: a wide letter is wider than a narrow one, an
// emoji is about as wide as the text is tall, and the same text always measures the same.
TEST(TextLayout, TheHeadlessTableMeasuresLikeTheFont) {
    TableTextMeasurer t;
    EXPECT_GT(t.LineWidth("W", true, 40), 1.5f * t.LineWidth("i", true, 40));
    EXPECT_GT(t.LineWidth("Ж", true, 40), t.LineWidth("ж", true, 40));
    EXPECT_NEAR(t.LineWidth("\xF0\x9F\x90\xB1", true, 40), 46.8f, 0.5f);  // a cat
    EXPECT_FLOAT_EQ(t.LineWidth("\xE2\x9D\xA4\xEF\xB8\x8F", true, 40),
                    t.LineWidth("\xE2\x9D\xA4", true, 40));  // the variation selector draws nothing
    EXPECT_FLOAT_EQ(t.LineWidth("Уровень 9", true, 36), t.LineWidth("Уровень 9", true, 36));
    EXPECT_FLOAT_EQ(t.LineWidth("ab", true, 40), 2 * t.LineWidth("ab", true, 20));
}

class TextLabelFit : public TestSupport::WorldTest {};

TEST_F(TextLabelFit, ALabelShrinksToItsFloorUnlessItIsToldNotTo) {
    GameObject* c = scene().CreateObject("Canvas");
    c->AddComponent<Canvas>();
    c->AddComponent<RectTransform>();
    GameObject* g = c->CreateChild("Label");
    auto* rt = g->AddComponent<RectTransform>();
    rt->sizeDelta = {60, 30};
    auto* label = g->AddComponent<Text>();
    label->text = "Legendary egg";
    label->fontSize = 20;
    label->wrap = false;
    EvenMeasurer m;
    EXPECT_EQ(label->FitFloor(), 12);
    EXPECT_EQ(FitLabel(m, *label, *rt, 1).px, 12);
    EXPECT_TRUE(FitLabel(m, *label, *rt, 1).truncated);
    EXPECT_EQ(FitLabel(m, *label, *rt, 2).px, 24) << "fitted in pixels at the screen's scale";
    label->minFontSize = 8;
    EXPECT_EQ(FitLabel(m, *label, *rt, 1).px, 9);
    EXPECT_FALSE(FitLabel(m, *label, *rt, 1).truncated);
    label->shrinkToFit = false;
    EXPECT_EQ(FitLabel(m, *label, *rt, 1).px, 20);
    EXPECT_EQ(FitLabel(m, *label, *rt, 1).lines, std::vector<std::string>{"Legendary egg"});
}

}  // namespace
