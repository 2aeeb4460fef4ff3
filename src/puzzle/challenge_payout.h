#pragma once
// What the time challenge pays, with no screen in it: the prize a press is offered for the tiles
// left, the second chance's extra time, and how a won prize is counted and paid.
#include <functional>

#include "persistence/money.h"
#include "persistence/saved_data_object.h"

namespace GameComponents {

struct ChallengePrize {
    int seconds = 0;
    DataManager::Money gold;
};

class ChallengePayout {
  public:
    static constexpr int kMinExtraSeconds = 15;
    // The gold flies in as this many coins, each paying an equal share as it lands.
    static constexpr int kPrizeCoins = 10;

    // The prize for n tiles on the board after k prizes won: the first challenge gets the most
    // time, the second half the extra, every later one none; gold is 45 per tile.
    static ChallengePrize PrizeFor(int tiles, int prizesWon);
    // The second chance's seconds: 15 % of the limit, rounded half to even, at least 15.
    static int ExtraSeconds(int totalSeconds);
    // A prize won counts towards the next ones' time.
    static void CountWin(DataManager::SavedDataIntObject* gotPrizeCount);
    // One coin's share of the prize; kPrizeCoins of them make the prize.
    static double CoinShare(DataManager::Money gold) { return static_cast<double>(gold) / kPrizeCoins; }
    // The prize's doubling, paid through pay at most once however often the returned action runs
    // (the double-gift popup's close-and-double may be reached twice).
    static std::function<void()> DoubleOnce(std::function<void()> pay);
};

}  // namespace GameComponents
