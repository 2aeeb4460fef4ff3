// The level controller: icon assignment, picks and their refusals, undo with its return, the
// boosters, the revive and the booster buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/audio.h"
#include "platform/random.h"
#include "puzzle/deal.h"
#include "puzzle/solver.h"
#include "puzzle_fixture.h"
#include "shell/pop_sound_player.h"

using namespace GameComponents;
using Platform::LogLevel;
using PuzzleTesting::Row;
using PuzzleTesting::Tile;

namespace {

class LevelViewTest : public PuzzleTesting::PuzzleTest {
  protected:
    std::vector<int> BoardIcons() {
        std::vector<int> out;
        for (const auto& r : board->ActiveCells()) out.push_back(r->IconIndex());
        return out;
    }
    std::map<int, int> IconCounts(const std::vector<int>& iconList) {
        std::map<int, int> m;
        for (int i : iconList) ++m[i];
        return m;
    }
};

TEST_F(LevelViewTest, IconsAreDealtInTriplesWithRepeats) {
    struct Case {
        int tiles;
        float repeatRate;
        std::map<int, int> counts;
    };
    const Case cases[] = {
        {9, 0, {{0, 3}, {1, 3}, {2, 3}}},
        {9, 0.5f, {{0, 9}}},  // round(1.5) = 2 repeats: one icon
        {9, 1, {{0, 9}}},
        {12, 0.5f, {{0, 6}, {1, 6}}},
        {30, 0.2f, {{0, 6}, {1, 6}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},  // icons restart at 0
    };
    for (const Case& c : cases) {
        Create(Template(Row(c.tiles), 7, c.repeatRate));
        Platform::Random::Seed(77);
        level->Setup({});
        EXPECT_EQ(IconCounts(BoardIcons()), c.counts) << c.tiles << " " << c.repeatRate;
        EXPECT_TRUE(logs.Contains("Cell Length:" + std::to_string(c.tiles)));
    }
}

TEST_F(LevelViewTest, DealIsTheSharedDealForTheSameRandomDraws) {
    std::vector<Puzzle::TemplateTile> tiles;
    for (int layer = 0; layer < 3; ++layer)
        for (int i = 0; i < 7; ++i)
            tiles.push_back(Tile(static_cast<float>(i) * 1.5f, static_cast<float>(layer) * 0.5f,
                                 0.1f * static_cast<float>(layer)));
    const auto t = Template(tiles, 7, 0.25f, 0.4f);
    for (std::uint64_t seed : {1u, 2u, 99u}) {
        Create(t);
        Platform::Random::Seed(seed);
        level->Setup({});
        Platform::SeededRandom same(seed);
        const auto expected = Puzzle::DealIcons(t, same);
        ASSERT_TRUE(expected);
        for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
            EXPECT_EQ(Cell(i)->IconIndex(), (*expected)[static_cast<std::size_t>(i)])
                << seed << " tile " << i;
    }
}

TEST_F(LevelViewTest, AProvenLostDealIsDealtAgainAndAWinnableOneIsKept) {
    // Three columns four tiles deep and a tray of three: a top row of two icons and a third one
    // that cannot join them loses at once, so many first deals are lost.
    std::vector<Puzzle::TemplateTile> tiles;
    for (int layer = 0; layer < 4; ++layer)
        for (int column = 0; column < 3; ++column)
            tiles.push_back(Tile(static_cast<float>(column) * 1.5f, 0, 0.1f * static_cast<float>(layer)));
    const auto t = Template(tiles, 3, 0, 0.5f);
    const Puzzle::PuzzleModel model = Puzzle::PuzzleModel::FromTemplate(t);
    const auto outcome = [&](const std::vector<int>& deal) {
        return Puzzle::Solve(model, deal, 1'000'000).outcome;
    };
    int lostFirstDeals = 0, keptFirstDeals = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        Create(t);
        Platform::Random::Seed(seed);
        level->Setup({});
        std::vector<int> dealt;
        for (int i = 0; i < static_cast<int>(tiles.size()); ++i) dealt.push_back(Cell(i)->IconIndex());

        Platform::SeededRandom first(seed), game(seed);
        const std::vector<int> firstDeal = *Puzzle::DealIcons(t, first);
        const auto checked = Puzzle::DealPlayableIcons(t, game);
        ASSERT_TRUE(checked);
        // The level tool's deal for the seed is the one the level hands out.
        EXPECT_EQ(dealt, checked->icons) << "seed " << seed;
        if (outcome(firstDeal) == Puzzle::SolveOutcome::Unwinnable) {
            ++lostFirstDeals;
            EXPECT_NE(dealt, firstDeal) << "seed " << seed;
            EXPECT_GE(checked->redeals, 1);
            if (checked->redeals < Puzzle::kMaxRedeals) {
                EXPECT_NE(outcome(dealt), Puzzle::SolveOutcome::Unwinnable) << "seed " << seed;
            }
        } else {
            ++keptFirstDeals;
            EXPECT_EQ(dealt, firstDeal) << "seed " << seed;
            EXPECT_EQ(checked->redeals, 0);
        }
    }
    // Both paths must have been taken for the test to mean anything.
    EXPECT_GT(lostFirstDeals, 5);
    EXPECT_GT(keptFirstDeals, 5);
}

TEST_F(LevelViewTest, ATileCountThatIsNoMultipleOfThreeGetsNoIcons) {
    Create(Template(Row(4)));
    for (int i = 0; i < 4; ++i) Cell(i)->SetIconIndex(5);
    level->Setup({});
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Icon Count Need % 3 =0 ! Wrong!"));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell(i)->IconIndex(), 5);

    level->Setup({});
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Initialized Don't Call Again!"));
}

TEST_F(LevelViewTest, TilesListenOnlyOnceTheFadeInHasEnded) {
    struct Listener : Platform::Component, ILevelEventListener {
        TM_COMPONENT(Listener)
      public:
        int told = 0;
        ILevelView* seen = nullptr;
        void OnLevelInitialized(ILevelView* l) override {
            ++told;
            seen = l;
        }
    };
    Create(Template({Tile(0, 0, 0), Tile(2, 0, 0.1f), Tile(4, 0, 0.2f)}));
    auto* listener = level->gameObject()->CreateChild("Tutorial")->AddComponent<Listener>();
    std::vector<bool> undoButton;
    level->methodInteractableButtonUndo.AddListener(
        std::function<void(bool)>([&](bool b) { undoButton.push_back(b); }));
    level->Setup({});
    Press(0);
    EXPECT_TRUE(OnBoard(0));
    EXPECT_EQ(listener->told, 0);
    ASSERT_TRUE(RunUntil([this] { return level->Playable(); }, 600));
    EXPECT_EQ(listener->told, 1);
    EXPECT_EQ(listener->seen, level);
    EXPECT_FALSE(undoButton.empty());
    Press(0);
    EXPECT_FALSE(OnBoard(0));
    EXPECT_EQ(undoButton.back(), true);
    Frames(120);
    EXPECT_EQ(listener->told, 1);
}

TEST_F(LevelViewTest, PicksAreRefusedForCoveredTilesAndAFullTray) {
    // Tile 0 covers tile 1; tiles 2 ... 5 are free.
    Play(Template({Tile(0, 0, 0), Tile(0.5f, 0, 0.1f), Tile(3, 0), Tile(5, 0), Tile(7, 0), Tile(9, 0)}, 3));
    SetIcons({0, 1, 2, 3, 0, 1});
    // The pick sound goes through the real pop-sound player, heard on the null audio backend.
    Platform::Audio::SetBackend(std::make_shared<Platform::NullAudioBackend>());
    auto* popEvent = Platform::Assets::Create<SoundManager::PopSoundPlayerEvent>("Pop");
    Platform::GameObject* popObject = scene().CreateObject("PopSound");
    auto* source = popObject->AddComponent<Platform::AudioSource>();
    source->clip = Platform::AudioClip::Named("pop");
    auto* player = popObject->AddComponent<SoundManager::PopSoundPlayer>();
    player->source = source;
    player->eventObject = popEvent;
    popEvent->SetInstance(player);
    level->popSoundPlayerEvent = popEvent;
    auto pitches = [] {
        std::vector<float> out;
        for (const auto& p : Platform::Audio::Null()->History()) out.push_back(p.pitch);
        return out;
    };

    level->TransferCellToStack(Cell(1));
    EXPECT_TRUE(logs.Contains("Not Top Cell, Cannot Transfer!"));
    EXPECT_TRUE(OnBoard(1));
    Press(2);
    Press(3);
    Press(0);
    EXPECT_TRUE(board->IsTopCell(*Cell(1)));
    Press(1);  // free now, but three tiles fill the tray (still sliding)
    EXPECT_TRUE(logs.Contains("Stack Full!, Cannot Transfer!"));
    EXPECT_TRUE(OnBoard(1));
    const std::vector<float> heard = pitches();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FLOAT_EQ(heard[0], 0.7f);
    EXPECT_FLOAT_EQ(heard[1], 0.7f + 1.8f / 3);
    EXPECT_FLOAT_EQ(heard[2], 0.7f + 1.8f * 2 / 3);

    int failed = 0;
    level->OnLevelFailed.Subscribe([&] { ++failed; });
    Frames(120);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "Full Stack"));
    EXPECT_FALSE(logs.Contains(LogLevel::Error, "Full Stack"));  // losing is play, not a fault
    // The board position of each pick is remembered for undo.
    ASSERT_EQ(level->AddedToStackHistory().size(), 3u);
    EXPECT_EQ(level->AddedToStackHistory()[0].second, (Platform::Vector3{3, 0, 0}));
}

