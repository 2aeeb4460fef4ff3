// The settings popup: sound and music switches bound to their saved values, the language
// choice, the game's version, the save's way out and back in where there is one, and a close
// button.
#include "shell/popup_setting.h"

#include "persistence/saved_data_object.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/save_transfer.h"
#include "scenes/game_content.h"
#include "scenes/game_scene.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/language_choice_view.h"
#include "shell/save_transfer.h"
#include "shell/switch_view.h"
#include "shell/text_localize.h"
#include "shell/text_localize_dynamic.h"
#include "shell/toast.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("popup_setting",
                       {"button_font",   "close_button",        "export_button",  "header",
                        "import_button", "language_arrow_font", "language_back",  "language_choice",
                        "language_font", "language_forward",    "language_label", "language_name",
                        "music_label",   "music_switch",        "panel",          "row_font",
                        "sound_label",   "sound_switch",        "title",          "title_font",
                        "transfer_font", "transfer_grow",       "version_font",   "version_label"});

// Builds a button with two pictures on it, one for each state, and binds them to the saved value
// through the switch view. The view keeps the pointer it is given, so the saved object has to
// outlive the popup.
void MakeSwitch(Platform::GameObject* parent, const std::string& name, const RectSpec& rect,
                DataManager::SavedDataBoolObject* saved) {
    Platform::Button* control = MakeButton(parent, name, rect, "", Art::kWhite);
    // The button's own image is made clear and not removed: it remains as the surface of the
    // button, while only the On and Off pictures are seen.
    control->gameObject()->GetComponent<Platform::Image>()->color = Platform::Color::Clear();
    Platform::GameObject* g = control->gameObject();
    Platform::Image* on = MakeImage(g, "On", Fill(), Art::kToggleOn);
    // Both pictures fill the same area, so the switch doesn't move when one takes the other's
    // place.
    Platform::Image* off = MakeImage(g, "Off", Fill(), Art::kToggleOff);
    auto* view = g->AddComponent<Ui::SwitchView>();
    view->boolObject = saved;
    view->onView = on->gameObject();
    view->offView = off->gameObject();
}

// "Language: < Deutsch >": the arrows step through following the device and the shipped
// languages; every label changes the moment the choice does.
void MakeLanguageRow(Platform::GameObject* panel, const UiSpec& ui, int rowFont) {
    MakeLabel(panel, "LanguageLabel", ui.Rect("language_label"), "settings_language", rowFont);
    Platform::GameObject* row = MakeGroup(panel, "LanguageChoice", ui.Rect("language_choice"));
    const int arrowFont = static_cast<int>(ui.Number("language_arrow_font"));
    Platform::Button* back = MakeButton(row, "LanguageBack", ui.Rect("language_back"), "", Art::kButtonRound);
    // The arrow is a plain character and not a localized text, so it stays the same in every
    // language; the button itself is made with an empty label.
    MakeText(back->gameObject(), "Arrow", Fill(), "<", arrowFont);
    Platform::Button* forward =
        MakeButton(row, "LanguageForward", ui.Rect("language_forward"), "", Art::kButtonRound);
    MakeText(forward->gameObject(), "Arrow", Fill(), ">", arrowFont);
    Platform::Text* name = MakeText(row, "LanguageName", ui.Rect("language_name"), "",
                                    static_cast<int>(ui.Number("language_font")));
    auto* view = row->AddComponent<Localization::LanguageChoiceView>();
    // The choice is the shared one, not a copy for this popup, so a step made here counts for the
    // whole game.
    view->choice = Shared().languageChoice;
    view->nameView = name;
    // Following the device is a choice without a language name of its own, so the view is given a
    // text to show for it.
    view->followDeviceText = Localization::FindText("settings_language_system");
    // Step needs a direction but a click brings no argument, so each arrow wraps its own: -1 for
    // back and 1 for forward.
    back->onClick.AddListener(view, std::function<void(Localization::LanguageChoiceView&)>(
                                        [](Localization::LanguageChoiceView& v) { v.Step(-1); }));
    forward->onClick.AddListener(view, std::function<void(Localization::LanguageChoiceView&)>(
                                           [](Localization::LanguageChoiceView& v) { v.Step(1); }));
}

