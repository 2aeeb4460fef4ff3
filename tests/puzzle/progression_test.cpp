// The level sequence: templates by index, every transition, the popups at the end of a level and
// what reaches analytics.
#include <gtest/gtest.h>

#include "puzzle/end_popups.h"
#include "puzzle/level_generator.h"
#include "puzzle_fixture.h"
#include "rewards/popup_gift_double.h"
#include "services/analytic_controller.h"
#include "shell/popup.h"

namespace {

using GameComponents::LevelView;
using PuzzleTesting::Row;

// Popups, result view and generator share one PopupEvent, level index and pair of gold objects, so
// a level end raised by the generator reaches the popups and a press there changes the same state.
// A test calls MakeGenerator first, then StartAndPlay, which fills level, tray and board for the
// pressing helpers.
class ProgressionTest : public PuzzleTesting::PuzzleTest {
  protected:
    ProgressionTest() {
        levelIndex = MakeSaved<DataManager::SavedDataIntObject>("LevelIndex", 0);
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");
        Platform::GameObject* popups = scene().CreateObject("Popups");
        // The object stays inactive until the fields below are set, so whatever the components do
        // on activation already finds the event, the gold and the index in place.
        popups->SetActive(false);
        manager = popups->AddComponent<Ui::PopupManager>();
        manager->popupEvent = popupEvent;
        gameOver = popups->CreateChild("GameOver")->AddComponent<Ui::PopupGameOver>();
        result = popups->CreateChild("Result")->AddComponent<Ui::PopupGameResult>();
        result->goldInLevel = goldInLevel;
        result->goldData = gold;
        result->levelIndex = levelIndex;
        giftDouble = popups->CreateChild("GiftDouble")->AddComponent<Ui::PopupGiftDouble>();
        popups->SetActive(true);
    }

    // A generator over the given templates, not yet active.
    GameComponents::LevelGenerator* MakeGenerator(const std::vector<Puzzle::LevelTemplate>& levelUp,
                                                  const std::vector<Puzzle::LevelTemplate>& loop) {
        Platform::GameObject* go = scene().CreateObject("Generator");
        go->SetActive(false);
        generator = go->AddComponent<GameComponents::LevelGenerator>();
        // The listener goes on the template, before any level is dealt from it. The failure test
        // relies on the dealt level reporting its shuffle button through this listener.
        auto build = [&](const Puzzle::LevelTemplate& t) {
            LevelView* v = Puzzle::BuildLevelTemplate(t, Settings(), scene());
            v->methodInteractableButtonShuffle.AddListener(
                std::function<void(bool)>([this](bool on) { shuffleEnabled = on; }));
            return Platform::Ref<LevelView>(v);
        };
        for (const auto& t : levelUp) generator->boardsLevelUp.push_back(build(t));
        for (const auto& t : loop) generator->boardsLoop.push_back(build(t));
        generator->levelIndex = levelIndex;
        generator->goldInLevel = goldInLevel;
        generator->popupEvent = popupEvent;
        generator->eventLevelFailed.AddListener([this] { ++failedEvents; });
        generator->eventLevelCleared.AddListener([this] { ++clearedEvents; });
        generator->eventNextLevel.AddListener([this] { ++nextEvents; });
        return generator;
    }

    // Null until a level has been dealt, which is why the wait in StartAndPlay tests the pointer
    // before asking Playable.
    LevelView* Current() const { return dynamic_cast<LevelView*>(generator->LevelViewInstance()); }
    // Starts the generator and plays until the current level listens to taps.
    void StartAndPlay() {
        // Activation is what deals the first level, so the index, the template lists and any
        // templateBuilder must be set before this.
        generator->gameObject()->SetActive(true);
        ASSERT_TRUE(RunUntil([this] { return Current() && Current()->Playable(); }, 600));
        UseCurrent();
    }
    // Points the inherited level, tray and board at the level in play. A transition leaves them on
    // the old level, which is destroyed at the end of that frame, so call this again before
    // touching the new board.
    void UseCurrent() {
        level = Current();
        tray = dynamic_cast<GameComponents::StackingStoreView*>(level->stackingStoreView.Value());
        board = dynamic_cast<GameComponents::BoardView*>(level->BoardView());
    }
    // Must run before the first transition whose event a test looks for in the log.
    void StartAnalytics() { Platform::Assets::Create<Analytics::AnalyticController>("Analytics")->Setup(); }