TEST_F(LevelViewTest, LastPickClearsTheBoardBeforeItReachesTheTray) {
    Play(Template(Row(3)));
    int clearedBoard = 0;
    level->OnBoardCleared.Subscribe([&] { ++clearedBoard; });
    Press(0);
    Press(1);
    EXPECT_EQ(clearedBoard, 0);
    Press(2);
    EXPECT_EQ(clearedBoard, 1);
    EXPECT_EQ(tray->Stack().size(), 3u);
    ASSERT_TRUE(RunUntil([this] { return tray->Stack().empty(); }));
    EXPECT_EQ(clearedBoard, 1);
    EXPECT_DOUBLE_EQ(goldInLevel->Money(), 15);
}

TEST_F(LevelViewTest, UndoSlidesTheTileBackLinearlyAndRelistensToIt) {
    Play(Template({Tile(0, 0, 0), Tile(0.5f, 0, 0.1f), Tile(4, 0), Tile(6, 0), Tile(8, 0), Tile(10, 0)}));
    SetIcons({0, 1, 2, 0, 1, 2});
    Press(0);
    ASSERT_TRUE(SettleTray());
    const Platform::Vector3 p0 = Cell(0)->gameObject()->Position();
    const Platform::Vector3 p1{0, 0, 0};
    level->Undo();
    EXPECT_EQ(Cell(0)->gameObject()->Parent(), board->gameObject());
    EXPECT_EQ(board->ActiveCells().back().Get(), Cell(0));
    EXPECT_EQ(Cell(0)->gameObject()->Position(), p0);
    float t = 0;
    for (int frame = 1; frame < 60 && level->ReturningCells() > 0; ++frame) {
        Frames(1);
        t += TestSupport::kFrame;
        const Platform::Vector3 expected =
            t < LevelView::kReturnTime ? p0 + (p1 - p0) * (t / LevelView::kReturnTime) : p1;
        const Platform::Vector3 at = Cell(0)->gameObject()->Position();
        EXPECT_NEAR(at.x, expected.x, 1e-4) << frame;
        EXPECT_NEAR(at.y, expected.y, 1e-4) << frame;
        EXPECT_NEAR(at.z, expected.z, 1e-4) << frame;
    }
    EXPECT_EQ(Cell(0)->gameObject()->Position(), p1);
    EXPECT_EQ(Cell(0)->GetDeep(), 0);
    EXPECT_FALSE(board->IsTopCell(*Cell(1)));
    EXPECT_EQ(Cell(1)->PropertyBlock().GetColor(CellView::ColorPropertyID),
              (Platform::Color{0.7f, 0.7f, 0.7f, 1}));
    Press(0);
    EXPECT_FALSE(OnBoard(0));
}

