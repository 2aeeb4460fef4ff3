// What the player sees and hears beyond the rules, through the real app: the knock of a tile
// that cannot be picked, the nearly full tray, the win's confetti and fanfare, and the first
// level's help.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "level_fixture.h"
#include "persistence/saved_data_object.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "puzzle/end_popups.h"
#include "puzzle/level_generator.h"
#include "puzzle/level_tutorial.h"
#include "puzzle/stacking_store_view.h"
#include "scenes/game_content.h"
#include "shell/art_names.h"
#include "shell/pop_sound_player.h"
#include "shell/text_localize.h"

using namespace Platform;
namespace Names = Content::AssetNames;
using GameComponents::CellView;
using GameComponents::LevelView;
using GameComponents::StackingStoreView;

namespace {

class FeedbackTest : public E2E::LevelGameTest {
  protected:
    // The cast holds because Start installs a NullAudioBackend. Each Start makes a new one, so the
    // backend is fetched on every call rather than kept.
    NullAudioBackend& Audio() { return *dynamic_cast<NullAudioBackend*>(&Audio::Backend()); }
    // A free tile in play; with matching, one whose icon waits in the tray (else any), without,
    // one whose icon is not in the tray yet.
    CellView* FreeTile(bool matching) {
        GameComponents::IBoardView* board = Level()->BoardView();
        // Icons may repeat here; only whether an icon occurs at all matters below.
        std::vector<int> waiting;
        for (const auto& r : Tray()->Stack()) waiting.push_back(r->IconIndex());
        CellView* any = nullptr;
        for (const auto& r : board->ActiveCells()) {
            auto* cell = dynamic_cast<CellView*>(r.Get());
            // A tile is free only if it takes clicks and nothing lies on it; either test alone
            // would let through tiles that cannot be picked.
            if (!cell || !cell->ActiveClick() || !board->IsTopCell(*cell)) continue;
            const bool inTray = std::count(waiting.begin(), waiting.end(), cell->IconIndex()) > 0;
            // With icons 3 and 7 in the tray, matching returns the first free tile showing 3 or 7,
            // and without it the first one showing something else.
            if (inTray == matching) return cell;
            if (!any) any = cell;
        }
        // With an empty tray, matching falls back to the first free tile. Without matching there
        // is no fallback: null means that every free tile's icon is already waiting.
        return matching ? any : nullptr;
    }
    // Gives the first tile that has something on top of it, or null when the board has no covered
    // tile left.
    CellView* CoveredTile() {
        GameComponents::IBoardView* board = Level()->BoardView();
        for (const auto& r : board->ActiveCells()) {
            auto* cell = dynamic_cast<CellView*>(r.Get());
            if (cell && !board->IsTopCell(*cell)) return cell;
        }
        return nullptr;
    }
};

// StartAtLevel counts from zero, so this is level 17. The tests need its covered tiles, and enough
// different icons to fill the tray without a match.
constexpr int kLayeredLevel = 16;

TEST_F(FeedbackTest, ATileThatCannotBePickedKnocksOnceAndAFreeOneDoesNot) {
    StartAtLevel(kLayeredLevel);
    CellView* covered = CoveredTile();
    ASSERT_NE(covered, nullptr);
    // Sounds played while the level started must not count.
    Audio().ClearHistory();
    // The press goes straight to the tile, since a tap on the screen could land on the tile that
    // covers it.
    covered->OnPress();
    EXPECT_EQ(Audio().CountPlayed(Art::kSoundBlocked), 1);
    EXPECT_TRUE(covered->Shaking());
    ui().WaitSeconds(0.5f);
    EXPECT_FALSE(covered->Shaking());

    CellView* free = FreeTile(true);
    ASSERT_NE(free, nullptr);
    free->OnPress();
    // The history was not cleared, so the 1 is still the knock of the covered tile.
    EXPECT_EQ(Audio().CountPlayed(Art::kSoundBlocked), 1) << "a free tile is picked without a knock";
    EXPECT_EQ(Tray()->Stack().size(), 1u);

    // The knock is an effect: the sound switch mutes it.
    Asset<DataManager::SavedDataBoolObject>(Names::kSoundOn)->SetValue(false);
    Audio().ClearHistory();
    // Looked up again because the pick may have uncovered the earlier tile.
    covered = CoveredTile();
    ASSERT_NE(covered, nullptr);
    covered->OnPress();
    ASSERT_EQ(Audio().CountPlayed(Art::kSoundBlocked), 1);
    // Muting does not skip the sound: it is still played and counted, but at volume 0.
    EXPECT_EQ(Audio().History().back().volume, 0);
}

TEST_F(FeedbackTest, ANearlyFullTrayGlowsAndPicksInAnotherVoiceUntilSlotsFreeUp) {
    StartAtLevel(kLayeredLevel);
    StackingStoreView* tray = Tray();
    const int max = tray->MaxStackCount();
    auto* pop = Asset<SoundManager::PopSoundPlayerEvent>(Names::kPopSoundPlayerEvent)->Instance();
    ASSERT_NE(pop, nullptr);
    // Every pick has a new icon, so no three of a kind can clear and each one takes a slot. With 7
    // slots, 5 picks leave 2 free. The checks run before the pick, so the last round still sees 3
    // free slots and no warning.
    for (int picked = 0; picked < max - 2; ++picked) {
        EXPECT_FALSE(tray->NearlyFull()) << picked;
        EXPECT_EQ(pop->source->clip.name, Art::kSoundPick) << picked;
        ASSERT_TRUE(WaitTrayAtRest());
        CellView* cell = FreeTile(false);
        ASSERT_NE(cell, nullptr);
        cell->OnPress();
    }
    ASSERT_TRUE(WaitTrayAtRest());
    ASSERT_EQ(tray->FreeSlots(), 2);
    EXPECT_TRUE(tray->NearlyFull());
    // The glow belongs on the slots still free: with 7 slots, indexes 5 and 6.
    for (int k = max - 2; k < max; ++k) {
        ASSERT_NE(tray->WarningGlow(k), nullptr);
        EXPECT_TRUE(tray->WarningGlow(k)->gameObject()->ActiveInHierarchy()) << k;
        EXPECT_EQ(tray->WarningGlow(k)->sprite.name, Art::kTrayWarning);
    }
    // This slot holds the last picked tile, so its glow stays off.
    EXPECT_FALSE(tray->WarningGlow(max - 3)->gameObject()->ActiveInHierarchy());
    // The next pick sounds in the warning voice.
    Audio().ClearHistory();
    FreeTile(false)->OnPress();
    EXPECT_EQ(Audio().CountPlayed(Art::kSoundPickWarn), 1);
    EXPECT_EQ(Audio().CountPlayed(Art::kSoundPick), 0);
    ASSERT_TRUE(WaitTrayAtRest());

    // Two undos leave three free slots: the warning goes.
    ASSERT_TRUE(ui().PressButton("booster_undo"));
    ASSERT_TRUE(WaitTrayAtRest());
    EXPECT_TRUE(tray->NearlyFull()) << "one tile back leaves two free slots";
    // With 7 slots, the warned pick made 6 tiles. The first undo leaves 5, which is still nearly
    // full, and the second leaves 4, so 3 slots are free.
    ASSERT_TRUE(ui().PressButton("booster_undo"));
    ASSERT_TRUE(WaitTrayAtRest());
    ASSERT_EQ(tray->FreeSlots(), 3);
    EXPECT_FALSE(tray->NearlyFull());
    for (int k = 0; k < max; ++k) EXPECT_FALSE(tray->WarningGlow(k)->gameObject()->ActiveInHierarchy()) << k;
    EXPECT_EQ(pop->source->clip.name, Art::kSoundPick);
}

TEST_F(FeedbackTest, AWinCelebratesWithConfettiAndAFanfareALossDoesNot) {
    StartAtLevel(1);
    // The confetti is inactive before the win, so the lookup has to include inactive objects.
    auto* confetti = ui().FindObject("Confetti", true)->GetComponent<Ui::ConfettiView>();
    ASSERT_NE(confetti, nullptr);
    Audio().ClearHistory();
    // Picking icons that already wait in the tray completes threes before it fills. When no tile
    // is free the loop waits a little, and the guard ends a level that would never finish.
    for (int guard = 0; guard < 200 && !ui().IsOpen("PopupGameResult"); ++guard) {
        ASSERT_TRUE(WaitTrayAtRest());
        if (CellView* cell = FreeTile(true))
            cell->OnPress();
        else
            ui().Wait(5);
    }
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameResult"); }, 600));
    EXPECT_TRUE(confetti->Active());
    EXPECT_GT(confetti->emitter->ParticleCount(), 20);
    EXPECT_EQ(Audio().CountPlayed(Art::kSoundFanfare), 1);
    // The paper falls in front of the panel: it is the popup's last child but for the invisible
    // guard that holds off taps for a moment after the popup opens.
    const auto& siblings = confetti->gameObject()->Parent()->Children();
    // The walk goes from the last child backwards past any InputGuard; the first other child must
    // be the confetti.
    auto last = siblings.rbegin();
    while (last != siblings.rend() && (*last)->Name() == "InputGuard") ++last;
    ASSERT_NE(last, siblings.rend());
    EXPECT_EQ(last->get(), confetti->gameObject());
    ui().WaitSeconds(4);
    EXPECT_FALSE(confetti->Active()) << "the paper has fallen";

    // A filled tray ends in the game over, quietly.
    StartAtLevel(kLayeredLevel);
    // Fetched again after the level change, so that the old pointer need not outlive it.
    confetti = ui().FindObject("Confetti", true)->GetComponent<Ui::ConfettiView>();
    Audio().ClearHistory();
    // New icons only, so nothing clears and the tray must fill. Leaving the loop early is no
    // failure in itself; the wait for PopupGameOver decides.
    for (int guard = 0; guard < 50 && !ui().IsOpen("PopupGameOver"); ++guard) {
        if (!WaitTrayAtRest()) break;
        CellView* cell = FreeTile(false);
        if (!cell) break;
        cell->OnPress();
    }
    ASSERT_TRUE(ui().WaitUntil([this] { return ui().IsOpen("PopupGameOver"); }, 600));
    EXPECT_FALSE(confetti->Active());
    EXPECT_EQ(Audio().CountPlayed(Art::kSoundFanfare), 0);
}

TEST_F(FeedbackTest, TheFirstLevelShowsOneLineAboveTheBoardAndTheHandBesideTheTile) {
    StartAtLevel(0);
    GameObject* line = Level()->gameObject()->Find("FirstLevelLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->ActiveInHierarchy());
    EXPECT_EQ(line->GetComponent<TextRenderer>()->text, "Tap three of a kind");
    // The second of the two bounds is the upper corner, so its y is the top edge of the board.
    const auto bounds = Level()->BoardView()->GetBounds();
    EXPECT_GT(line->Position().y, bounds.second.y) << "above the board's top row";

    auto* guide = Level()->gameObject()->GetComponentInChildren<GameComponents::LevelTutorialView>();
    ASSERT_NE(guide, nullptr);
    GameObject* hand = guide->handView.Get();
    ASSERT_TRUE(ui().WaitUntil([hand] { return hand->ActiveInHierarchy(); }, 120));
    // The tile the hand shows is the nearest clickable one; the icon is left in sight.
    const CellView* shown = nullptr;
    // Starts far above any real distance, so the first clickable tile always replaces it.
    float best = 1e9f;
    for (const auto& r : Level()->BoardView()->ActiveCells()) {
        auto* cell = dynamic_cast<CellView*>(r.Get());
        if (!cell || !cell->ActiveClick()) continue;
        const Vector2 d = cell->Center() - hand->Position().XY();
        if (d.Magnitude() < best) best = d.Magnitude(), shown = cell;
    }
    ASSERT_NE(shown, nullptr);
    // The position worked out for the nearest tile must be where the hand is, which ties the hand
    // to that tile.
    const Vector3 expected = guide->HandPositionFor(*shown);
    EXPECT_FLOAT_EQ(hand->Position().x, expected.x);
    EXPECT_FLOAT_EQ(hand->Position().y, expected.y);
    // For a tile 1 unit high, the hand's centre must be at least 0.5 above or below the tile's
    // centre.
    EXPECT_GE(std::abs(hand->Position().y - shown->Center().y), shown->Size().y * 0.5f)
        << "the hand's centre lies off the tile, not on its icon";

    StartAtLevel(1);
    GameObject* other = Level()->gameObject()->Find("FirstLevelLine");
    EXPECT_TRUE(other == nullptr || !other->ActiveInHierarchy()) << "only the first level has the line";
}

// The second level is the first whose tiles lie under others; one line says how they open, and
// the levels after it say nothing.
TEST_F(FeedbackTest, TheSecondLevelSaysHowCoveredTilesOpen) {
    StartAtLevel(1);
    GameObject* line = Level()->gameObject()->Find("CoveredTilesLine");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->ActiveInHierarchy());
    EXPECT_EQ(line->GetComponent<TextRenderer>()->text, "Tiles under others open\nwhen the top ones go");
    const auto bounds = Level()->BoardView()->GetBounds();
    EXPECT_GT(line->Position().y, bounds.second.y) << "above the board's top row";
    int covered = 0;
    for (const auto& r : Level()->BoardView()->ActiveCells())
        if (r && !Level()->BoardView()->IsTopCell(*r)) ++covered;
    EXPECT_GT(covered, 0) << "the line speaks of tiles the level has";

    StartAtLevel(2);
    GameObject* later = Level()->gameObject()->Find("CoveredTilesLine");
    EXPECT_TRUE(later == nullptr || !later->ActiveInHierarchy());
}

}  // namespace

