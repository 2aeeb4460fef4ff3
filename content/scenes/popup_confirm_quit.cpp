// The quit confirmation: quitting saves every store first; staying just closes it. When that
// save fails, the save-failed popup asks whether to retry, quit anyway or play on.
#include "shell/popup_confirm_quit.h"

#include "persistence/data_storage.h"
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/popup_save_failed.h"

namespace Content {

namespace {

// The keys this file reads from ui/popup_confirm_quit.json, for the start-up check.
const LayoutKeys kKeys("popup_confirm_quit", {"button_font", "cancel_button", "message", "message_font",
                                              "panel", "quit_button", "title", "title_font"});

// The keys this file reads from ui/popup_save_failed.json, for the start-up check.
const LayoutKeys kSaveFailedKeys("popup_save_failed",
                                 {"button_font", "cancel_button", "message", "message_font", "panel",
                                  "quit_button", "retry_button", "title", "title_font"});

}  // namespace

// Builds the popup hidden behind a failed save and returns it without opening it;
// BuildPopupConfirmQuit hooks it to the failure event. The confirmQuit pointer is stored in the
// popup before the buttons are wired, so the retry and quit-anyway handlers can reach the quit
// popup that sent the player here.
Ui::PopupSaveFailed* BuildPopupSaveFailed(Platform::GameObject* popupRoot,
                                          Ui::PopupConfirmQuit* confirmQuit) {
    const UiSpec ui = UiSpec::Load("popup_save_failed");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupSaveFailed", Fill());
    auto* popup = root->AddComponent<Ui::PopupSaveFailed>();
    popup->confirmQuit = confirmQuit;
    MakeDim(root);

    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Title", ui.Rect("title"), "save_failed_title",
              static_cast<int>(ui.Number("title_font")));
    MakeLabel(panel, "Message", ui.Rect("message"), "save_failed_message",
              static_cast<int>(ui.Number("message_font")));

    // The layout gives numbers with a fraction and the cast drops it, so 34.6 would become size
    // 34. The one value is shared by the three buttons, which keeps their captions the same size.
    const int buttonFont = static_cast<int>(ui.Number("button_font"));
    Platform::Button* retry = MakeButton(panel, "RetryButton", ui.Rect("retry_button"), "save_failed_retry",
                                         Art::kButtonGreen, buttonFont);
    retry->onClick.AddListener(popup, &Ui::PopupSaveFailed::ClickRetry);
    Platform::Button* quit = MakeButton(panel, "QuitAnywayButton", ui.Rect("quit_button"), "save_failed_quit",
                                        Art::kButtonRed, buttonFont);
    quit->onClick.AddListener(popup, &Ui::PopupSaveFailed::ClickQuitAnyway);
    Platform::Button* stay = MakeButton(panel, "CancelButton", ui.Rect("cancel_button"), "quit_cancel",
                                        Art::kButtonGreen, buttonFont);
    // Close belongs to the base class, so the receiver is cast to Ui::Popup to match the type of
    // the member pointer. Staying needs no handler of its own, unlike retry and quit anyway.
    stay->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    // Back and the first focus both land on staying, so neither a back press nor a quick Enter can
    // leave the game with its progress unsaved.
    popup->backButton = stay;
    popup->firstFocus = stay;
    return popup;
}

// Builds both popups under the same root but returns just the confirmation; the save-failed one is
// reached through the listener added at the end. Shared().gameData is read once here, so the
// shared assets have to be in place before this call.
Ui::Popup* BuildPopupConfirmQuit(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_confirm_quit");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupConfirmQuit", Fill());
    auto* popup = root->AddComponent<Ui::PopupConfirmQuit>();
    popup->dataStorage = Shared().gameData;
    MakeDim(root);

    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Title", ui.Rect("title"), "quit_title", static_cast<int>(ui.Number("title_font")));
    MakeLabel(panel, "Message", ui.Rect("message"), "quit_message",
              static_cast<int>(ui.Number("message_font")));

    const int buttonFont = static_cast<int>(ui.Number("button_font"));
    Platform::Button* quit =
        MakeButton(panel, "QuitButton", ui.Rect("quit_button"), "quit_confirm", Art::kButtonRed, buttonFont);
    quit->onClick.AddListener(popup, &Ui::PopupConfirmQuit::ClickQuit);
    Platform::Button* stay = MakeButton(panel, "CancelButton", ui.Rect("cancel_button"), "quit_cancel",
                                        Art::kButtonGreen, buttonFont);
    stay->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    // The back key and the first Enter keep the player in the game: quitting takes a choice.
    popup->backButton = stay;
    popup->firstFocus = stay;

    // Built last because it takes the finished confirmation popup as its way back. The listener
    // keeps a Ref instead of a bare pointer and tests it on each call, so a failure reported after
    // the popup is gone does nothing.
    Platform::Ref<Ui::PopupSaveFailed> failed(BuildPopupSaveFailed(popupRoot, popup));
    popup->onSaveFailed.AddListener([failed] {
        if (failed) failed->OpenAfterQuit();
    });
    return popup;
}

}  // namespace Content