TEST_F(LevelViewTest, UndoReachesBackOnlyToTheLastClearedTriple) {
    Play(Template(Row(6)));
    SetIcons({0, 0, 1, 0, 2, 2});
    Press(2);
    Press(0);
    Press(1);
    Press(3);  // the triple of 0 clears as it comes to rest
    ASSERT_TRUE(RunUntil([this] { return tray->Stack().size() == 1; }));
    level->Undo();
    EXPECT_TRUE(logs.Contains("History Is Blank! Cannot Undo!"));
    EXPECT_EQ(TrayIcons(), std::vector<int>{1});
    Press(4);
    level->Undo();
    EXPECT_TRUE(OnBoard(4));
    EXPECT_EQ(TrayIcons(), std::vector<int>{1});
}

TEST_F(LevelViewTest, ReviveReturnsEveryPickSinceTheLastTripleThenShuffles) {
    Play(Template(Row(12), 5));
    SetIcons({0, 0, 0, 1, 1, 2, 2, 3, 3, 1, 2, 3});
    Press(3);
    Press(5);  // 1 and 2 stay from before the triple
    Press(0);
    Press(1);
    Press(2);
    ASSERT_TRUE(SettleTray());
    ASSERT_EQ(TrayIcons(), (std::vector<int>{1, 2}));
    Press(4);
    Press(6);
    Press(7);  // 1 1 2 2 3: full
    int failed = 0;
    level->OnLevelFailed.Subscribe([&] { ++failed; });
    ASSERT_TRUE(RunUntil([&] { return failed == 1; }));
    const auto before = IconCounts(BoardIcons());
    level->ReviveBoard();
    EXPECT_TRUE(SettleTray());
    EXPECT_EQ(tray->Stack().size(), 2u);
    EXPECT_EQ(tray->Stack()[0].Get(), Cell(3));
    EXPECT_EQ(tray->Stack()[1].Get(), Cell(5));
    for (int i : {4, 6, 7}) EXPECT_TRUE(OnBoard(i)) << i;
    auto after = IconCounts(BoardIcons());
    auto expected = before;
    ++expected[1];
    ++expected[2];
    ++expected[3];
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(level->CanUndo());
    Press(4);
    EXPECT_FALSE(OnBoard(4));
}

