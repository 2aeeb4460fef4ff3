/*
 * Keeps one shared set of start options and fills a given set from the command line, removing the
 * arguments it recognises so the others stay in order.
 */
#include "shell/diagnostics.h"

#include "platform/app.h"

namespace Shell {

// ---------------------------------------------------------------- options
DiagnosticsOptions& DiagnosticsSettings() {
    static DiagnosticsOptions options;
    return options;
}

bool ExtractDiagnosticsOptions(std::vector<std::string>& args, DiagnosticsOptions& options, std::string&) {
    Platform::AddAppUsage(
        "  --perf-overlay     start with the frame-rate label and the performance overlay on\n"
        "  --debug-panel      start with the debug panel open\n");
    // Erasing yields the next argument's position, so the iterator advances by itself only past
    // arguments that are kept.
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--perf-overlay") {
            options.showOverlay = true;
            it = args.erase(it);
        } else if (*it == "--debug-panel") {
            options.showPanel = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    // Neither flag takes a value, so nothing can fail here.
    return true;
}

}  // namespace Shell
