#pragma once
// The rewards in the game scene: the lucky wheel with its spin entry (red dot and wait timer) and
// the daily reward with its entry and its opening after a level is dealt.
#include <functional>

#include "platform/object.h"
#include "rewards/auto_show_daily_reward.h"
#include "rewards/button_open_spin_popup_view.h"
#include "rewards/daily_reward.h"
#include "rewards/popup_daily_reward.h"
#include "rewards/popup_spin.h"
#include "rewards/reward_tables.h"
#include "rewards/spin_schedule.h"
#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"

namespace Content {

// Names of the rewards' data assets (the saved ones use their name as their key).
namespace RewardAssetNames {
inline constexpr const char* kSpinCount = "SpinCount";                  // SavedDataIntObject, free spins
inline constexpr const char* kSpinTimeDataStore = "SpinTimeDataStore";  // the time bank
inline constexpr const char* kDailyRewardManager = "DailyRewardManager";
}  // namespace RewardAssetNames

// The rewards' data assets by type, filled as CreateRewardAssets makes them.
struct RewardAssets : Platform::DataAsset {
    DataManager::SavedDataIntObject* spinCount = nullptr;
    Rewards::SpinTimeDataStore* spinBank = nullptr;
    Rewards::DailyRewardManager* dailyRewardManager = nullptr;
};
// The rewards' assets of this run; all empty (logged) before CreateAssets.
const RewardAssets& SharedRewards();

// Makes the rewards' data assets (called by CreateAssets, after the puzzle's).
void CreateRewardAssets();

// What a reward of the tables grants, once per call.
std::function<void()> GrantReward(const Rewards::RewardEntry& entry);

struct RewardsScene {
    Ui::PopupSpin::PopupSpin* spin = nullptr;
    Ui::PopupDailyReward::PopupDailyReward* daily = nullptr;
    Ui::PopupDailyReward::AutoShowDailyReward* autoShow = nullptr;
    Platform::Button* spinEntry = nullptr;
    Platform::Button* dailyEntry = nullptr;
    Rewards::ButtonOpenSpinPopupView* spinEntryView = nullptr;
    Platform::Button* spinFreeButton = nullptr;  // the free spin and the paid one are one button
    Platform::Button* spinCloseButton = nullptr;
    Platform::Button* dailyCollectButton = nullptr;
    Platform::Button* dailyCloseButton = nullptr;
};

// Adds the rewards to a built game scene (after the puzzle: the double-reward gift is its).
RewardsScene BuildRewardsScene(GameScene& game, PuzzleScene& puzzle);

// One file per popup; each puts its popup under the manager's object and its entry on screen.
void BuildPopupSpin(GameScene& game, RewardsScene& out);
void BuildPopupDailyReward(GameScene& game, PuzzleScene& puzzle, RewardsScene& out);

}  // namespace Content
