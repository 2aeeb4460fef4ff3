// The gift popups: a plain gift, a gift that can be doubled after a rewarded advertisement, the
// gold shower and the egg time skip.
#include "persistence/money.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/dollar_fly_up.h"

namespace Content {

namespace {

// A rectangle anchored to the middle of its parent's bottom edge, with y counted upwards from
// there. A larger y therefore sits higher: the advertisement button at 180 stands 120 units above
// the claim or close button at 60.
RectSpec Below(float y, Platform::Vector2 size) {
    RectSpec r = Centred(size);
    r.anchor = {0.5f, 0};
    r.pos = {0, y};
    return r;
}

// Makes the frame shared by the gift popups and hands the panel back through the reference, so
// that the caller can add its own buttons. Each call overwrites that reference: whatever belongs
// on one popup's panel must be added before the next popup is made.
template <typename Gift>
Gift* MakeGiftPopup(Platform::GameObject* popupRoot, const char* name, Platform::GameObject*& panel) {
    Platform::GameObject* root = MakeGroup(popupRoot, name, Fill());
    auto* popup = root->AddComponent<Gift>();
    MakeDim(root);
    panel = MakePanel(root, Centred({560, 600}));
    // Decided at compile time, so a Gift that doesn't derive from GiftPopupView needs none of the
    // members set below and gets an empty panel to fill itself.
    if constexpr (std::is_base_of_v<Ui::GiftPopupView, Gift>) {
        popup->avatarGold = Platform::Sprite{Art::kCoin};
        popup->avatarHeart = Platform::Sprite{Art::kHeart};
        RectSpec avatar = Centred({160, 160});
        avatar.pos = {0, 90};
        popup->avatarView = MakeImage(panel, "Avatar", avatar, Art::kCoin);
        RectSpec count = Centred({300, 80});
        count.pos = {0, -30};
        popup->countView = MakeText(panel, "Count", count, "", 56);
        RectSpec header = Centred({460, 100});
        header.anchor = {0.5f, 1};
        header.pos = {0, -10};
        Platform::Image* ribbon = MakeImage(panel, "Header", header, Art::kPanelHeader, true);
        RectSpec title = Centred({440, 84});
        Platform::Text* line = MakeText(ribbon->gameObject(), "Title", title, "", 44);
        line->color = Platform::Color::White();
        // The title text is a child of the ribbon, so switching titleView on or off shows or hides
        // both together. They start hidden, and the text starts empty.
        popup->titleView = ribbon->gameObject();
        popup->titleText = line;
        ribbon->gameObject()->SetActive(false);
    }
    return popup;
}

}  // namespace

// Fills the gift fields of out and opens nothing. The coin controller and the gold store are read
// here once, so SharedPuzzle() and Shared() must already hold them.
void BuildPopupGifts(Platform::GameObject* popupRoot, PuzzleScene& out) {
    Platform::GameObject* panel = nullptr;

    auto* gift = MakeGiftPopup<Ui::PopupGift>(popupRoot, "PopupGift", panel);
    MakeButton(panel, "ClaimButton", Below(70, {320, 100}), "claim", Art::kButtonGreen)
        ->onClick.AddListener(static_cast<Ui::Popup*>(gift), &Ui::Popup::Close);
    out.gift = gift;

    auto* giftDouble = MakeGiftPopup<Ui::PopupGiftDouble>(popupRoot, "PopupGiftDouble", panel);
    RewardButton twice = MakeRewardButton(panel, "DoubleButton", Below(180, {400, 100}), "double_reward");
    // The two buttons differ in how they close: a finished advertisement goes through CloseDouble,
    // while the plain claim below uses the base Close and leaves the doubling out.
    twice.reward->onRewardSuccess.AddListener(giftDouble, &Ui::PopupGiftDouble::CloseDouble);
    out.giftDoubleTwiceButton = twice.button;
    out.giftDoubleClaimButton =
        MakeButton(panel, "ClaimButton", Below(60, {320, 90}), "claim", Art::kButtonGreen);
    out.giftDoubleClaimButton->onClick.AddListener(static_cast<Ui::Popup*>(giftDouble), &Ui::Popup::Close);
    // Above the reward: what a prize became when it was paid as something else.
    RectSpec note = Centred({520, 70});
    // Measured from the panel's centre, the avatar reaches up to 170 (90 plus half of 160) and the
    // note starts at 190 (225 less half of 70), so the two don't overlap.
    note.pos = {0, 225};
    giftDouble->noteView = MakeText(panel, "Note", note, "", 30);
    giftDouble->noteView->gameObject()->SetActive(false);
    out.giftDouble = giftDouble;

    auto* getGold = MakeGiftPopup<Ui::PopupGetGold>(popupRoot, "PopupGetGold", panel);
    getGold->dollarFlyUpController = SharedPuzzle().coins;
    getGold->moneyStoreObject = Shared().gold;
    getGold->goldBonus = 100;
    MakeImage(panel, "Coin", Centred({160, 160}), Art::kCoin);
    // Wired to the popup's own method and not to the plain Close, since the claim has to pay
    // goldBonus as well as close.
    MakeButton(panel, "ClaimButton", Below(70, {320, 100}), "claim", Art::kButtonGreen)
        ->onClick.AddListener(getGold, &Ui::PopupGetGold::AddBonusGoldAndClose);
    out.getGold = getGold;

    auto* timeTravel = MakeGiftPopup<Ui::PopupTimeTravel>(popupRoot, "PopupTimeTravel", panel);
    // In seconds, so 3600 is one hour. The "-1h" text further down is a separate literal that
    // isn't worked out from this value; change the two together.
    timeTravel->skipSeconds = 3600;
    RectSpec title = Centred({500, 70});
    title.pos = {0, 245};
    MakeLabel(panel, "Title", title, "time_skip_title", 44);
    RectSpec hourglass = Centred({130, 130});
    hourglass.pos = {0, 135};
    MakeImage(panel, "Hourglass", hourglass, "emoji:⏳");
    RectSpec seconds = Centred({300, 90});
    seconds.pos = {0, 20};
    timeTravel->secondView = MakeText(panel, "Seconds", seconds, "-1h", 56);
    RewardButton watch = MakeRewardButton(panel, "SkipButton", Below(180, {400, 100}), "claim");
    // The skip hangs on the advertisement's success event, not on the button's click, so a press
    // alone doesn't grant it. The close button leaves without it.
    watch.reward->onRewardSuccess.AddListener(timeTravel, &Ui::PopupTimeTravel::OnWatchedAds);
    out.timeTravelSkipButton = watch.button;
    out.timeTravelCloseButton =
        MakeButton(panel, "CloseButton", Below(60, {320, 90}), "close", Art::kButtonGrey);
    out.timeTravelCloseButton->onClick.AddListener(static_cast<Ui::Popup*>(timeTravel), &Ui::Popup::Close);
    out.timeTravel = timeTravel;
}

}  // namespace Content
