// The end of a level and what the shipped scenes wire, through the real app: the boosters once the
// last tile is picked, the chime of every cleared triple, and the event slots nothing listens to.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "persistence/data_manager.h"
#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "platform/audio.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "puzzle/button_help.h"
#include "puzzle/level_generator.h"
#include "puzzle/stacking_store_view.h"
#include "rewards/gift_popup_view.h"
#include "rewards/reward_store_view.h"
#include "scenes/game_content.h"
#include "scenes/puzzle_scene.h"
#include "services/ads_controller.h"
#include "shell/art_names.h"
#include "shell/auto_init.h"
#include "shell/money_views.h"
#include "shell/sound_manager.h"
#include "shell/startup_scene.h"
#include "shell/switch_view.h"
#include "shell/text_localize.h"
#include "shell/value_views.h"

using namespace Platform;
namespace Names = Content::AssetNames;
using GameComponents::CellView;
using GameComponents::LevelView;
using GameComponents::StackingStoreView;

namespace {

constexpr const char* kBoosters[] = {"booster_shuffle", "booster_undo", "booster_autopick"};
constexpr const char* kBoosterUses[] = {Names::kBoosterShuffle, Names::kBoosterUndo, Names::kBoosterAutoPick};

class PuzzleEndTest : public E2E::LevelGameTest {
  protected:
    // Taps a free tile on screen, one whose icon waits in the tray first; leaves the tray
    // sliding. False when no tile can be tapped.
    bool TapHelpful() {
        GameComponents::IBoardView* board = Level()->BoardView();
        std::vector<int> waiting;
        for (const auto& r : Tray()->Stack()) waiting.push_back(r->IconIndex());
        CellView* pick = nullptr;
        for (const auto& r : board->ActiveCells()) {
            auto* cell = dynamic_cast<CellView*>(r.Get());
            if (!cell || !cell->ActiveClick() || !board->IsTopCell(*cell)) continue;
            const bool matches = std::count(waiting.begin(), waiting.end(), cell->IconIndex()) > 0;
            if (!pick || matches) pick = cell;
            if (matches) break;
        }
        if (!pick) return false;
        ui().TapWorld(pick->Transform()->Position());
        return true;
    }
};

TEST_F(PuzzleEndTest, OnceTheLastTileIsPickedNoBoosterSpendsAUseOrTakesATileBack) {
    StartAtLevel(1);  // a level without the tutorial, with the booster bar shown
    const std::size_t tiles = BoardCount();
    for (int guard = 0; guard < 100 && BoardCount() > 1; ++guard) {
        ASSERT_TRUE(WaitTrayAtRest());
        ASSERT_TRUE(TapHelpful());
    }
    ASSERT_EQ(BoardCount(), 1u);
    ASSERT_TRUE(WaitTrayAtRest());
    ASSERT_FALSE(ui().IsOpen("PopupGameOver"));
    // A single tile has nothing to trade icons with: only the shuffle is off.
    for (const char* b : kBoosters)
        ASSERT_EQ(ui().FindButton(b)->IsInteractable(), std::string(b) != "booster_shuffle") << b;

    ASSERT_TRUE(TapHelpful());
    ASSERT_EQ(BoardCount(), 0u);
    ASSERT_FALSE(Tray()->AtRest()) << "the last tiles should still be on their way";
    for (const char* b : kBoosters) EXPECT_FALSE(ui().FindButton(b)->IsInteractable()) << b;
    // Pressed on screen, and reaching the booster by another way.
    ASSERT_TRUE(ui().PressButton("booster_undo"));
    for (const char* b : kBoosters) ui().FindObject(b)->GetComponent<GameComponents::ButtonHelp>()->OnClick();

    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    ASSERT_TRUE(WaitCoinsLanded());
    EXPECT_EQ(BoardCount(), 0u);
    EXPECT_TRUE(Tray()->Stack().empty());
    for (const char* uses : kBoosterUses)
        EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(uses)->Value(), 3) << uses;
    const double gold = 5.0 * static_cast<double>(tiles);
    EXPECT_DOUBLE_EQ(Asset<DataManager::MoneyStoreObject>(Content::PuzzleAssetNames::kGoldInLevel)->Value(),
                     gold);
    EXPECT_DOUBLE_EQ(Asset<DataManager::MoneyStoreObject>(Names::kGold)->Value(), gold);
}

