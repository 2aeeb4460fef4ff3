// The scenes reach the run's data assets through typed handles; the registry by name stays, for
// the tools and the saved keys. A handle left empty, or pointing at an object other than the one
// of its name, would wire a scene to nothing or to a second copy of a saved value.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "persistence/data_storage.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "scenes/reminders.h"
#include "scenes/rewards_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/time_challenge_scene.h"
#include "services/leaderboard.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace E2E {
namespace {

// Checks that the data assets handed to the scenes through typed handles are the same objects the
// asset registry returns for their names. Named pairs a handle with its lookup, the test gathers
// the pairs of the shared, puzzle, reward and reminder groups in one table, and a single loop
// compares the addresses. The table is written by hand, so a handle added to one of these groups
// is checked only once it gets a row here.
class TypedAssetsTest : public GameTest {};

// Both pointers are held as the common base Platform::Object, so handles of unrelated asset types
// fit in one vector and are compared by identity, not by content. The name serves the failure
// message and is not copied, which suits the constants and literals passed in.
struct Handle {
    const char* name;
    const Platform::Object* typed;
    const Platform::Object* named;
};

// T is deduced from the handle, so the lookup asks the registry for the handle's own declared type
// and no row has to spell it out.
template <typename T>
Handle Named(const char* name, const T* typed) {
    return {name, typed, Platform::Assets::Find<T>(name)};
}

TEST_F(TypedAssetsTest, EveryHandleIsTheAssetOfItsName) {
    namespace A = Content::AssetNames;
    namespace P = Content::PuzzleAssetNames;
    namespace R = Content::RewardAssetNames;
    namespace N = Content::ReminderAssetNames;
    namespace C = Content::ChallengeAssetNames;
    const Content::SharedAssets& shared = Content::Shared();
    const Content::PuzzleAssets& puzzle = Content::SharedPuzzle();
    const Content::RewardAssets& rewards = Content::SharedRewards();
    const Content::ReminderAssets& reminders = Content::SharedReminders();
    const std::vector<Handle> handles = {
        Named(A::kGameDataStore, shared.gameData),
        Named(A::kSettingsStore, shared.settings),
        Named(A::kGold, shared.gold),
        Named(A::kHeart, shared.hearts),
        Named(A::kLevelIndex, shared.levelIndex),
        Named(A::kBoosterShuffle, shared.shuffle.uses),
        Named(A::kBoosterUndo, shared.undo.uses),
        Named(A::kBoosterAutoPick, shared.autoPick.uses),
        Named(A::kBoosterHintShuffle, shared.shuffle.hintSeen),
        Named(A::kBoosterHintUndo, shared.undo.hintSeen),
        Named(A::kBoosterHintAutoPick, shared.autoPick.hintSeen),
        Named(A::kSoundOn, shared.soundOn),
        Named(A::kMusicOn, shared.musicOn),
        Named(A::kLanguageChoice, shared.languageChoice),
        Named(A::kPopupEvent, shared.popupEvent),
        Named(A::kToastEvent, shared.toastEvent),
        Named(A::kSoundManagerEvent, shared.soundManagerEvent),
        Named(A::kPopSoundPlayerEvent, shared.popSoundPlayerEvent),
        Named(A::kLeaderboardConfig, shared.leaderboardConfig),
        Named(P::kGoldInLevel, puzzle.goldInLevel),
        Named(P::kLevelIndexToShowAds, puzzle.levelIndexToShowAds),
        Named(P::kRequireLevelIndexToGetPet, puzzle.requireLevelIndexToGetPet),
        Named(P::kIcons, puzzle.icons),
        Named(P::kDollarFlyUpController, puzzle.coins),
        Named(P::kBannerSizeViewEventObject, puzzle.bannerEvent),
        Named(P::kLevelTemplates, puzzle.templates),
        Named("AdsManager", puzzle.services.adsManager),
        Named("AdsController", puzzle.services.adsController),
        Named("AnalyticController", puzzle.services.analyticController),
        Named(C::kCompletedTutorialChallenge, puzzle.completedTutorialChallenge),
        Named(C::kGotPrizeCount, puzzle.gotPrizeCount),
        Named(R::kSpinCount, rewards.spinCount),
        Named(R::kSpinTimeDataStore, rewards.spinBank),
        Named(R::kDailyRewardManager, rewards.dailyRewardManager),
        Named(N::kNotificationManager, reminders.notificationManager),
        Named(N::kDailyNotification, reminders.dailyNotification),
        Named(N::kEggReadyNotification, reminders.eggReadyNotification),
        Named(N::kFlagCanRequestNotification, reminders.flagCanRequestNotification),
        Named(N::kRateConfig, reminders.rateConfig),
        Named(N::kShareConfig, reminders.shareConfig),
    };
    for (const Handle& h : handles) {
        // The null check is needed beside the comparison because two null pointers are equal: an
        // unset handle whose lookup also gave null would pass the line below. Both are EXPECT
        // rather than ASSERT, so one run reports every broken handle by its name.
        EXPECT_NE(h.typed, nullptr) << h.name;
        EXPECT_EQ(h.typed, h.named) << h.name;
    }
}

}  // namespace
}  // namespace E2E
