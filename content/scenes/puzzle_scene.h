#pragma once
// The puzzle's part of the game scene: the level sequence, the layout's anchors and banner
// placeholder, the booster buttons' behaviour, the end-of-level and gift popups, and autoplay.
#include <memory>

#include "platform/object.h"
#include "puzzle/end_popups.h"
#include "puzzle/level_generator.h"
#include "puzzle/level_template.h"
#include "rewards/popup_get_gold.h"
#include "rewards/popup_gift.h"
#include "rewards/popup_gift_double.h"
#include "rewards/popup_time_travel.h"
#include "scenes/game_scene.h"
#include "scenes/ui_builders.h"
#include "services/ads_controller.h"
#include "services/banner_size_view.h"
#include "services/service_assets.h"
#include "shell/dollar_fly_up.h"

namespace Content {

// Names of the puzzle's data assets (the saved ones use their name as their key).
namespace PuzzleAssetNames {
inline constexpr const char* kGoldInLevel = "GoldInLevel";                              // MoneyStoreObject
inline constexpr const char* kLevelIndexToShowAds = "LevelIndexToShowAds";              // SavedDataIntObject
inline constexpr const char* kRequireLevelIndexToGetPet = "RequireLevelIndexToGetPet";  // SavedDataIntObject
inline constexpr const char* kIcons = "IconResources";
inline constexpr const char* kDollarFlyUpController = "DollarFlyUpController";
inline constexpr const char* kBannerSizeViewEventObject = "BannerSizeViewEventObject";
inline constexpr const char* kLevelTemplates = "LevelTemplates";  // LevelTemplates
}  // namespace PuzzleAssetNames

// The level templates of content/levels, read once with the other assets.
class LevelTemplates : public Platform::DataAsset {
  public:
    // The catalogue's own sequence (500 levels of tiles), shared rather than copied.
    std::shared_ptr<const Puzzle::LevelSequence> sequence = std::make_shared<const Puzzle::LevelSequence>();
};

// The puzzle's data assets by type, filled as CreatePuzzleAssets makes them (the challenge's
// saved values too, made with them).
struct PuzzleAssets : Platform::DataAsset {
    DataManager::MoneyStoreObject* goldInLevel = nullptr;
    DataManager::SavedDataIntObject* levelIndexToShowAds = nullptr;
    DataManager::SavedDataIntObject* requireLevelIndexToGetPet = nullptr;
    GameComponents::IconResources* icons = nullptr;
    Shell::DollarFlyUpController* coins = nullptr;
    AdsManager::BannerSizeViewEventObject* bannerEvent = nullptr;
    const LevelTemplates* templates = nullptr;
    Services::ServiceAssets services;
    DataManager::SavedDataBoolObject* completedTutorialChallenge = nullptr;
    DataManager::SavedDataIntObject* gotPrizeCount = nullptr;
};
// The puzzle's assets of this run; all empty (logged) before CreateAssets.
const PuzzleAssets& SharedPuzzle();

// Makes the puzzle's data assets (called by CreateAssets, after the stores).
void CreatePuzzleAssets();

struct PuzzleScene {
    GameComponents::LevelGenerator* generator = nullptr;
    Ui::PopupGameResult* result = nullptr;
    Ui::PopupGameOver* gameOver = nullptr;
    Ui::PopupGiftDouble* giftDouble = nullptr;
    Ui::PopupGift* gift = nullptr;
    Ui::PopupGetGold* getGold = nullptr;
    Ui::PopupTimeTravel* timeTravel = nullptr;
    Platform::Button* nextButton = nullptr;
    Platform::Button* doubleButton = nullptr;
    Platform::Button* reviveButton = nullptr;
    Platform::Button* retryButton = nullptr;
    // The gift popups' buttons, for the bots that take a reward.
    Platform::Button* giftDoubleClaimButton = nullptr;
    Platform::Button* giftDoubleTwiceButton = nullptr;
    Platform::Button* timeTravelSkipButton = nullptr;
    Platform::Button* timeTravelCloseButton = nullptr;
};

// Adds the puzzle to a built game scene (called from the game scene's builder).
PuzzleScene BuildPuzzleScene(GameScene& game);

struct RewardButton {
    Platform::Button* button = nullptr;
    AdsManager::ButtonReward* reward = nullptr;
    Platform::GameObject* adsIcon = nullptr;  // the advertisement mark at the left end
};
// A button that shows a rewarded advertisement; onRewardSuccess is for the caller to wire. A
// failure to show tells the player through a toast.
RewardButton MakeRewardButton(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                              const std::string& textKey);

// One file per popup; each puts its popup under the manager's object.
Ui::PopupGameResult* BuildPopupGameResult(Platform::GameObject* popupRoot, PuzzleScene& out);
Ui::PopupGameOver* BuildPopupGameOver(Platform::GameObject* popupRoot, PuzzleScene& out);
void BuildPopupGifts(Platform::GameObject* popupRoot, PuzzleScene& out);

}  // namespace Content
