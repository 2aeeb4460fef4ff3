// The lucky wheel: the wheel drawn in code with its eight sectors, the pointer and its tick, the
// spin button (free, or after a rewarded advertisement) with the bank's wait under it, and the
// spin entry on the game screen with its red dot and wait timer. Also the rewards' data assets
// and what each reward of the tables grants.
#include <cmath>
#include <numbers>

#include "persistence/data_storage.h"
#include "persistence/money.h"
#include "pets/i_pets.h"
#include "pets/pet_data.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "puzzle/autoplay.h"
#include "rewards/free_spin_card_time_view.h"
#include "rewards/rewards_autoplay.h"
#include "scenes/content_catalogue.h"
#include "scenes/farm_scene.h"
#include "scenes/game_content.h"
#include "scenes/rewards_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "services/service_assets.h"
#include "shell/art_names.h"
#include "shell/sound_manager.h"
#include "shell/sound_volume_control.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_spin", {"close_button", "close_font",    "controls",      "entry_dot",
                                      "entry_icon",   "entry_spin",    "entry_timer",   "entry_timer_font",
                                      "face",         "face_avatar",   "face_count",    "face_font",
                                      "face_radius",  "header",        "mock_radius",   "panel",
                                      "pointer",      "pointer_inner", "pointer_outer", "small_font",
                                      "spin_button",  "spins_left",    "title",         "title_font",
                                      "wait_font",    "wait_label",    "wheel"});

using namespace RewardAssetNames;

// A label whose text is a translated format with "{0}"; `apply` gets the format in the current
// language now and on every language change.
template <typename Target>
void FollowFormat(Target* target, const char* key, std::function<void(Target&, std::string)> apply) {
    // The component is added to the target's own object, so the two belong together. The word
    // template is required by the language here, because the type of target depends on the
    // template parameter.
    auto* dynamic = target->gameObject()->template AddComponent<Localization::TextLocalizeDynamic>();
    dynamic->data = Localization::FindText(key);
    dynamic->action.AddListener(target, std::move(apply));
}

void PlaySound(const char* clipName) {
    if (auto* sounds = Shared().soundManagerEvent) sounds->PlayEffect(Platform::AudioClip::Named(clipName));
}

// An hour of the wheel's or the daily reward's time skip.
constexpr double kTimeSkipSeconds = 3600;

// The egg on the nest that still has a wait to cut short, if any.
Pet::IEggData* IncubatingEgg() {
    Pet::EggDataStore* eggs = Farm().eggs;
    if (!eggs) return nullptr;
    for (Pet::IEggData* egg : eggs->Data())
        if (egg && egg->Owned() && !egg->CanOpen() && egg->SecondRemained() > 0) return egg;
    return nullptr;
}

}  // namespace

const RewardAssets& SharedRewards() {
    return Located<RewardAssets>("rewards");
}

void CreateRewardAssets() {
    auto* gameData = Shared().gameData;
    const Rewards::SpinTable& spin = Catalogue().spin;
    const Rewards::DailyTable& daily = Catalogue().daily;
    for (const std::string& p : Catalogue().rewardProblems) Platform::Log::Error("{0}", p);
    RewardAssets* assets = Platform::Assets::Provide<RewardAssets>();

    auto* count = Platform::Assets::Create<DataManager::SavedDataIntObject>(kSpinCount);
    assets->spinCount = count;
    count->sourceData = gameData;
    count->dataKey = kSpinCount;
    count->defaultValue = 0;
    count->lowest = 0;
    count->highest = DataManager::kMaxSavedCount;
    auto* bank = Platform::Assets::Create<Rewards::SpinTimeDataStore>(kSpinTimeDataStore);
    bank->sourceData = gameData;
    bank->dataKey = spin.dataKey;
    bank->waitSeconds = spin.waitSeconds;
    bank->buffSpinCount = spin.buffSpinCount;
    assets->spinBank = bank;

    auto* manager = Platform::Assets::Create<Rewards::DailyRewardManager>(kDailyRewardManager);
    assets->dailyRewardManager = manager;
    manager->dataStore = gameData;
    int day = 0;
    for (const Rewards::RewardEntry& entry : daily.days) {
        auto* data =
            Platform::Assets::Create<Rewards::DailyRewardData>("DailyReward" + std::to_string(++day));
        data->avatar = Platform::Sprite{Rewards::RewardPicture(entry)};
        data->count = entry.count;
        data->actionReceive.AddListener(GrantReward(entry));
        manager->listData.emplace_back(data);
    }
}

