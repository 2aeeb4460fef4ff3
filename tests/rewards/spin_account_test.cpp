// The wheel's spin accounting on its own: banked spins told apart into free ones and those an
// advertisement pays, what a spin uses, and the day's top-up.
#include "rewards/spin_account.h"

#include <gtest/gtest.h>

#include <vector>

#include "persistence/saved_value_fixture.h"
#include "platform/clock.h"

namespace {

class SpinAccountTest : public SavedValueTesting::SavedValueTest {
  protected:
    SpinAccountTest() {
        Platform::Clock::Freeze(Platform::DateTime(2024, 3, 10, 12, 0, 0, Platform::DateTimeKind::Local));
        bank = Platform::Assets::Create<Rewards::SpinTimeDataStore>("Bank");
        bank->sourceData = store;
        bank->dataKey = "Spin";
        bank->waitSeconds = 600;
        bank->buffSpinCount = 3;
        freeSpins = MakeSaved<DataManager::SavedDataIntObject>("SpinCount", 0);
    }
    ~SpinAccountTest() override { Platform::Clock::Reset(); }
    // Leaves the bank holding n spins (none: a minute still to wait).
    void Bank(int n) {
        bank->SetTimeToAccessSpin(Platform::Clock::Now().AddSeconds(n > 0 ? -600.0 * n : 60));
        ASSERT_EQ(bank->AvailableSpinCount(), n);
    }
    Rewards::SpinTimeDataStore* bank = nullptr;
    DataManager::SavedDataIntObject* freeSpins = nullptr;
};

TEST_F(SpinAccountTest, BankedSpinsAreFreeOnlyWhileAFreeSpinGoesWithThem) {
    const struct {
        int free, banked;
        int freeReady, withAd;
        bool waiting;
    } cases[] = {
        {0, 0, 0, 0, false}, {2, 0, 0, 0, false}, {0, 3, 0, 3, false},
        {1, 3, 1, 2, true},  {5, 2, 2, 0, true},  {-1, 2, 0, 2, false},
    };
    for (const auto& c : cases) {
        freeSpins->SetValue(c.free);
        Bank(c.banked);
        const Rewards::SpinAccount account(freeSpins, bank);
        EXPECT_EQ(account.FreeReady(), c.freeReady) << c.free << " free, " << c.banked << " banked";
        EXPECT_EQ(account.WithAdReady(), c.withAd) << c.free << " free, " << c.banked << " banked";
        EXPECT_EQ(account.FreeSpinWaiting(), c.waiting) << c.free << " free, " << c.banked << " banked";
        EXPECT_EQ(account.BankReady(), c.banked > 0);
    }
    // No bank: nothing can be spun, however many free spins are held.
    freeSpins->SetValue(3);
    const Rewards::SpinAccount unbanked(freeSpins, nullptr);
    EXPECT_TRUE(unbanked.NextIsFree());
    EXPECT_FALSE(unbanked.FreeSpinWaiting());
    EXPECT_EQ(unbanked.Banked(), 0);
}

TEST_F(SpinAccountTest, ASpinUsesOneBankedSpinAndAFreeOneOnlyWhenThereIsOne) {
    std::vector<int> seen;
    freeSpins->OnDataChanged.Subscribe([&](int v) { seen.push_back(v); });
    Rewards::SpinAccount account(freeSpins, bank);
    freeSpins->SetValue(3);
    Bank(3);
    account.UseSpin();
    EXPECT_EQ(freeSpins->Value(), 2);
    EXPECT_EQ(bank->AvailableSpinCount(), 2);

    // Paid by an advertisement: the count stays at 0, and nobody ever sees -1.
    freeSpins->SetValue(0);
    seen.clear();
    account.UseSpin();
    EXPECT_EQ(freeSpins->Value(), 0);
    EXPECT_EQ(bank->AvailableSpinCount(), 1);
    for (int v : seen) EXPECT_GE(v, 0);
}

TEST_F(SpinAccountTest, TheDaysTopUpRaisesOnlyACountOfExactlyZero) {
    Rewards::SpinAccount account(freeSpins, bank);
    for (int held : {0, 1, 4}) {
        freeSpins->SetValue(held);
        EXPECT_EQ(account.TopUpForTheDay(), held == 0) << held;
        EXPECT_EQ(freeSpins->Value(), held == 0 ? 1 : held) << held;
    }
    EXPECT_FALSE(Rewards::SpinAccount(nullptr, bank).TopUpForTheDay());
}

}  // namespace