// A booster that cannot act on the board as it is: its button is drawn greyed, a press on screen
// takes no use and a toast says why; the button comes back as soon as the booster can act.
TEST_F(PuzzleEndTest, ABoosterThatCannotActIsGreyedTakesNoUseAndSaysWhy) {
    StartAtLevel(1);
    auto tint = [this](const char* name) {
        return ui().FindButton(name)->gameObject()->GetComponent<Image>()->EffectiveTint();
    };
    auto uses = [this](const char* key) { return Asset<DataManager::SavedDataIntObject>(key)->Value(); };
    auto* undoText = Localization::FindText("booster_cannot_undo");
    auto* shuffleText = Localization::FindText("booster_cannot_shuffle");
    ASSERT_TRUE(undoText && shuffleText);

    ASSERT_FALSE(ui().FindButton("booster_undo")->IsInteractable()) << "nothing picked yet";
    EXPECT_NE(tint("booster_undo"), Color::White()) << "drawn greyed";
    ASSERT_FALSE(ui().ShowsText(undoText->Text()));
    ASSERT_TRUE(ui().PressButton("booster_undo"));
    ui().Wait(2);
    EXPECT_EQ(uses(Names::kBoosterUndo), 3);
    EXPECT_TRUE(ui().ShowsText(undoText->Text())) << "a toast says why";

    // One pick: undo can act, looks it, and takes a use.
    ASSERT_TRUE(TapHelpful());
    ASSERT_TRUE(WaitTrayAtRest());
    ASSERT_TRUE(ui().FindButton("booster_undo")->IsInteractable());
    EXPECT_EQ(tint("booster_undo"), Color::White());
    ASSERT_TRUE(ui().PressButton("booster_undo"));
    ASSERT_TRUE(WaitTrayAtRest());
    EXPECT_EQ(uses(Names::kBoosterUndo), 2);
    EXPECT_FALSE(ui().FindButton("booster_undo")->IsInteractable()) << "the history is empty again";

    // Down to one tile: a shuffle has nothing to trade icons with.
    for (int guard = 0; guard < 100 && BoardCount() > 1; ++guard) {
        ASSERT_TRUE(WaitTrayAtRest());
        ASSERT_TRUE(TapHelpful());
    }
    ASSERT_TRUE(WaitTrayAtRest());
    ASSERT_EQ(BoardCount(), 1u);
    EXPECT_NE(tint("booster_shuffle"), Color::White());
    ASSERT_TRUE(ui().PressButton("booster_shuffle"));
    ui().Wait(2);
    EXPECT_EQ(uses(Names::kBoosterShuffle), 3);
    EXPECT_TRUE(ui().ShowsText(shuffleText->Text()));
}

// An undo that took a tile back says nothing against itself, whether tapped or keyed; the press
// that empties the history is the press that acted.
TEST_F(PuzzleEndTest, AnUndoThatActedShowsNoRefusal) {
    const std::string refusal = Localization::FindText("booster_cannot_undo")->Text();
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "key 2" : "tap");
        StartAtLevel(1);
        const std::size_t before = BoardCount();
        const int uses = Asset<DataManager::SavedDataIntObject>(Names::kBoosterUndo)->Value();
        ASSERT_TRUE(TapHelpful());
        ASSERT_TRUE(WaitTrayAtRest());
        if (byKey)
            ui().PressKey(Key::Digit2);
        else
            ASSERT_TRUE(ui().PressButton("booster_undo"));
        ASSERT_TRUE(WaitTrayAtRest());
        ui().Wait(2);
        EXPECT_EQ(BoardCount(), before) << "the tile is back";
        EXPECT_EQ(Asset<DataManager::SavedDataIntObject>(Names::kBoosterUndo)->Value(), uses - 1);
        EXPECT_FALSE(ui().ShowsText(refusal));
    }
}

TEST_F(PuzzleEndTest, EveryClearedTripleChimesOnce) {
    auto* audio = dynamic_cast<NullAudioBackend*>(&Audio::Backend());
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(WaitPlayable());
    int triples = 0;
    Tray()->OnTripleDestroyed.Subscribe([&] { ++triples; });
    audio->ClearHistory();
    for (int guard = 0; guard < 100 && BoardCount() > 0; ++guard) {
        ASSERT_TRUE(WaitTrayAtRest());
        if (!TapHelpful()) ui().Wait(5);
        EXPECT_EQ(audio->CountPlayed(Art::kSoundClear), triples);
    }
    ASSERT_TRUE(ui().WaitUntil([this] { return Tray()->Stack().empty(); }));
    EXPECT_EQ(triples, 3);
    EXPECT_EQ(audio->CountPlayed(Art::kSoundClear), 3);

    // The sound switch mutes it like every other effect.
    Asset<DataManager::SavedDataBoolObject>(Names::kSoundOn)->SetValue(false);
    audio->ClearHistory();
    Tray()->eventPlaySoundDestroy.Invoke();
    ASSERT_EQ(audio->History().size(), 1u);
    EXPECT_EQ(audio->History()[0].volume, 0);
}

// --- event slots nothing listens to --------------------------------------------------------

