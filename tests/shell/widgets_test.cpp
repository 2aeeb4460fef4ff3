// The small widgets: press animations, world taps under the interface, the snapping list, the
// saved switch, formatted labels and the progress bar.
#include <gtest/gtest.h>

#include "shell/collider_button.h"
#include "shell/collider_button_anim.h"
#include "shell/play_sound_button.h"
#include "shell/scale_when_press.h"
#include "shell/snap_scroll_rect.h"
#include "shell/switch_view.h"
#include "shell/text_format_view.h"
#include "shell/ui_progress_bar.h"
#include "shell_fixture.h"
#include "support/wiring_slips.h"

using namespace Platform;

namespace {

// Checks each small widget by feeding pointer events or direct calls into a simulated world and
// then reading scales, positions, texts or stored values. Queued input takes effect as frames run,
// so animation checks count frames at 60 a second. SnapScrollTest extends the plain fixture with a
// strip of items to swipe. Loops that build objects for each case destroy them at the end, because
// a leftover at the same spot could catch the next case's taps.
class WidgetTest : public ShellTesting::ShellTest {};

// The middle of a 720 by 1280 screen, the size given to the covering popup below. Widgets under
// test lie here, so one point reaches them all.
constexpr Vector2 kCentre{360, 640};

TEST_F(WidgetTest, PressScalesAndClicksOnlyAnInteractableButtonAndReleaseSnapsBack) {
    for (const bool interactable : {true, false}) {
        SCOPED_TRACE(interactable ? "interactable" : "not interactable");
        GameObject* g = MakeRect("Button", {200, 100});
        g->SetLocalScale({2, 2, 1});
        auto* button = g->AddComponent<Button>();
        button->interactable = interactable;
        auto* press = g->AddComponent<Ui::ScaleWhenPress>();
        // The curve is a factor on the resting scale. From 2 it runs down to 2 x 0.5 = 1 in half a
        // second, so after 10 frames, a sixth of a second, the scale must lie strictly between the
        // two.
        press->curve = AnimationCurve{{0, 1}, {0.5f, 0.5f}};
        auto* sound = g->AddComponent<SoundManager::PlaySoundButton>();
        int clicks = 0;
        sound->eventPlaySound.AddListener([&] { ++clicks; });

        Input::QueuePointerDown(kCentre);
        Frames(10);
        if (interactable) {
            EXPECT_EQ(clicks, 1) << "the click sound plays on press";
            EXPECT_LT(g->LocalScale().x, 2.0f);
            EXPECT_GT(g->LocalScale().x, 1.0f) << "mid-animation";
        } else {
            EXPECT_EQ(clicks, 0);
            EXPECT_EQ(g->LocalScale(), (Vector3{2, 2, 1}));
        }
        Input::QueuePointerUp(kCentre);
        Frames(1);
        EXPECT_EQ(g->LocalScale(), (Vector3{2, 2, 1})) << "release restores the remembered scale at once";
        EXPECT_EQ(clicks, interactable ? 1 : 0) << "releasing plays nothing";
        Destroy(g);
        Frames(1);
    }
}

// The resting scale may be taken only when no press animation has changed it. If the second press
// took the grown scale of more than 1.1 as its base, the animation would end above 3.3 and not at
// 1 x 3.
TEST_F(WidgetTest, ARepeatedPressNeverCapturesAScaleInMidAnimation) {
    GameObject* g = MakeRect("Button", {200, 100});
    g->AddComponent<Button>();
    auto* press = g->AddComponent<Ui::ScaleWhenPress>();
    press->curve = AnimationCurve{{0, 1}, {1, 3}};
    Input::QueuePointerDown(kCentre);
    Frames(20);
    ASSERT_GT(g->LocalScale().x, 1.1f);
    // Second press while grown (the release was lost): the resting scale stays the first one.
    Input::QueuePointerUp({5000, 5000});
    Frames(1);
    Input::QueuePointerDown(kCentre);
    // 100 frames outlast the one-second curve, so the scale has settled on its end value.
    Frames(100);
    EXPECT_FLOAT_EQ(g->LocalScale().x, 3.0f) << "ends at default x curve(length)";
    EXPECT_EQ(*press->DefaultScale(), (Vector3{1, 1, 1}));
}

// The object is hit through its collider, not through the interface, so an interface element
// covering the same point has to block the press, the release and the tap alike.
TEST_F(WidgetTest, AWorldObjectUnderTheInterfaceGetsNoneOfItsEvents) {
    struct Case {
        const char* name;
        bool popupAbove;
        int expected;
    };
    for (const Case& c : {Case{"open ground", false, 1}, Case{"under a popup", true, 0}}) {
        SCOPED_TRACE(c.name);
        GameObject* egg = scene().CreateObject("Egg");
        egg->AddComponent<BoxCollider2D>()->size = {2, 2};
        auto* button = egg->AddComponent<Ui::ColliderButton>();
        auto* anim = egg->AddComponent<Ui::ColliderButtonAnim>();
        int tapped = 0, pressed = 0, released = 0;
        button->onTapped.AddListener([&] { ++tapped; });
        // Joins the animation to the tap as a scene would; the button itself does not know the
        // animation component.
        button->onTapped.AddListener(anim, &Ui::ColliderButtonAnim::PlayAnimZoom);
        button->onPressed.AddListener([&] { ++pressed; });
        button->onReleased.AddListener([&] { ++released; });
        GameObject* popup = c.popupAbove ? MakeRect("Popup", {720, 1280}) : nullptr;

        Tap(kCentre);
        EXPECT_EQ(pressed, c.expected);
        EXPECT_EQ(released, c.expected);
        EXPECT_EQ(tapped, c.expected);
        EXPECT_FALSE(button->Pressed());
        if (c.expected) {
            Frames(3);
            EXPECT_GT(egg->LocalScale().x, 1.0f) << "the tap animation runs";
            // Well after the zoom the scale must be back at exactly 1, so repeated taps cannot
            // make the object grow step by step.
            Frames(60);
            EXPECT_FLOAT_EQ(egg->LocalScale().x, 1.0f);
        }
        Destroy(egg);
        if (popup) Destroy(popup);
        Frames(1);
    }
}

// A strip whose items are 600 apart and which moves left to show later ones, so item i rests at x
// = -600 x i. With three active items the resting places are 0, -600 and -1200.
class SnapScrollTest : public WidgetTest {
  protected:
    SnapScrollTest() {
        area = MakeRect("List", {600, 400});
        GameObject* strip = area->CreateChild("Content");
        content = strip->AddComponent<RectTransform>();
        for (int i = 0; i < 4; ++i)
            strip->CreateChild("Item" + std::to_string(i))->AddComponent<RectTransform>();
        // The inactive fourth child must not count; otherwise the strip could be swiped on to an
        // empty place at -1800.
        strip->Child(3)->SetActive(false);  // three visible items
        snap = area->AddComponent<Ui::SnapScrollRect>();
        snap->content = content;
        snap->childSpace = 600;
        snap->timeAnimate = 0.25f;
    }
    // A positive dx swipes right, towards earlier items. The 30 frames are twice the 0.25 s
    // animation, so the strip is at rest on return.
    void Swipe(float dx) {
        Input::QueuePointerDown(kCentre);
        Input::QueuePointerMove(kCentre + Vector2{dx, 0});
        Input::QueuePointerUp(kCentre + Vector2{dx, 0});
        Frames(30);
    }
    GameObject* area;
    RectTransform* content;
    Ui::SnapScrollRect* snap;
};

// The position is first rounded to an item, then moved by one: a negative direction goes to the
// next item, a positive one to the previous. From -310, 0.52 rounds to item 1 and the next is item
// 2 at -1200. From -900, 1.5 rounds to item 2 and the previous is item 1 at -600. A step beyond
// either end gives no target.
TEST_F(SnapScrollTest, TargetsStayWithinTheActiveItems) {
    struct Case {
        float x, direction;
        std::optional<float> target;
    };
    const Case cases[] = {
        {0, -1, -600},    {0, 1, std::nullopt},  // first item: left goes on, right stays
        {-600, 1, 0},     {-600, -1, -1200},    {-1200, -1, std::nullopt},  // last active item
        {-290, -1, -600}, {-310, -1, -1200},                                // rounds to the nearest item
        {-300, -1, -600}, {-900, 1, -600},                                  // halves round to even
    };
    EXPECT_EQ(snap->ItemCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " direction " << c.direction);
        auto t = snap->GetTargetPosition({c.x, 7}, c.direction);
        ASSERT_EQ(t.has_value(), c.target.has_value());
        if (t) {
            EXPECT_FLOAT_EQ(t->x, *c.target);
            // The snap is horizontal only, so the height passed in comes back unchanged.
            EXPECT_FLOAT_EQ(t->y, 7);
        }
    }
}

