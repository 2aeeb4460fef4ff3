// The game-over popup after a full tray: revive after a rewarded advertisement, or play again.
#include "scenes/puzzle_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"

namespace Content {

Ui::PopupGameOver* BuildPopupGameOver(Platform::GameObject* popupRoot, PuzzleScene& out) {
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupGameOver", Fill());
    auto* popup = root->AddComponent<Ui::PopupGameOver>();
    MakeDim(root);

    // The same ribbon over the panel as the other end-of-level popup.
    Platform::GameObject* panel = MakePanel(root, Centred({620, 560}));
    RectSpec header = Centred({520, 110});
    header.anchor = {0.5f, 1};
    header.pos = {0, -10};
    MakeImage(panel, "Header", header, Art::kPanelHeader, true);
    RectSpec title = Centred({500, 90});
    title.anchor = {0.5f, 1};
    title.pos = {0, -10};
    MakeLabel(panel, "Title", title, "game_over", 48)->color = Platform::Color::White();

    // What a revive does, before the player spends an advertisement on it.
    RectSpec explainAt = Centred({540, 96});
    explainAt.anchor = {0.5f, 0};
    explainAt.pos = {0, 368};
    MakeLabel(panel, "ReviveExplain", explainAt, "revive_explain", 30);

    RectSpec reviveAt = Centred({420, 110});
    reviveAt.anchor = {0.5f, 0};
    reviveAt.pos = {0, 250};
    RewardButton revive = MakeRewardButton(panel, "ReviveButton", reviveAt, "revive");
    revive.reward->onRewardSuccess.AddListener(popup, &Ui::PopupGameOver::OnWatchedAds);

    RectSpec retryAt = Centred({360, 100});
    retryAt.anchor = {0.5f, 0};
    retryAt.pos = {0, 110};
    Platform::Button* retry = MakeButton(panel, "RetryButton", retryAt, "retry", Art::kButtonOrange);
    retry->onClick.AddListener(popup, &Ui::PopupGameOver::PressCancel);
    popup->backButton = retry;

    out.gameOver = popup;
    out.reviveButton = revive.button;
    out.retryButton = retry;
    return popup;
}

}  // namespace Content