// "Version 0.1.0", worded in the current language.
void MakeVersionLabel(Platform::GameObject* panel, const UiSpec& ui) {
    // The label starts empty; its words come from the listener below, which runs with the format
    // of the current language.
    Platform::Text* label = MakeText(panel, "VersionLabel", ui.Rect("version_label"), "",
                                     static_cast<int>(ui.Number("version_font")));
    label->color = Platform::Color{0.45f, 0.36f, 0.28f, 1};
    auto* text = label->gameObject()->AddComponent<Localization::TextLocalizeDynamic>();
    text->data = Localization::FindText("settings_version");
    text->action.AddListener(
        label, std::function<void(Platform::Text&, std::string)>([](Platform::Text& t, std::string format) {
            const std::string version = Platform::Application::Version();
            // Every "{0}" is replaced, three characters each time. In "Version {0}" it is found at
            // 8; with 0.1.0 put in, the search goes on at 8 + 5 = 13, the end of the text, and
            // stops. Going on behind the inserted version means it is never searched itself, so
            // the loop always ends.
            for (std::size_t at = format.find("{0}"); at != std::string::npos;
                 at = format.find("{0}", at + version.size()))
                format.replace(at, 3, version);
            t.text = format;
        }));
}

// "Export save" and "Import save", only where the backend can move files (the browser): the panel
// grows by a row for them above the version line.
void MakeSaveTransferRow(Platform::GameObject* root, Platform::GameObject* panel, const UiSpec& ui) {
    // Where no transfer is offered, nothing at all is made: no buttons, no import hook, and the
    // panel keeps its height.
    if (!Platform::SaveTransfer::Get()) return;
    // The growth is added to the height the panel already has, so 700 with a growth of 120 becomes
    // 820. Running this twice on one panel would make it grow twice.
    if (auto* rt = panel->GetComponent<Platform::RectTransform>())
        rt->sizeDelta.y += ui.Number("transfer_grow");
    const int font = static_cast<int>(ui.Number("transfer_font"));
    auto* buttons = root->AddComponent<Shell::SaveTransferButtons>();
    // The path is worked out once and used for the buttons and for the import hook below, so both
    // deal with the same save file.
    buttons->saveFile = Platform::Files::Combine(Platform::Files::PersistentDataPath(), "GameData.dat");
    Platform::Button* exportButton = MakeButton(panel, "ExportButton", ui.Rect("export_button"),
                                                "settings_export_save", Art::kButtonBlue, font);
    Platform::Button* importButton = MakeButton(panel, "ImportButton", ui.Rect("import_button"),
                                                "settings_import_save", Art::kButtonBlue, font);
    buttons->exportButton = exportButton;
    buttons->importButton = importButton;
    exportButton->onClick.AddListener(buttons, &Shell::SaveTransferButtons::Export);
    importButton->onClick.AddListener(buttons, &Shell::SaveTransferButtons::Import);
    // The import button only starts things off; this sets up the receiving side, with the toast
    // and the words for a file that is refused.
    Shell::InstallSaveImport(buttons->saveFile, Shared().toastEvent,
                             Localization::FindText("save_import_refused"));
}

}  // namespace

// Builds the popup and returns it as its base type, which is all a caller needs to open or close
// it. The shared saved values and the language choice are read while building, so they must exist
// before this is called.
Ui::Popup* BuildPopupSetting(Platform::GameObject* popupRoot) {
    const UiSpec ui = UiSpec::Load("popup_setting");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupSetting", Fill());
    auto* popup = root->AddComponent<Ui::PopupSetting>();
    MakeDim(root);

    Platform::GameObject* panel = MakeTitledPanel(root, ui, "settings_title", 52);

    const int rowFont = static_cast<int>(ui.Number("row_font"));
    // The two row labels start at one edge, whatever their lengths in the language shown.
    MakeLabel(panel, "SoundLabel", ui.Rect("sound_label"), "settings_sound", rowFont)->alignment =
        Platform::TextAnchor::MiddleLeft;
    MakeSwitch(panel, "SoundSwitch", ui.Rect("sound_switch"), Shared().soundOn);
    MakeLabel(panel, "MusicLabel", ui.Rect("music_label"), "settings_music", rowFont)->alignment =
        Platform::TextAnchor::MiddleLeft;
    MakeSwitch(panel, "MusicSwitch", ui.Rect("music_switch"), Shared().musicOn);
    MakeLanguageRow(panel, ui, rowFont);
    MakeVersionLabel(panel, ui);
    // Comes after the other rows because it may change the panel's height. Parts already placed
    // follow the panel by their anchors, so an anchor changed in the layout has to be checked with
    // this row and without it.
    MakeSaveTransferRow(root, panel, ui);

    Platform::Button* close = MakeButton(panel, "CloseButton", ui.Rect("close_button"), "close",
                                         Art::kButtonGreen, static_cast<int>(ui.Number("button_font")));
    // Closing needs no saving step here: the switches and the language choice work directly on the
    // shared values.
    close->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    return popup;
}

}  // namespace Content
