// The developer's corner: an invisible spot in the top-left corner (five quick taps after a
// first one, or F12) opens the debug panel; the frame-rate label and the performance overlay
// are switched on from there. Above the popups and toasts, so it can look at any of them.
#include "scenes/debug_panel.h"

#include "persistence/money.h"
#include "persistence/saved_data_object.h"
#include "puzzle/level_generator.h"
#include "scenes/game_content.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "shell/art_names.h"
#include "shell/diagnostics.h"
#include "shell/text_localize.h"

namespace Content {

namespace {

// The keys this file reads from its layout, for the start-up check.
const LayoutKeys kKeys("debug_panel",
                       {"add_gold",       "button_font",     "close_button",     "confirm_font",
                        "confirm_no",     "confirm_panel",   "confirm_question", "confirm_yes",
                        "data_folder",    "fps_font",        "fps_label",        "hatch_egg",
                        "header",         "info_font",       "info_text",        "level_font",
                        "level_go",       "level_minus_one", "level_minus_ten",  "level_plus_one",
                        "level_plus_ten", "level_row",       "level_text",       "min_fps",
                        "overlay",        "overlay_font",    "overlay_text",     "panel",
                        "skip_day",       "tap_delta_time",  "tap_spot",         "target_tap_count",
                        "title",          "title_font",      "toggle_fps",       "toggle_overlay"});

// T is deduced from both the target and the method, so the method must be declared in the target's
// own class and take no arguments. A handler that needs a value, like the level steps, passes a
// lambda to AddListener instead.
template <typename T>
void OnClick(Platform::Button* button, T* target, void (T::*method)()) {
    button->onClick.AddListener(target, method);
}

// The name is both the object's name and the layout key of its rectangle. A new button therefore
// needs its name in kKeys as well, or the start-up check cannot tell that the layout lacks it.
Platform::Button* PanelButton(Platform::GameObject* parent, const UiSpec& ui, const std::string& name,
                              const std::string& textKey, const char* sprite) {
    return MakeButton(parent, name, ui.Rect(name), textKey, sprite,
                      static_cast<int>(ui.Number("button_font")));
}

// Builds the yes/no box with a dim of its own, so it covers the debug panel behind it. The
// component sits on the root and not on the box, which is its view: switching the box off leaves
// the component's own object active.
Shell::DebugConfirm* BuildConfirm(Platform::GameObject* root, const UiSpec& ui) {
    Platform::GameObject* box = MakeGroup(root, "DebugConfirm", Fill());
    MakeDim(box);
    Platform::GameObject* panel = MakePanel(box, ui.Rect("confirm_panel"));
    Platform::Text* question = MakeText(panel, "Question", ui.Rect("confirm_question"), "",
                                        static_cast<int>(ui.Number("confirm_font")));
    auto* confirm = root->AddComponent<Shell::DebugConfirm>();
    confirm->view = box;
    confirm->question = question;
    OnClick(PanelButton(panel, ui, "confirm_yes", "debug_yes", Art::kButtonGreen), confirm,
            &Shell::DebugConfirm::Yes);
    OnClick(PanelButton(panel, ui, "confirm_no", "debug_no", Art::kButtonRed), confirm,
            &Shell::DebugConfirm::No);
    return confirm;
}

void BuildLevelRow(Platform::GameObject* panel, const UiSpec& ui, Shell::DebugPanel* debug) {
    Platform::GameObject* row = MakeGroup(panel, "LevelRow", ui.Rect("level_row"));
    debug->levelRow = row;
    const int font = static_cast<int>(ui.Number("level_font"));
    // The button's number is captured by value, because the listener runs long after this function
    // has returned; the panel itself arrives as the argument. The "-10" button, for example, ends
    // up calling StepLevel(-10).
    const auto step = [&](const std::string& name, const char* label, int by) {
        // The labels are plain signs and digits, not text keys, so the button gets an empty key
        // and a child text filling it shows the label.
        Platform::Button* b = MakeButton(row, name, ui.Rect(name), "", Art::kButtonRound);
        MakeText(b->gameObject(), "Label", Fill(), label, font);
        b->onClick.AddListener(
            debug, std::function<void(Shell::DebugPanel&)>([by](Shell::DebugPanel& p) { p.StepLevel(by); }));
    };
    step("level_minus_ten", "-10", -10);
    step("level_minus_one", "-1", -1);
    debug->levelText = MakeText(row, "LevelText", ui.Rect("level_text"), "", font);
    debug->levelText->wrap = false;
    step("level_plus_one", "+1", 1);
    step("level_plus_ten", "+10", 10);
    // The four buttons before this one only call StepLevel; the jump itself is asked for here.
    OnClick(MakeButton(row, "level_go", ui.Rect("level_go"), "debug_go", Art::kButtonGreen, font), debug,
            &Shell::DebugPanel::AskJumpToLevel);
}

// The frame-rate label, off until the panel turns it on.
Platform::GameObject* MakeFpsLabel(Platform::GameObject* canvas, const UiSpec& ui, DiagnosticsScene& out) {
    // The component goes into `out` while the box is returned, because BuildDiagnostics needs the
    // object itself: for the panel's toggle, for letting taps through and for showing it at the
    // start.
    Platform::GameObject* fpsBox = MakePanel(canvas, ui.Rect("fps_label"), Art::kPanelDark);
    fpsBox->SetName("FpsLabel");
    Platform::Text* fpsText =
        MakeText(fpsBox, "Text", Fill(), "60 FPS", static_cast<int>(ui.Number("fps_font")));
    fpsText->color = Platform::Color::White();
    out.fps = fpsBox->AddComponent<Shell::FPSView>();
    out.fps->text = fpsText;
    fpsBox->SetActive(false);
    return fpsBox;
}

// The performance overlay, off until the panel turns it on.
Platform::GameObject* MakeOverlay(Platform::GameObject* canvas, const UiSpec& ui, DiagnosticsScene& out) {
    Platform::GameObject* overlayBox = MakePanel(canvas, ui.Rect("overlay"), Art::kPanelDark);
    overlayBox->SetName("PerformanceOverlay");
    Platform::Text* overlayText = MakeText(overlayBox, "Text", ui.Rect("overlay_text"), "",
                                           static_cast<int>(ui.Number("overlay_font")));
    overlayText->color = Platform::Color::White();
    // Anchored at the upper left and not wrapped, so lines start at the same edge and a long one
    // does not fold and push down those below it.
    overlayText->alignment = Platform::TextAnchor::UpperLeft;
    overlayText->bold = false;
    overlayText->wrap = false;
    out.overlay = overlayBox->AddComponent<Shell::ProfilerViewer>();
    out.overlay->textView = overlayText;
    overlayBox->SetActive(false);
    return overlayBox;
}

// What the panel asks and says, and how it jumps to a level.
void SetUpDebugPanel(Shell::DebugPanel& debug, const PuzzleScene& puzzle) {
    debug.gold = Shared().gold;
    debug.askGold = Localization::FindText("debug_ask_gold");
    debug.askSkipDay = Localization::FindText("debug_ask_skip_day");
    debug.askHatch = Localization::FindText("debug_ask_hatch");
    debug.askLevel = Localization::FindText("debug_ask_level");
    debug.levelFormat = Localization::FindText("debug_level");
    debug.dataFolderFormat = Localization::FindText("debug_data_folder_format");
    // Without a generator jumpToLevel stays empty, so whoever calls it has to test it first.
    if (GameComponents::LevelGenerator* generator = puzzle.generator) {
        // The panel keeps the lambda, which may outlive the generator. The Ref tests false once
        // the generator is gone, and the jump then does nothing; a raw pointer would dangle.
        Platform::Ref<GameComponents::LevelGenerator> level(generator);
        debug.jumpToLevel = [level](int index) {
            if (!level) return;
            // The index is saved before CurrentIndex() is asked, so that the board is generated
            // for the new level and not the old one. With no saved object the wanted index is
            // dropped and the current level is generated again.
            if (DataManager::SavedDataIntObject* saved = level->levelIndex.Get()) saved->SetValue(index);
            level->GenerateBoard(level->CurrentIndex());
        };
    }
}

// Gold, day and egg go to the panel's Ask methods, whose questions SetUpDebugPanel has set; the
// two toggles and the data folder are wired straight to their actions. The places come from the
// layout, so the order of the calls does not move a button.
void MakePanelButtons(Platform::GameObject* panel, const UiSpec& ui, Shell::DebugPanel* debug) {
    OnClick(PanelButton(panel, ui, "add_gold", "debug_add_gold", Art::kButtonOrange), debug,
            &Shell::DebugPanel::AskAddGold);
    OnClick(PanelButton(panel, ui, "skip_day", "debug_skip_day", Art::kButtonBlue), debug,
            &Shell::DebugPanel::AskSkipDay);
    Platform::Button* hatch = PanelButton(panel, ui, "hatch_egg", "debug_hatch_egg", Art::kButtonBlue);
    OnClick(hatch, debug, &Shell::DebugPanel::AskHatchEgg);
    debug->hatchButton = hatch->gameObject();
    BuildLevelRow(panel, ui, debug);
    OnClick(PanelButton(panel, ui, "toggle_fps", "debug_fps", Art::kButtonGreen), debug,
            &Shell::DebugPanel::ToggleFpsLabel);
    OnClick(PanelButton(panel, ui, "toggle_overlay", "debug_overlay", Art::kButtonGreen), debug,
            &Shell::DebugPanel::ToggleOverlay);
    OnClick(PanelButton(panel, ui, "data_folder", "debug_data_folder", Art::kButtonBlue), debug,
            &Shell::DebugPanel::ShowDataFolder);
}

// The hidden spot, on top of everything, that a few quick taps open the panel with.
void MakeTapSpot(Platform::GameObject* canvas, const UiSpec& ui, DiagnosticsScene& out) {
    Platform::Image* spot = MakeImage(canvas, "DebugTapButton", ui.Rect("tap_spot"), Art::kWhite);
    // Invisible by colour alone: the image stays active and remains a target for taps. Switching
    // the object off instead would also stop it from catching them.
    spot->color = Platform::Color::Clear();
    out.tapButton = spot->gameObject()->AddComponent<Shell::DebugTapButton>();
    out.tapButton->targetTapCount = static_cast<int>(ui.Number("target_tap_count"));
    out.tapButton->deltaTime = ui.Number("tap_delta_time");
    // Needs out.canvas, so the spot can be made only after BuildDiagnostics has added the
    // DebugCanvas; before that the listener would get a null target.
    out.tapButton->callBack.AddListener(out.canvas, &Shell::DebugCanvas::Show);
}

}  // namespace

// Builds the whole corner on one canvas and gives back its components. The order matters: a
// component must exist before a button is wired to it, and the confirm box and the tap spot come
// last so that they lie over what was made before them.
DiagnosticsScene BuildDiagnostics(GameScene& game, const PuzzleScene& puzzle) {
    const UiSpec ui = UiSpec::Load("debug_panel");
    DiagnosticsScene out;
    Platform::GameObject* canvas = MakeCanvas(*game.scene, "DebugCanvas", 30);
    // Always on: the slow-frame detector.
    out.slowFrames = canvas->AddComponent<Shell::DebugManager>();
    out.slowFrames->minFps = ui.Number("min_fps");
    Platform::GameObject* fpsBox = MakeFpsLabel(canvas, ui, out);
    Platform::GameObject* overlayBox = MakeOverlay(canvas, ui, out);
    // Looked through, never tapped: the tiles and buttons under them still take the taps.
    for (Platform::GameObject* g : {fpsBox, overlayBox})
        g->GetComponent<Platform::Image>()->raycastTarget = false;

    // Holds the dim, the panel and the confirm box together, so that showing or hiding this one
    // object covers all three.
    Platform::GameObject* root = MakeGroup(canvas, "DebugPanel", Fill());
    MakeDim(root);
    Platform::GameObject* panel = MakeTitledPanel(root, ui, "debug_title", 46);
    auto* debug = root->AddComponent<Shell::DebugPanel>();
    out.panel = debug;
    debug->fpsLabel = fpsBox;
    debug->overlay = overlayBox;
    SetUpDebugPanel(*debug, puzzle);
    MakePanelButtons(panel, ui, debug);
    debug->infoText =
        MakeText(panel, "InfoText", ui.Rect("info_text"), "", static_cast<int>(ui.Number("info_font")));
    // On the canvas and not on the root, because the root is the view it shows and hides: its own
    // object must stay active to open the panel again.
    out.canvas = canvas->AddComponent<Shell::DebugCanvas>();
    out.canvas->view = root;
    OnClick(PanelButton(panel, ui, "close_button", "close", Art::kButtonGreen), out.canvas,
            &Shell::DebugCanvas::Hide);
    debug->confirm = BuildConfirm(root, ui);
    MakeTapSpot(canvas, ui, out);

    // Only a flag is set here; the root is not switched on or off in this function, and showing it
    // is left to DebugCanvas.
    out.canvas->showAtStart = Shell::DiagnosticsSettings().showPanel;
    // One setting turns on both boxes, though the panel has a separate toggle for each. Both were
    // made inactive above, so without it they stay hidden until toggled.
    if (Shell::DiagnosticsSettings().showOverlay) {
        fpsBox->SetActive(true);
        overlayBox->SetActive(true);
    }
    return out;
}

}  // namespace Content
