/*
 * Builds an SVG chart as one string and, separately, picks out the jumps in win rate that sampling
 * noise does not explain. For the chart, a ChartFrame is computed once from the points, and each
 * drawing helper reads its scales from it, so that lines, dots and labels agree on coordinates.
 * The helpers append in painting order, later pieces covering earlier ones, and ChartLines must
 * run before ChartLegend because it reports whether a target line exists. StepsBeyondNoise shares
 * nothing with the drawing except the input points.
 */
#include "puzzle/curve_chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Puzzle {

namespace {

// Replaces characters in a single pass over the input, so the ampersands it inserts are not
// escaped a second time. Titles and level labels go through here before they enter the markup; a
// raw "<" or "&" in one would break the document.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The chart's frame: how wide a level's step is, where the plot sits and its two scales.
struct ChartFrame {
    // The plot spans y = 60 to 360 in a picture 490 high; the bottom margin holds the slanted
    // level names and the legend.
    static constexpr double kLeft = 70, kRight = 70, kTop = 60, kPlot = 300, kBottom = 130;
    bool dense = false;
    double step = 24;
    std::size_t labelEvery = 1;
    double width = 0;
    double height = kTop + kPlot + kBottom;
    // Starting at 1 keeps the divisor in YCrowd above zero even when no level has any crowding.
    double crowdMax = 1;

    explicit ChartFrame(const std::vector<CurvePoint>& points) {
        // A few dozen levels get room for a name each; hundreds share a picture a few screens
        // wide, named every tenth.
        dense = points.size() > 60;
        // Shares about 3000 units among the levels but never goes below 5 each: 200 levels get a
        // step of 15, and from 600 levels on the step stays at 5 and the picture grows wider
        // instead.
        step = dense ? std::max(5.0, 3000.0 / static_cast<double>(points.size())) : 24;
        labelEvery = dense ? 10 : 1;
        // An empty list still gets the width of one step, so the axes keep a plot area.
        width = kLeft + kRight + step * static_cast<double>(std::max<std::size_t>(points.size(), 1));
        for (const CurvePoint& p : points) crowdMax = std::max(crowdMax, p.crowding);
        // Rounding up puts a whole number at the top of the right-hand scale: a highest crowding
        // of 3.2 gives 4, and grid labels 4, 3, 2, 1 and 0.
        crowdMax = std::ceil(crowdMax);
    }
    // The half step centres a level in its own column; with a step of 24 the first point lies at
    // 70 + 12 = 82.
    double X(std::size_t i) const { return kLeft + step * (static_cast<double>(i) + 0.5); }
    // SVG's y grows downwards, hence the 1 - rate: a rate of 1 lands on y = 60, 0.75 on 135 and 0
    // on 360. Rates outside 0 to 1 are pinned to the plot's edge.
    double YWin(double rate) const { return kTop + kPlot * (1.0 - std::clamp(rate, 0.0, 1.0)); }
    double YCrowd(double c) const { return kTop + kPlot * (1.0 - std::clamp(c / crowdMax, 0.0, 1.0)); }
};

// The title, the grid and the two scales: win rate on the left, crowding on the right.
std::string ChartAxes(const ChartFrame& f, const std::string& title) {
    constexpr double kLeft = ChartFrame::kLeft, kRight = ChartFrame::kRight, kTop = ChartFrame::kTop,
                     kPlot = ChartFrame::kPlot;
    std::string svg = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" "
        "viewBox=\"0 0 {0:.0f} {1:.0f}\" font-family=\"sans-serif\" font-size=\"12\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"#fbfaf4\"/>\n"
        "<text x=\"{2:.0f}\" y=\"28\" font-size=\"18\" fill=\"#333\">{3}</text>\n",
        f.width, f.height, kLeft, Escape(title));
    for (int k = 0; k <= 4; ++k) {
        const double y = kTop + kPlot * k / 4.0;
        svg += fmt::format(
            "<line x1=\"{0:.0f}\" y1=\"{1:.1f}\" x2=\"{2:.0f}\" y2=\"{1:.1f}\" stroke=\"#ddd\"/>\n"
            "<text x=\"{3:.0f}\" y=\"{4:.1f}\" text-anchor=\"end\" fill=\"#2d7d46\">{5}%</text>\n"
            "<text x=\"{6:.0f}\" y=\"{4:.1f}\" fill=\"#b5651d\">{7:.1f}</text>\n",
            kLeft, y, f.width - kRight, kLeft - 8, y + 4, 100 - 25 * k, f.width - kRight + 8,
            f.crowdMax * (4 - k) / 4.0);
    }
    svg += fmt::format(
        "<text x=\"18\" y=\"{0:.0f}\" fill=\"#2d7d46\" transform=\"rotate(-90 18 {0:.0f})\" "
        "text-anchor=\"middle\">win rate of the modelled player</text>\n"
        "<text x=\"{1:.0f}\" y=\"{0:.0f}\" fill=\"#b5651d\" transform=\"rotate(90 {1:.0f} {0:.0f})\" "
        "text-anchor=\"middle\">picks with 5+ tiles in the tray</text>\n",
        kTop + kPlot / 2, f.width - 14);
    return svg;
}

