#pragma once
// The gold popup, which pays a fixed bonus as a shower of coins.
#include "persistence/money.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "shell/dollar_fly_up.h"
#include "shell/popup.h"

namespace Ui {

class PopupGetGold : public Popup {
    TM_COMPONENT(PopupGetGold)
  public:
    static constexpr int kCoins = 20;
    static constexpr float kCoinInterval = 0.04f;

    Platform::Ref<Shell::DollarFlyUpController> dollarFlyUpController;
    double goldBonus = 100;
    Platform::Ref<DataManager::MoneyStoreObject> moneyStoreObject;

    // goldBonus / 20 per landed coin, from the middle of the screen; closes at once.
    void AddBonusGoldAndClose();
};

}  // namespace Ui
