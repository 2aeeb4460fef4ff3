// The daily reward: a window of streak days (label, picture, amount, today lit, taken days
// ticked), the collect button, the note to come back tomorrow, the entry on the game screen and
// the opening by itself after a level is dealt.
#include "platform/log.h"
#include "puzzle/autoplay.h"
#include "rewards/daily_reward_entry_view.h"
#include "rewards/daily_reward_item_view.h"
#include "scenes/content_catalogue.h"
#include "scenes/game_content.h"
#include "scenes/rewards_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_daily_reward",
                       {"close_button",  "collect_button",  "entry_daily", "entry_dot",     "entry_icon",
                        "entry_picture", "header",          "message",     "message_font",  "panel",
                        "restarted",     "restarted_font",  "tile",        "tile_avatar",   "tile_check",
                        "tile_count",    "tile_count_font", "tile_day",    "tile_day_font", "tile_glow",
                        "tile_row_y",    "tile_step_x",     "tile_step_y", "tiles_per_row", "title",
                        "title_font"});

using DailyPopup = Ui::PopupDailyReward::PopupDailyReward;
using DayTile = Ui::PopupDailyReward::ItemView;

// The tile of streak day i: the first row holds `tiles_per_row` of them, the rest go in the row
// below, each row centred.
RectSpec DayTileRect(const UiSpec& ui, int i, int itemCount) {
    const int row = static_cast<int>(ui.Number("tiles_per_row"));
    const Platform::Vector2 step{ui.Number("tile_step_x"), ui.Number("tile_step_y")};
    const Platform::Vector2 firstRow{0, ui.Number("tile_row_y")};
    const int r = i / row, c = i % row;
    const int inRow = r == 0 ? std::min(row, itemCount) : std::min(row, itemCount - row * r);
    RectSpec rect = ui.Rect("tile");
    rect.pos = {firstRow.x + (static_cast<float>(c) - (static_cast<float>(inRow) - 1) / 2) * step.x,
                firstRow.y - static_cast<float>(r) * step.y};
    return rect;
}

// One day: its label, picture and amount, the glow of today and the tick of a day taken.
DayTile* MakeDayTile(Platform::GameObject* panel, const UiSpec& ui, int i, int itemCount, DailyPopup* popup) {
    Platform::Button* tile =
        MakeButton(panel, "Day" + std::to_string(i), DayTileRect(ui, i, itemCount), "", Art::kButtonRound);
    Platform::GameObject* g = tile->gameObject();
    auto* item = g->AddComponent<DayTile>();
    Platform::Image* glow = MakeImage(g, "Today", ui.Rect("tile_glow"), Art::kGlow);
    glow->color = {1, 0.85f, 0.3f, 0.9f};
    glow->gameObject()->SetSiblingIndex(0);
    item->bgHighLights.emplace_back(glow->gameObject());
    item->dayXView =
        MakeText(g, "Day", ui.Rect("tile_day"), "", static_cast<int>(ui.Number("tile_day_font")));
    item->giftAvatar = MakeImage(g, "Avatar", ui.Rect("tile_avatar"), Art::kCoin);
    item->countView =
        MakeText(g, "Count", ui.Rect("tile_count"), "", static_cast<int>(ui.Number("tile_count_font")));
    item->checkMarkImage = MakeImage(g, "Taken", ui.Rect("tile_check"), Art::kCheckMark)->gameObject();
    // The day label in the current language.
    auto* wording = g->AddComponent<Localization::TextLocalizeDynamic>();
    wording->data = Localization::FindText("daily_day");
    Platform::Ref<DailyPopup> popupRef(popup);
    wording->action.AddListener(
        item, std::function<void(DayTile&, std::string)>([popupRef](DayTile& v, std::string f) {
            v.dayXViewFormula = std::move(f);
            if (popupRef && popupRef->Showing()) popupRef->UpdateView();
        }));
    tile->onClick.AddListener(item, &DayTile::OnClick);
    return item;
}

// The collect and close buttons, the note to come back tomorrow and the one of a streak begun again.
void MakeDailyControls(Platform::GameObject* panel, const UiSpec& ui, DailyPopup* popup, RewardsScene& out) {
    Platform::Button* collect =
        MakeButton(panel, "CollectButton", ui.Rect("collect_button"), "daily_collect", Art::kButtonGreen);
    collect->onClick.AddListener(popup, &DailyPopup::ClickReceive);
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
}