// The target, crowding and win-rate lines; `hasTarget` tells whether any level has a target.
std::string ChartLines(const ChartFrame& f, const std::vector<CurvePoint>& points, bool& hasTarget) {
    std::string winLine, crowdLine, targetLine;
    for (std::size_t i = 0; i < points.size(); ++i) {
        winLine += fmt::format("{}{:.1f},{:.1f}", i == 0 ? "" : " ", f.X(i), f.YWin(points[i].winRate));
        crowdLine += fmt::format("{}{:.1f},{:.1f}", i == 0 ? "" : " ", f.X(i), f.YCrowd(points[i].crowding));
        // A level without a target adds no vertex, so the line runs straight from the last level
        // that has one to the next. A target of exactly 0 counts as a target.
        if (points[i].target >= 0)
            targetLine += fmt::format("{}{:.1f},{:.1f}", targetLine.empty() ? "" : " ", f.X(i),
                                      f.YWin(points[i].target));
    }
    std::string svg;
    hasTarget = !targetLine.empty();
    if (hasTarget)
        svg += fmt::format(
            "<polyline class=\"target\" points=\"{}\" fill=\"none\" stroke=\"#7a7a7a\" stroke-width=\"1.5\" "
            "stroke-dasharray=\"2 2\"/>\n",
            targetLine);
    // The win-rate line comes last so that it lies on top of the target and crowding lines where
    // they cross.
    if (!points.empty()) {
        svg += fmt::format(
            "<polyline points=\"{}\" fill=\"none\" stroke=\"#b5651d\" stroke-width=\"1.5\" "
            "stroke-dasharray=\"5 3\"/>\n",
            crowdLine);
        svg += fmt::format(
            "<polyline points=\"{}\" fill=\"none\" stroke=\"#2d7d46\" stroke-width=\"2.5\"/>\n", winLine);
    }
    return svg;
}

// A dot per level with its tooltip, the breathers marked, and the level's name below the plot.
std::string ChartPoints(const ChartFrame& f, const std::vector<CurvePoint>& points) {
    std::string svg;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CurvePoint& p = points[i];
        const double px = f.X(i), py = f.YWin(p.winRate);
        // The dot's height is clamped by YWin but the tooltip prints the rate as given. In a
        // breather's class attribute the leading space yields two classes, "level" and "breather".
        svg += fmt::format(
            "<circle class=\"level{}\" cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{}\" fill=\"{}\" stroke=\"#1e5631\">"
            "<title>{}: {:.0f}%, crowding {:.1f}{}</title></circle>\n",
            p.breather ? " breather" : "", px, py, f.dense ? (p.breather ? 4 : 2) : (p.breather ? 7 : 4),
            p.breather ? "#f2c230" : "#2d7d46", Escape(p.label), 100 * p.winRate, p.crowding,
            p.breather ? " (breather)" : "");
        if (p.breather && !f.dense)
            svg += fmt::format(
                "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" fill=\"#8a6d00\">breather</text>\n",
                px, py - 12);
        // Only the name below the plot is thinned out, so this test has to stay after the dot. In
        // a dense chart indices 0, 10, 20 and so on are named; otherwise labelEvery is 1 and no
        // level is skipped.
        if (i % f.labelEvery != 0) continue;
        svg += fmt::format(
            "<text x=\"{0:.1f}\" y=\"{1:.0f}\" transform=\"rotate(60 {0:.1f} {1:.0f})\" fill=\"#555\" "
            "font-size=\"10\">{2}</text>\n",
            px - 3, ChartFrame::kTop + ChartFrame::kPlot + 12, Escape(p.label));
    }
    return svg;
}

