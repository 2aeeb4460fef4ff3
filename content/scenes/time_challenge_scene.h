#pragma once
// The time challenge on the level screen: its button (with the one-time hint) and countdown in
// the top bar, the controller wired to the level sequence, its two popups, the ticking of the
// last seconds, and the double-gift popup it pays its prize through.
#include "puzzle/autoplay.h"
#include "puzzle/end_popups.h"
#include "puzzle/time_challenge.h"
#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"

namespace Content {

// Names of the challenge's saved values (their keys too), in the progress store.
namespace ChallengeAssetNames {
inline constexpr const char* kCompletedTutorialChallenge =
    "CompletedTutorialChallenge";                               // SavedDataBoolObject
inline constexpr const char* kGotPrizeCount = "GotPrizeCount";  // SavedDataIntObject
}  // namespace ChallengeAssetNames

// Makes the saved values (called with the puzzle's assets, which hold them).
void CreateChallengeAssets(PuzzleAssets& assets);

struct ChallengeScene {
    GameComponents::TimeChallengeArea* area = nullptr;
    Ui::PopupConfirmChallenge* confirm = nullptr;
    Ui::PopupWantMoreTime* moreTime = nullptr;
    // The controller and the buttons, for the autoplay bot.
    Puzzle::AutoplayChallenge autoplay;
};

// Adds the challenge to the built game scene and its level sequence (after the puzzle's popups,
// so the double-gift popup is there to be found).
ChallengeScene BuildTimeChallenge(GameScene& game, PuzzleScene& puzzle);

// One file per popup; each puts its popup under the manager's object.
Ui::PopupConfirmChallenge* BuildPopupConfirmChallenge(Platform::GameObject* popupRoot, ChallengeScene& out);
Ui::PopupWantMoreTime* BuildPopupWantMoreTime(Platform::GameObject* popupRoot, ChallengeScene& out);

}  // namespace Content
