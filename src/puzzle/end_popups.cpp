/*
 * Runs the popups that end a level and the confetti over them. Popups that take callbacks store
 * them in Open and move them out before use, so a second press finds none. The result popup splits
 * the level's gold into shares, pays one into the money store as each coin lands, and counts it on
 * screen while the same opening is still showing. ConfettiView advances its emitter on unscaled
 * time and mirrors the particles onto a reusable list of images.
 */
#include "puzzle/end_popups.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/time.h"

namespace Ui {

// ---------------------------------------------------------------- game over

void PopupGameOver::Open(std::function<void()> callBackWatchedAds, std::function<void()> callBackClose) {
    _callBackWatchedAds = std::move(callBackWatchedAds);
    _callBackClose = std::move(callBackClose);
    Popup::Open();
}

std::pair<std::function<void()>, std::function<void()>> PopupGameOver::TakeCallbacks() {
    // Both are emptied together: whichever button answers first also disarms the other, so at most
    // one of the two runs for each Open.
    return {std::exchange(_callBackWatchedAds, nullptr), std::exchange(_callBackClose, nullptr)};
}

void PopupGameOver::OnWatchedAds() {
    auto [watched, close] = TakeCallbacks();
    if (watched) watched();
    Close();
}

void PopupGameOver::PressCancel() {
    auto [watched, close] = TakeCallbacks();
    if (close) close();
    Close();
}

// ---------------------------------------------------------------- second chance

void PopupWantMoreTime::Open(int seconds, std::function<void(bool)> callBack) {
    _callBack = std::move(callBack);
    setTimeView.Invoke(seconds);
    Popup::Open();
}

void PopupWantMoreTime::Answer(bool moreTime) {
    auto callBack = std::exchange(_callBack, nullptr);
    if (callBack) callBack(moreTime);
    Close();
}

// ---------------------------------------------------------------- result

void PopupGameResult::ShowGoldInLevel() {
    const double gold = goldInLevel ? goldInLevel->Value() : 0.0;
    // Every coin landed means the whole bonus, without the rounding of ten added shares.
    const double bonus = _bonusCoinsLanded >= kDoubleRewardCoins ? _bonusShare * kDoubleRewardCoins
                                                                 : _bonusShare * _bonusCoinsLanded;
    if (doubleBonusView) doubleBonusView->text = "+" + fmt::format("{}", gold + bonus);
}

void PopupGameResult::OnBonusCoinLanded() {
    ++_bonusCoinsLanded;
    ShowGoldInLevel();
}

void PopupGameResult::Open(std::function<void()> callBack) {
    // The new number makes coins still in flight from an earlier opening fail the check in
    // ClickDoubleReward's pay, so they cannot add to the totals reset below.
    ++_opening;
    _bonusCoinsLanded = 0;
    _bonusShare = 0;
    ShowGoldInLevel();
    // Opening again without a close in between keeps the existing subscription instead of adding a
    // second; OnClose releases it.
    if (DataManager::MoneyStoreObject* gold = goldInLevel.Get(); gold && !_goldSubscription.Active())
        _goldSubscription = gold->OnMoneyChanged.SubscribeScoped(this, [this] { ShowGoldInLevel(); });
    _callBack = std::move(callBack);
    _doubled = false;
    Popup::Open();
}

void PopupGameResult::OnOpen() {
    onOpen.Invoke();
    const int index = levelIndex ? levelIndex->Value() : 0;
    const int required = requireLevelIndexToGetPet ? requireLevelIndexToGetPet->Value() : 0;
    // Indices count from zero: with required = 5, indices 0 to 4 are locked and the message names
    // level 6.
    const bool locked = index < required;
    if (groupRequireLevel) groupRequireLevel->SetActive(locked);
    if (groupLeaderboard) groupLeaderboard->SetActive(!locked);
    if (requireLevelMessageView) requireLevelMessageView->text = RequireLevelMessage();
}

void PopupGameResult::OnClose() {
    _goldSubscription.Reset();
}

std::string PopupGameResult::RequireLevelMessage() const {
    std::string text = requireLevelMessage ? requireLevelMessage->Text() : std::string();
    const std::string number =
        std::to_string((requireLevelIndexToGetPet ? requireLevelIndexToGetPet->Value() : 0) + 1);
    // The placeholder is three characters long, and the search resumes behind the inserted number,
    // so every occurrence is replaced and the loop ends.
    for (std::size_t at = text.find("{0}"); at != std::string::npos;
         at = text.find("{0}", at + number.size()))
        text.replace(at, 3, number);
    return text;
}

void PopupGameResult::ClickDoubleReward() {
    // A second press (a second rewarded showing, or a late reward notice) must not pay again.
    if (_doubled || !Showing()) {
        Platform::Log::WarningCtx(this, "Double Reward Already Taken");
        return;
    }
    // Set before any share is paid, so a press arriving during the payments is refused too; Open
    // clears it.
    _doubled = true;
    // With ten coins and 25 gold a share is 2.5, and after four landings the view shows 25 + 10.
    const double share = (goldInLevel ? goldInLevel->Value() : 0.0) / kDoubleRewardCoins;
    _bonusShare = share;
    // Coins may land after this popup is gone, so pay holds weak references and copies of the
    // share and the opening number rather than a bare this.
    Platform::Ref<DataManager::MoneyStoreObject> gold = goldData;
    Platform::Ref<PopupGameResult> self(this);
    auto pay = [gold, share, self, opening = _opening] {
        if (DataManager::MoneyStoreObject* g = gold.Get()) g->SetMoney(g->Money() + share);
        // A coin that lands after the popup closed still pays, but counts on no later opening.
        if (PopupGameResult* popup = self.Get(); popup && popup->_opening == opening && popup->Showing())
            popup->OnBonusCoinLanded();
    };
    // The coins start from the middle of the screen unless this popup has a rectangle. Its centre
    // is then scaled by the screen size: x = 270 on a screen 1080 wide gives 0.25.
    Platform::Vector2 viewPort{0.5f, 0.5f};
    if (auto* rect = gameObject()->GetComponent<Platform::RectTransform>()) {
        const Platform::Vector2 c = rect->GetScreenRect().Center();
        viewPort = {c.x / static_cast<float>(Platform::Camera::ScreenWidth()),
                    c.y / static_cast<float>(Platform::Camera::ScreenHeight())};
    }
    Shell::DollarFlyUpGenerator* generator =
        dollarFlyUpController ? dollarFlyUpController->Generator() : nullptr;
    if (generator) {
        generator->Generate(viewPort, kDoubleRewardCoins, 0, nullptr, pay);
    } else {
        // Without a generator every coin counts as landed at once, so the player receives the same
        // total.
        for (int i = 0; i < kDoubleRewardCoins; ++i) pay();
    }
    Analytics::AnalyticControllerExtension::LogRewardAddGold();
}

void PopupGameResult::ClickNext() {
    // Taken, so a second press cannot skip a level.
    auto callBack = std::exchange(_callBack, nullptr);
    // The popup closes even when the callback was already taken; only the press that took it goes
    // on.
    Close();
    if (!callBack) return;
    const int index = levelIndex ? levelIndex->Value() : 0;
    const int fromIndex = levelIndexToShowAds ? levelIndexToShowAds->Value() : 0;
    // Below fromIndex, or with no ads controller, the callback runs at once; otherwise it is
    // handed to the interstitial.
    if (index >= fromIndex && adsController) {
        adsController->ShowInterstitial(callBack);
    } else {
        callBack();
    }
}

void ConfettiView::Celebrate() {
    Platform::ParticleEmitter* e = emitter.Get();
    auto* rect = gameObject()->GetComponent<Platform::RectTransform>();
    if (!e || !rect) return;
    const Platform::Rect area = rect->GetRect();
    // In an area of 1000 x 2000 the bursts start at x = -400 and x = 400, both at y = 360, and
    // lean inwards. One emitter serves both sides, so the direction has to be set before each
    // Emit.
    const float x = area.width * 0.4f, y = area.height * 0.18f;
    e->Clear();
    e->direction = {0.45f, 1};
    e->Emit(burstPerSide, {-x, y, 0});
    e->direction = {-0.45f, 1};
    e->Emit(burstPerSide, {x, y, 0});
    Place();
}

void ConfettiView::Update() {
    Platform::ParticleEmitter* e = emitter.Get();
    if (!e || !e->IsAlive()) {
        // Once the particles are gone, one last Place hides the images. Pieces are switched on
        // from the front of the list, so the first one tells whether that is still to be done, and
        // later idle frames skip the work.
        if (!_pieces.empty() && _pieces.front() && _pieces.front()->gameObject()->ActiveSelf()) Place();
        return;
    }
    e->Simulate(Platform::Time::UnscaledDeltaTime());
    Place();
}

void ConfettiView::Place() {
    Platform::ParticleEmitter* e = emitter.Get();
    const auto& particles = e ? e->Particles() : std::vector<Platform::ParticleEmitter::Particle>{};
    // The list grows to the largest particle count seen and never shrinks; surplus pieces are
    // deactivated below and used again by the next burst.
    while (_pieces.size() < particles.size()) {
        Platform::GameObject* g = gameObject()->CreateChild("Piece" + std::to_string(_pieces.size()));
        g->AddComponent<Platform::RectTransform>();
        auto* image = g->AddComponent<Platform::Image>();
        image->sprite = sprite;
        // Taps go through to the buttons under the paper.
        image->raycastTarget = false;
        _pieces.emplace_back(image);
    }
    for (std::size_t i = 0; i < _pieces.size(); ++i) {
        Platform::Image* image = _pieces[i].Get();
        if (!image) continue;
        const bool on = i < particles.size();
        if (image->gameObject()->ActiveSelf() != on) image->gameObject()->SetActive(on);
        if (!on) continue;
        const auto& p = particles[i];
        auto* rt = image->gameObject()->GetComponent<Platform::RectTransform>();
        // The emitter is not null here: without one the particle list is empty and no piece is on.
        const float s = e->SizeOf(p);
        // A strip turning in the air: its width follows the turn.
        const float turn = std::abs(std::cos(p.rotation * std::numbers::pi_v<float> / 180));
        rt->anchoredPosition = p.position.XY();
        // At size 20 a strip is 20 wide when turned by 0 degrees and 5 wide at 90, so it never
        // vanishes edge-on; its height stays 12.
        rt->sizeDelta = {s * (0.25f + 0.75f * turn), s * 0.6f};
        // The colour belongs to the piece of paper, not to its place in the list.
        const std::size_t pick =
            colors.empty()
                ? 0
                : static_cast<std::size_t>(std::abs(p.spin) * 7 + p.lifetime * 997) % colors.size();
        Platform::Color c = colors.empty() ? Platform::Color::White() : colors[pick];
        c.a *= e->AlphaOf(p);
        image->color = c;
    }
}

}  // namespace Ui
