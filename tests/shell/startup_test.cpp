// Start-up and lifecycle: the first scene, delayed start actions, objects kept across loads,
// the back key, the quit confirmation's save, and the task host.
#include <gtest/gtest.h>

#include <stdexcept>

#include "persistence/data_manager.h"
#include "platform/app.h"
#include "shell/auto_init.h"
#include "shell/back_utilities.h"
#include "shell/execution_helper.h"
#include "shell/keep_alive_object_store.h"
#include "shell/popup.h"
#include "shell/popup_confirm_quit.h"
#include "shell/popup_save_failed.h"
#include "shell/popup_setting.h"
#include "shell/startup_scene.h"
#include "shell_fixture.h"
#include "support/wiring_slips.h"

using namespace Platform;

namespace {

// Drives the start-up components, the back key and the quit popups in a simulated world that moves
// on only when a test calls Frames, so waits are counted in frames, 60 to the second. Components
// are mostly created inside a LifecycleBatch, which holds back their wake-up until fields and
// listeners are in place. QuitTest adds stores that write into one shared journal, so a test can
// compare the whole order of a save with an expected list. Its back key reaches the quit popup
// through a listener that the fixture attaches. Application settings outlive a test, so the
// destructor resets them.
class StartupTest : public ShellTesting::ShellTest {
  protected:
    ~StartupTest() override { Application::Reset(); }
    int ActiveIndex() { return world.ActiveScene()->BuildIndex(); }
};

// The three frames and the wait time run side by side and do not add up. With 0.5 s, which is 30
// frames, the next scene must be active by frame 31, where a sum would need 33. Checking at 29 and
// 31 leaves a frame of room on each side for rounding in the summed time.
TEST_F(StartupTest, TheNextSceneFollowsAfterThreeFramesAndTheWaitTime) {
    struct Case {
        float waitTime;
        int stillStartup, loadedBy;
    };
    for (const Case& c : {Case{0, 2, 3}, Case{0.5f, 29, 31}}) {
        SCOPED_TRACE(c.waitTime);
        GameObject* keep = nullptr;
        world.RegisterScene(0, "Startup", [&](Scene& s) {
            auto* startup = s.CreateObject("Startup")->AddComponent<Shell::StartupScene>();
            startup->nextIndex = 1;
            startup->waitTime = c.waitTime;
            keep = s.CreateObject("Sound");
            // The component sits on the child, yet the root "Sound" is expected to survive the
            // load: keeping an object alive keeps the whole tree it belongs to.
            keep->CreateChild("Music")->AddComponent<Shell::KeepAliveObjectStore>();
        });
        world.RegisterScene(1, "Game", [](Scene& s) { s.CreateObject("Board"); });
        world.LoadSceneNow(0);
        Frames(c.stillStartup);
        EXPECT_EQ(ActiveIndex(), 0);
        Frames(c.loadedBy - c.stillStartup);
        EXPECT_EQ(ActiveIndex(), 1);
        EXPECT_NE(world.ActiveScene()->FindRoot("Board"), nullptr);
        EXPECT_EQ(world.ActiveScene()->FindRoot("Startup"), nullptr) << "the rest is discarded";
        EXPECT_NE(world.PersistentScene().FindRoot("Sound"), nullptr) << "the kept tree lives on";
        EXPECT_FALSE(keep->IsDestroyed());
        // The kept tree is in the persistent scene, which no load clears. Left there, it would
        // satisfy the next case's search for "Sound" even if that case kept nothing. Destruction
        // takes effect with the following frame.
        Destroy(keep);
        Frames(1);
    }
}

TEST_F(StartupTest, SetupConfiguresThePlatformThenRaisesInitFuncThenSetsTheLogLevel) {
    // Release builds keep writing warnings and errors: a failed save must never go unseen.
    struct Case {
        bool development, verbose;
        LogLevel written;
    };
    for (const Case& c : {Case{true, false, LogLevel::Info}, Case{false, false, LogLevel::Warning},
                          Case{false, true, LogLevel::Info}}) {
        SCOPED_TRACE(::testing::Message() << "development " << c.development << " verbose " << c.verbose);
        // The settings start out different from what the setup should leave behind, 30 against 60
        // and true against false, so a setup that skips one of them cannot pass.
        Application::SetTargetFrameRate(30);
        Application::SetRunInBackground(true);
        Application::SetDebugBuild(c.development);
        Log::SetVerbose(c.verbose);
        Input::multiTouchEnabled = true;
        // The starting level has to differ from the expected one, or a level that was never set
        // would look right. An expected Info starts from Error, and an expected Warning starts
        // from Info.
        const LogLevel before = c.written == LogLevel::Info ? LogLevel::Error : LogLevel::Info;
        Log::SetMinimumLevel(before);
        int raised = 0;
        // Starts as the final level, which is not the level expected during the event, so the
        // check below also fails if the listener never ran.
        LogLevel duringInit = c.written;
        {
            // The setup runs when the batch ends. Without it the component would wake inside
            // AddComponent and raise initFunc before the listener is attached.
            LifecycleBatch batch;
            auto* startup = scene().CreateObject("Startup")->AddComponent<Shell::StartupScene>();
            startup->initFunc.AddListener([&] {
                ++raised;
                duringInit = Log::MinimumLevel();
                EXPECT_EQ(Application::TargetFrameRate(), 60) << "platform settings come first";
            });
        }
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(duringInit, before) << "the log level comes last";
        EXPECT_EQ(Log::MinimumLevel(), c.written);
        EXPECT_FALSE(Application::RunInBackground());
        EXPECT_FALSE(Input::multiTouchEnabled);
    }
    // Log settings are shared by the whole process and the last case leaves verbose on, so they
    // are put back by hand.
    Log::SetVerbose(false);
    Log::SetMinimumLevel(LogLevel::Info);
    // None of the three startup objects was given a nextIndex. Five frames take them past their
    // three-frame delay, to the point where they report the unset index and load nothing.
    Frames(5);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "StartupScene has no next scene (nextIndex -1)"));
}

