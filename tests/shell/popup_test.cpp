// Popups under their manager: registration, layering by opening order, lookup by class and by
// template, and the weakly held registry.
#include "shell/popup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/input.h"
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

// The keys at the popup on top: the first key shows the ring on the first button a key can press
// (hidden and greyed buttons are skipped), Tab and the arrows go round the buttons, Enter and
// Space press the one ringed, and keys in the moment after the popup opened do nothing.
TEST_F(PopupTest, KeysMoveAFocusRingOverThePopupsButtonsAndPressTheRingedOne) {
    auto* manager = MakeManager({"Dialog"});
    GameObject* dialog = popups[0]->gameObject();
    std::map<std::string, int> pressed;
    auto button = [&](const std::string& name, float x) {
        GameObject* g = MakeRect(name, {120, 80}, dialog);
        g->GetComponent<RectTransform>()->anchoredPosition = {x, 0};
        auto* b = g->AddComponent<Button>();
        b->onClick.AddListener([&pressed, name] { ++pressed[name]; });
        return b;
    };
    Button* a = button("A", -300);
    button("Hidden", -150)->gameObject()->SetActive(false);
    Button* b = button("B", 0);
    button("Greyed", 150)->interactable = false;
    Button* c = button("C", 300);
    TestSupport::UiDriver driver(world, TestSupport::kFrame);
    auto ring = [&]() -> GameObject* {
        Button* focused = manager->FocusedButton();
        GameObject* r = focused ? focused->gameObject()->Find("PopupFocus") : nullptr;
        return r && r->ActiveInHierarchy() ? r : nullptr;
    };

    popups[0]->Open();
    driver.PressKey(Key::Tab);
    EXPECT_EQ(manager->FocusedButton(), nullptr) << "a key in the moment after the opening";
    driver.Wait(20);
    driver.PressKey(Key::Enter);
    EXPECT_EQ(manager->FocusedButton(), a) << "the first key shows where the focus is";
    EXPECT_NE(ring(), nullptr);
    EXPECT_TRUE(pressed.empty()) << "and presses nothing";

    const struct {
        Key key;
        Button* then;
    } steps[] = {{Key::Tab, b}, {Key::Right, c}, {Key::Down, a}, {Key::Left, c},
                 {Key::Up, b},  {Key::Tab, c},   {Key::Tab, a}};
    for (const auto& step : steps) {
        driver.PressKey(step.key);
        EXPECT_EQ(manager->FocusedButton(), step.then) << static_cast<int>(step.key);
        ASSERT_NE(ring(), nullptr);
        EXPECT_EQ(ring()->Parent(), step.then->gameObject()) << "the ring sits on the focused button";
    }
    driver.PressKey(Key::Tab);
    driver.PressKey(Key::Enter);
    driver.PressKey(Key::Space);
    EXPECT_EQ(pressed, (std::map<std::string, int>{{"B", 2}}));

    // Closed and opened again, the focus starts over, unseen.
    popups[0]->Close();
    driver.Wait(1);
    EXPECT_EQ(manager->FocusedButton(), nullptr);
    popups[0]->Open();
    driver.Wait(20);
    EXPECT_EQ(manager->FocusedButton(), nullptr);
    EXPECT_EQ(b->gameObject()->Find("PopupFocus")->ActiveInHierarchy(), false);
}

// The back key: a popup with a way out of its own presses it, a blocking one presses its close
// button (or closes), and any other leaves the key to the screen below. A popup that closed with
// the key still holds it for the rest of that frame.
TEST_F(PopupTest, ThePopupOnTopAnswersTheBackKeyWhenItHasAWayOut) {
    struct Case {
        const char* name;
        bool blocking, backButton, closeButton;
        bool answers;
        const char* pressed;  // which button the key pressed, or "" for none
        bool closes;
    };
    const Case cases[] = {
        {"a back button", false, true, true, true, "Back", true},
        {"blocking with a close button", true, false, true, true, "CloseButton", true},
        {"blocking, nothing to press", true, false, false, true, "", true},
        {"neither", false, false, true, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ui::PopupManager* manager = nullptr;
        Ui::Popup* popup = nullptr;
        std::string pressed;
        GameObject* root = canvas->CreateChild(std::string("Popups ") + c.name);
        {
            LifecycleBatch batch;
            root->AddComponent<RectTransform>()->Stretch();
            manager = root->AddComponent<Ui::PopupManager>();
            GameObject* g = root->CreateChild("Dialog");
            g->AddComponent<RectTransform>()->Stretch();
            popup = c.blocking ? static_cast<Ui::Popup*>(g->AddComponent<BlockingPopup>())
                               : g->AddComponent<CountingPopup>();
            auto button = [&](const std::string& name) {
                auto* b = MakeRect(name, {100, 60}, g)->AddComponent<Button>();
                b->onClick.AddListener([&pressed, name, popup] {
                    pressed = name;
                    popup->Close();
                });
                return b;
            };
            if (c.backButton) popup->backButton = button("Back");
            if (c.closeButton) button("CloseButton");
        }

        popup->Open();
        TestSupport::UiDriver driver(world, TestSupport::kFrame);
        driver.Wait(20);
        EXPECT_EQ(manager->TakesBackKey(), c.answers);
        Input::QueueKeyDown(Key::Back);
        Frames(1);
        const bool heldInTheFrame = manager->TakesBackKey();
        Input::QueueKeyUp(Key::Back);
        Frames(1);
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(!popup->Showing(), c.closes);
        EXPECT_EQ(heldInTheFrame, c.answers) << "the frame's key stays the popups'";
        root->SetActive(false);
    }
}
