// The time challenge's offer: the time to clear the board in and the gold it wins; accept, or
// not now (which leaves the button where it was).
#include "scenes/time_challenge_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/text_localize.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_confirm_challenge",
                       {"accept_button", "button_font", "coin", "decline_button", "gold", "gold_font",
                        "header", "message", "message_font", "panel", "prize", "prize_font", "stopwatch",
                        "time", "time_font", "title", "title_font"});

}  // namespace

// Builds the popup and wires its two outputs, the time and the gold, to their labels. The figures
// arrive later through setTimeView and setGoldView, which is why both texts start empty. Besides
// returning the popup, it fills in `out.confirm` and the autoplay's button.
Ui::PopupConfirmChallenge* BuildPopupConfirmChallenge(Platform::GameObject* popupRoot, ChallengeScene& out) {
    const UiSpec ui = UiSpec::Load("popup_confirm_challenge");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupConfirmChallenge", Fill());
    auto* popup = root->AddComponent<Ui::PopupConfirmChallenge>();
    MakeDim(root);

    Platform::GameObject* panel = MakeTitledPanel(root, ui, "challenge_title", 46);
    MakeImage(panel, "Stopwatch", ui.Rect("stopwatch"), Art::kStopwatch);
    MakeLabel(panel, "Message", ui.Rect("message"), "challenge_message",
              static_cast<int>(ui.Number("message_font")));

    Platform::Text* time =
        MakeText(panel, "Time", ui.Rect("time"), "", static_cast<int>(ui.Number("time_font")));
    // The time passes through two events: the popup sends whole seconds by setTimeView to
    // ShortTimeFormat::Setup, and the formatter sends the finished string by setTextAction to the
    // label. Both links are made here, before the popup has any time to show.
    auto* format = time->gameObject()->AddComponent<Ui::ShortTimeFormat>();
    format->minuteText = Localization::FindText("challenge_minutes");
    format->secondText = Localization::FindText("challenge_seconds");
    format->setTextAction.AddListener(time,
                                      std::function<void(Platform::Text&, std::string)>(
                                          [](Platform::Text& t, std::string s) { t.text = std::move(s); }));
    popup->setTimeView.AddListener(format,
                                   std::function<void(Ui::ShortTimeFormat&, int)>(
                                       [](Ui::ShortTimeFormat& f, int seconds) { f.Setup(seconds); }));

    MakeLabel(panel, "Prize", ui.Rect("prize"), "challenge_prize", static_cast<int>(ui.Number("prize_font")));
    MakeImage(panel, "Coin", ui.Rect("coin"), Art::kCoin);
    Platform::Text* gold =
        MakeText(panel, "Gold", ui.Rect("gold"), "", static_cast<int>(ui.Number("gold_font")));
    gold->alignment = Platform::TextAnchor::MiddleLeft;
    // The gold needs no formatter in between: the popup sends a finished string, and the listener
    // puts it into the label as it is.
    popup->setGoldView.AddListener(gold,
                                   std::function<void(Platform::Text&, std::string)>(
                                       [](Platform::Text& t, std::string s) { t.text = std::move(s); }));

    const int buttonFont = static_cast<int>(ui.Number("button_font"));
    Platform::Button* accept = MakeButton(panel, "AcceptButton", ui.Rect("accept_button"), "challenge_accept",
                                          Art::kButtonGreen, buttonFont);
    accept->onClick.AddListener(popup, &Ui::PopupConfirmChallenge::PressOk);
    Platform::Button* decline = MakeButton(panel, "DeclineButton", ui.Rect("decline_button"),
                                           "challenge_decline", Art::kButtonGrey, buttonFont);
    // The cast makes the listener's type agree with Close, which is named through Ui::Popup.
    // Declining does not pass through PressOk, so the offer closes without being accepted.
    decline->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    // Going back is tied to the decline button, so it must stay a button that refuses the offer.
    popup->backButton = decline;

    out.confirm = popup;
    // Autoplay gets the real accept button, so a press from there runs the same PressOk as a
    // player's tap.
    out.autoplay.okButton = accept;
    return popup;
}

}  // namespace Content
