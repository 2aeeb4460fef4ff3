/*
 * Turns the platform's performance counters into text. When the viewer is enabled, the list of
 * available counters goes to a file and to the log. Each update then builds a fresh summary, keeps
 * it for StatsText and puts it into the text view if one is wired.
 */
#include "shell/profiler_viewer.h"

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/perf_counters.h"
#include "shell/file_manager.h"

namespace Shell {

std::string ProfilerViewer::AvailableStatsText() {
    std::string text = "Available stats:\n";
    for (const Platform::StatInfo& s : Platform::PerfCounters::AvailableStats())
        text += fmt::format("{0}\t\t - {1}\t\t - {2}\n", s.Cat, s.Name, s.Unit);
    return text;
}

bool ProfilerViewer::EnumerateProfilerStats() {
    const std::string text = AvailableStatsText();
    const bool written = FileManager::WriteToFile(kStatsFile, text);
    // Logged whether or not the file could be written, so the list is not lost with a failed
    // write; the returned value speaks of the file alone.
    Platform::Log::Info("{0}", text);
    return written;
}

void ProfilerViewer::OnEnable() {
    // The counters run all the time; only the list is written here.
    EnumerateProfilerStats();
}

std::string ProfilerViewer::BuildStatsText() {
    using Platform::PerfCounters;
    const Platform::FrameTimeSummary frames = PerfCounters::RecentFrameTimes();
    const Platform::FrameCounts& last = PerfCounters::LastFrame();
    const auto ms = [&](Platform::FramePhase p) {
        // The phases are measured in seconds: 0.0042 is shown as 4.20 ms.
        return last.phaseSeconds[static_cast<std::size_t>(p)] * 1e3;
    };
    // The numbers in braces are argument positions, not reading order: the dropped frames stand on
    // the third line but come last, as 13. An argument inserted in the middle shifts those after
    // it.
    return fmt::format(
        "Frame Time: {0:.1f} ms\n"
        "99th {1:.1f}  Worst {2:.1f} ms\n"
        "Dropped: {13}/min (>20 ms)\n"
        "Update {3:.2f}  Tasks {4:.2f}\n"
        "Anim {5:.2f}  Render {6:.2f} ms\n"
        "Draw Calls: {7}  Uploads: {8}\n"
        "Atlas Pages: {9}\n"
        "Objects: {10}  Components: {11}\n"
        "System Memory: {12} MB",
        frames.meanMs, frames.p99Ms, frames.worstMs, ms(Platform::FramePhase::Update),
        ms(Platform::FramePhase::Tasks), ms(Platform::FramePhase::Animation),
        ms(Platform::FramePhase::Render), last.drawCalls, last.texturesUploaded, PerfCounters::AtlasPages(),
        PerfCounters::LiveObjects(), PerfCounters::LiveComponents(),
        PerfCounters::ResidentBytes() / (1024 * 1024), PerfCounters::DroppedLastMinute());
}

void ProfilerViewer::Update() {
    _statsText = BuildStatsText();
    if (Platform::Text* t = textView.Get()) t->text = _statsText;
}

}  // namespace Shell
