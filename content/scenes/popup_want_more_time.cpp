// The time challenge's second chance when its time has run out: extra seconds after a rewarded
// advertisement, or give up the challenge (the level plays on without it). An advertisement
// closed early leaves the offer standing.
#include "scenes/time_challenge_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/text_localize.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_want_more_time",
                       {"button_font", "give_up_button", "header", "message", "message_font", "panel",
                        "stopwatch", "time", "time_font", "title", "title_font", "watch_button"});

}  // namespace

Ui::PopupWantMoreTime* BuildPopupWantMoreTime(Platform::GameObject* popupRoot, ChallengeScene& out) {
    const UiSpec ui = UiSpec::Load("popup_want_more_time");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupWantMoreTime", Fill());
    auto* popup = root->AddComponent<Ui::PopupWantMoreTime>();
    MakeDim(root);

    Platform::GameObject* panel = MakeTitledPanel(root, ui, "more_time_title", 46);
    MakeImage(panel, "Stopwatch", ui.Rect("stopwatch"), Art::kStopwatch);

    // "+36 sec": the offered seconds in the player's words.
    Platform::Text* time =
        MakeText(panel, "Time", ui.Rect("time"), "", static_cast<int>(ui.Number("time_font")));
    auto* format = time->gameObject()->AddComponent<Ui::ShortTimeFormat>();
    format->minuteText = Localization::FindText("challenge_minutes");
    format->secondText = Localization::FindText("challenge_seconds");
    format->setTextAction.AddListener(
        time, std::function<void(Platform::Text&, std::string)>([](Platform::Text& t, std::string s) {
            const std::size_t first = s.find_first_not_of(' ');
            t.text = "+" + (first == std::string::npos ? s : s.substr(first));
        }));
    popup->setTimeView.AddListener(format,
                                   std::function<void(Ui::ShortTimeFormat&, int)>(
                                       [](Ui::ShortTimeFormat& f, int seconds) { f.Setup(seconds); }));
    MakeLabel(panel, "Message", ui.Rect("message"), "more_time_message",
              static_cast<int>(ui.Number("message_font")));

    RewardButton watch =
        MakeRewardButton(panel, "MoreTimeButton", ui.Rect("watch_button"), "more_time_watch");
    watch.reward->onRewardSuccess.AddListener(popup, &Ui::PopupWantMoreTime::OnWatchedAds);
    Platform::Button* giveUp =
        MakeButton(panel, "GiveUpButton", ui.Rect("give_up_button"), "more_time_give_up", Art::kButtonGrey,
                   static_cast<int>(ui.Number("button_font")));
    giveUp->onClick.AddListener(popup, &Ui::PopupWantMoreTime::PressCancel);
    popup->backButton = giveUp;

    out.moreTime = popup;
    out.autoplay.moreTimeButton = watch.button;
    out.autoplay.noMoreTimeButton = giveUp;
    return popup;
}

}  // namespace Content
