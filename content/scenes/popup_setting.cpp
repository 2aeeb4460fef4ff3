// The settings popup: sound and music switches bound to their saved values, and a close button.
#include "persistence/saved_data_object.h"
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/startup.h"
#include "shell/widgets.h"

namespace Content {

namespace {

void MakeSwitch(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                const char* savedName) {
    Platform::Button* control = MakeButton(parent, name, rect, "", Art::kWhite);
    control->gameObject()->GetComponent<Platform::Image>()->color = Platform::Color::Clear();
    Platform::GameObject* g = control->gameObject();
    Platform::Image* on = MakeImage(g, "On", Fill(), Art::kToggleOn);
    Platform::Image* off = MakeImage(g, "Off", Fill(), Art::kToggleOff);
    auto* view = g->AddComponent<Ui::SwitchView>();
    view->boolObject = Platform::Assets::Find<DataManager::SavedDataBoolObject>(savedName);
    view->onView = on->gameObject();
    view->offView = off->gameObject();
}

}  // namespace

Ui::Popup* BuildPopupSetting(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_setting");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupSetting", Fill());
    auto* popup = root->AddComponent<Ui::PopupSetting>();
    MakeDim(root);

    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeImage(panel, "Header", ui.Rect("header"), Art::kPanelHeader, true);
    MakeLabel(panel, "Title", ui.Rect("title"), "settings_title",
              static_cast<int>(ui.Number("title_font", 52)))
        ->color = Platform::Color::White();

    const int rowFont = static_cast<int>(ui.Number("row_font", 44));
    MakeLabel(panel, "SoundLabel", ui.Rect("sound_label"), "settings_sound", rowFont);
    MakeSwitch(panel, "SoundSwitch", ui.Rect("sound_switch"), AssetNames::kSoundOn);
    MakeLabel(panel, "MusicLabel", ui.Rect("music_label"), "settings_music", rowFont);
    MakeSwitch(panel, "MusicSwitch", ui.Rect("music_switch"), AssetNames::kMusicOn);

    Platform::Button* close = MakeButton(panel, "CloseButton", ui.Rect("close_button"), "close",
                                         Art::kButtonGreen, static_cast<int>(ui.Number("button_font", 42)));
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    return popup;
}

}  // namespace Content
