/*
 * Pays the gold bonus in twenty equal parts, one per coin that lands or all at once when there is
 * no coin generator, then closes so that a second press is refused.
 */
#include "rewards/popup_get_gold.h"

#include <memory>

#include "persistence/data_manager.h"
#include "platform/log.h"

namespace Ui {

void PopupGetGold::AddBonusGoldAndClose() {
    if (!Showing()) {
        Platform::Log::WarningCtx(this, "Gold Bonus Already Taken");
        return;
    }
    const double share = goldBonus / kCoins;
    Platform::Ref<DataManager::MoneyStoreObject> store = moneyStoreObject;
    // Shared by each copy of pay, so the countdown holds however often the function is copied:
    // calls 1 to 19 only add money, and the 20th also saves.
    auto left = std::make_shared<int>(kCoins);
    auto pay = [store, share, left] {
        if (DataManager::MoneyStoreObject* s = store.Get()) s->SetMoney(s->Money() + share);
        // Saved once the last coin landed: all of the bonus, in one write.
        if (--*left == 0) DataManager::DataManager::SaveSoon();
    };
    Shell::DollarFlyUpGenerator* generator =
        dollarFlyUpController ? dollarFlyUpController->Generator() : nullptr;
    if (generator) {
        generator->Generate({0.5f, 0.5f}, kCoins, kCoinInterval, nullptr, pay);
    } else {
        for (int i = 0; i < kCoins; ++i) pay();
    }
    Close();
}

}  // namespace Ui