// Places its samples at fixed offsets from the left margin, whatever the number of levels. The
// target entry is last in the row, so leaving it out creates no gap.
std::string ChartLegend(const ChartFrame& f, bool hasTarget) {
    constexpr double kLeft = ChartFrame::kLeft;
    const double legendY = f.height - 14;
    std::string svg = fmt::format(
        "<line x1=\"{0:.0f}\" y1=\"{1:.0f}\" x2=\"{2:.0f}\" y2=\"{1:.0f}\" stroke=\"#2d7d46\" "
        "stroke-width=\"2.5\"/>"
        "<text x=\"{3:.0f}\" y=\"{4:.0f}\">win rate</text>\n"
        "<line x1=\"{5:.0f}\" y1=\"{1:.0f}\" x2=\"{6:.0f}\" y2=\"{1:.0f}\" stroke=\"#b5651d\" "
        "stroke-width=\"1.5\" "
        "stroke-dasharray=\"5 3\"/><text x=\"{7:.0f}\" y=\"{4:.0f}\">crowding</text>\n"
        "<circle cx=\"{8:.0f}\" cy=\"{1:.0f}\" r=\"7\" fill=\"#f2c230\" stroke=\"#1e5631\"/>"
        "<text x=\"{9:.0f}\" y=\"{4:.0f}\">breather</text>\n",
        kLeft, legendY, kLeft + 30, kLeft + 36, legendY + 4, kLeft + 120, kLeft + 150, kLeft + 156,
        kLeft + 250, kLeft + 262);
    if (hasTarget)
        svg += fmt::format(
            "<line x1=\"{0:.0f}\" y1=\"{1:.0f}\" x2=\"{2:.0f}\" y2=\"{1:.0f}\" stroke=\"#7a7a7a\" "
            "stroke-width=\"1.5\" stroke-dasharray=\"2 2\"/><text x=\"{3:.0f}\" "
            "y=\"{4:.0f}\">target</text>\n",
            kLeft + 340, legendY, kLeft + 370, kLeft + 376, legendY + 4);
    return svg;
}

}  // namespace

std::string CurveChartSvg(const std::vector<CurvePoint>& points, const std::string& title) {
    const ChartFrame frame(points);
    bool hasTarget = false;
    std::string svg = ChartAxes(frame, title);
    svg += ChartLines(frame, points, hasTarget);
    svg += ChartPoints(frame, points);
    svg += ChartLegend(frame, hasTarget);
    svg += "</svg>\n";
    return svg;
}

// Walks the levels once, comparing each non-breather with the non-breather before it. With 100
// deals, rates of 0.8 and then 0.6 have a noise of 2 * sqrt(0.0016 + 0.0024), about 0.126, so the
// drop of 0.2 is reported; 0.7 followed by 0.8 stays within about 0.122 and is not.
std::vector<CurveStep> StepsBeyondNoise(const std::vector<CurvePoint>& points, int deals) {
    std::vector<CurveStep> out;
    // At least one deal, so the divisions by n below cannot meet zero and the clamp's bounds stay
    // in order.
    const double n = std::max(deals, 1);
    // A rate seen as 0 % or 100 % still has some uncertainty: half a deal's worth.
    const auto variance = [&](double p) {
        // Without the clamp, a rate of 0 or 1 would have zero variance and make tiny differences
        // look significant. With 100 deals, 0 is treated as 0.005, for the variance only; the
        // reported difference uses the unclamped rates.
        p = std::clamp(p, 0.5 / n, 1.0 - 0.5 / n);
        return p * (1 - p) / n;
    };
    int previous = -1;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
        const CurvePoint& p = points[static_cast<std::size_t>(i)];
        // Leaves `previous` alone, so with a breather at index 4 the step goes from 3 to 5; from
        // and to need not be adjacent.
        if (p.breather) continue;
        if (previous >= 0) {
            const CurvePoint& q = points[static_cast<std::size_t>(previous)];
            const double noise = 2 * std::sqrt(variance(p.winRate) + variance(q.winRate));
            const double difference = p.winRate - q.winRate;
            if (std::abs(difference) > noise) out.push_back({previous, i, difference, noise});
        }
        // Moves on even when no step was recorded, so a slow drift made of small differences is
        // not added up and reported.
        previous = i;
    }
    return out;
}

}  // namespace Puzzle