TEST_F(LevelViewTest, ShuffleKeepsTheIconsAndBringsTrayIconsToFreeTiles) {
    // Five free tiles on top, nine covered ones below.
    std::vector<Puzzle::TemplateTile> tiles = Row(5, 0);
    for (int i = 0; i < 5; ++i) tiles.push_back(Tile(static_cast<float>(i) * 1.5f, 0, 0.1f));
    for (int i = 0; i < 5; ++i) tiles.push_back(Tile(static_cast<float>(i) * 1.5f, 0.3f, 0.2f));
    tiles.push_back(Tile(20, 0));
    Play(Template(tiles));
    SetIcons({1, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9});
    Press(15);  // icon 9 waits in the tray
    for (int round = 0; round < 10; ++round) {
        const auto before = IconCounts(BoardIcons());
        level->Shuffle();
        EXPECT_EQ(IconCounts(BoardIcons()), before);
    }
    // One board tile carries the icon waiting in the tray; a third of the tiles are free, yet
    // after every shuffle it is on a free tile.
    for (int round = 0; round < 40; ++round) {
        level->Shuffle();
        int freeNines = 0;
        for (int i = 0; i < 5; ++i) freeNines += Cell(i)->IconIndex() == 9 ? 1 : 0;
        EXPECT_EQ(freeNines, 1) << round;
    }
}

TEST_F(LevelViewTest, ShuffleOnAnEmptyBoardOnlyRefreshesTheButtons) {
    Play(Template(Row(3)));
    for (int i = 0; i < 3; ++i) Press(i);
    int refreshed = 0;
    level->methodInteractableButtonShuffle.AddListener(std::function<void(bool)>([&](bool on) {
        EXPECT_FALSE(on) << "the board is cleared";
        ++refreshed;
    }));
    level->Shuffle();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(tray->Stack().size(), 3u);
}

