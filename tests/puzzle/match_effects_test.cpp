// Clearing effects, coins that pay as they land (and when cut short), and the segment test.
#include <gtest/gtest.h>

#include <memory>

#include "puzzle/cell_destroy_view.h"
#include "puzzle/line2d_intersect_utility.h"
#include "puzzle_fixture.h"
#include "shell/dollar_fly_up.h"

using namespace GameComponents;
using Platform::Vector2;
using PuzzleTesting::Row;
using Shell::DollarFlyUp;
using Shell::DollarFlyUpGenerator;

namespace {

// Both helpers are pinned by values. A point exactly on the line counts as the +1 side, and this
// decides the touching cases in the table below.
TEST(Line2DIntersectUtilityTest, SidesAndCrossings) {
    using U = Line2DIntersectUtility;
    EXPECT_EQ(U::SignOfPointWithLine({0, 0}, {1, 0}, {0.5f, 1}), 1);
    EXPECT_EQ(U::SignOfPointWithLine({0, 0}, {1, 0}, {0.5f, -1}), -1);
    EXPECT_EQ(U::SignOfPointWithLine({0, 0}, {1, 0}, {3, 0}), 1);  // on the line
    struct Case {
        Line2D a, b;
        bool crosses;
    };
    // A segment pair crosses when the ends of one lie on opposite sides of the other, both ways
    // round. In the fourth row, (1,0) lies on the first segment and counts as +1, as does (1,2),
    // so there is no crossing. With (1,-2) the signs are +1 and -1, so the same touch counts as
    // one.
    const Case cases[] = {
        {{{0, 0}, {2, 2}}, {{0, 2}, {2, 0}}, true},   // interiors cross
        {{{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}, false},  // parallel
        {{{0, 0}, {1, 1}}, {{3, 0}, {2, 1}}, false},  // apart
        {{{0, 0}, {2, 0}}, {{1, 0}, {1, 2}}, false},  // touching end on the +1 side
        {{{0, 0}, {2, 0}}, {{1, 0}, {1, -2}}, true},  // touching end, other end on the -1 side
        {{{0, 0}, {2, 0}}, {{1, 1}, {1, -1}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(U::CheckSegmentIntersect(c.a, c.b), c.crosses);
    EXPECT_FLOAT_EQ(DollarFlyUp::Easing(0), 0);
    // The easing runs ahead of time: halfway through it has covered 1 - 0.5^3 = 0.875 of the way.
    // Input past 1 is held at 1, so a late frame cannot overshoot.
    EXPECT_FLOAT_EQ(DollarFlyUp::Easing(0.5f), 0.875f);
    EXPECT_FLOAT_EQ(DollarFlyUp::Easing(2), 1);
}

class CoinTest : public PuzzleTesting::PuzzleTest {
  protected:
    CoinTest() { spawner = Puzzle::BuildCoinSpawner(scene(), coins, camera); }
    // Counts coins that still owe a payment, not coins on screen: after SettleAll a coin can be
    // visible and no longer Flying.
    int ActiveCoins() {
        int n = 0;
        for (auto* c : spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>())
            n += c->Flying() ? 1 : 0;
        return n;
    }

  public:
    // Public because the lambdas in the cut-short test reach it through a CoinTest&, and a derived
    // test class may not use a protected member through a reference to its base.
    DollarFlyUpGenerator* spawner = nullptr;

  protected:
    // Coins still in the air when the test ends pay as the world goes away, after the fixture
    // itself: the count outlives it.
    std::shared_ptr<int> paidCount = std::make_shared<int>(0);
    // Must stay declared after paidCount: members are initialized in declaration order, and this
    // reference binds to the int it owns.
    int& paid = *paidCount;
    // The callback captures the shared pointer by value. Capturing this or paid would leave a coin
    // that pays late writing into a destroyed fixture.
    std::function<void()> Pay() {
        return [count = paidCount] { ++*count; };
    }
};

TEST_F(CoinTest, CoinsAppearOnePerFrameAndPayAsTheyLand) {
    ASSERT_EQ(coins->Generator(), spawner);
    int shown = 0;
    // With an interval of 0 the first coin appears inside the call itself and the other nine
    // follow one per frame, so after frame n the count is n + 1.
    spawner->Generate(
        {0.5f, 0.5f}, 10, 0, [&] { ++shown; }, Pay());
    EXPECT_EQ(shown, 1);
    for (int frame = 1; frame < 10; ++frame) {
        Frames(1);
        EXPECT_EQ(shown, frame + 1);
    }
    EXPECT_EQ(paid, 0);
    ASSERT_TRUE(RunUntil([&] { return paid == 10; }, 600));
    // Extra frames after the tenth payment would expose a coin that pays twice.
    Frames(10);
    EXPECT_EQ(paid, 10);
    EXPECT_EQ(ActiveCoins(), 0);
    // The pool reuses the hidden coins.
    spawner->Generate({0.2f, 0.2f}, 3, 0, nullptr, Pay());
    Frames(3);
    // Passing true includes hidden objects, so this counts the whole pool: the second batch of
    // three added none.
    EXPECT_EQ(spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>(true).size(),
              11u);  // template + 10
}

TEST_F(CoinTest, ACoinWithNoRadiusStandsStillThenFliesStraightToTheCounter) {
    // No radius means no scatter, so the coin holds its start point for time1. At 60 frames a
    // second, 14 frames are about 0.233 s, just short of 0.25 s.
    spawner->template_->radius = 0;
    spawner->template_->time1 = 0.25f;
    spawner->Generate({0.5f, 0.5f}, 1, 0, nullptr, Pay());
    DollarFlyUp* coin = nullptr;
    for (auto* c : spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>())
        if (c->Flying()) coin = c;
    ASSERT_NE(coin, nullptr);
    const Platform::Vector3 start = coin->CurrentPosition();
    EXPECT_NEAR(start.x, 0, 1e-3);  // the middle of the screen is the spawner's pivot
    EXPECT_NEAR(start.y, 0, 1e-3);
    Frames(14);  // still within time1
    EXPECT_EQ(coin->CurrentPosition(), start);
    Platform::Vector3 last = start;
    float lastDistance = 1e9f;
    while (coin->Flying()) {
        Frames(1);
        // The coin may land during the frame just run, and its position is then no longer part of
        // the flight.
        if (!coin->Flying()) break;
        const Platform::Vector3 p = coin->CurrentPosition();
        // Up and to the left, towards the counter, on a straight line.
        EXPECT_LE(p.x, last.x);
        EXPECT_GE(p.y, last.y);
        EXPECT_NEAR(p.y * start.x - p.x * start.y, 0, 1e-2);
        const float d = std::abs(p.x - last.x) + std::abs(p.y - last.y);
        // A zero step must not be stored in lastDistance, or the first real step would look like a
        // speed-up and fail the check below.
        if (d == 0) continue;                // the last frames of time1
        EXPECT_LE(d, lastDistance + 1e-3f);  // eases out
        lastDistance = d;
        last = p;
    }
    EXPECT_EQ(paid, 1);
}

TEST_F(CoinTest, InactiveSpawnerOrUnplaceablePointPaysAtOnce) {
    spawner->gameObject()->SetActive(false);
    // No frame runs between Generate and the check, so the payments must happen inside the call.
    // The count adds up over the test: 3, then 5, then 6.
    spawner->Generate({0.5f, 0.5f}, 3, 0, nullptr, Pay());
    EXPECT_EQ(paid, 3);
    spawner->gameObject()->SetActive(true);

    spawner->uiCamera = nullptr;  // no way to place the point
    spawner->Generate({0.5f, 0.5f}, 2, 0, nullptr, Pay());
    EXPECT_EQ(paid, 5);
    EXPECT_TRUE(logs.Contains(Platform::LogLevel::Error, "Wrong!"));
    spawner->uiCamera = camera;
    spawner->Generate({std::nanf(""), 0.5f}, 1, 0, nullptr, Pay());
    EXPECT_EQ(paid, 6);
    EXPECT_EQ(ActiveCoins(), 0);
}

TEST_F(CoinTest, EveryCoinPaysOnceEvenWhenItsFlightIsCutShort) {
    struct Case {
        const char* what;
        std::function<void(CoinTest&)> cut;
    };
    const Case cases[] = {
        {"a flying coin is hidden",
         [](CoinTest& t) {
             for (auto* c : t.spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>())
                 if (c->Flying()) {
                     c->gameObject()->SetActive(false);
                     // Only one coin is cut; the others fly on and must still pay for themselves.
                     break;
                 }
         }},
        {"a flying coin is destroyed",
         [](CoinTest& t) {
             for (auto* c : t.spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>())
                 if (c->Flying()) {
                     Platform::Destroy(c->gameObject());
                     break;
                 }
         }},
        {"the spawner is hidden mid-release", [](CoinTest& t) { t.spawner->gameObject()->SetActive(false); }},
        {"the spawner is destroyed mid-release",
         [](CoinTest& t) { Platform::Destroy(t.spawner->gameObject()); }},
    };
    for (const Case& c : cases) {
        paid = 0;
        // A new spawner for each case, since the previous one may have been hidden or destroyed.
        spawner = Puzzle::BuildCoinSpawner(scene(), coins, camera);
        // Six coins at 0.05 s apart need about 0.25 s to release. Seven frames are about 0.117 s,
        // so the cut comes with some coins flying and some still pending, and both kinds must pay.
        spawner->Generate({0.5f, 0.5f}, 6, 0.05f, nullptr, Pay());
        Frames(7);
        ASSERT_GT(spawner->PendingCoins(), 0) << c.what;
        c.cut(*this);
        Frames(120);
        EXPECT_EQ(paid, 6) << c.what;
    }
}

// The save hook: whatever the coins still owe is paid at once, and the coins fly on for the
// eye without paying twice.
TEST_F(CoinTest, SettlingPaysEveryOwedCoinOnceAndTheCoinsStillFly) {
    spawner->Generate({0.5f, 0.5f}, 6, 0.05f, nullptr, Pay());
    Frames(7);
    ASSERT_GT(spawner->PendingCoins(), 0);
    ASSERT_GT(ActiveCoins(), 0);
    spawner->SettleAll();
    EXPECT_EQ(paid, 6);
    EXPECT_EQ(ActiveCoins(), 0) << "nothing owed any more";
    int shown = 0;
    // The template is a child of the spawner too and is left out of the count.
    for (auto* c : spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>())
        shown += c != spawner->template_.Get();
    EXPECT_GT(shown, 0) << "the coins still show";
    // A second settle, and then the landings, must add nothing to the six already paid.
    spawner->SettleAll();
    Frames(120);
    EXPECT_EQ(paid, 6);
    EXPECT_EQ(spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>(true).size(), 7u)
        << "the unreleased coins were still shown";
}

TEST_F(CoinTest, SettlingATriplesCoinsPaysTheGoldAndTheLevelsGold) {
    Play(Template(Row(3)));
    // Three tiles get a single icon, so picking them all completes a triple.
    for (int i = 0; i < 3; ++i) Press(i);
    ASSERT_TRUE(RunUntil([this] { return tray->Stack().empty(); }));
    ASSERT_EQ(ActiveCoins(), 3);
    spawner->SettleAll();
    EXPECT_DOUBLE_EQ(gold->Money(), 15);
    EXPECT_DOUBLE_EQ(goldInLevel->Money(), 15);
    // At most one coin component may remain active, which leaves room for the template.
    ASSERT_TRUE(RunUntil(
        [this] { return spawner->gameObject()->GetComponentsInChildren<DollarFlyUp>().size() <= 1; }));
    EXPECT_DOUBLE_EQ(gold->Money(), 15);
}

TEST_F(CoinTest, ClearedTriplePaysFifteenAsTheCoinsLand) {
    Play(Template(Row(3)));
    for (int i = 0; i < 3; ++i) Press(i);
    ASSERT_TRUE(RunUntil([this] { return tray->Stack().empty(); }));
    EXPECT_EQ(ActiveCoins(), 3);
    // The tray is already empty here, but the gold waits for the coins to land.
    EXPECT_DOUBLE_EQ(gold->Money(), 0);
    ASSERT_TRUE(RunUntil([this] { return ActiveCoins() == 0; }));
    EXPECT_DOUBLE_EQ(gold->Money(), 15);
    EXPECT_DOUBLE_EQ(goldInLevel->Money(), 15);
}

TEST_F(CoinTest, ClearingEffectTakesTheTileAndGoesBackToItsPool) {
    Play(Template(Row(3)));
    SetIcons({4, 4, 4});
    for (int i = 0; i < 3; ++i) Press(i);
    ASSERT_TRUE(RunUntil([this] { return tray->Stack().empty(); }));
    auto* generator = tray->cellDestroyViewGenerator.Get();
    // The pointers are kept because the later search skips hidden effects. They stay valid after
    // the effects end, since the pool deactivates them instead of destroying them.
    std::vector<CellDestroyedAnimView*> shown;
    for (auto* e : generator->gameObject()->GetComponentsInChildren<CellDestroyedAnimView>())
        shown.push_back(e);
    ASSERT_EQ(shown.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(shown[static_cast<std::size_t>(k)]->view.Value()->IconIndex(), 4);
        EXPECT_EQ(shown[static_cast<std::size_t>(k)]->gameObject()->Position(),
                  Cell(k)->gameObject()->Position());
    }
    // aliveTime is in seconds, so it is turned into frames at 60 a second; the two extra cover the
    // fraction the cast drops.
    Frames(static_cast<int>(shown[0]->aliveTime * 60) + 2);
    EXPECT_TRUE(generator->gameObject()->GetComponentsInChildren<CellDestroyedAnimView>().empty());
    for (auto* e : shown) EXPECT_EQ(e->PoolerStatus(), PoolerPack::ObjPoolerStatus::Inactive);
}

}  // namespace
