// The hearts leaderboard: the board popup (the best ten, the player's own line marked or shown
// below them), the player-name question of the first sign-in, and the entrance the hearts banner
// opens them through.
#include "persistence/money.h"
#include "platform/game_services.h"
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "services/leaderboard.h"
#include "services/leaderboard_popups.h"
#include "services/score_services.h"
#include "shell/art_names.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Content {

namespace {

// The keys this file reads from ui/popup_leaderboard.json, for the start-up check.
const LayoutKeys kKeys("popup_leaderboard", {"button_font", "close_button", "header", "heart_icon", "hearts",
                                             "name", "own_gap", "own_row", "panel", "rank", "row", "row_font",
                                             "row_step", "status", "status_font", "title", "title_font"});

// The keys this file reads from ui/popup_player_name.json, for the start-up check.
const LayoutKeys kPlayerNameKeys("popup_player_name",
                                 {"button_font", "close_button", "close_font", "field", "hint", "hint_font",
                                  "name", "name_font", "ok_button", "panel", "title", "title_font"});

Leaderboard::LeaderboardRowView MakeRow(Platform::GameObject* panel, const UiSpec& ui,
                                        const std::string& name, const RectSpec& rect) {
    Leaderboard::LeaderboardRowView row;
    Platform::Image* band = MakeImage(panel, name, rect, Art::kPanelDark, true);
    band->raycastTarget = false;
    Platform::GameObject* g = band->gameObject();
    row.root = g;
    row.band = band;
    const int font = static_cast<int>(ui.Number("row_font", 32));
    row.rank = MakeText(g, "Rank", ui.Rect("rank"), "", font);
    // Rank, name and hearts are columns side by side; a name longer than its column is cut at
    // the column's edge rather than running under the heart.
    Platform::GameObject* nameColumn = MakeGroup(g, "NameColumn", ui.Rect("name"));
    nameColumn->AddComponent<Platform::Mask>();
    row.name = MakeText(nameColumn, "Name", Fill(), "", font);
    row.name->alignment = Platform::TextAnchor::MiddleLeft;
    row.name->wrap = false;
    MakeImage(g, "HeartIcon", ui.Rect("heart_icon"), Art::kHeart)->raycastTarget = false;
    row.hearts = MakeText(g, "Hearts", ui.Rect("hearts"), "", font);
    row.hearts->alignment = Platform::TextAnchor::MiddleRight;
    return row;
}

}  // namespace

Ui::Popup* BuildPopupLeaderboard(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_leaderboard");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupLeaderboard", Fill());
    auto* popup = root->AddComponent<Leaderboard::PopupLeaderboard>();
    popup->bandSprite = Platform::Sprite{Art::kPanelDark};
    popup->ownBandSprite = Platform::Sprite{Art::kButtonOrange};
    MakeDim(root);

    Platform::GameObject* panel = MakeTitledPanel(root, ui, "leaderboard_title", 50);

    const RectSpec first = ui.Rect("row");
    const float step = ui.Number("row_step", 66);
    for (int i = 0; i < Leaderboard::PopupLeaderboard::kTopCount; ++i) {
        RectSpec rect = first;
        rect.pos.y -= step * static_cast<float>(i);
        popup->rows.push_back(MakeRow(panel, ui, "Row" + std::to_string(i + 1), rect));
    }
    popup->ownRow = MakeRow(panel, ui, "OwnRow", ui.Rect("own_row"));
    // Dots between the ten and the player's own line, shown with it.
    Platform::Text* gap = MakeText(popup->ownRow.root.Get(), "Gap", ui.Rect("own_gap"), "• • •",
                                   static_cast<int>(ui.Number("row_font", 32)));
    gap->color = Platform::Color{0.45f, 0.36f, 0.28f, 1};

    popup->statusText =
        MakeText(panel, "Status", ui.Rect("status"), "", static_cast<int>(ui.Number("status_font", 34)));
    popup->statusText->color = Platform::Color{0.45f, 0.36f, 0.28f, 1};
    popup->loadingText = Localization::FindText("leaderboard_loading");
    popup->failedText = Localization::FindText("leaderboard_failed");
    popup->emptyText = Localization::FindText("leaderboard_empty");

    Platform::Button* close = MakeButton(panel, "CloseButton", ui.Rect("close_button"), "close",
                                         Art::kButtonGreen, static_cast<int>(ui.Number("button_font")));
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    return popup;
}