    DataManager::SavedDataIntObject* levelIndex = nullptr;
    Ui::PopupEvent* popupEvent = nullptr;
    Ui::PopupManager* manager = nullptr;
    Ui::PopupGameOver* gameOver = nullptr;
    Ui::PopupGameResult* result = nullptr;
    Ui::PopupGiftDouble* giftDouble = nullptr;
    GameComponents::LevelGenerator* generator = nullptr;
    bool shuffleEnabled = true;
    int failedEvents = 0, clearedEvents = 0, nextEvents = 0;
};

TEST_F(ProgressionTest, IntroductoryTemplatesOnceThenTheLoopForever) {
    std::vector<Puzzle::LevelTemplate> intro, loop;
    for (int i = 0; i < 5; ++i) intro.push_back(Template(Row(3)));
    for (int i = 0; i < 20; ++i) loop.push_back(Template(Row(3)));
    MakeGenerator(intro, loop);
    // With 5 introductory and 20 loop templates, index i from 5 on plays loop slot (i - 5) % 20:
    // 24 gives 19, 25 wraps to 0, and 46 gives 41 % 20 = 1.
    struct Case {
        int index;
        bool introductory;
        int slot;
    } cases[] = {{0, true, 0}, {4, true, 4}, {5, false, 0}, {24, false, 19}, {25, false, 0}, {46, false, 1}};
    for (const auto& c : cases) {
        const auto& list = c.introductory ? generator->boardsLevelUp : generator->boardsLoop;
        // The comparison is by address: all 25 templates hold the same row of three tiles, so
        // their content could not tell a wrong slot from the right one.
        EXPECT_EQ(generator->GetBoardTemplate(c.index), list[static_cast<std::size_t>(c.slot)].Get())
            << c.index;
    }
    // The lookup itself does not correct a negative index. That happens when the generator starts,
    // as ANegativeSavedIndexStartsFromTheFirstLevel shows.
    EXPECT_EQ(generator->GetBoardTemplate(-1), nullptr);

    // With no introductory templates the loop starts at level 0, so nothing is subtracted from the
    // index: 41 plays slot 41 % 20 = 1.
    generator->boardsLevelUp.clear();
    for (int i : {0, 3, 20, 41})
        EXPECT_EQ(generator->GetBoardTemplate(i),
                  generator->boardsLoop[static_cast<std::size_t>(i % 20)].Get());
    generator->boardsLoop.clear();
    EXPECT_EQ(generator->GetBoardTemplate(0), nullptr);
}

TEST_F(ProgressionTest, TemplatesAreBuiltWhenDealtAndOnlyTheOneInPlayStaysBuilt) {
    std::vector<Puzzle::LevelTemplate> intro, loop;
    for (int i = 0; i < 3; ++i) intro.push_back(Template(Row(3)));
    for (int i = 0; i < 4; ++i) loop.push_back(Template(Row(3)));
    MakeGenerator({}, {});
    std::vector<std::pair<bool, std::size_t>> built;
    // Only the sizes are given, since the progression rule needs the slot counts. The slots
    // themselves stay empty until templateBuilder fills the one being dealt.
    generator->boardsLevelUp.resize(intro.size());
    generator->boardsLoop.resize(loop.size());
    generator->templateBuilder = [&](bool introductory, std::size_t slot) {
        built.emplace_back(introductory, slot);
        return Puzzle::BuildLevelTemplate(introductory ? intro[slot] : loop[slot], Settings(), scene());
    };
    StartAndPlay();
    ASSERT_EQ(built.size(), 1u);  // the saved level's board only, not all seven
    EXPECT_EQ(built.front(), std::make_pair(true, std::size_t{0}));
    // The progression rule is the same: level i plays loop slot (i - 3) mod 4 past the intro.
    struct Case {
        int index;
        bool introductory;
        std::size_t slot;
    } cases[] = {{1, true, 1}, {3, false, 0}, {6, false, 3}, {7, false, 0}, {12, false, 1}};
    // No case plays the slot already in play, so each must call the builder and built.back()
    // belongs to it. Index 7 returns to loop slot 0, built for index 3 and let go since, and has
    // to build it again.
    for (const auto& c : cases) {
        generator->GenerateBoard(c.index);
        EXPECT_EQ(built.back(), std::make_pair(c.introductory, c.slot)) << c.index;
        EXPECT_EQ(generator->GetBoardTemplate(c.index),
                  (c.introductory ? generator->boardsLevelUp : generator->boardsLoop)[c.slot].Get());
        // The first introductory board keeps its tutorial; every other is let go for the next.
        EXPECT_EQ(generator->BuiltTemplateCount(), 2) << c.index;
        ASSERT_TRUE(RunUntil([this] { return Current() && Current()->Playable(); }, 600)) << c.index;
    }
    const std::size_t before = built.size();
    generator->GenerateBoard(12);  // the same board again: built once
    EXPECT_EQ(built.size(), before);
    EXPECT_NE(generator->LevelViewInstance(), nullptr);
}

TEST_F(ProgressionTest, TransitionsMoveTheIndexAndLogTheLevelLeft) {
    StartAnalytics();
    MakeGenerator({Template(Row(3)), Template(Row(6))}, {Template(Row(9))});
    StartAndPlay();
    // The event names the index before the move: NextLevel from 0 logs level 0, and ReloadLevel at
    // 1 logs level 1 although the index stays.
    struct Step {
        std::function<void(GameComponents::LevelGenerator&)> move;
        int indexAfter;
        const char* logged;  // the passed-level event of the level left
    } steps[] = {
        {[](GameComponents::LevelGenerator& g) { g.NextLevel(); }, 1, "passed_level_0"},
        {[](GameComponents::LevelGenerator& g) { g.ReloadLevel(); }, 1, "passed_level_1"},
        {[](GameComponents::LevelGenerator& g) { g.PreviousLevel(); }, 0, "passed_level_1"},
        {[](GameComponents::LevelGenerator& g) { g.PreviousLevel(); }, 0, "passed_level_0"},  // stays at 0
        {[](GameComponents::LevelGenerator& g) { g.NextLevel(); }, 1, "passed_level_0"},
    };
    int next = 0;
    for (const auto& s : steps) {
        // A Ref and not a plain pointer, because it turns false once its object is destroyed,
        // which the last check of the step depends on.
        Platform::Ref<LevelView> before(Current());
        // A non-zero amount makes the reset to 0 visible. Without it the check would pass even if
        // the transition left the level's gold alone.
        goldInLevel->SetMoney(30);
        // Levels 0 and 1 are left more than once in this table, so an event from an earlier step
        // would otherwise satisfy the check.
        logs.Clear();
        s.move(*generator);
        EXPECT_EQ(levelIndex->Value(), s.indexAfter);
        EXPECT_EQ(nextEvents, ++next);
        EXPECT_NE(Current(), before.Get()) << "every transition makes a fresh level";
        EXPECT_FALSE(before->gameObject()->ActiveSelf()) << "the old level is gone from play at once";
        EXPECT_DOUBLE_EQ(goldInLevel->Value(), 0);
        EXPECT_TRUE(logs.Contains(std::string("[Analytics] EventName:") + s.logged)) << s.logged;
        // Destruction is deferred: until this frame has run, the old level still exists and is
        // merely inactive.
        Frames(1);
        EXPECT_FALSE(before) << "and destroyed at the end of the frame";
    }
    EXPECT_EQ(levelIndex->Value(), 1);
    EXPECT_EQ(static_cast<int>(generator->gameObject()->GetComponentsInChildren<LevelView>(true).size()), 1);

    // Passed levels are logged for 0..9 and the tens up to 150 only.
    for (const auto& [index, logged] : std::vector<std::pair<int, bool>>{
             {9, true}, {10, true}, {11, false}, {150, true}, {155, false}, {160, false}}) {
        // ReloadLevel logs the level it leaves and keeps the index, so one call probes one index
        // without walking through the levels before it.
        levelIndex->SetValue(index);
        logs.Clear();
        generator->ReloadLevel();
        EXPECT_EQ(logs.Contains("[Analytics] EventName:passed_level_" + std::to_string(index)), logged)
            << index;
    }
}

TEST_F(ProgressionTest, ANegativeSavedIndexStartsFromTheFirstLevel) {
    levelIndex->SetValue(-4);
    MakeGenerator({Template(Row(3))}, {Template(Row(6))});
    StartAndPlay();
    EXPECT_EQ(levelIndex->Value(), 0);
    // Three cells identify the introductory template. The loop's template would have shown six.
    EXPECT_EQ(static_cast<int>(board->ActiveCells().size()), 3);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Warning, "Level Index -4 Out Of Range, Start From 0"));
}

