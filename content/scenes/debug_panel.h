#pragma once
// The developer's corner of the game scene: the hidden tap spot, the debug panel with its
// confirmations, the frame-rate label, the performance overlay and the slow-frame detector.
#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"
#include "shell/debug_canvas.h"
#include "shell/debug_manager.h"
#include "shell/debug_panel.h"
#include "shell/debug_tap_button.h"
#include "shell/fps_view.h"
#include "shell/profiler_viewer.h"

namespace Content {

struct DiagnosticsScene {
    Shell::DebugCanvas* canvas = nullptr;
    Shell::DebugTapButton* tapButton = nullptr;
    // hatchEggNow is the farm's to fill once the farm is built; the button shows from then on.
    Shell::DebugPanel* panel = nullptr;
    Shell::DebugManager* slowFrames = nullptr;
    Shell::FPSView* fps = nullptr;
    Shell::ProfilerViewer* overlay = nullptr;
};

// Builds it over everything else of the game scene; the jump to a level plays the puzzle's.
DiagnosticsScene BuildDiagnostics(GameScene& game, const PuzzleScene& puzzle);

}  // namespace Content
