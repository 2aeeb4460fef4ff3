#pragma once
// In-place uniform shuffle of an indexable list (tile lists and index lists of a deal).

#include <cstddef>
#include <utility>

#include "platform/random.h"

class ListUtilities {
  public:
    // Fisher–Yates from the end. The draws come from the given source, so a deal replays from
    // its seed; a list of 0 or 1 elements draws nothing.
    template <typename List>
    static void Shuffle(List& list, Platform::IRandom& random) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            const auto k = static_cast<std::size_t>(random.Range(0, n));
            --n;
            const auto last = static_cast<std::size_t>(n);
            if (k == last) continue;
            // Moves through a temporary rather than std::swap so that lists with proxy
            // elements (std::vector<bool>) shuffle too.
            typename List::value_type held = std::move(list[k]);
            list[k] = std::move(list[last]);
            list[last] = std::move(held);
        }
    }

    // Shuffles with the game's shared random source.
    template <typename List>
    static void Shuffle(List& list) {
        Shuffle(list, Platform::Random::Source());
    }
};
