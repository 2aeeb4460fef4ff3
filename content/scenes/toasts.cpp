// Toasts: a hidden message template marks where they appear; the controller shows copies. They
// have a canvas of their own above the popups, and appear over the top bar, clear of the board.
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/toast_controller.h"
#include "shell/toast_message_view.h"
#include "shell/toast_view.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("toasts", {"show_time", "toast", "toast_font", "toast_text"});

}  // namespace

void BuildToasts(Platform::GameObject* canvas) {
    const UiSpec ui = UiSpec::Load("toasts");
    Platform::GameObject* root = MakeGroup(canvas, "Toasts", Fill());

    Platform::Image* box = MakeImage(root, "ToastMessage", ui.Rect("toast"), Art::kPanelDark, true);
    box->raycastTarget = false;  // a toast never swallows a tap
    Platform::GameObject* templ = box->gameObject();
    templ->SetActive(false);
    // A second layer of the translucent box: the toast lies over the top bar, whose labels
    // must not show through its text.
    MakeImage(templ, "Backing", Fill(), Art::kPanelDark, true)->raycastTarget = false;
    auto* message = templ->AddComponent<Ui::ToastMessageView>();
    message->textView =
        MakeText(templ, "Text", ui.Rect("toast_text"), "", static_cast<int>(ui.Number("toast_font")));
    message->textView->color = Platform::Color::White();
    message->showTime = ui.Number("show_time");

    auto* view = root->AddComponent<Ui::ToastView>();
    view->toastMessageView = message;
    auto* controller = root->AddComponent<Ui::ToastController>();
    controller->toastEvent = Shared().toastEvent;
    controller->toastView = view;
}

}  // namespace Content
