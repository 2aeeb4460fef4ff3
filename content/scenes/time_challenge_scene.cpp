// The time challenge in the game scene: the stopwatch button beside the level label (with its
// hint bubble the first time), the countdown hanging from the top bar's lower edge, the
// controller listening to the level sequence, the ticking of the last ten seconds, and the
// double-gift popup the prize is offered once more through.
#include "scenes/time_challenge_scene.h"

#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/log.h"
#include "platform/wiring.h"
#include "rewards/popup_gift_double.h"
#include "scenes/game_content.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/dollar_fly_up.h"
#include "shell/sound_manager.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("time_challenge",
                       {"button", "button_icon", "hint", "hint_font", "min_level_to_work", "progress",
                        "progress_font", "progress_icon", "progress_padding", "progress_text"});

// The countdown: a bar with the time left written over it and the stopwatch at its left end.
Ui::TimeProgress* MakeTimeProgress(Platform::GameObject* parent, const UiSpec& ui) {
    const float pad = ui.Number("progress_padding");
    Platform::Image* back = MakeImage(parent, "TimeProgress", ui.Rect("progress"), Art::kProgressBack, true);
    Platform::GameObject* g = back->gameObject();
    Platform::Image* fill = MakeImage(g, "Fill", Fill(), Art::kProgressFill, true);
    auto* bar = g->AddComponent<Ui::UIProgressBar>();
    bar->outer = g->GetComponent<Platform::RectTransform>();
    bar->inner = fill->gameObject()->GetComponent<Platform::RectTransform>();
    bar->padding = {pad, pad, pad, pad};
    // The last seconds of a long challenge stay a round red end rather than a sliver.
    bar->minFill = ui.Rect("progress").size.y - 2 * pad;
    MakeImage(g, "Stopwatch", ui.Rect("progress_icon"), Art::kStopwatch);
    Platform::Text* text =
        MakeText(g, "TimeText", ui.Rect("progress_text"), "", static_cast<int>(ui.Number("progress_font")));
    text->color = Platform::Color::White();

    auto* format = g->AddComponent<Ui::ShortTimeFormat>();
    format->minuteText = Localization::FindText("challenge_minutes");
    format->secondText = Localization::FindText("challenge_seconds");
    format->setTextAction.AddListener(text,
                                      std::function<void(Platform::Text&, std::string)>(
                                          [](Platform::Text& t, std::string s) { t.text = std::move(s); }));
    auto* progress = g->AddComponent<Ui::TimeProgress>();
    progress->shortTimeView = format;
    progress->uiProgressBar = bar;
    // The last ten seconds in red.
    progress->setLowTimeView.AddListener(
        fill, std::function<void(Platform::Image&, bool)>([](Platform::Image& i, bool low) {
            i.sprite = Platform::Sprite{low ? Art::kTimeFillLow : Art::kProgressFill};
        }));
    g->SetActive(false);
    return progress;
}

// The stopwatch button beside the level label, hidden until the challenge offers itself; its
// hint bubble hangs below it over the level, and taps go through the bubble to the tiles.
Platform::Button* MakeChallengeButton(Platform::GameObject* topBar, const UiSpec& ui,
                                      Platform::GameObject*& hintView) {
    Platform::Button* button =
        MakeButton(topBar, "ChallengeButton", ui.Rect("button"), "", Art::kButtonRound);
    MakeImage(button->gameObject(), "Icon", ui.Rect("button_icon"), Art::kStopwatch);
    Platform::Image* hint = MakeImage(button->gameObject(), "Hint", ui.Rect("hint"), Art::kPanelDark, true);
    hint->raycastTarget = false;
    Platform::Text* hintText = MakeLabel(hint->gameObject(), "Text", Fill(), "challenge_hint",
                                         static_cast<int>(ui.Number("hint_font")));
    hintText->color = Platform::Color::White();
    hint->gameObject()->SetActive(false);
    button->gameObject()->SetActive(false);
    hintView = hint->gameObject();
    return button;
}

// The prize is paid through the double-gift popup, titled for what it was won for.
void WirePrizeGift(GameComponents::TimeChallengeArea& area, Ui::PopupEvent* popupEvent) {
    Platform::Ref<Ui::PopupEvent> popups(popupEvent);
    Platform::Ref<Localization::TextLocalizeData> wonTitle(Localization::FindText("challenge_won"));
    area.openGiftDouble = [popups, wonTitle](int count, std::function<void()> close,
                                             std::function<void()> twice) {
        Ui::PopupGiftDouble* gift = popups ? popups->GetPopup<Ui::PopupGiftDouble>() : nullptr;
        if (!gift) {
            if (close) close();
            return;
        }
        // The gift popup serves every reward: this one says what it was won for.
        if (wonTitle) gift->SetTitleForNextOpening(wonTitle->Text());
        gift->OpenGolds(count, std::move(close), std::move(twice));
    };
}

