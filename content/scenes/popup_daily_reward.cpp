// The daily reward: a window of streak days (label, picture, amount, today lit, taken days
// ticked), the collect button, the note to come back tomorrow, the entry on the game screen and
// the opening by itself after a level is dealt.
#include "platform/log.h"
#include "puzzle/autoplay.h"
#include "scenes/content_catalogue.h"
#include "scenes/game_content.h"
#include "scenes/rewards_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"

namespace Content {

void BuildPopupDailyReward(GameScene& game, PuzzleScene& puzzle, RewardsScene& out) {
    using namespace RewardAssetNames;
    const UiSpec ui = UiSpec::Load("popup_daily_reward");
    const Rewards::DailyTable& table = Catalogue().daily;
    auto* popupEvent = Shared().popupEvent;
    auto* manager = Platform::Assets::Find<Rewards::DailyRewardManager>(kDailyRewardManager);
    if (!manager) {
        Platform::Log::Error("Asset {0} is missing; was Content::CreateAssets() called?",
                             kDailyRewardManager);
        return;
    }
    // A broken streak starts again at today before anything reads it.
    manager->Setup();

    Platform::GameObject* root = MakeGroup(game.popupRoot, "PopupDailyReward", Fill());
    auto* popup = root->AddComponent<Ui::PopupDailyReward::PopupDailyReward>();
    popup->dailyRewardManager = manager;
    popup->popupEvent = popupEvent;
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "daily_title", 52);

    // The tiles: the first row holds `row` of them, the rest go in the row below.
    const int row = static_cast<int>(ui.Number("tiles_per_row"));
    const Platform::Vector2 step{ui.Number("tile_step_x"), ui.Number("tile_step_y")};
    const Platform::Vector2 firstRow{0, ui.Number("tile_row_y")};
    Localization::TextLocalizeData* dayText = Localization::FindText("daily_day");
    const int dayFont = static_cast<int>(ui.Number("tile_day_font"));
    const int countFont = static_cast<int>(ui.Number("tile_count_font"));
    for (int i = 0; i < table.itemCount; ++i) {
        const int r = i / row, c = i % row;
        const int inRow = r == 0 ? std::min(row, table.itemCount) : std::min(row, table.itemCount - row * r);
        RectSpec rect = ui.Rect("tile");
        rect.pos = {firstRow.x + (static_cast<float>(c) - (static_cast<float>(inRow) - 1) / 2) * step.x,
                    firstRow.y - static_cast<float>(r) * step.y};
        Platform::Button* tile = MakeButton(panel, "Day" + std::to_string(i), rect, "", Art::kButtonRound);
        Platform::GameObject* g = tile->gameObject();
        auto* item = g->AddComponent<Ui::PopupDailyReward::ItemView>();
        Platform::Image* glow = MakeImage(g, "Today", ui.Rect("tile_glow"), Art::kGlow);
        glow->color = {1, 0.85f, 0.3f, 0.9f};
        glow->gameObject()->SetSiblingIndex(0);
        item->bgHighLights.emplace_back(glow->gameObject());
        item->dayXView = MakeText(g, "Day", ui.Rect("tile_day"), "", dayFont);
        item->giftAvatar = MakeImage(g, "Avatar", ui.Rect("tile_avatar"), Art::kCoin);
        item->countView = MakeText(g, "Count", ui.Rect("tile_count"), "", countFont);
        item->checkMarkImage = MakeImage(g, "Taken", ui.Rect("tile_check"), Art::kCheckMark)->gameObject();
        // The day label in the current language.
        auto* wording = g->AddComponent<Localization::TextLocalizeDynamic>();
        wording->data = dayText;
        Platform::Ref<Ui::PopupDailyReward::PopupDailyReward> popupRef(popup);
        wording->action.AddListener(item, std::function<void(Ui::PopupDailyReward::ItemView&, std::string)>(
                                              [popupRef](Ui::PopupDailyReward::ItemView& v, std::string f) {
                                                  v.dayXViewFormula = std::move(f);
                                                  if (popupRef && popupRef->Showing()) popupRef->UpdateView();
                                              }));
        tile->onClick.AddListener(item, &Ui::PopupDailyReward::ItemView::OnClick);
        popup->items.emplace_back(item);
    }