// Here the two delays do add up, unlike those of the startup scene: 0.1 s is 6 frames, and 2 more
// frames make 8. Negative values count as no delay, so the event is raised as soon as the batch
// ends.
TEST_F(StartupTest, AutoInitWaitsItsTimeThenItsFrames) {
    struct Case {
        float delayTime;
        int delayFrame;
        int framesUntilRaised;  // 0: in the creation step itself
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{-1, -3, 0}, Case{0, 2, 2}, Case{0.1f, 0, 6}, Case{0.1f, 2, 8}}) {
        SCOPED_TRACE(testing::Message() << c.delayTime << " s, " << c.delayFrame << " frames");
        int raised = 0;
        {
            LifecycleBatch batch;
            auto* init = scene().CreateObject("Init")->AddComponent<Shell::AutoInit>();
            init->delayTime = c.delayTime;
            init->delayFrame = c.delayFrame;
            init->initEvent.AddListener([&] { ++raised; });
        }
        // Pins the exact frame: nothing one frame early, then raised on the next. For 0.1 s and 2
        // frames that means silence after 7 frames and the event on the 8th.
        if (c.framesUntilRaised > 0) {
            Frames(c.framesUntilRaised - 1);
            EXPECT_EQ(raised, 0);
            Frames(1);
        }
        EXPECT_EQ(raised, 1);
        // Twenty more frames are well beyond the longest delay of 8, so a timer that started over
        // would show up as a second raise.
        Frames(20);
        EXPECT_EQ(raised, 1) << "once per creation";
    }
}

// The helper is created on first request and shared afterwards. Once its object has been
// destroyed, a stored pointer to it is useless, so Instance must notice this and build a live one
// in the active scene.
TEST_F(StartupTest, ExecutionHelperIsMadeOnceAndAgainAfterItIsGone) {
    Shell::ExecutionHelper* first = Shell::ExecutionHelper::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->Name(), "ExecutionHelper");
    EXPECT_EQ(Shell::ExecutionHelper::Instance(), first);
    Destroy(first->gameObject());
    Frames(1);
    Shell::ExecutionHelper* second = Shell::ExecutionHelper::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsDestroyed());
    EXPECT_EQ(scene().FindObjectOfType<Shell::ExecutionHelper>(), second);
}