TEST_F(ProgressionTest, FailureDisablesBoostersThenGameOverRevivesOrReplays) {
    MakeGenerator({Template(Row(6), 3)}, {});
    // Both passes use one generator, and the order matters: the revive keeps the level, so the
    // retry pass loses that same level a second time without starting again.
    for (bool revive : {true, false}) {
        SCOPED_TRACE(revive ? "revive" : "retry");
        if (!generator->gameObject()->ActiveSelf()) StartAndPlay();
        gold->SetMoney(0);
        // The wait below looks for exactly one failure, so the count left by the first pass has to
        // go.
        failedEvents = 0;
        // These presses put icons 0, 1 and 1 in the tray. Three tiles with no three alike lose the
        // level under the 3 given to Template, while a full match would have left the tray and
        // kept the level going.
        SetIcons({0, 1, 0, 1, 0, 1});
        Press(0);
        Press(1);
        Press(3);
        ASSERT_TRUE(RunUntil([this] { return failedEvents == 1; }, 600));
        EXPECT_FALSE(shuffleEnabled) << "no booster spends a use on a lost level";
        EXPECT_FALSE(gameOver->Showing()) << "the popup waits a second";
        ASSERT_TRUE(RunUntil([this] { return gameOver->Showing(); }, 120));
        // Kept to tell by address whether the level survives: a revive must return this same
        // object, a retry another one. The retry compares before a frame has run, while the old
        // object still exists, so the new level cannot share its address.
        LevelView* failed = level;
        if (revive) {
            // The reward empties the tray, returns its three tiles to make six on the board again,
            // and enables the shuffle button.
            gameOver->OnWatchedAds();
            EXPECT_FALSE(gameOver->Showing());
            ASSERT_TRUE(SettleTray());
            EXPECT_EQ(Current(), failed) << "the revive keeps the level";
            EXPECT_TRUE(tray->Stack().empty());
            EXPECT_EQ(static_cast<int>(board->ActiveCells().size()), 6);
            EXPECT_TRUE(shuffleEnabled);
            EXPECT_EQ(levelIndex->Value(), 0);
        } else {
            gameOver->PressCancel();
            gameOver->OnWatchedAds();  // a late reward notice after the retry does nothing
            EXPECT_NE(Current(), failed);
            ASSERT_TRUE(RunUntil([this] { return Current()->Playable(); }, 600));
            UseCurrent();
            EXPECT_EQ(static_cast<int>(board->ActiveCells().size()), 6);
            EXPECT_EQ(levelIndex->Value(), 0);
        }
    }
}