DailyPopup* MakeDailyPopup(Platform::GameObject* popupRoot, const UiSpec& ui,
                           const Rewards::DailyTable& table, Rewards::DailyRewardManager* manager,
                           RewardsScene& out) {
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupDailyReward", Fill());
    auto* popup = root->AddComponent<DailyPopup>();
    popup->dailyRewardManager = manager;
    popup->popupEvent = Shared().popupEvent;
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "daily_title", 52);
    for (int i = 0; i < table.itemCount; ++i)
        popup->items.emplace_back(MakeDayTile(panel, ui, i, table.itemCount, popup));
    MakeDailyControls(panel, ui, popup, out);
    auto* sounds = Shared().soundManagerEvent;
    popup->onCollected.AddListener([sounds] {
        if (sounds) sounds->PlayEffect(Platform::AudioClip::Named(Art::kSoundDailyCollect));
    });
    return popup;
}

// The entry on the game screen with its red dot for today's reward.
Platform::Button* MakeDailyEntry(const GameScene& game, const UiSpec& ui, const Rewards::DailyTable& table,
                                 Rewards::DailyRewardManager* manager) {
    Platform::Button* entry = MakeButton(game.topBar ? game.topBar : game.canvas, "DailyEntry",
                                         ui.Rect("entry_daily"), "", Art::kButtonRound);
    MakeImage(entry->gameObject(), "Icon", ui.Rect("entry_icon"), ui.String("entry_picture"));
    Platform::Image* dot = MakeImage(entry->gameObject(), "RedDot", ui.Rect("entry_dot"), Art::kBadge);
    dot->gameObject()->SetActive(false);
    auto* entryView = entry->gameObject()->AddComponent<Ui::PopupDailyReward::DailyRewardEntryView>();
    entryView->redDot = dot->gameObject();
    entryView->manager = manager;
    entryView->levelIndex = Shared().levelIndex;
    entryView->requireLevelIndex = table.requireLevelIndex;
    return entry;
}

// The opening by itself after a level is dealt, once per run while today's reward waits.
Ui::PopupDailyReward::AutoShowDailyReward* MakeAutoShow(const GameScene& game, const PuzzleScene& puzzle,
                                                        const Rewards::DailyTable& table,
                                                        Rewards::DailyRewardManager* manager,
                                                        const std::function<void()>& open) {
    Platform::GameObject* systems = game.scene->FindRoot("Systems");
    if (!systems) systems = game.scene->CreateObject("Systems");
    auto* autoShow = systems->AddComponent<Ui::PopupDailyReward::AutoShowDailyReward>();
    autoShow->data = manager;
    autoShow->levelIndexStore = Shared().levelIndex;
    autoShow->requireLevelIndex = table.requireLevelIndex;
    autoShow->action.AddListener(open);
    Platform::Ref<Ui::PopupEvent> popups(Shared().popupEvent);
    autoShow->screenBusy = [popups] { return popups && popups->BlockingPopupShowing(); };
    // A bot run that stops at a moment of the puzzle (its pictures) leaves the board in sight.
    const bool puzzleMoment =
        Puzzle::AutoplaySettings().enabled && Puzzle::AutoplaySettings().stopAt != Puzzle::AutoplayStop::None;
    if (puzzle.generator && !puzzleMoment)
        puzzle.generator->eventBoardGenerated.AddListener(
            autoShow, &Ui::PopupDailyReward::AutoShowDailyReward::OnBoardGenerate);
    return autoShow;
}

}  // namespace

void BuildPopupDailyReward(GameScene& game, PuzzleScene& puzzle, RewardsScene& out) {
    const UiSpec ui = UiSpec::Load("popup_daily_reward");
    const Rewards::DailyTable& table = Catalogue().daily;
    Rewards::DailyRewardManager* manager = SharedRewards().dailyRewardManager;
    if (!manager) {
        Platform::Log::Error("Asset {0} is missing; was Content::CreateAssets() called?",
                             RewardAssetNames::kDailyRewardManager);
        return;
    }
    // A broken streak starts again at today before anything reads it.
    manager->Setup();
    out.daily = MakeDailyPopup(game.popupRoot, ui, table, manager, out);
    out.dailyEntry = MakeDailyEntry(game, ui, table, manager);
    Platform::Ref<DailyPopup> popupRef(out.daily);
    const std::function<void()> open = [popupRef] {
        if (popupRef && !popupRef->Showing()) popupRef->Open();
    };
    out.dailyEntry->onClick.AddListener(open);
    out.autoShow = MakeAutoShow(game, puzzle, table, manager, open);
}

}  // namespace Content
