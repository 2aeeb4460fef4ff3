#pragma once
// The wheel's spins, counted in one place. The time bank (spins earned by waiting) says whether
// the wheel can turn at all; the free-spin count says which of the banked spins are free, the
// rest being paid by an advertisement. Every view of the wheel (its buttons, its count, the entry's
// red dot, the daily top-up) asks this instead of reading the two counters itself.
#include <cstdint>

#include "persistence/saved_data_object.h"
#include "rewards/spin_schedule.h"

namespace Rewards {

class SpinAccount {
  public:
    // Either may be missing: no free spins, or no bank (nothing banked).
    SpinAccount(DataManager::SavedDataIntObject* freeSpins, SpinTimeDataStore* bank)
        : _free(freeSpins), _bank(bank) {}

    // The next spin costs no advertisement.
    bool NextIsFree() const { return FreeLeft() > 0; }
    int FreeLeft() const { return _free ? _free->Value() : 0; }
    // The bank holds a spin now.
    bool BankReady() const { return _bank && !_bank->MustWait(); }
    int Banked() const { return _bank ? _bank->AvailableSpinCount() : 0; }
    // Of the banked spins, those free and those an advertisement pays: a banked spin is free only
    // while a free spin is left to go with it.
    int FreeReady() const;
    int WithAdReady() const { return Banked() - FreeReady(); }
    // A free spin can be had now: what calls the player back to the wheel.
    bool FreeSpinWaiting() const { return NextIsFree() && BankReady(); }

    // A spin starts: it uses one spin of the bank and a free spin if one is left. One paid by an
    // advertisement finds none and leaves the count at 0 rather than passing through -1.
    void UseSpin();
    // The day's top-up: a free-spin count of exactly zero becomes one. True when it did.
    bool TopUpForTheDay();

  private:
    DataManager::SavedDataIntObject* _free;
    SpinTimeDataStore* _bank;
};

}  // namespace Rewards