TEST_F(SnapScrollTest, SwipesMoveOneItemAndStopAtTheEnds) {
    Swipe(40);  // right on the first item
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0);
    Swipe(-12);  // below the threshold
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0);
    Swipe(-40);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
    Swipe(-40);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -1200);
    Swipe(-40);  // left on the last active item
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -1200);
    Swipe(40);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
    EXPECT_FALSE(snap->Dragging());
}

TEST_F(SnapScrollTest, ASlowFrameStillLandsTheStripOnItsItem) {
    snap->DragTo(-1);
    EXPECT_TRUE(snap->Dragging());
    // Two steps of 0.2 s make 0.4 s, more than the 0.25 s animation. The strip must end on the
    // target itself and not run past it by the extra time.
    world.Step(0.2f);
    world.Step(0.2f);  // the animation's time is up after a long frame
    EXPECT_FALSE(snap->Dragging());
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -600);
    snap->DragTo(-1);
    snap->DragTo(-1);  // ignored while snapping
    Frames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -1200);
}

TEST_F(WidgetTest, SwitchShowsTheSavedValueAndFlipsItWhenInteractable) {
    TestSupport::WiringSlips slips;  // the view wakes before it is wired, as the test means it to
    auto* saved = MakeSwitch("SoundOn", true);
    GameObject* g = MakeRect("Switch", {120, 60});
    auto* button = g->AddComponent<Button>();
    GameObject* on = g->CreateChild("On");
    GameObject* off = g->CreateChild("Off");
    auto* view = g->AddComponent<Ui::SwitchView>();
    view->boolObject = saved;
    view->onView = on;
    view->offView = off;
    view->OnEnable();  // wired after waking: refresh as a scene load would
    EXPECT_TRUE(on->ActiveSelf());
    EXPECT_FALSE(off->ActiveSelf());

    Tap(kCentre);
    EXPECT_FALSE(saved->Value());
    EXPECT_FALSE(on->ActiveSelf());
    EXPECT_TRUE(off->ActiveSelf());
    // The fallback is true, so a key that was never written would read as true and fail here.
    EXPECT_FALSE(store->data.GetData<bool>("SoundOn", true)) << "written to the store";

    saved->SetValue(true);  // changed elsewhere: the view follows
    EXPECT_TRUE(on->ActiveSelf());

    button->interactable = false;
    Tap(kCentre);
    EXPECT_TRUE(saved->Value()) << "a disabled switch does not flip";

    g->SetActive(false);
    saved->SetValue(false);
    // The stored value is already false, but the view gave up its listener when hidden and keeps
    // the old picture until it is enabled again.
    EXPECT_TRUE(on->ActiveSelf()) << "an inactive view does not listen";
    g->SetActive(true);
    EXPECT_FALSE(on->ActiveSelf()) << "and refreshes when shown again";
}