Ui::Popup* BuildPopupPlayerName(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_player_name");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupPlayerName", Fill());
    auto* popup = root->AddComponent<Leaderboard::PopupPlayerName>();
    MakeDim(root);

    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Title", ui.Rect("title"), "player_name_title",
              static_cast<int>(ui.Number("title_font")));
    Platform::Image* field = MakeImage(panel, "Field", ui.Rect("field"), Art::kPanelDark, true);
    popup->nameText = MakeText(field->gameObject(), "Name", ui.Rect("name"), "",
                               static_cast<int>(ui.Number("name_font", 40)));
    popup->nameText->color = Platform::Color::White();
    popup->nameText->wrap = false;
    Platform::Text* hint = MakeLabel(panel, "Hint", ui.Rect("hint"), "player_name_hint",
                                     static_cast<int>(ui.Number("hint_font", 28)));
    hint->color = Platform::Color{0.45f, 0.36f, 0.28f, 1};

    Platform::Button* ok = MakeButton(panel, "OkButton", ui.Rect("ok_button"), "player_name_ok",
                                      Art::kButtonGreen, static_cast<int>(ui.Number("button_font")));
    ok->onClick.AddListener(popup, &Leaderboard::PopupPlayerName::ClickOk);
    popup->okButton = ok;
    // The board is an offer, not a gate: the question can be put away unanswered.
    Platform::Button* close = MakeCloseCross(panel, ui);
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    return popup;
}

void CreateLeaderboardAssets() {
    using namespace AssetNames;
    // The game-services client: the score server named on the command line, else the board
    // beside the data folder.
    Services::InstallGameServicesWhereMissing();
    Leaderboard::LeaderboardUtility::Reset();
    auto* config = Platform::Assets::Create<Leaderboard::LeaderboardConfig>(kLeaderboardConfig);
    if (SharedAssets* shared = Platform::Assets::Locate<SharedAssets>()) shared->leaderboardConfig = config;
    config->androidLeaderboardId = kHeartsLeaderboardId;
    config->iosLeaderboardId = kHeartsLeaderboardId;
    auto* entrance =
        Platform::Assets::Create<Leaderboard::LeaderboardEntrance>(Leaderboard::kLeaderboardEntrance);
    entrance->leaderboardConfig = config;
    Platform::Ref<Ui::PopupEvent> popups(Shared().popupEvent);
    entrance->askPlayerName = [popups](const std::string& suggested,
                                       std::function<void(const std::string&)> chosen) {
        if (!popups) return;
        if (auto* popup = popups->GetPopup<Leaderboard::PopupPlayerName>())
            popup->Open(suggested, std::move(chosen));
    };
    Platform::Ref<Ui::ToastEvent> toasts(Shared().toastEvent);
    entrance->onSignInFailed = [toasts] {
        if (!toasts) return;
        if (auto* text = Localization::FindText("leaderboard_failed"))
            toasts->InvokeEventShowToast(text->Text());
    };
}

void BuildLeaderboard(GameScene& game) {
    using namespace AssetNames;
    BuildPopupLeaderboard(game.popupRoot);
    BuildPopupPlayerName(game.popupRoot);
    Platform::Ref<Ui::PopupEvent> popups(Shared().popupEvent);
    Leaderboard::LeaderboardUtility::SetLeaderboardScreen([popups](const std::string& leaderboardId) {
        if (!popups) return;
        if (auto* popup = popups->GetPopup<Leaderboard::PopupLeaderboard>())
            popup->Open(leaderboardId.empty() ? std::string(kHeartsLeaderboardId) : leaderboardId);
    });

    // Wired before it wakes: its first pass reads the hearts and the board's id.
    Platform::GameObject* sync = game.scene->CreateObject("AutoSyncScore");
    sync->SetActive(false);
    auto* autoSync = sync->AddComponent<Leaderboard::AutoSyncScore>();
    autoSync->heartData = Shared().hearts;
    autoSync->leaderboardConfig = Shared().leaderboardConfig;
    // --show-leaderboard: the board opens by itself a moment after the start (pictures, tests).
    if (Services::ScoresOptions().showOnStart) sync->AddComponent<Leaderboard::LeaderboardShowOnStart>();
    sync->SetActive(true);
    // A score server holds reports to what could be earned since the device was first seen, so
    // it must see the device from the first start, not from the first look at the board.
    Services::SignInAtStart();
}

}  // namespace Content
