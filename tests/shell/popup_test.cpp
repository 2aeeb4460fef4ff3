// Popups under their manager: registration, layering by opening order, lookup by class and by
// template, and the weakly held registry.
#include "shell/popup.h"

#include <gtest/gtest.h>

#include "platform/time.h"
#include "shell_fixture.h"
#include "support/ui_driver.h"

using namespace Platform;

namespace {

class CountingPopup : public Ui::Popup {
    TM_COMPONENT(CountingPopup)
  public:
    int inits = 0, opens = 0, closes = 0;
    void Init() override { ++inits; }

  protected:
    void OnOpen() override { ++opens; }
    void OnClose() override { ++closes; }
};

class OtherPopup : public CountingPopup {
    TM_COMPONENT(OtherPopup)
};

// A popup the player must answer first, as a doubled gift is.
class BlockingPopup : public CountingPopup {
    TM_COMPONENT(BlockingPopup)
  public:
    BlockingPopup() { SetBlocking(true); }
};

class NeverRegistered : public Ui::Popup {
    TM_COMPONENT(NeverRegistered)
};

class PopupTest : public ShellTesting::ShellTest {
  protected:
    PopupTest() { access = Assets::Create<Ui::PopupEvent>("PopupEvent"); }

    // The manager with its popups, assembled as a scene file would be: wired first, woken after.
    template <typename... Popups>
    Ui::PopupManager* MakeManager(const std::vector<std::string>& names, int defaultIndex = -1) {
        LifecycleBatch batch;
        GameObject* root = canvas->CreateChild("Popups");
        root->AddComponent<RectTransform>()->Stretch();
        auto* manager = root->AddComponent<Ui::PopupManager>();
        manager->popupEvent = access;
        for (std::size_t i = 0; i < names.size(); ++i) {
            GameObject* g = root->CreateChild(names[i]);
            g->AddComponent<RectTransform>()->Stretch();
            CountingPopup* p = i % 2 == 0 ? g->AddComponent<CountingPopup>() : g->AddComponent<OtherPopup>();
            popups.push_back(p);
            if (static_cast<int>(i) == defaultIndex) manager->defaultPopup = p;
        }
        return manager;
    }
    std::vector<std::string> OpenNames(Ui::PopupManager* m) {
        std::vector<std::string> out;
        for (auto* p : m->OpenPopups()) out.push_back(p->gameObject()->Name());
        return out;
    }