// A store that records the order of saves and can be told to fail.
class RecordingStore : public SavedValueTesting::MemoryStorage {
  public:
    // Must be set before the first save, since SaveData uses it unchecked. The stores of one test
    // share a single journal, which is what makes the order between them visible.
    std::vector<std::string>* journal = nullptr;
    bool fail = false;
    // The name is written down before the failure is thrown, so a failed attempt still appears in
    // the journal. The base save is skipped in that case, which leaves the saves count and the
    // changed flag as they were.
    void SaveData(bool force) override {
        journal->push_back(Name());
        if (fail) throw std::runtime_error("disk full");
        TestSupport::MemoryStore::SaveData(force);
    }
};

// Sets up a data manager, two popups and a back handler around three recording stores. "GameData"
// and "Settings" are listed with the manager, while "Extra" is not and serves as a store known
// only to the quit popup.
class QuitTest : public StartupTest {
  protected:
    QuitTest() {
        for (const char* n : {"GameData", "Settings", "Extra"}) {
            auto* s = Assets::Create<RecordingStore>(n);
            s->journal = &journal;
            stores.push_back(s);
        }
        access = Assets::Create<Ui::PopupEvent>("PopupEvent");
        // The manager, popup and back components stay asleep until the constructor ends, so they
        // wake with their sources, shared event and listeners already wired.
        LifecycleBatch batch;
        GameObject* dm = scene().CreateObject("DataManager");
        manager = dm->AddComponent<DataManager::DataManager>();
        manager->dataSources = {stores[0], stores[1]};
        manager->callBackBeforeSaveData.AddListener([this] { journal.push_back("before save"); });
        GameObject* popups = canvas->CreateChild("Popups");
        popups->AddComponent<Ui::PopupManager>()->popupEvent = access;
        GameObject* q = popups->CreateChild("PopupConfirmQuit");
        quit = q->AddComponent<Ui::PopupConfirmQuit>();
        GameObject* s = popups->CreateChild("PopupSetting");
        setting = s->AddComponent<Ui::PopupSetting>();
        auto* back = scene().CreateObject("Back")->AddComponent<Shell::BackUtilities>();
        back->showPopupConfirmQuit.AddListener([this] {
            // Counts how often the back key was reported, whether or not a popup is found to open.
            ++backPresses;
            if (auto* p = access->GetPopup<Ui::PopupConfirmQuit>()) p->Open();
        });
    }
    // Down and up each get their own frame, so that the key is seen as released and the next call
    // counts as a new press.
    void Back() {
        Input::QueueKeyDown(Key::Back);
        Frames(1);
        Input::QueueKeyUp(Key::Back);
        Frames(1);
    }
    std::vector<std::string> journal;
    std::vector<RecordingStore*> stores;
    Ui::PopupEvent* access;
    DataManager::DataManager* manager;
    Ui::PopupConfirmQuit* quit;
    Ui::PopupSetting* setting;
    int backPresses = 0;
};

TEST_F(QuitTest, BackOpensTheConfirmationOnTopAgainAndClosesNothing) {
    Back();
    EXPECT_TRUE(quit->Showing());
    setting->Open();
    Back();  // again while open: raised again, back on top
    EXPECT_EQ(backPresses, 2);
    EXPECT_TRUE(setting->Showing()) << "the back key does not close popups";
    // The list runs from bottom to top. Its size of 2 shows that raising the confirmation again
    // moved the open popup and did not add it a second time.
    auto open = access->PopupManager()->OpenPopups();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open.back(), quit);
    Input::QueueKeyDown(Key::Back);
    Frames(3);  // held down: one press
    EXPECT_EQ(backPresses, 3);
    EXPECT_FALSE(world.QuitRequested());
}

