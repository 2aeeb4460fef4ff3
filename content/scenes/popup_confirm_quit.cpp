// The quit confirmation: quitting saves every store first; staying just closes it.
#include "persistence/data_storage.h"
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/startup.h"

namespace Content {

Ui::Popup* BuildPopupConfirmQuit(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_confirm_quit");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupConfirmQuit", Fill());
    auto* popup = root->AddComponent<Ui::PopupConfirmQuit>();
    popup->dataStorage = Platform::Assets::Find<DataManager::BinaryDataStorage>(AssetNames::kGameDataStore);
    MakeDim(root);

    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Title", ui.Rect("title"), "quit_title", static_cast<int>(ui.Number("title_font", 48)));
    MakeLabel(panel, "Message", ui.Rect("message"), "quit_message",
              static_cast<int>(ui.Number("message_font", 36)));

    const int buttonFont = static_cast<int>(ui.Number("button_font", 34));
    Platform::Button* quit =
        MakeButton(panel, "QuitButton", ui.Rect("quit_button"), "quit_confirm", Art::kButtonRed, buttonFont);
    quit->onClick.AddListener(popup, &Ui::PopupConfirmQuit::ClickQuit);
    Platform::Button* stay = MakeButton(panel, "CancelButton", ui.Rect("cancel_button"), "quit_cancel",
                                        Art::kButtonGreen, buttonFont);
    stay->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    return popup;
}

}  // namespace Content