    Ui::PopupEvent* access = nullptr;
    std::vector<CountingPopup*> popups;
};

TEST_F(PopupTest, InitHidesEveryPopupButTheDefaultAndPublishesTheManager) {
    auto* manager = MakeManager({"A", "B", "C"}, 1);
    EXPECT_EQ(access->PopupManager(), manager);
    EXPECT_EQ(manager->Popups().size(), 3u);
    for (auto* p : popups) {
        EXPECT_EQ(p->inits, 1) << p->gameObject()->Name();
        EXPECT_EQ(p->closes, 1) << "every closing hook runs once at start-up";
    }
    EXPECT_EQ(OpenNames(manager), std::vector<std::string>{"B"});
    EXPECT_EQ(popups[1]->opens, 1);
    manager->Init();  // a second call changes nothing
    EXPECT_EQ(popups[0]->inits, 1);
    EXPECT_EQ(popups[0]->closes, 1);
}

TEST_F(PopupTest, TheLastOpenedIsOnTopAndClosingLeavesTheOthers) {
    auto* manager = MakeManager({"A", "B", "C"});
    popups[0]->Open();
    popups[1]->Open();
    popups[0]->Open();  // again: back on top, its hook runs again
    EXPECT_EQ(OpenNames(manager), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(popups[0]->opens, 2);

    popups[2]->Open();
    popups[2]->Close();
    EXPECT_EQ(OpenNames(manager), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(popups[0]->Showing());
    EXPECT_EQ(popups[0]->opens, 2) << "nothing below is re-opened";
}

TEST_F(PopupTest, OnlyAShowingBlockingPopupHoldsTheScreen) {
    EXPECT_FALSE(access->BlockingPopupShowing()) << "no manager yet";
    auto* manager = MakeManager({"A", "B"});
    GameObject* g = canvas->CreateChild("Gift");
    g->SetActive(false);
    g->AddComponent<RectTransform>()->Stretch();
    auto* gift = g->AddComponent<BlockingPopup>();
    // A copy made from the blocking template blocks too.
    auto* copy = manager->GetPopup(g);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Blocking());
    EXPECT_FALSE(popups[0]->Blocking());

    popups[0]->Open();
    popups[1]->Open();
    EXPECT_FALSE(access->BlockingPopupShowing()) << "ordinary popups never block";
    copy->Open();
    EXPECT_TRUE(access->BlockingPopupShowing());
    EXPECT_TRUE(manager->BlockingPopupShowing());
    copy->Close();
    EXPECT_FALSE(access->BlockingPopupShowing());
    EXPECT_FALSE(gift->Showing());
}

TEST_F(PopupTest, LookupByClassTakesTheFirstAmongTheChildrenOrLogs) {
    auto* manager = MakeManager({"A", "B", "C", "D"});
    EXPECT_EQ(access->GetPopup<OtherPopup>(), popups[1]);
    EXPECT_EQ(access->GetPopup<CountingPopup>(), popups[0]) << "a subclass counts, the first wins";
    EXPECT_EQ(manager->GetPopup<NeverRegistered>(), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot Find PopupNeverRegistered"));
}

TEST_F(PopupTest, AnUnregisteredTemplateIsCopiedOnceUnderItsName) {
    auto* manager = MakeManager({"A"});
    GameObject* templ = scene().CreateObject("ShopTemplate");
    templ->SetActive(false);
    templ->AddComponent<RectTransform>();
    templ->AddComponent<OtherPopup>();
    templ->SetLocalScale({0.5f, 0.5f, 1});

    Ui::Popup* first = manager->GetPopup(templ);
    Ui::Popup* second = manager->GetPopup(templ);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager->Popups().size(), 2u);
    EXPECT_EQ(first->gameObject()->Name(), "ShopTemplate");
    EXPECT_EQ(first->gameObject()->Parent(), manager->gameObject());
    EXPECT_EQ(first->gameObject()->LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_FALSE(first->Showing());
    EXPECT_EQ(static_cast<OtherPopup*>(first)->inits, 1);

    // A registered child is found by name; an object without a popup makes nothing.
    EXPECT_EQ(manager->GetPopup(popups[0]->gameObject()), popups[0]);
    GameObject* plain = scene().CreateObject("Plain");
    EXPECT_EQ(manager->GetPopup(plain), nullptr);
    EXPECT_EQ(manager->Popups().size(), 2u);

    access->ShowPopup(templ);
    EXPECT_TRUE(first->Showing());
}

TEST_F(PopupTest, TheRegistryForgetsADestroyedManagerAndTakesTheNextOne) {
    EXPECT_EQ(access->GetPopup<CountingPopup>(), nullptr) << "before any manager";
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot Find PopupCountingPopup"));

    auto* first = MakeManager({"A"});
    Destroy(first->gameObject());
    Frames(1);
    EXPECT_EQ(access->PopupManager(), nullptr);
    logs.Clear();
    EXPECT_EQ(access->GetPopup<CountingPopup>(), nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Cannot Find PopupCountingPopup"));
    access->ShowPopup(nullptr);  // ignored, no crash

    popups.clear();
    auto* second = MakeManager({"B"});
    EXPECT_EQ(access->PopupManager(), second);
    EXPECT_EQ(access->GetPopup<CountingPopup>(), popups[0]);
}

// A popup with a button of its own, opened over a button of the game: taps already on their way
// press neither for the first 0.3 s (unscaled, so a paused game counts too), and then the
// popup's button works.
TEST_F(PopupTest, APopupTakesNoTapsInTheMomentAfterItOpens) {
    struct Case {
        const char* name;
        float timeScale;
        float tapAfter;  // seconds from the opening to the tap being read
        bool pressed;
    };
    const Case cases[] = {
        {"at once", 1, 1 * TestSupport::kFrame, false},
        {"a quarter second", 1, 0.25f, false},
        {"just before 0.3 s", 1, 17 * TestSupport::kFrame, false},
        {"at 0.3 s", 1, 18 * TestSupport::kFrame, true},
        {"later", 1, 1.0f, true},
        {"a paused game, just before", 0, 17 * TestSupport::kFrame, false},
        {"a paused game, at 0.3 s", 0, 18 * TestSupport::kFrame, true},
    };
    int below = 0;
    GameObject* game = MakeRect("GameButton", {300, 300});
    game->AddComponent<Button>()->onClick.AddListener([&] { ++below; });
    auto* manager = MakeManager({"Dialog"});
    GameObject* dialog = popups[0]->gameObject();
    int inside = 0;
    GameObject* ok = MakeRect("Ok", {200, 200}, dialog);  // right over the game's button
    ok->AddComponent<Button>()->onClick.AddListener([&] { ++inside; });
    TestSupport::UiDriver driver(world, TestSupport::kFrame);
    const Vector2 centre = ok->GetComponent<RectTransform>()->GetScreenRect().Center();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inside = below = 0;
        Time::SetTimeScale(c.timeScale);
        popups[0]->Open();
        EXPECT_FALSE(popups[0]->AcceptsInput());
        // The tap is read at the start of the frame after the wait.
        const int frames = static_cast<int>(c.tapAfter / TestSupport::kFrame + 0.5f);
        driver.Wait(frames - 1);
        EXPECT_EQ(popups[0]->AcceptsInput(), c.pressed);
        Input::QueuePointerDown(centre);
        Input::QueuePointerUp(centre);
        driver.Wait(1);
        EXPECT_EQ(inside, c.pressed ? 1 : 0);
        EXPECT_EQ(below, 0) << "the tap never goes through the popup";
        popups[0]->Close();
        driver.Wait(30);
    }
    Time::SetTimeScale(1);
    inside = 0;

    // Opening it again (the back key does so with the quit confirmation) starts the wait anew.
    popups[0]->Open();
    driver.Wait(30);
    popups[0]->Open();
    driver.TapScreen(centre);
    EXPECT_EQ(inside, 0);
    driver.Wait(20);
    ASSERT_TRUE(driver.PressButton("Ok"));
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(manager->OpenPopups().size(), 1u);
}

}  // namespace
