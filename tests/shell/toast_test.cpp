// Toasts: raised through the shared event, shown by pooled message views that hide themselves.
#include "shell/toast.h"

#include <gtest/gtest.h>

#include "shell/text_localize.h"
#include "shell/toast_controller.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"
#include "shell_fixture.h"

using namespace Platform;

namespace {

// Runs toasts from the shared event to the screen: the event calls the controller, which passes
// the text to the view, which shows it on a copy of a hidden template. Copies stay in the view's
// pool after hiding, so tests look at both the pool size and the messages still active. The event
// is an asset that outlives the scene objects, so the controller must subscribe and unsubscribe as
// it is switched on, off or destroyed. The language override is global and is removed after each
// test.
class ToastTest : public ShellTesting::ShellTest {
  protected:
    ToastTest() {
        access = Assets::Create<Ui::ToastEvent>("ToastEvent");
        auto* text = Assets::Create<Localization::TextLocalizeData>("reward_not_ready");
        text->data = {{Localization::SystemLanguage::English, "Not ready yet"},
                      {Localization::SystemLanguage::German, "Noch nicht bereit"}};
        access->rewardNotReady = text;
        Localization::SetDeviceLanguageOverride(Localization::SystemLanguage::German);

        // Lets the controller wake only once its event and view are set, so that it can subscribe.
        LifecycleBatch batch;
        GameObject* root = canvas->CreateChild("Toasts");
        root->AddComponent<RectTransform>()->Stretch();
        GameObject* templ = root->CreateChild("ToastMessage");
        templ->SetActive(false);
        templ->AddComponent<RectTransform>()->anchoredPosition = {0, 300};
        templ->SetLocalPosition({0, 300, 0});
        message = templ->AddComponent<Ui::ToastMessageView>();
        message->textView = templ->AddComponent<Text>();
        // One second, or 60 frames; the frame counts in the tests are built around it.
        message->showTime = 1;
        view = root->AddComponent<Ui::ToastView>();
        view->toastMessageView = message;
        controller = root->AddComponent<Ui::ToastController>();
        controller->toastEvent = access;
        controller->toastView = view;
    }
    ~ToastTest() override { Localization::SetDeviceLanguageOverride(std::nullopt); }

    // Lists active views in pool order, not in the order they were raised. It reads each view's
    // own active flag, so switching off the parent does not change the result.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (auto* v : view->Views())
            if (v->gameObject()->ActiveSelf()) out.push_back(v->Message());
        return out;
    }

    Ui::ToastEvent* access;
    Ui::ToastMessageView* message;
    Ui::ToastView* view;
    Ui::ToastController* controller;
};

TEST_F(ToastTest, ToastsRaisedTogetherShowApartAndHideAfterTheirTime) {
    access->InvokeEventShowToast("one");
    access->InvokeEventShowToast("two");
    ASSERT_EQ(view->Views().size(), 2u);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"one", "two"}));
    auto* first = view->Views()[0];
    EXPECT_EQ(first->gameObject()->Parent(), message->gameObject()->Parent());
    EXPECT_EQ(first->gameObject()->LocalPosition(), message->gameObject()->LocalPosition());
    EXPECT_EQ(first->textView->text, "one");
    EXPECT_FALSE(message->gameObject()->ActiveSelf()) << "the template stays hidden";

    Frames(30);
    access->InvokeEventShowToast("three");  // half a second later: a third view
    EXPECT_EQ(view->Views().size(), 3u);
    // The first two toasts are now 62 frames old, past their 60, while the third is only 32 frames
    // old and stays.
    Frames(32);
    EXPECT_EQ(Shown(), std::vector<std::string>{"three"}) << "each vanishes after its own time";

    // Views 0 and 1 are both hidden by now. The search starts at the front of the pool, so view 0
    // is taken.
    access->InvokeEventShowToast("four");
    EXPECT_EQ(view->Views().size(), 3u) << "a hidden view is reused";
    EXPECT_EQ(view->Views()[0]->Message(), "four") << "the first of them";
    Frames(90);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ToastTest, RewardNotReadyUsesTheDeviceLanguageAndNeedsAListener) {
    access->InvokeEventShowToastRewardNotReady();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Noch nicht bereit"});

    // An inactive controller is not subscribed, and toasts raised meanwhile are lost, not queued.
    // A late delivery would show up as extra entries after it is switched on again.
    controller->gameObject()->SetActive(false);
    access->InvokeEventShowToastRewardNotReady();
    access->InvokeEventShowToast("nobody listens");
    controller->gameObject()->SetActive(true);
    Frames(1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Noch nicht bereit"}) << "nothing shown while inactive";

    Destroy(controller->gameObject());
    Frames(1);
    // A subscription left behind would make the event call into a destroyed controller on the next
    // toast.
    EXPECT_FALSE(access->EventShowToast.HasSubscribers());
    access->InvokeEventShowToast("after the scene");  // no crash, nothing to show
}

}  // namespace