    Platform::Button* collect =
        MakeButton(panel, "CollectButton", ui.Rect("collect_button"), "daily_collect", Art::kButtonGreen);
    collect->onClick.AddListener(popup, &Ui::PopupDailyReward::PopupDailyReward::ClickReceive);
    popup->buttonReceive = collect->gameObject();
    Platform::Button* close =
        MakeButton(panel, "CloseButton", ui.Rect("close_button"), "close", Art::kButtonGrey);
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    popup->buttonClose = close->gameObject();
    popup->message = MakeLabel(panel, "ComeBack", ui.Rect("message"), "daily_come_back",
                               static_cast<int>(ui.Number("message_font")))
                         ->gameObject();
    popup->restartedNote = MakeLabel(panel, "StreakRestarted", ui.Rect("restarted"), "daily_streak_restart",
                                     static_cast<int>(ui.Number("restarted_font")))
                               ->gameObject();
    popup->restartedNote->SetActive(false);
    out.dailyCollectButton = collect;
    out.dailyCloseButton = close;
    auto* sounds = Shared().soundManagerEvent;
    popup->onCollected.AddListener([sounds] {
        if (sounds) sounds->PlayEffect(Platform::AudioClip::Named(Art::kSoundDailyCollect));
    });
    out.daily = popup;

    // --- the entry and the opening by itself --------------------------------------------
    Platform::GameObject* topBar = game.canvas ? game.canvas->Find("TopBar") : nullptr;
    out.dailyEntry = MakeButton(topBar ? topBar : game.canvas, "DailyEntry", ui.Rect("entry_daily"), "",
                                Art::kButtonRound);
    MakeImage(out.dailyEntry->gameObject(), "Icon", ui.Rect("entry_icon"), ui.String("entry_picture"));
    Platform::Image* dot =
        MakeImage(out.dailyEntry->gameObject(), "RedDot", ui.Rect("entry_dot"), Art::kBadge);
    dot->gameObject()->SetActive(false);
    auto* entryView =
        out.dailyEntry->gameObject()->AddComponent<Ui::PopupDailyReward::DailyRewardEntryView>();
    entryView->redDot = dot->gameObject();
    entryView->manager = manager;
    entryView->levelIndex = Shared().levelIndex;
    entryView->requireLevelIndex = table.requireLevelIndex;
    Platform::Ref<Ui::PopupDailyReward::PopupDailyReward> popupRef(popup);
    const auto open = [popupRef] {
        if (popupRef && !popupRef->Showing()) popupRef->Open();
    };
    out.dailyEntry->onClick.AddListener(open);

    Platform::GameObject* systems = game.scene->FindRoot("Systems");
    if (!systems) systems = game.scene->CreateObject("Systems");
    auto* autoShow = systems->AddComponent<Ui::PopupDailyReward::AutoShowDailyReward>();
    autoShow->data = manager;
    autoShow->levelIndexStore = Shared().levelIndex;
    autoShow->requireLevelIndex = table.requireLevelIndex;
    autoShow->action.AddListener(open);
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    autoShow->screenBusy = [popups] { return popups && popups->BlockingPopupShowing(); };
    // A bot run that stops at a moment of the puzzle (its pictures) leaves the board in sight.
    const bool puzzleMoment =
        Puzzle::AutoplaySettings().enabled && Puzzle::AutoplaySettings().stopAt != Puzzle::AutoplayStop::None;
    if (puzzle.generator && !puzzleMoment)
        puzzle.generator->eventBoardGenerated.AddListener(
            autoShow, &Ui::PopupDailyReward::AutoShowDailyReward::OnBoardGenerate);
    out.autoShow = autoShow;
}

}  // namespace Content
