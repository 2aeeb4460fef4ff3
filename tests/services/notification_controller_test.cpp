// The start of the game: the reminders of the last time away are taken back, and a player who was
// never asked is asked once the saved flag says the time has come.
#include "services/notification_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "services/fakes.h"
#include "services/notification_fakes.h"

namespace {

using namespace ServicesTesting;
using NM::PermissionStatus;

// The fixture holds the assets from the start but builds the scene in Build, so a test can pick
// the permission status and the flag wiring before the controller wakes.
class NotificationControllerTest : public ServicesTest {
  protected:
    // Without withFlag the controller's flag field stays unset, which is the case where the
    // question depends on time alone.
    void Build(PermissionStatus status, bool withFlag) {
        manager->status = status;
        flag->sourceData = store;
        flag->dataKey = "FlagCanRequestNotification";
        // Holds back the wake-up of the components until it goes out of scope at the end of Build.
        // The controller then starts with its manager, popup event and flag already assigned;
        // without it, waking would come before the wiring.
        Platform::LifecycleBatch batch;
        Platform::GameObject* root = scene().CreateObject("Popups");
        root->AddComponent<Ui::PopupManager>()->popupEvent = popupEvent;
        popup = root->CreateChild("PopupRequestNotification")->AddComponent<NM::PopupRequestNotification>();
        popup->notificationManager = manager;
        auto* controller = scene().CreateObject("Controller")->AddComponent<NM::NotificationController>();
        controller->notificationManager = manager;
        controller->popupEvent = popupEvent;
        if (withFlag) controller->flagCanRequestPermission = flag;
    }
    MemoryStore* store = Platform::Assets::Create<MemoryStore>("Store");
    RecordingNotificationManager* manager = Platform::Assets::Create<RecordingNotificationManager>("Manager");
    DataManager::SavedDataBoolObject* flag =
        Platform::Assets::Create<DataManager::SavedDataBoolObject>("Flag");
    Ui::PopupEvent* popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");
    NM::PopupRequestNotification* popup = nullptr;
};

TEST_F(NotificationControllerTest, EveryStartCancelsAndAnAnsweredPlayerIsNotAskedAgain) {
    for (PermissionStatus s : {PermissionStatus::Authorized, PermissionStatus::Denied}) {
        // Fresh assets and a fresh scene for the second status. The counter on the new manager
        // starts at zero, so the expected single cancel belongs to this pass alone.
        Platform::Assets::Clear();
        store = Platform::Assets::Create<MemoryStore>("Store");
        manager = Platform::Assets::Create<RecordingNotificationManager>("Manager");
        flag = Platform::Assets::Create<DataManager::SavedDataBoolObject>("Flag");
        popupEvent = Platform::Assets::Create<Ui::PopupEvent>("PopupEvent");
        world.CreateScene("Run");
        Build(s, false);
        // Well past the few seconds after which an undecided player is asked, so a popup still
        // closed here is not merely late.
        Seconds(10);
        EXPECT_EQ(manager->cancelAlls, 1) << NM::PermissionStatusName(s);
        EXPECT_FALSE(popup->Showing()) << NM::PermissionStatusName(s);
    }
}

TEST_F(NotificationControllerTest, ANewPlayerIsAskedOnceTheFlagIsSetAndTheAnswerIsSaved) {
    Build(PermissionStatus::NotDetermined, true);
    Seconds(30);
    EXPECT_FALSE(popup->Showing()) << "waits for the flag";
    EXPECT_FALSE(world.NextTaskWake().everyFrame);
    EXPECT_TRUE(std::isinf(world.NextTaskWake().seconds)) << "the flag's write wakes it, no look at a time";
    flag->SetValue(true);
    Seconds(2.9);  // three seconds after the flag is written
    EXPECT_FALSE(popup->Showing());
    Seconds(0.7);
    ASSERT_TRUE(popup->Showing());
    manager->status = PermissionStatus::Authorized;  // what the desktop says after a yes
    popup->ClickAllow();
    EXPECT_FALSE(popup->Showing());
    EXPECT_EQ(manager->answers, std::vector<bool>{true});
    EXPECT_EQ(manager->requests, 1);
    EXPECT_EQ(manager->cancelAlls, 2);  // at the start, and after the yes
}

TEST_F(NotificationControllerTest, WithoutAFlagTheQuestionComesAfterAFewSecondsAndNoIsSavedToo) {
    Build(PermissionStatus::NotDetermined, false);
    Seconds(4.1);
    ASSERT_TRUE(popup->Showing());
    popup->ClickLater();
    EXPECT_EQ(manager->answers, std::vector<bool>{false});
    // The one cancel is from the start; unlike a yes, a no adds none.
    EXPECT_EQ(manager->cancelAlls, 1);
}

// With no desktop service the player is not asked (an answer would be for a desktop that is not
// there) and nothing is saved; the next start where it answers asks. A picture of the question
// is taken without one.
TEST_F(NotificationControllerTest, WithoutADesktopServiceTheQuestionWaitsForALaterStart) {
    manager->serviceAnswers = false;
    Build(PermissionStatus::NotDetermined, false);
    Seconds(30);
    EXPECT_FALSE(popup->Showing());
    EXPECT_TRUE(manager->answers.empty());
    EXPECT_TRUE(logs.Contains(
        "No desktop notification service; the reminder question waits for a start that has one"));

    world.CreateScene("Next start");
    manager->serviceAnswers = true;
    Build(PermissionStatus::NotDetermined, false);
    Seconds(4.1);
    EXPECT_TRUE(popup->Showing());
    popup->ClickLater();

    world.CreateScene("Picture");
    manager->serviceAnswers = false;
    Build(PermissionStatus::NotDetermined, false);
    auto* controller = scene().FindObjectOfType<NM::NotificationController>(true);
    ASSERT_NE(controller, nullptr);
    controller->askWithoutService = true;
    Seconds(4.1);
    EXPECT_TRUE(popup->Showing());
}

}  // namespace
