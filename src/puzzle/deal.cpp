/*
 * Deals icons layer by layer and, on request, has the solver check the result. DealIcons mixes
 * tile positions between neighbouring layers and then hands out icons in runs of three, so each
 * icon's tile count is a multiple of three. DealPlayableIcons repeats that until a deal is not
 * proven lost or the re-deals run out. The random source is never reset between deals, so changing
 * the order or number of draws changes what a seed gives.
 */
#include "puzzle/deal.h"

#include <algorithm>
#include <utility>

#include "persistence/list_utilities.h"
#include "platform/log.h"
#include "platform/math.h"
#include "puzzle/level_template.h"
#include "puzzle/solver.h"

namespace Puzzle {

std::optional<std::vector<int>> DealIcons(const std::vector<int>& deeps, float repeatRate, float shuffleRate,
                                          Platform::IRandom& random) {
    const int n = static_cast<int>(deeps.size());
    if (n % 3 != 0) return std::nullopt;
    const int distinct = DistinctIconCount(n, repeatRate);

    // Groups of tile positions, one per layer, in order of the layer's first tile.
    std::vector<int> groupDeep;
    std::vector<std::vector<int>> groups;
    for (int j = 0; j < n; ++j) {
        const int deep = deeps[static_cast<std::size_t>(j)];
        const auto it = std::find(groupDeep.begin(), groupDeep.end(), deep);
        if (it == groupDeep.end()) {
            groupDeep.push_back(deep);
            groups.push_back({j});
        } else {
            groups[static_cast<std::size_t>(it - groupDeep.begin())].push_back(j);
        }
    }

    for (auto& g : groups) ListUtilities::Shuffle(g, random);
    for (std::size_t i = 0; i + 1 < groups.size(); ++i) {
        auto& from = groups[i];
        // This group may already hold tiles from the one before it, so sizes are read afresh for
        // each pair and a tile can travel through several layers.
        auto& to = groups[i + 1];
        const float smaller = static_cast<float>(std::min(from.size(), to.size()));
        // With shuffleRate 0.5 and groups of 4 and 6 tiles, 2 tiles move. The clamp keeps the
        // range inside the group for rates below 0 or above 1.
        const int moved =
            std::clamp(Platform::RoundToInt(shuffleRate * smaller), 0, static_cast<int>(from.size()));
        to.insert(to.end(), from.begin(), from.begin() + moved);
        from.erase(from.begin(), from.begin() + moved);
    }
    // Tiles that moved sit together at the group's end; without this shuffle they would take its
    // last icons as a block.
    for (auto& g : groups) ListUtilities::Shuffle(g, random);

    std::vector<int> icons(static_cast<std::size_t>(n), 0);
    int j = 0;
    for (const auto& g : groups)
        for (const int tile : g) {
            // j runs on across group borders, so three equal icons may span two layers. With
            // distinct = 2, nine tiles receive 0 0 0 1 1 1 0 0 0.
            icons[static_cast<std::size_t>(tile)] = (j / 3) % distinct;
            ++j;
        }
    return icons;
}

std::optional<std::vector<int>> DealIcons(const LevelTemplate& level, Platform::IRandom& random) {
    std::vector<int> deeps;
    deeps.reserve(level.tiles.size());
    for (const TemplateTile& t : level.tiles) deeps.push_back(t.GetDeep());
    return DealIcons(deeps, level.repeatRate, level.shuffleRate, random);
}

std::optional<CheckedDeal> DealPlayableIcons(const std::vector<int>& deeps, const PuzzleModel& model,
                                             float repeatRate, float shuffleRate, Platform::IRandom& random,
                                             std::uint64_t budget) {
    CheckedDeal deal;
    for (;;) {
        auto icons = DealIcons(deeps, repeatRate, shuffleRate, random);
        if (!icons) return std::nullopt;
        deal.icons = std::move(*icons);
        // A model with another tile count cannot judge this deal, and after the last re-deal a
        // verdict would change nothing. Up to five deals are therefore made, of which the fifth is
        // kept unchecked.
        if (deal.redeals >= kMaxRedeals || model.TileCount() != static_cast<int>(deal.icons.size())) break;
        SolveOptions options;
        options.budgetNodes = budget;
        options.maxMemoEntries = std::max<std::uint64_t>(budget, 1024);
        if (Solve(model, deal.icons, PlayState::Start(model), options).outcome != SolveOutcome::Unwinnable)
            break;
        ++deal.redeals;
        Platform::Log::Info("Deal Proven Lost, Dealing Again ({0} of {1})", deal.redeals, kMaxRedeals);
    }
    return deal;
}

std::optional<CheckedDeal> DealPlayableIcons(const LevelTemplate& level, Platform::IRandom& random,
                                             std::uint64_t budget) {
    std::vector<int> deeps;
    deeps.reserve(level.tiles.size());
    for (const TemplateTile& t : level.tiles) deeps.push_back(t.GetDeep());
    return DealPlayableIcons(deeps, PuzzleModel::FromTemplate(level), level.repeatRate, level.shuffleRate,
                             random, budget);
}

}  // namespace Puzzle
