// The curve's chart and its check of the steps between neighbouring levels.
#include "puzzle/curve_chart.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace Puzzle {
namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Every element is closed in the order it was opened, and nothing follows the root.
bool WellFormed(const std::string& svg, std::string& why) {
    std::vector<std::string> open;
    const std::regex tag(R"(<(/?)([a-zA-Z?][^\s/>]*)[^>]*?(/?)>)");
    bool rootClosed = false;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        if (name == "?xml") continue;
        if (rootClosed) {
            why = "content after the root: " + name;
            return false;
        }
        if ((*it)[1] == "/") {
            if (open.empty() || open.back() != name) {
                why = "</" + name + "> closes " + (open.empty() ? std::string("nothing") : open.back());
                return false;
            }
            open.pop_back();
            rootClosed = open.empty();
        } else if ((*it)[3] != "/") {
            open.push_back(name);
        }
    }
    if (!open.empty()) why = "<" + open.back() + "> never closed";
    return open.empty() && rootClosed;
}

TEST(CurveChartTest, OnePointPerLevelBreathersMarkedAndTextEscaped) {
    const std::vector<CurvePoint> points = {
        {"0 First Steps", 1.0, 0.5, false},
        {"1 Fish & <Chips>", 0.8, 3.0, false},
        {"2 \"Rest\"", 0.95, 1.0, true},
        {"3 Hard", 0.2, 12.5, false},
    };
    const std::string svg = CurveChartSvg(points, "Curve & co");
    std::string why;
    EXPECT_TRUE(WellFormed(svg, why)) << why;
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
    EXPECT_EQ(Count(svg, "<circle class=\"level"), 4);
    EXPECT_EQ(Count(svg, "<circle class=\"level breather\""), 1);
    EXPECT_NE(svg.find("Fish &amp; &lt;Chips&gt;"), std::string::npos);
    EXPECT_NE(svg.find("&quot;Rest&quot;"), std::string::npos);
    EXPECT_NE(svg.find("Curve &amp; co"), std::string::npos);
    EXPECT_EQ(svg.find("Fish & <"), std::string::npos);
    // The win-rate line passes through every point: four pairs of coordinates.
    const std::regex line(R"re(<polyline points="([^"]*)"[^>]*stroke="#2d7d46")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, line));
    EXPECT_EQ(Count(m[1], ","), 4);

    // An empty sequence still gives a picture, with no points.
    const std::string empty = CurveChartSvg({}, "none");
    EXPECT_TRUE(WellFormed(empty, why)) << why;
    EXPECT_EQ(Count(empty, "class=\"level"), 0);
}

TEST(CurveChartTest, FiveHundredLevelsAgainstTheirTargetFitAFewScreens) {
    std::vector<CurvePoint> points;
    for (int i = 0; i < 500; ++i) {
        CurvePoint p{"level " + std::to_string(i), 0.5, 1.0, i % 10 == 9};
        if (i >= 40) p.target = 0.6;  // the hand-made levels have no target
        points.push_back(p);
    }
    const std::string svg = CurveChartSvg(points, "all");
    std::string why;
    EXPECT_TRUE(WellFormed(svg, why)) << why;
    EXPECT_EQ(Count(svg, "<circle class=\"level"), 500);
    const std::regex width(R"re(<svg[^>]* width="([0-9]+)")re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, width));
    EXPECT_LE(std::stoi(m[1]), 3200);
    // The target line runs through the 460 levels that have one, and the legend names it.
    const std::regex target(R"re(<polyline class="target" points="([^"]*)")re");
    ASSERT_TRUE(std::regex_search(svg, m, target));
    EXPECT_EQ(Count(m[1], ","), 460);
    EXPECT_NE(svg.find(">target</text>"), std::string::npos);
    // Every tenth level is named below the axis, not all five hundred.
    EXPECT_EQ(Count(svg, "font-size=\"10\">level "), 50);
    // Without targets, no target line.
    EXPECT_EQ(CurveChartSvg({{"a", 0.5, 1, false}}, "one").find("class=\"target\""), std::string::npos);
}

TEST(CurveChartTest, StepsBeyondTheNoiseAreNamedAndBreathersBridged) {
    const auto point = [](double rate, bool breather = false) { return CurvePoint{"", rate, 0, breather}; };
    // Over 200 deals two rates near one half differ by noise at about ten points.
    EXPECT_TRUE(StepsBeyondNoise({point(0.50), point(0.42), point(0.35)}, 200).empty());
    const auto steps = StepsBeyondNoise({point(0.50), point(0.30), point(0.28)}, 200);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].from, 0);
    EXPECT_EQ(steps[0].to, 1);
    EXPECT_NEAR(steps[0].difference, -0.2, 1e-9);
    EXPECT_GT(steps[0].noise, 0.08);
    EXPECT_LT(steps[0].noise, 0.11);
    // A breather may jump; the levels around it are held to each other.
    EXPECT_TRUE(StepsBeyondNoise({point(0.40), point(0.95, true), point(0.36)}, 200).empty());
    const auto around = StepsBeyondNoise({point(0.60), point(0.95, true), point(0.36)}, 200);
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0].from, 0);
    EXPECT_EQ(around[0].to, 2);
    // 100 % next to 98 %: a rate at the edge still has noise, but not so much that 100 to 90 passes.
    EXPECT_TRUE(StepsBeyondNoise({point(1.0), point(0.98)}, 200).empty());
    EXPECT_EQ(StepsBeyondNoise({point(1.0), point(0.90)}, 200).size(), 1u);
}

}  // namespace
}  // namespace Puzzle