// A slot of a component class that the shipped scenes leave unwired on purpose (on the
// components that the condition accepts, or on all of that class).
struct Unwired {
    std::function<const void*(Component*)> slotOf;  // the slot's address, when c is one of those
};

template <typename T, typename Slot>
Unwired Allow(Slot T::*slot, std::function<bool(const T&)> when = nullptr) {
    return {[slot, when](Component* c) -> const void* {
        auto* t = dynamic_cast<T*>(c);
        return t && (!when || when(*t)) ? &(t->*slot) : nullptr;
    }};
}

const std::vector<Unwired>& AllowedUnwired() {
    static const std::vector<Unwired> allowed = {
        // Start-up work is wired to the AutoInit objects of the scenes that need it.
        Allow(&Shell::StartupScene::initFunc),
        // The labels show the text form; nothing reacts to the gold label changing.
        Allow(&Ui::SavedIntObjectView::updateIntCallBack),
        Allow(&Ui::GoldView::onGoldChanged),
        // A debugging view of the free area; the game shows none.
        Allow(&LevelView::setupViewportPaddingData),
        // For the time challenge, which is not in the game yet.
        Allow(&GameComponents::LevelGenerator::eventLevelFailed),
        Allow(&GameComponents::LevelGenerator::eventLevelCleared),
        // A rewarded button's popup acts on success (and on failure to open) only.
        Allow(&AdsManager::ButtonReward::onRewardOpen),
        Allow(&AdsManager::ButtonReward::onRewardClosed),
        Allow(&AdsManager::ButtonReward::onRewardCancel),
        // The gift popups need nothing done as they open.
        Allow(&Ui::GiftPopupView::onOpen),
        // Only a wheel prize that can be of no use when won (the hourglass) has a stand-in.
        Allow(&Ui::PopupSpin::RewardStoreView::receiveInstead,
              std::function<bool(const Ui::PopupSpin::RewardStoreView&)>(
                  [](const Ui::PopupSpin::RewardStoreView& r) { return !r.usableNow; })),
        // A switch flips its saved value by itself; its button only gives the press look.
        Allow(&Button::onClick, std::function<bool(const Button&)>([](const Button& b) {
            return b.gameObject()->GetComponent<Ui::SwitchView>() != nullptr;
        })),
    };
    return allowed;
}

std::string PathOf(const GameObject* g) {
    std::string path = g->Name();
    for (const GameObject* p = g->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// Every event slot of every component below the roots (inactive ones and templates included)
// that nothing was wired to and that is not allowed to stay so, as "path: Type slot k of n",
// counting the component's slots in declaration order from 1 (those of base classes first).
std::vector<std::string> UnwiredSlots(const std::vector<const Scene*>& scenes) {
    std::map<const char*, bool> slots;
    EventSlotRegistry::ForEach(
        [&](const void* slot, bool wired) { slots[static_cast<const char*>(slot)] = wired; });
    std::vector<std::string> out;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        for (const auto& c : g->Components()) {
            const auto* begin = static_cast<const char*>(dynamic_cast<const void*>(c.get()));
            const auto first = slots.lower_bound(begin);
            const auto last = slots.lower_bound(begin + c->ComponentSize());
            const auto count = std::distance(first, last);
            int k = 0;
            for (auto it = first; it != last; ++it) {
                ++k;
                if (it->second) continue;
                const bool allowed =
                    std::any_of(AllowedUnwired().begin(), AllowedUnwired().end(),
                                [&](const Unwired& u) { return u.slotOf(c.get()) == it->first; });
                if (allowed) continue;
                const Component& component = *c;
                out.push_back(PathOf(g) + ": " + ShortTypeName(typeid(component)) + " slot " +
                              std::to_string(k) + " of " + std::to_string(count));
            }
        }
        for (const auto& child : g->Children()) walk(child.get());
    };
    for (const Scene* s : scenes)
        for (const auto& root : s->Roots()) walk(root.get());
    return out;
}

TEST_F(PuzzleEndTest, EveryEventSlotOfTheShippedScenesIsWiredOrMeantToBeFree) {
    ASSERT_TRUE(WaitPlayable());
    // The game scene with a level being played, its popups and the objects kept from the start.
    std::vector<std::string> unwired = UnwiredSlots({world().ActiveScene(), &world().PersistentScene()});
    // The start-up scene as it is built, before it moves on.
    world().LoadSceneNow(0);
    const std::vector<std::string> startup = UnwiredSlots({world().ActiveScene()});
    unwired.insert(unwired.end(), startup.begin(), startup.end());
    std::sort(unwired.begin(), unwired.end());
    unwired.erase(std::unique(unwired.begin(), unwired.end()), unwired.end());
    std::string list;
    for (const std::string& s : unwired) list += "\n  " + s;
    EXPECT_TRUE(unwired.empty()) << unwired.size() << " event slots nothing listens to:" << list;
}

}  // namespace