// The ticking of the last seconds and the toasts at the end of a challenge.
void WireChallengeNotices(GameComponents::TimeChallengeArea& area) {
    if (auto* sounds = Shared().soundManagerEvent) {
        const Platform::AudioClip tick = Platform::AudioClip::Named(Art::kSoundTick);
        area.onTick.AddListener(sounds,
                                std::function<void(SoundManager::SoundManagerEvent&, int)>(
                                    [tick](SoundManager::SoundManagerEvent& s, int) { s.PlayEffect(tick); }));
    } else {
        area.onTick.AddListener(std::function<void(int)>([](int) {}));
    }
    const auto toast = [](const char* key) {
        Platform::Ref<Localization::TextLocalizeData> text(Localization::FindText(key));
        return [text] {
            auto* toasts = Shared().toastEvent;
            if (toasts && text) toasts->InvokeEventShowToast(text->Text());
        };
    };
    area.onTimeUp.AddListener(toast("challenge_time_up"));
    area.onGaveUp.AddListener(toast("challenge_ended"));
}

// The controller, listening to the level sequence and to its button.
GameComponents::TimeChallengeArea* MakeChallengeArea(const GameScene& game, const UiSpec& ui,
                                                     GameComponents::LevelGenerator& generator,
                                                     Platform::Button* button, Platform::GameObject* hintView,
                                                     Ui::TimeProgress* progress) {
    const SharedAssets& shared = Shared();
    const PuzzleAssets& assets = SharedPuzzle();
    Platform::GameObject* root = MakeGroup(game.canvas, "TimeChallengeArea", Fill());
    auto* area = root->AddComponent<GameComponents::TimeChallengeArea>();
    area->completedTutorialChallenge = assets.completedTutorialChallenge;
    area->buttonView = button->gameObject();
    area->timeProgress = progress;
    area->popupEvent = shared.popupEvent;
    area->goldStore = shared.gold;
    area->levelIndex = shared.levelIndex;
    area->minLevelToWork = static_cast<int>(ui.Number("min_level_to_work"));
    area->tutorialView = hintView;
    area->gotPrizeCount = assets.gotPrizeCount;
    area->dollarFlyUpController = assets.coins;
    WirePrizeGift(*area, shared.popupEvent);
    WireChallengeNotices(*area);
    generator.eventBoardGenerated.AddListener(area, &GameComponents::TimeChallengeArea::OnBoardGenerate);
    generator.eventLevelCleared.AddListener(area, &GameComponents::TimeChallengeArea::OnLevelCleared);
    generator.eventLevelFailed.AddListener(area, &GameComponents::TimeChallengeArea::OnLevelFailed);
    button->onClick.AddListener(area, &GameComponents::TimeChallengeArea::OnPressChallenge);
    return area;
}

}  // namespace

void CreateChallengeAssets(PuzzleAssets& assets) {
    using namespace ChallengeAssetNames;
    auto* gameData = Shared().gameData;
    assets.completedTutorialChallenge =
        MakeSaved<DataManager::SavedDataBoolObject>(kCompletedTutorialChallenge, gameData, false);
    assets.gotPrizeCount = MakeSaved<DataManager::SavedDataIntObject>(kGotPrizeCount, gameData, 0);
}

ChallengeScene BuildTimeChallenge(GameScene& game, PuzzleScene& puzzle) {
    ChallengeScene out;
    const UiSpec ui = UiSpec::Load("time_challenge");
    if (!game.topBar || !puzzle.generator) {
        Platform::MissingReference(nullptr, !game.topBar ? "TopBar" : "LevelGenerator",
                                   Platform::LogLevel::Error);
        return out;
    }
    Platform::GameObject* hintView = nullptr;
    Platform::Button* button = MakeChallengeButton(game.topBar, ui, hintView);
    Ui::TimeProgress* progress = MakeTimeProgress(game.topBar, ui);
    out.area = MakeChallengeArea(game, ui, *puzzle.generator, button, hintView, progress);
    if (game.popupRoot) {
        BuildPopupConfirmChallenge(game.popupRoot, out);
        BuildPopupWantMoreTime(game.popupRoot, out);
    }
    out.autoplay.area = out.area;
    out.autoplay.button = button;
    out.autoplay.giftDoubleButton = puzzle.giftDoubleTwiceButton;
    out.autoplay.giftClaimButton = puzzle.giftDoubleClaimButton;
    return out;
}

}  // namespace Content