std::function<void()> GrantReward(const Rewards::RewardEntry& entry) {
    const int count = entry.count;
    auto booster = [count](DataManager::SavedDataIntObject* saved) -> std::function<void()> {
        Platform::Ref<DataManager::SavedDataIntObject> uses(saved);
        return [uses, count] {
            if (uses) uses->AddInt(count);
        };
    };
    auto money = [count](DataManager::MoneyStoreObject* saved) -> std::function<void()> {
        Platform::Ref<DataManager::MoneyStoreObject> store(saved);
        return [store, count] {
            if (store) store->SetMoney(store->Money() + count);
        };
    };
    const SharedAssets& shared = Shared();
    switch (entry.kind) {
        case Rewards::RewardKind::Gold:
            return money(shared.gold);
        case Rewards::RewardKind::Hearts:
            return money(shared.hearts);
        case Rewards::RewardKind::BoosterShuffle:
            return booster(shared.shuffle.uses);
        case Rewards::RewardKind::BoosterUndo:
            return booster(shared.undo.uses);
        case Rewards::RewardKind::BoosterAutoPick:
            return booster(shared.autoPick.uses);
        case Rewards::RewardKind::TimeSkip: {
            // A prize already won: it goes straight onto the egg, with no advertisement of its
            // own. The wheel checks there is an egg before it shows this prize (else it pays
            // gold); should the egg hatch in between, the log says the hour found nothing.
            Platform::Ref<Pet::PetAreaViewInstance> farm(Farm().areaInstance);
            const double seconds = kTimeSkipSeconds * count;
            return [farm, seconds] {
                Pet::IEggData* egg = IncubatingEgg();
                if (!egg) {
                    Platform::Log::Warning("Time skip of {0} s found no egg hatching", seconds);
                    return;
                }
                Platform::Log::Info("Time skip of {0} s on egg {1}", seconds, egg->Id());
                // A farm on screen with this egg on its nest shows the hour flying off too.
                Pet::IPetAreaView* area = farm ? farm->Instance() : nullptr;
                if (area && area->CurrentEggData() == egg) {
                    const Localization::TextLocalizeData* label = Localization::FindText("time_skip_label");
                    area->SkipTime(seconds, label ? label->Text() : std::string("-1h"));
                } else {
                    egg->SkipTime(seconds);
                }
            };
        }
    }
    return [] {};
}