// The board is reported cleared at the last pick, while its last tiles still slide into the
// tray: from then on no booster may act, or an undo would put a tile back on a cleared board
// and lose the gold of its triple.
TEST_F(LevelViewTest, NoBoosterActsOnceTheBoardIsCleared) {
    Play(Template(Row(6)));
    SetIcons({0, 0, 0, 1, 1, 1});
    std::map<std::string, bool> buttons;
    auto watch = [&](Platform::EventSlot<bool>& slot, const char* name) {
        slot.AddListener(std::function<void(bool)>([&buttons, name](bool on) { buttons[name] = on; }));
    };
    watch(level->methodInteractableButtonShuffle, "shuffle");
    watch(level->methodInteractableButtonUndo, "undo");
    watch(level->methodInteractableButtonAutoPick, "autoPick");
    int cleared = 0;
    level->OnBoardCleared.Subscribe([&] { ++cleared; });
    for (int i = 0; i < 5; ++i) Press(i);
    ASSERT_TRUE(buttons["undo"]);
    Press(5);
    ASSERT_EQ(cleared, 1);
    ASSERT_FALSE(tray->AtRest());
    const std::map<std::string, bool> off{{"shuffle", false}, {"undo", false}, {"autoPick", false}};
    EXPECT_EQ(buttons, off);
    EXPECT_FALSE(level->CanUndo());

    // Pressed anyway, in the frames before the last triples clear.
    level->Undo();
    EXPECT_TRUE(board->ActiveCells().empty()) << "the undo put a tile back on the cleared board";
    EXPECT_EQ(level->ReturningCells(), 0);
    level->AutoPick();
    level->Shuffle();
    level->ReviveBoard();
    EXPECT_TRUE(board->ActiveCells().empty());
    EXPECT_EQ(tray->Stack().size(), 6u);
    EXPECT_EQ(level->ReturningCells(), 0);

    ASSERT_TRUE(RunUntil([this] { return tray->Stack().empty(); }));
    EXPECT_EQ(buttons, off) << "a cleared triple turned a booster back on";
    EXPECT_EQ(cleared, 1);
    EXPECT_DOUBLE_EQ(goldInLevel->Money(), 30);
}

TEST_F(LevelViewTest, AutoPickTakesAGroupThatFits) {
    struct Case {
        std::vector<int> icons;      // board tiles, all free
        std::vector<int> trayFirst;  // tiles picked before auto-pick
        int slots;
        std::vector<int> group;  // the tiles auto-pick chooses
        std::vector<int> trayAfter;
    };
    const Case cases[] = {
        // One A waits, three free A, five free slots: all three go; three clear, one stays.
        {{0, 0, 0, 0, 5, 1, 1, 2}, {0}, 6, {1, 2, 3}, {0}},
        // A pair of A waits and two slots are left: one A is needed; the group has three, the
        // one that does not fit is refused; the fourth A stays after the clear.
        {{0, 0, 1, 2, 0, 0, 0, 5}, {0, 1, 2, 3}, 6, {4, 5, 6}, {0, 1, 2}},
        // No icon can be completed in the free slots.
        {{0, 1, 2, 3, 4, 5}, {0, 1}, 3, {}, {0, 1}},
    };
    for (const Case& c : cases) {
        Play(Template(Row(static_cast<int>(c.icons.size())), c.slots));
        SetIcons(c.icons);
        for (int i : c.trayFirst) Press(i);
        ASSERT_TRUE(SettleTray());
        const auto group = level->GetGroupCellCanPick();
        EXPECT_EQ(level->CanAutoPick(), !c.group.empty());
        std::vector<int> ids;
        if (group)
            for (ICellView* cell : *group)
                for (int i = 0; i < static_cast<int>(c.icons.size()); ++i)
                    if (Cell(i) == cell) ids.push_back(i);
        EXPECT_EQ(ids, c.group);
        level->AutoPick();
        ASSERT_TRUE(SettleTray());
        EXPECT_EQ(TrayIcons(), c.trayAfter);
    }
    EXPECT_TRUE(logs.Contains("Stack Full!, Cannot Transfer!"));
}

