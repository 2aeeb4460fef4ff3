#include "puzzle/challenge_payout.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace GameComponents {

ChallengePrize ChallengePayout::PrizeFor(int tiles, int prizesWon) {
    const double n = std::max(0, tiles);
    const double k = std::max(0, prizesWon);
    const double base = (n * n * 0.001 + n * 1.4) * 0.7;
    const double seconds = base + n * n * 0.05 * (1 - std::min(1.0, k * 0.5));
    ChallengePrize prize;
    // A whole number of seconds must not lose one to the rounding of its parts (100 tiles after
    // two prizes are 105 s, not 104).
    prize.seconds = static_cast<int>(seconds + 1e-9);
    prize.gold = DataManager::Money(n * 45);
    return prize;
}

int ChallengePayout::ExtraSeconds(int totalSeconds) {
    // 15 % in whole hundredths, so a half is exactly a half and goes to the even neighbour.
    const long long hundredths = static_cast<long long>(std::max(0, totalSeconds)) * 15;
    long long whole = hundredths / 100;
    const long long rest = hundredths % 100;
    if (rest > 50 || (rest == 50 && whole % 2 == 1)) ++whole;
    return std::max(kMinExtraSeconds, static_cast<int>(whole));
}

void ChallengePayout::CountWin(DataManager::SavedDataIntObject* gotPrizeCount) {
    if (gotPrizeCount) gotPrizeCount->AddInt(1);
}

std::function<void()> ChallengePayout::DoubleOnce(std::function<void()> pay) {
    auto paid = std::make_shared<bool>(false);
    return [paid, pay = std::move(pay)] {
        if (std::exchange(*paid, true)) return;
        if (pay) pay();
    };
}

}  // namespace GameComponents