namespace {

class BoosterHintTest : public E2E::LevelGameTest {
  protected:
    bool HintShows(const char* booster) {
        GameObject* g = ui().FindObject(std::string(booster) + "_hint", true);
        return g && g->ActiveInHierarchy();
    }
};

// Each booster says what it does the first time it is on screen: not under the first level's
// lesson (the bar is hidden), then once, until pressed or for a few seconds, and never again.
TEST_F(BoosterHintTest, EachBoosterExplainsItselfTheFirstTimeItShows) {
    constexpr const char* kAll[] = {"booster_shuffle", "booster_undo", "booster_autopick"};
    StartAtLevel(0);
    ui().Wait(10);
    for (const char* b : kAll) EXPECT_FALSE(HintShows(b)) << b << " is not on screen yet";

    StartAtLevel(1);
    ui().Wait(2);
    for (const char* b : kAll) EXPECT_TRUE(HintShows(b)) << b;
    EXPECT_TRUE(ui().ShowsText(Localization::FindText("booster_undo_hint")->Text()));
    ASSERT_TRUE(ui().PressButton("booster_shuffle"));
    ui().Wait(2);
    EXPECT_FALSE(HintShows("booster_shuffle")) << "pressed, it goes";
    EXPECT_TRUE(HintShows("booster_autopick"));
    ui().WaitSeconds(6.5f);
    for (const char* b : kAll) EXPECT_FALSE(HintShows(b)) << b << " goes by itself";

    StartAtLevel(2);
    ui().Wait(10);
    for (const char* b : kAll) EXPECT_FALSE(HintShows(b)) << b << " shows only once";
}

}  // namespace