namespace {

// The popup, with the bank's events pumped while the wheel is open and a day that passed topping
// the free spins up.
Ui::PopupSpin::PopupSpin* MakeSpinPopup(Platform::GameObject* popupRoot, const Rewards::SpinTable& table) {
    const RewardAssets& assets = SharedRewards();
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupSpin", Fill());
    auto* popup = root->AddComponent<Ui::PopupSpin::PopupSpin>();
    popup->popupEvent = Shared().popupEvent;
    popup->spinCountData = assets.spinCount;
    popup->spinTimeDataStore = assets.spinBank;
    popup->spinCurve = table.spinCurve;
    root->AddComponent<Rewards::SpinTimeDataStoreHelper>()->target = assets.spinBank;
    auto* topUp = root->AddComponent<Rewards::AutoIncreaseSpinCountInDay>();
    topUp->dataStore = Shared().gameData;
    topUp->spinCount = assets.spinCount;
    MakeDim(root);
    return popup;
}

// One sector: its edge rides on the wheel, its face (picture and amount) stays upright above it.
Ui::PopupSpin::RewardStoreView* MakeWheelSector(Platform::GameObject* faceLayer, const UiSpec& ui,
                                                const Rewards::SpinTable& table,
                                                const Ui::PopupSpin::WheelGeometry& geometry,
                                                Platform::GameObject& wheel, int i) {
    const Rewards::RewardEntry& entry = table.sectors[static_cast<std::size_t>(i)];
    Platform::GameObject* mock = geometry.AddEdge(wheel, i);
    Platform::GameObject* face = MakeGroup(faceLayer, "Sector" + std::to_string(i), ui.Rect("face"));
    auto* sector = face->AddComponent<Ui::PopupSpin::RewardStoreView>();
    sector->mockPointView = mock;
    sector->count = entry.count;
    sector->avatar = Platform::Sprite{Rewards::RewardPicture(entry)};
    sector->avatarView = MakeImage(face, "Avatar", ui.Rect("face_avatar"), sector->avatar.name);
    sector->countView =
        MakeText(face, "Count", ui.Rect("face_count"), "", static_cast<int>(ui.Number("face_font")));
    sector->countView->color = Platform::Color::White();
    sector->countView->outlineColor = {0.2f, 0.1f, 0.05f, 0.8f};
    sector->receiveReward.AddListener(GrantReward(entry));
    if (entry.kind == Rewards::RewardKind::TimeSkip) {
        // With no egg hatching an hour off the wait is worth nothing: its gold instead.
        sector->usableNow = [] { return IncubatingEgg() != nullptr; };
        sector->insteadAvatar = Platform::Sprite{Art::kCoin};
        sector->insteadCount = table.timeSkipGold * entry.count;
        sector->insteadNote = Localization::FindText("spin_time_skip_as_gold");
        sector->receiveInstead.AddListener(
            GrantReward({Rewards::RewardKind::Gold, table.timeSkipGold * entry.count, ""}));
    }
    return sector;
}

// The pointer at the top, whose segment crosses the rim, and its tick.
void MakePointer(Platform::GameObject* wheelPlace, const UiSpec& ui, const Rewards::SpinTable& table,
                 const Ui::PopupSpin::WheelGeometry& geometry, Ui::PopupSpin::PopupSpin* popup) {
    Platform::Image* pointer = MakeImage(wheelPlace, "Pointer", ui.Rect("pointer"), Art::kSpinPointer);
    auto* arrow = pointer->gameObject()->AddComponent<Ui::PopupSpin::SpinArrowView>();
    arrow->minPitch = table.minPitch;
    arrow->maxPitch = table.maxPitch;
    arrow->maxTime = table.maxTime;
    geometry.AddPointerSegment(*wheelPlace, *arrow);
    auto* tick = pointer->gameObject()->AddComponent<Platform::AudioSource>();
    tick->clip = Platform::AudioClip::Named(Art::kSoundSpinTick);
    auto* tickVolume = pointer->gameObject()->AddComponent<SoundManager::SoundVolumeControl>();
    tickVolume->switchBool = Shared().soundOn;
    tickVolume->source = tick;
    arrow->popSoundPlayer = tick;
    popup->arrowView = arrow;
    popup->onStopped.AddListener([] { PlaySound(Art::kSoundSpinWin); });
}

// The wheel turns about its centre; the sector edges ride on it.
Platform::GameObject* MakeWheel(Platform::GameObject* panel, const UiSpec& ui,
                                const Rewards::SpinTable& table, Ui::PopupSpin::PopupSpin* popup) {
    Platform::GameObject* wheelPlace = MakeGroup(panel, "WheelPlace", ui.Rect("wheel"));
    Platform::Image* wheel = MakeImage(wheelPlace, "Wheel", Fill(), Art::kSpinWheel);
    popup->circleView = wheel->gameObject();
    const Ui::PopupSpin::WheelGeometry geometry{static_cast<int>(table.sectors.size()),
                                                ui.Number("mock_radius"), ui.Number("pointer_inner"),
                                                ui.Number("pointer_outer")};
    auto* faces = wheelPlace->AddComponent<Ui::PopupSpin::WheelFaces>();
    faces->circleView = wheel->gameObject();
    faces->radius = ui.Number("face_radius");
    Platform::GameObject* faceLayer = MakeGroup(wheelPlace, "Faces", Fill());
    for (int i = 0; i < geometry.sectors; ++i) {
        auto* sector = MakeWheelSector(faceLayer, ui, table, geometry, *wheel->gameObject(), i);
        popup->rewardStoreViews.emplace_back(sector);
        faces->faces.emplace_back(sector->gameObject()->GetComponent<Platform::RectTransform>());
        faces->middleDegrees.push_back(geometry.MiddleDegrees(i));
    }
    faces->Place();
    popup->wheelFaces = faces;
    MakePointer(wheelPlace, ui, table, geometry, popup);
    return wheelPlace;
}

// The same button spins for free (its own label) or after an advertisement (the ad mark); the
// press decides: a free spin at once, else the advertisement, whose success spins.
Platform::Button* MakeSpinButton(Platform::GameObject* active, const UiSpec& ui,
                                 Ui::PopupSpin::PopupSpin* popup) {
    DataManager::SavedDataIntObject* spinCount = SharedRewards().spinCount;
    RewardButton spinButton = MakeRewardButton(active, "SpinButton", ui.Rect("spin_button"), "");
    Platform::GameObject* freeLabel =
        MakeLabel(spinButton.button->gameObject(), "FreeLabel", Fill(), "spin_free", 42)->gameObject();
    freeLabel->GetComponent<Platform::Text>()->color = Platform::Color::White();
    Platform::GameObject* adsLabel = MakeGroup(spinButton.button->gameObject(), "AdsLabel", Fill());
    MakeLabel(adsLabel, "Label", Fill(), "spin_watch", 42)->color = Platform::Color::White();
    if (spinButton.adsIcon) spinButton.adsIcon->SetParent(adsLabel);
    auto* buttonSpin = spinButton.button->gameObject()->AddComponent<Ui::PopupSpin::ButtonSpin>();
    buttonSpin->spinCountData = spinCount;
    buttonSpin->textView = freeLabel;
    buttonSpin->adsView = adsLabel;
    spinButton.button->onClick.Clear();
    spinButton.button->onClick.AddListener(buttonSpin, &Ui::PopupSpin::ButtonSpin::OnClick);
    buttonSpin->spinAction.AddListener(popup, &Ui::PopupSpin::PopupSpin::Spin);
    buttonSpin->watchRewardAndSpinAction.AddListener(spinButton.reward,
                                                     &AdsManager::ButtonReward::ShowReward);
    spinButton.reward->onRewardSuccess.AddListener(popup, &Ui::PopupSpin::PopupSpin::Spin);
    // A free spin is offered whatever the advertisements do: the look follows the count then.
    Platform::Ref<Platform::Image> look(spinButton.button->gameObject()->GetComponent<Platform::Image>());
    Platform::Ref<DataManager::SavedDataIntObject> countRef(spinCount);
    spinButton.reward->onRewardNotReady.AddListener([look, countRef] {
        if (look && countRef && countRef->Value() > 0) look->sprite = Platform::Sprite{Art::kButtonGreen};
    });
    return spinButton.button;
}

// How many spins are left (free, or paid by an advertisement) under the button.
void MakeSpinsLeft(Platform::GameObject* active, const UiSpec& ui, Ui::PopupSpin::ButtonSpinGroup* group) {
    Platform::Text* left =
        MakeText(active, "SpinsLeft", ui.Rect("spins_left"), "", static_cast<int>(ui.Number("small_font")));
    group->spinCountData = SharedRewards().spinCount;
    FollowFormat<Ui::PopupSpin::ButtonSpinGroup>(group, "spin_left",
                                                 [](Ui::PopupSpin::ButtonSpinGroup& g, std::string f) {
                                                     g.freeFormat = std::move(f);
                                                     if (g.IsActiveAndEnabled()) g.UpdateView();
                                                 });
    FollowFormat<Ui::PopupSpin::ButtonSpinGroup>(group, "spin_left_ad",
                                                 [](Ui::PopupSpin::ButtonSpinGroup& g, std::string f) {
                                                     g.adFormat = std::move(f);
                                                     if (g.IsActiveAndEnabled()) g.UpdateView();
                                                 });
    group->availableSpinCountString.AddListener(
        left, std::function<void(Platform::Text&, std::string)>(
                  [](Platform::Text& label, std::string text) { label.text = std::move(text); }));
}

// The bank's wait for the next spin, shown while none is left.
void MakeSpinWait(Platform::GameObject* waiting, const UiSpec& ui) {
    Platform::Text* wait =
        MakeText(waiting, "Wait", ui.Rect("wait_label"), "", static_cast<int>(ui.Number("wait_font")));
    auto* waitView = waiting->AddComponent<Rewards::FreeSpinCardTimeView>();
    waitView->spinTimeDataStore = SharedRewards().spinBank;
    waitView->detailsView = wait;
    FollowFormat<Rewards::FreeSpinCardTimeView>(waitView, "spin_next_in",
                                                [](Rewards::FreeSpinCardTimeView& v, std::string f) {
                                                    v.textFormFormat = std::move(f);
                                                    v.Refresh();
                                                });
}

// The spin button with the spins left while a spin is ready, the wait otherwise.
Platform::Button* MakeSpinControls(Platform::GameObject* panel, const UiSpec& ui,
                                   Ui::PopupSpin::PopupSpin* popup) {
    Platform::GameObject* controls = MakeGroup(panel, "SpinControls", ui.Rect("controls"));
    auto* group = controls->AddComponent<Ui::PopupSpin::ButtonSpinGroup>();
    group->spinTimeDataStore = SharedRewards().spinBank;
    Platform::GameObject* groupView = MakeGroup(controls, "View", Fill());
    group->view = groupView;
    Platform::GameObject* active = MakeGroup(groupView, "Ready", Fill());
    Platform::GameObject* waiting = MakeGroup(groupView, "Waiting", Fill());
    group->groupActive = active;
    group->groupInactive = waiting;
    popup->buttonSpinGroup = group;
    Platform::Button* spinButton = MakeSpinButton(active, ui, popup);
    MakeSpinsLeft(active, ui, group);
    MakeSpinWait(waiting, ui);
    return spinButton;
}

// The wait timer on the entry, only while the player must wait: the bank's next spin is no wait
// while one is ready.
void MakeEntryTimer(Platform::GameObject* entry, const UiSpec& ui) {
    Platform::Text* timer = MakeText(entry, "WaitTimer", ui.Rect("entry_timer"), "",
                                     static_cast<int>(ui.Number("entry_timer_font")));
    timer->color = Platform::Color::White();
    timer->outlineColor = {0.1f, 0.05f, 0.1f, 0.8f};
    Platform::GameObject* timerHolder = MakeGroup(entry, "Timer", Fill());
    auto* timerView = timerHolder->AddComponent<Rewards::FreeSpinCardTimeView>();
    timerView->spinTimeDataStore = SharedRewards().spinBank;
    timerView->detailsView = timer;
    timerView->textFormFormat = "{0}";
    timerView->onlyWhileWaiting = true;
}

// The entry on the game screen: the wheel's icon, the red dot for a free spin and the wait.
Platform::Button* MakeSpinEntry(const GameScene& game, const UiSpec& ui, const Rewards::SpinTable& table,
                                Ui::PopupSpin::PopupSpin* popup, RewardsScene& out) {
    const RewardAssets& assets = SharedRewards();
    Platform::Button* button = MakeButton(game.topBar ? game.topBar : game.canvas, "SpinEntry",
                                          ui.Rect("entry_spin"), "", Art::kButtonRound);
    Platform::GameObject* entry = button->gameObject();
    MakeImage(entry, "Icon", ui.Rect("entry_icon"), Art::kSpinWheel);
    Platform::Image* dot = MakeImage(entry, "RedDot", ui.Rect("entry_dot"), Art::kBadge);
    auto* entryView = entry->AddComponent<Rewards::ButtonOpenSpinPopupView>();
    entryView->redDot = dot->gameObject();
    entryView->requireLevelIndex = table.requireLevelIndex;
    entryView->spinCount = assets.spinCount;
    entryView->levelIndex = Shared().levelIndex;
    entryView->spinTimeDataStore = assets.spinBank;
    out.spinEntryView = entryView;
    // Its own pump of the bank's events, and the daily top-up when the game screen comes up.
    entry->AddComponent<Rewards::SpinTimeDataStoreHelper>()->target = assets.spinBank;
    auto* entryTopUp = entry->AddComponent<Rewards::AutoIncreaseSpinCountInDay>();
    entryTopUp->dataStore = Shared().gameData;
    entryTopUp->spinCount = assets.spinCount;
    MakeEntryTimer(entry, ui);
    Platform::Ref<Ui::PopupSpin::PopupSpin> popupRef(popup);
    button->onClick.AddListener([popupRef] {
        if (popupRef && !popupRef->Showing()) popupRef->Open();
    });
    return button;
}

// In a bot run, the errand that takes the daily reward and the day's spin.
void AddRewardsAutoplay(Platform::GameObject* systems, const PuzzleScene& puzzle, const RewardsScene& out) {
    auto* errand = systems->AddComponent<Rewards::RewardsAutoplay>();
    errand->stopAt = Rewards::RewardsAutoplaySettings().stopAt;
    errand->spinEntry = out.spinEntry;
    errand->spinButton = out.spinFreeButton;
    errand->spinClose = out.spinCloseButton;
    errand->spin = out.spin;
    errand->spinCount = SharedRewards().spinCount;
    errand->bank = SharedRewards().spinBank;
    errand->daily = out.daily;
    errand->autoShow = out.autoShow;
    errand->dailyCollect = out.dailyCollectButton;
    errand->dailyClose = out.dailyCloseButton;
    errand->gift = puzzle.giftDouble;
    errand->giftClaim = puzzle.giftDoubleClaimButton;
    errand->giftDouble = puzzle.giftDoubleTwiceButton;
    errand->timeTravel = puzzle.timeTravel;
    errand->timeTravelSkip = puzzle.timeTravelSkipButton;
    errand->timeTravelClose = puzzle.timeTravelCloseButton;
    errand->adsManager = SharedPuzzle().services.adsManager;
}

}  // namespace