// Inputs are filled in one index after another, over the text as it stands. "{0}" with "a {1} b"
// first becomes "a {1} b", and the second input then fills the {1} that came with the first. Text
// just inserted is not searched again for the same index, so "{0}" as its own input ends instead
// of repeating forever. A placeholder without an input stays as written.
TEST_F(WidgetTest, FormatFillsPlaceholdersInOrderOnTheGrowingText) {
    struct Case {
        std::string format;
        std::vector<std::string> inputs;
        std::string expected;
    };
    const Case cases[] = {
        {"Level {0}", {"7"}, "Level 7"},    {"{0} of {1}", {"3"}, "3 of {1}"},
        {"{0}", {"a {1} b", "X"}, "a X b"}, {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0}{0}", {"{0}"}, "{0}{0}"},      {"no placeholder", {"x"}, "no placeholder"},
    };
    GameObject* g = MakeRect("Label", {100, 40});
    auto* label = g->AddComponent<Text>();
    auto* view = g->AddComponent<Ui::TextFormatView>();
    view->textView = label;
    for (const Case& c : cases) {
        view->format = c.format;
        EXPECT_EQ(view->SetString(c.inputs), c.expected) << c.format;
        EXPECT_EQ(label->text, c.expected);
    }
    view->format = "Gold {0}";
    view->textView = nullptr;
    // The text is built and returned whether or not there is a label to show it.
    EXPECT_EQ(view->SetAString("12"), "Gold 12") << "works without a label";
}