TEST_F(ProgressionTest, ClearedBoardOpensTheResultAfterTheDoubleGiftAndMovesOn) {
    MakeGenerator({Template(Row(3)), Template(Row(6))}, {});
    StartAndPlay();
    for (int i = 0; i < 3; ++i) Press(i);
    EXPECT_EQ(clearedEvents, 1);
    // Opened after the board is cleared but before the result appears, so the result has something
    // to wait for. Still hidden after 90 frames, it shows within 10 once the gift closes.
    giftDouble->OpenGolds(5, nullptr, nullptr);
    Frames(90);
    EXPECT_FALSE(result->Showing()) << "the result waits for the gift";
    giftDouble->Close();
    ASSERT_TRUE(RunUntil([this] { return result->Showing(); }, 10));
    EXPECT_EQ(result->doubleBonusView.Get(), nullptr);
    result->ClickNext();
    // Were the second press to count, the index would read 2 and not 1.
    result->ClickNext();  // a second press cannot skip a level
    EXPECT_EQ(levelIndex->Value(), 1);
    ASSERT_TRUE(RunUntil([this] { return Current()->Playable(); }, 600));
    UseCurrent();
    EXPECT_EQ(static_cast<int>(board->ActiveCells().size()), 6);
}

TEST_F(ProgressionTest, GoldOfAFailedLevelStaysWithThePlayer) {
    MakeGenerator({Template(Row(9), 5)}, {});
    StartAndPlay();
    // Tiles 0 to 2 match and pay 15 gold. Tiles 3 to 7 are five different icons, which fill a tray
    // of 5 and lose the level, and the ninth tile stays behind so that the board is never cleared.
    SetIcons({0, 0, 0, 1, 2, 3, 4, 5, 6});
    for (int i : {0, 1, 2}) Press(i);
    // The gold arrives over some frames, so the wait makes sure it is in the store before the
    // level is lost.
    ASSERT_TRUE(RunUntil([this] { return gold->Value() >= 15; }, 600));
    for (int i : {3, 4, 5, 6, 7}) Press(i);
    ASSERT_TRUE(RunUntil([this] { return gameOver->Showing(); }, 600));
    gameOver->PressCancel();
    EXPECT_DOUBLE_EQ(gold->Value(), 15);
    EXPECT_DOUBLE_EQ(goldInLevel->Value(), 0);
}

}  // namespace