void BuildPopupSpin(GameScene& game, RewardsScene& out) {
    const UiSpec ui = UiSpec::Load("popup_spin");
    const Rewards::SpinTable& table = Catalogue().spin;
    Ui::PopupSpin::PopupSpin* popup = MakeSpinPopup(game.popupRoot, table);
    Platform::GameObject* panel = MakeTitledPanel(popup->gameObject(), ui, "spin_title", 52);
    out.spinCloseButton = MakeCloseCross(panel, ui);
    out.spinCloseButton->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    MakeWheel(panel, ui, table, popup);
    out.spinFreeButton = MakeSpinControls(panel, ui, popup);
    out.spin = popup;
    out.spinEntry = MakeSpinEntry(game, ui, table, popup, out);
}

RewardsScene BuildRewardsScene(GameScene& game, PuzzleScene& puzzle) {
    RewardsScene out;
    if (!game.popupRoot) return out;
    BuildPopupSpin(game, out);
    BuildPopupDailyReward(game, puzzle, out);
    // The entries step aside while the wheel turns, so no second spin can be asked for.
    if (Platform::GameObject* systems = game.scene->FindRoot("Systems")) {
        auto* hide = systems->AddComponent<Rewards::HideWhileSpinning>();
        hide->popup = out.spin;
        if (out.spinEntry) hide->entries.emplace_back(out.spinEntry->gameObject());
        if (out.dailyEntry) hide->entries.emplace_back(out.dailyEntry->gameObject());
        if (Puzzle::AutoplaySettings().enabled) AddRewardsAutoplay(systems, puzzle, out);
    }
    return out;
}

}  // namespace Content
