/*
 * Splits the banked spins into free and paid, spends them and tops them up.
 */
#include "rewards/spin_account.h"

#include <algorithm>

namespace Rewards {

// Three banked with one free gives 1; a negative free count gives 0.
int SpinAccount::FreeReady() const {
    return std::min(Banked(), std::max(0, FreeLeft()));
}

void SpinAccount::UseSpin() {
    if (_free && _free->Value() > 0) _free->SetValue(_free->Value() - 1);
    if (_bank) _bank->OnUsedSpin();
}

bool SpinAccount::TopUpForTheDay() {
    if (!_free || _free->Value() != 0) return false;
    _free->SetValue(_free->Value() + 1);
    return true;
}

}  // namespace Rewards
