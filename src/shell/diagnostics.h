#pragma once
// How the tools for the people who make the game start. The tools ship in every build but stay
// out of the player's way: a hidden debug panel behind a rapid series of taps on an invisible
// spot or F12 (debug_tap_button.h, debug_canvas.h, debug_panel.h), the slow-frame detector
// (debug_manager.h), a frame-rate label (fps_view.h) and a performance overlay over the
// platform's counters (profiler_viewer.h). Nothing there changes the player's data by itself;
// the panel's buttons that do ask first and log what they did.
#include <string>
#include <vector>

namespace Shell {

// How the game starts its developer's tools.
struct DiagnosticsOptions {
    // The frame-rate label and the performance overlay are on from the start.
    bool showOverlay = false;
    // The debug panel is open at the start (pictures of it).
    bool showPanel = false;
};
DiagnosticsOptions& DiagnosticsSettings();
// Takes --perf-overlay and --debug-panel out of args (the rest is the app's) and adds its usage line to the
// app's.
bool ExtractDiagnosticsOptions(std::vector<std::string>& args, DiagnosticsOptions& options,
                               std::string& error);

}  // namespace Shell