// The popup's own store is saved after the manager's list, and only if it is not in that list. The
// second case leaves dataManager empty and still expects the manager's stores to be saved, so
// quitting does not depend on that field being wired.
TEST_F(QuitTest, QuittingSavesLikeThePauseAndEveryStoreOnce) {
    TestSupport::WiringSlips slips;  // the fixture gives the quit popup no store of its own
    struct Case {
        const char* name;
        int own;  // index into stores, -1: none wired
        bool wireManager;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"own store listed", 0, true, {"before save", "GameData", "Settings"}},
        {"own store not listed", 2, false, {"before save", "GameData", "Settings", "Extra"}},
        {"no own store", -1, true, {"before save", "GameData", "Settings"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        quit->dataStorage = c.own >= 0 ? Platform::InterfaceObject<DataManager::IDataStorage>(stores[c.own])
                                       : Platform::InterfaceObject<DataManager::IDataStorage>();
        quit->dataManager = c.wireManager ? manager : nullptr;
        // Written straight into the dictionary, which bypasses the store's changed flag.
        // MemoryStore then counts a save only if it is forced, so the 3 checked at the end means
        // one forced save for each of the three cases.
        stores[0]->data.SetData("Gold", 40.0);  // changed since the last pause
        quit->ClickQuit();
        EXPECT_EQ(journal, c.expected);
        EXPECT_TRUE(world.QuitRequested());
    }
    EXPECT_EQ(stores[0]->saves, 3);
}

// A failed save must not end the game as if all were well: every store is still tried, the
// confirmation closes and the save-failed popup takes over; only the player's choice quits.
TEST_F(QuitTest, AStoreThatCannotBeWrittenCostsNoOtherStoreAndDoesNotQuit) {
    // One failing store comes first in the manager's list and the other is the popup's own, with
    // the working "Settings" between them. A save that stopped at the first exception would never
    // reach "Settings" or "Extra".
    stores[0]->fail = true;
    stores[2]->fail = true;
    quit->dataStorage = stores[2];
    int failures = 0;
    quit->onSaveFailed.AddListener([&failures] { ++failures; });
    quit->Open();
    quit->ClickQuit();
    EXPECT_EQ(journal, (std::vector<std::string>{"before save", "GameData", "Settings", "Extra"}));
    EXPECT_EQ(stores[1]->saves, 1);
    // Each failing store logs its own error, two in all, while onSaveFailed is raised once for the
    // whole attempt.
    EXPECT_EQ(logs.Count("Save failed: disk full"), 2);
    EXPECT_FALSE(world.QuitRequested());
    EXPECT_FALSE(quit->Showing());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(manager->LastSaveFailed());
}

TEST_F(QuitTest, SaveFailedPopupRetriesUntilTheSaveWorksOrQuitsOnlyWhenTold) {
    TestSupport::WiringSlips slips;  // the fixture gives the quit popup no store of its own
    GameObject* f = access->PopupManager()->gameObject()->CreateChild("PopupSaveFailed");
    auto* failed = f->AddComponent<Ui::PopupSaveFailed>();
    // The retry and quit buttons act through the quit popup, so this link is needed for either to
    // work. The listener on the next line closes the circle by opening this popup when a save
    // fails.
    failed->confirmQuit = quit;
    quit->onSaveFailed.AddListener([failed] { failed->Open(); });
    stores[0]->fail = true;

    quit->ClickQuit();
    ASSERT_TRUE(failed->Showing());
    Frames(30);  // not answering: the game goes on
    EXPECT_FALSE(world.QuitRequested());

    failed->ClickRetry();  // still failing: asked again
    EXPECT_TRUE(failed->Showing());
    EXPECT_FALSE(world.QuitRequested());
    // One failing store and two attempts, the first click and the retry, give two errors.
    EXPECT_EQ(logs.Count("Save failed: disk full"), 2);

    failed->Close();  // keep playing
    EXPECT_FALSE(world.QuitRequested());

    stores[0]->fail = false;  // space freed
    failed->Open();
    // A retry that succeeds carries out the quit that was put off: the popup closes, the quit is
    // requested and the manager's failure flag is cleared.
    failed->ClickRetry();
    EXPECT_FALSE(failed->Showing());
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_FALSE(manager->LastSaveFailed());
}

TEST_F(QuitTest, QuitAnywayQuitsWithoutTryingAgain) {
    TestSupport::WiringSlips slips;  // the fixture gives the quit popup no store of its own
    GameObject* f = access->PopupManager()->gameObject()->CreateChild("PopupSaveFailed");
    auto* failed = f->AddComponent<Ui::PopupSaveFailed>();
    failed->confirmQuit = quit;
    stores[0]->fail = true;
    quit->ClickQuit();
    // Taken from a store that works, because a failing one never raises its count. A hidden
    // further save would push this number up.
    const int saves = stores[1]->saves;
    failed->Open();
    failed->ClickQuitAnyway();
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_EQ(stores[1]->saves, saves);
}

}  // namespace
