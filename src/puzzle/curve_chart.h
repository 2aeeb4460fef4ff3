#pragma once
// The difficulty curve of a level sequence: the modelled player's win rate and the crowding of
// the tray per level, drawn as an SVG picture, and the steps between neighbours that are larger
// than the sampling noise of the deals behind them.
#include <string>
#include <vector>

namespace Puzzle {

struct CurvePoint {
    std::string label;    // shown under the level's point
    double winRate = 0;   // 0 ... 1
    double crowding = 0;  // picks per deal after which the tray held five tiles or more
    bool breather = false;
    double target = -1;  // the win rate the level was designed for; negative when it has none
};

// A self-contained SVG document: one marked point per level on the win-rate line (breathers
// drawn apart and named), the crowding line on its own scale, axes and a legend.
std::string CurveChartSvg(const std::vector<CurvePoint>& points, const std::string& title);

struct CurveStep {
    int from = 0;  // index of the earlier level
    int to = 0;
    double difference = 0;  // win rate of `to` minus that of `from`
    double noise = 0;       // two standard errors of that difference over `deals` deals each
};

// Neighbours whose win rates differ by more than the noise of `deals` deals each. A breather is
// compared with nothing: the levels on either side of it are compared with each other instead.
std::vector<CurveStep> StepsBeyondNoise(const std::vector<CurvePoint>& points, int deals);

}  // namespace Puzzle