TEST_F(LevelViewTest, BoosterButtonsFollowTheBoard) {
    Play(Template(Row(6)));
    SetIcons({0, 1, 0, 1, 0, 1});
    bool shuffle = false, undo = true, autoPick = false;
    level->methodInteractableButtonShuffle.AddListener(
        std::function<void(bool)>([&](bool b) { shuffle = b; }));
    level->methodInteractableButtonUndo.AddListener(std::function<void(bool)>([&](bool b) { undo = b; }));
    level->methodInteractableButtonAutoPick.AddListener(
        std::function<void(bool)>([&](bool b) { autoPick = b; }));
    Press(0);
    EXPECT_TRUE(shuffle);
    EXPECT_TRUE(undo);
    EXPECT_TRUE(autoPick);
    level->Undo();
    EXPECT_FALSE(undo);
    level->AutoPick();
    ASSERT_TRUE(SettleTray());
    EXPECT_FALSE(undo);  // the triple cleared the history
    EXPECT_TRUE(autoPick);
}

}  // namespace

namespace {

// The buttons are told again whenever what a booster could do changes, including when a tile
// that an undo sent back lands and covers again what it covered; a press in between would spend
// a use on nothing.
TEST_F(LevelViewTest, BoosterButtonsAreToldAgainWhenAnUndoneTileLands) {
    // 0 covers 1, 4 covers 7, 5 covers 8; icons A = 0, B = 1, C = 2 in triples.
    Play(Template({Tile(0, 0, 0), Tile(0.5f, 0, 0.1f), Tile(9, 0), Tile(11, 0), Tile(3, 0, 0), Tile(6, 0, 0),
                   Tile(13, 0), Tile(3.5f, 0, 0.1f), Tile(6.5f, 0, 0.1f)}));
    SetIcons({0, 1, 1, 1, 0, 2, 2, 0, 2});
    std::map<std::string, bool> buttons;
    auto watch = [&](Platform::EventSlot<bool>& slot, const char* name) {
        slot.AddListener(std::function<void(bool)>([&buttons, name](bool on) { buttons[name] = on; }));
    };
    watch(level->methodInteractableButtonShuffle, "shuffle");
    watch(level->methodInteractableButtonUndo, "undo");
    watch(level->methodInteractableButtonAutoPick, "autoPick");
    using Buttons = std::map<std::string, bool>;
    Press(0);  // uncovers the third free B
    ASSERT_TRUE(SettleTray());
    EXPECT_EQ(buttons, (Buttons{{"shuffle", true}, {"undo", true}, {"autoPick", true}}));

    level->Undo();  // while 0 is on its way, 1 still looks free
    ASSERT_TRUE(SettleTray());
    EXPECT_FALSE(level->CanAutoPick()) << "0 covers 1 again";
    EXPECT_EQ(buttons, (Buttons{{"shuffle", true}, {"undo", false}, {"autoPick", false}}));

    // A loss keeps them off even when a tile lands after it; the revive turns them on.
    Press(0);
    ASSERT_TRUE(SettleTray());
    level->Undo();
    level->DisableBoosters();
    ASSERT_TRUE(SettleTray());
    EXPECT_EQ(buttons, (Buttons{{"shuffle", false}, {"undo", false}, {"autoPick", false}}));
    level->ReviveBoard();
    EXPECT_TRUE(buttons["shuffle"]);
}

TEST_F(LevelViewTest, ShuffleCannotActOnFewerThanTwoTiles) {
    Play(Template(Row(3)));
    bool shuffle = false;
    level->methodInteractableButtonShuffle.AddListener(
        std::function<void(bool)>([&](bool b) { shuffle = b; }));
    Press(0);
    EXPECT_TRUE(shuffle) << "two tiles can trade icons";
    EXPECT_TRUE(level->CanShuffle());
    Press(1);
    EXPECT_FALSE(shuffle) << "one tile has nothing to trade with";
    EXPECT_FALSE(level->CanShuffle());
}

}  // namespace