TEST_F(WidgetTest, ProgressBarFillIsInsetAndClamped) {
    GameObject* outerObj = MakeRect("Outer", {400, 40});
    GameObject* innerObj = MakeRect("Inner", {10, 10}, outerObj);
    auto* bar = outerObj->AddComponent<Ui::UIProgressBar>();
    bar->outer = outerObj->GetComponent<RectTransform>();
    bar->inner = innerObj->GetComponent<RectTransform>();
    // The order is left, top, right, bottom. The width left for the fill is 400 - 10 - 30 = 360,
    // and since y counts upwards the fill starts 6 above the lower edge.
    bar->padding = {10, 4, 30, 6};
    EXPECT_FLOAT_EQ(bar->MaxWidth(), 360);
    struct Case {
        float percent, width;
    };
    // The width is the fraction of 360 after clamping to between 0 and 1: 0.25 gives 90, 1.5 gives
    // 360 and -1 gives 0. Only the drawing is clamped, as currentPercent still reads 1.5 or -1.
    for (const Case& c : {Case{0.5f, 180}, Case{1.5f, 360}, Case{-1, 0}, Case{1, 360}, Case{0.25f, 90}}) {
        bar->SetPercent(c.percent);
        const Rect r = bar->inner->GetRect();
        const Rect o = bar->outer->GetRect();
        EXPECT_FLOAT_EQ(r.width, c.width) << c.percent;
        EXPECT_FLOAT_EQ(r.x, o.x + 10);
        EXPECT_FLOAT_EQ(r.y, o.y + 6);
        EXPECT_FLOAT_EQ(r.height, 40 - 4 - 6);
        EXPECT_FLOAT_EQ(bar->currentPercent, c.percent) << "the fraction is kept as given";
    }

    // With a least fill, a small fraction still shows that much; none shows nothing.
    bar->minFill = 30;
    // 0.01 of 360 would be 3.6 wide and is raised to 30, while 0.5 gives 180 and is left alone.
    // Zero and below stay at 0, so an empty bar never looks started.
    for (const Case& c :
         {Case{0.01f, 30}, Case{0.0001f, 30}, Case{0, 0}, Case{-1, 0}, Case{0.5f, 180}, Case{1, 360}}) {
        bar->SetPercent(c.percent);
        EXPECT_FLOAT_EQ(bar->inner->GetRect().width, c.width) << c.percent;
    }
}

}  // namespace
