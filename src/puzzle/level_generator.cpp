/*
 * Plays one level at a time: the saved index picks a template, a copy of it becomes the current
 * level, and its cleared or failed event leads after a delay to a popup whose choices move on,
 * reload or revive. Every change of level goes through GenerateBoard, which drops the old level
 * before it makes the new one. The current level reference is shared by all of this, and the
 * delayed steps compare against it to notice that their level has been replaced.
 */
#include "puzzle/level_generator.h"

#include "platform/log.h"
#include "puzzle/end_popups.h"
#include "puzzle/level_builder.h"
#include "puzzle/level_tutorial.h"
#include "services/analytic_controller.h"

namespace GameComponents {

// Enabling the component again also starts the coroutine again, which replaces the current level
// with a fresh board.
void LevelGenerator::OnEnable() {
    if (AdsManager::BannerSizeViewEventObject* banner = bannerSizeViewEventObject.Get())
        _bannerSubscription = banner->OnUpdated.SubscribeScoped(this, [this] { OnBannerUpdated(); });
    StartCoroutine(IeAutoGenerateCurrentBoard());
}

void LevelGenerator::OnDisable() {
    _bannerSubscription.Reset();
}

Platform::Task LevelGenerator::IeAutoGenerateCurrentBoard() {
    co_await Platform::WaitFrames(2);
    int index = CurrentIndex();
    if (index < 0) {
        // A damaged or hand-edited save: play the first level rather than nothing.
        Platform::Log::WarningCtx(this, "Level Index {0} Out Of Range, Start From 0", index);
        index = 0;
        // Written back as well, so that a later step to the next level counts from 0 and not from
        // the negative value.
        levelIndex->SetValue(0);
    }
    GenerateBoard(index);
}

// Only looks a template up and never builds one, so a slot that has not been filled yet gives
// null. BoardTemplateFor uses the same mapping but fills the slot.
LevelView* LevelGenerator::GetBoardTemplate(int i) const {
    if (i < 0) return nullptr;
    const auto l = static_cast<int>(boardsLevelUp.size());
    const auto p = static_cast<int>(boardsLoop.size());
    if (i < l) return boardsLevelUp[static_cast<std::size_t>(i)].Get();
    if (p == 0) return nullptr;
    return boardsLoop[static_cast<std::size_t>((i - l) % p)].Get();
}

LevelView* LevelGenerator::BoardTemplateFor(int i) {
    if (i < 0) return nullptr;
    const auto l = static_cast<int>(boardsLevelUp.size());
    const auto p = static_cast<int>(boardsLoop.size());
    if (i >= l && p == 0) return nullptr;
    const bool introductory = i < l;
    // Past the introductory levels the loop list repeats without end. With 3 introductory and 4
    // loop boards, index 8 gives (8 - 3) % 4 = 1, the second loop board.
    const auto k = static_cast<std::size_t>(introductory ? i : (i - l) % p);
    Platform::Ref<LevelView>& slot = introductory ? boardsLevelUp[k] : boardsLoop[k];
    // A filled slot is used as it is. Without a builder an empty slot gives null, which
    // GenerateBoard reports.
    if (slot || !templateBuilder) return slot.Get();
    // One built template at a time: five hundred of them would cost start-up time and memory
    // for boards that are played one after the other. The first keeps its tutorial.
    if (_lastBuilt && (!_lastBuilt->introductory || _lastBuilt->slot != 0)) {
        auto& list = _lastBuilt->introductory ? boardsLevelUp : boardsLoop;
        // Only a template built here is ever remembered, so those assigned to the lists beforehand
        // are not destroyed. The slot is checked again because the list may have changed since.
        if (_lastBuilt->slot < list.size() && list[_lastBuilt->slot]) {
            if (Platform::GameObject* old = list[_lastBuilt->slot]->gameObject()) Platform::Destroy(old);
            list[_lastBuilt->slot].Reset();
        }
    }
    slot = Platform::Ref<LevelView>(templateBuilder(introductory, k));
    _lastBuilt = BuiltSlot{introductory, k};
    return slot.Get();
}

int LevelGenerator::BuiltTemplateCount() const {
    int n = 0;
    for (const auto* list : {&boardsLevelUp, &boardsLoop})
        for (const Platform::Ref<LevelView>& t : *list) n += t ? 1 : 0;
    return n;
}

ViewportPaddingData LevelGenerator::Paddings() const {
    if (FreeSpaceCalculation* free = freeSpaceCalculation.Get()) return free->GetViewportPadding();
    return {};
}

void LevelGenerator::DropLevel() {
    ILevelView* old = _levelViewInstance.Get();
    if (!old) return;
    // Unsubscribed before the cleaning, so nothing the old level raises while it is taken down can
    // count as a win or a loss.
    old->UnsubscribeOnBoardCleared(_clearedSubscription);
    old->UnsubscribeOnLevelFailed(_failedSubscription);
    old->Clean();
    if (Platform::GameObject* object = old->Transform()) {
        // Hidden now, so nothing of it answers a tap in the frame before it goes.
        object->SetActive(false);
        Platform::Destroy(object);
    }
    // Once this is empty, a popup coroutine still waiting on the old level finds no match and
    // ends.
    _levelViewInstance.Reset();
}

void LevelGenerator::GenerateBoard(int i) {
    if (DataManager::MoneyStoreObject* gold = goldInLevel.Get()) gold->SetMoney(0);
    // Dropped before the lookup, which may destroy the last built template. If no template is
    // found, there is no current level afterwards.
    DropLevel();
    LevelView* levelTemplate = BoardTemplateFor(i);
    if (!levelTemplate) {
        Platform::Log::ErrorCtx(this, "No Level Template For Index {0}", i);
        return;
    }
    LevelView* level = Puzzle::InstantiateLevel(*levelTemplate, gameObject());
    if (!level) return;
    // Set before the subscriptions and Setup, because the handlers work on the current level.
    // Subscribing before Setup means an event raised during it is not missed.
    _levelViewInstance = LevelRef(level);
    Platform::Ref<LevelGenerator> self(this);
    _clearedSubscription = level->SubscribeOnBoardCleared([self] {
        if (self) self->OnBoardCleared();
    });
    _failedSubscription = level->SubscribeOnLevelFailed([self] {
        if (self) self->OnLevelFailed();
    });
    level->Setup(Paddings());
    eventBoardGenerated.Invoke(level);
    eventLevelSetupLayout.Invoke();
}

void LevelGenerator::OnBannerUpdated() {
    // Only camera and layout are redone here, so a banner that changes size does not restart the
    // board.
    if (ILevelView* level = _levelViewInstance.Get()) level->SetupCameraAndLayout(Paddings());
    eventLevelSetupLayout.Invoke();
}

void LevelGenerator::OnLevelFailed() {
    // The boosters would spend saved uses on a lost level until the popup shows; the revive
    // turns them on again through the level's own refresh.
    if (ILevelView* level = _levelViewInstance.Get()) level->DisableBoosters();
    eventLevelFailed.Invoke();
    StartCoroutine(IeOnLevelFailed(_levelViewInstance));
}

// The level is taken by value, so the coroutine keeps its own reference across the wait.
Platform::Task LevelGenerator::IeOnLevelFailed(Platform::Ref<ILevelView> level) {
    co_await Platform::WaitSeconds(kEndPopupDelay);
    // The level may have been replaced while we waited; its popup would act on the new one.
    if (!level || level.Get() != _levelViewInstance.Get()) co_return;
    Ui::PopupEvent* popups = popupEvent.Get();
    Ui::PopupGameOver* popup = popups ? popups->GetPopup<Ui::PopupGameOver>() : nullptr;
    // Raised even when there is no popup to show, but not for a level that was replaced during the
    // delay.
    eventLevelEnded.Invoke();
    if (!popup) co_return;
    Platform::Ref<LevelGenerator> self(this);
    popup->Open(
        [self] {
            if (self) self->ReviveLevel();
        },
        [self] {
            if (self) self->ReloadLevel();
        });
}

void LevelGenerator::OnBoardCleared() {
    eventLevelCleared.Invoke();
    StartCoroutine(IeOnBoardCleared(_levelViewInstance));
}

Platform::Task LevelGenerator::IeOnBoardCleared(Platform::Ref<ILevelView> level) {
    co_await Platform::WaitSeconds(kEndPopupDelay);
    // Held as a reference across the waits and checked on each poll; if the popups go away, the
    // wait ends.
    Platform::Ref<Ui::PopupEvent> popups = popupEvent;
    // Named, not a temporary of the await expression: the compiler mishandles the lifetime of
    // captured handles in such temporaries.
    std::function<bool()> giftClosed = [popups] { return !popups || !popups->BlockingPopupShowing(); };
    auto wait = Platform::WaitUntil(giftClosed);
    co_await wait;
    // Checked after both waits, since the level can be replaced during either.
    if (!level || level.Get() != _levelViewInstance.Get()) co_return;
    eventLevelEnded.Invoke();
    Ui::PopupGameResult* popup = popups ? popups->GetPopup<Ui::PopupGameResult>() : nullptr;
    if (!popup) co_return;
    Platform::Ref<LevelGenerator> self(this);
    popup->Open([self] {
        if (self) self->NextLevel();
    });
}

void LevelGenerator::LogPassedLevel() const {
    const int i = CurrentIndex();
    if (!Analytics::AnalyticController::Instance()) return;
    if (!Analytics::AnalyticControllerExtension::IsPassedLevelLogged(i)) return;
    Analytics::AnalyticControllerExtension::LogPassedLevel(i);
}

void LevelGenerator::NextLevel() {
    // Reads the current index, so it has to run before the index moves.
    LogPassedLevel();
    if (levelIndex) levelIndex->AddInt(1);
    GenerateBoard(CurrentIndex());
    eventNextLevel.Invoke();
}

void LevelGenerator::PreviousLevel() {
    LogPassedLevel();
    // At index 0 the step is left out and the first level starts over.
    if (levelIndex && levelIndex->Value() > 0) levelIndex->AddInt(-1);
    GenerateBoard(CurrentIndex());
    eventNextLevel.Invoke();
}

void LevelGenerator::ReloadLevel() {
    LogPassedLevel();
    GenerateBoard(CurrentIndex());
    // Raised for going back and reloading too, so listeners cannot take it as a step forward.
    eventNextLevel.Invoke();
}

void LevelGenerator::ReviveLevel() {
    // Keeps the same level and its subscriptions, so a second loss comes through OnLevelFailed
    // again.
    if (ILevelView* level = _levelViewInstance.Get()) level->ReviveBoard();
}

void LevelGenerator::SaveCurrentBoardData() {
    if (ILevelView* level = _levelViewInstance.Get()) level->SaveData();
}

}  // namespace GameComponents
