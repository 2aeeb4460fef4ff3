// The result popup after a cleared board: the level's gold, a doubled payout after a rewarded
// advertisement (once per opening) and the button to the next level.
#include "persistence/money.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "services/service_assets.h"
#include "shell/art_names.h"
#include "shell/dollar_fly_up.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"

namespace Content {

namespace {
// Builds the popup for a cleared board: payout, doubling, way to the next level and celebration.
// The level's gold and the player's gold come from two separate store assets that the popup is
// given at the start, before its views and buttons. Opening drives the rest through onOpen, whose
// listeners make the double button usable again, start the confetti and play the fanfare. At is
// the shorthand for a rectangle with an anchor, an offset and a size.
RectSpec At(Platform::Vector2 anchor, Platform::Vector2 pos, Platform::Vector2 size) {
    RectSpec r;
    r.anchor = anchor;
    r.pos = pos;
    r.size = size;
    return r;
}
}  // namespace

namespace {

// The double payout after a rewarded advertisement, once per opening: the button goes grey once
// used and comes back with the next opening.
Platform::Button* MakeDoubleButton(Platform::GameObject* panel, Ui::PopupGameResult* popup) {
    RewardButton twice =
        MakeRewardButton(panel, "DoubleButton", At({0.5f, 0}, {0, 230}, {420, 100}), "double_reward");
    twice.reward->onRewardSuccess.AddListener(popup, &Ui::PopupGameResult::ClickDoubleReward);
    Platform::Ref<Platform::Button> doubleRef(twice.button);
    twice.reward->onRewardSuccess.AddListener([doubleRef] {
        if (doubleRef) doubleRef->interactable = false;
    });
    popup->onOpen.AddListener([doubleRef] {
        if (doubleRef) doubleRef->interactable = true;
    });
    return twice.button;
}

// Paper falling in front of the panel.
Ui::ConfettiView* MakeConfetti(Platform::GameObject* root) {
    Platform::GameObject* confettiObject = MakeGroup(root, "Confetti", Fill());
    auto* confetti = confettiObject->AddComponent<Ui::ConfettiView>();
    confetti->sprite = Platform::Sprite{Art::kConfetti};
    confetti->colors = {Platform::Color{1, 0.42f, 0.5f, 1}, Platform::Color{1, 0.8f, 0.25f, 1},
                        Platform::Color{0.4f, 0.8f, 0.35f, 1}, Platform::Color{0.35f, 0.65f, 1, 1},
                        Platform::Color{0.75f, 0.5f, 1, 1}};
    Platform::GameObject* emitterObject = confettiObject->CreateChild("Emitter");
    auto* emitter = emitterObject->AddComponent<Platform::ParticleEmitter>();
    emitter->SetEnabled(false);
    emitter->lifetime = 3.0f;
    emitter->lifetimeJitter = 0.3f;
    emitter->speed = 1000;
    emitter->speedJitter = 0.45f;
    emitter->spreadDegrees = 70;
    emitter->gravity = 700;
    emitter->drag = 2.2f;
    emitter->startSize = 30;
    emitter->sizeJitter = 0.35f;
    emitter->spinDegrees = 420;
    emitter->alphaOverLife = {{0, 1}, {0.75f, 1}, {1, 0}};
    confetti->emitter = emitter;
    return confetti;
}

// The celebration at each opening: the confetti and a short fanfare.
void AddCelebration(Platform::GameObject* root, Ui::PopupGameResult* popup) {
    popup->onOpen.AddListener(MakeConfetti(root), &Ui::ConfettiView::Celebrate);
    if (auto* sounds = Shared().soundManagerEvent) {
        const Platform::AudioClip fanfare = Platform::AudioClip::Named(Art::kSoundFanfare);
        popup->onOpen.AddListener(
            sounds, std::function<void(SoundManager::SoundManagerEvent&)>(
                        [fanfare](SoundManager::SoundManagerEvent& s) { s.PlayEffect(fanfare); }));
    }
}

}  // namespace

Ui::PopupGameResult* BuildPopupGameResult(Platform::GameObject* popupRoot, PuzzleScene& out) {
    const PuzzleAssets& assets = SharedPuzzle();
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupGameResult", Fill());
    auto* popup = root->AddComponent<Ui::PopupGameResult>();
    popup->adsController = assets.services.adsController;
    popup->goldInLevel = assets.goldInLevel;
    popup->goldData = Shared().gold;
    popup->dollarFlyUpController = assets.coins;
    popup->levelIndex = Shared().levelIndex;
    popup->levelIndexToShowAds = assets.levelIndexToShowAds;
    popup->requireLevelIndexToGetPet = assets.requireLevelIndexToGetPet;
    // The pet requirement message comes with the pet farm's texts; until then the line is empty.
    MakeDim(root);

    // Tall enough for the gold line and, beneath it, the named row of the player's pets.
    Platform::GameObject* panel = MakePanel(root, Centred({620, 680}));
    MakeImage(panel, "Header", At({0.5f, 1}, {0, -10}, {520, 110}), Art::kPanelHeader, true);
    MakeLabel(panel, "Title", At({0.5f, 1}, {0, -10}, {500, 90}), "level_complete", 48)->color =
        Platform::Color::White();
    MakeImage(panel, "Coin", At({0.5f, 0.5f}, {-110, 150}, {90, 90}), Art::kCoin);
    popup->doubleBonusView = MakeText(panel, "GoldInLevel", At({0.5f, 0.5f}, {50, 150}, {240, 90}), "+0", 56);
    popup->groupRequireLevel = MakeGroup(panel, "RequireLevel", At({0.5f, 0.5f}, {0, 10}, {560, 80}));
    popup->requireLevelMessageView = MakeText(popup->groupRequireLevel.Get(), "Message", Fill(), "", 30);
    popup->groupLeaderboard = MakeGroup(panel, "Leaderboard", At({0.5f, 0.5f}, {0, 10}, {560, 80}));

    out.doubleButton = MakeDoubleButton(panel, popup);
    Platform::Button* next =
        MakeButton(panel, "NextButton", At({0.5f, 0}, {0, 100}, {360, 100}), "next_level", Art::kButtonGreen);
    next->onClick.AddListener(popup, &Ui::PopupGameResult::ClickNext);
    // The popup's only way out is on to the next level; the back key takes it too.
    popup->backButton = next;
    AddCelebration(root, popup);

    out.result = popup;
    out.nextButton = next;
    return popup;
}

}  // namespace Content
