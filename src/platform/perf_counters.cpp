/*
 * Measures frame times, counts dropped frames and writes both out as comma-separated lines.
 * BeginFrame turns the gap between two calls into a RecordFrame, which feeds a ring of recent
 * frame times and a ring of drops per second. Summaries work on a copy of the times, because
 * Percentile reorders its input. PerfLog collects its own frames through OnFrame and writes a line
 * once a second of dt has built up, taking memory use and drops per minute from the shared
 * PerfCounters state.
 */
#include "platform/perf_counters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>

#if defined(__unix__)
#include <unistd.h>
#endif

#include "platform/files.h"

namespace Platform {

// Zero, negative, infinite and NaN times all give 0 instead of a meaningless rate.
float FrameRate(float dt) {
    return dt > 0 && std::isfinite(dt) ? 1.0f / dt : 0.0f;
}
double FrameRate(double dt) {
    return dt > 0 && std::isfinite(dt) ? 1.0 / dt : 0.0;
}

double Percentile(std::span<double> values, double p) {
    if (values.empty()) return 0;
    const auto n = static_cast<double>(values.size());
    const double rank = std::ceil(std::clamp(p, 0.0, 1.0) * n);
    const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, n)) - 1;
    // Puts just the wanted element in its sorted place, which is cheaper than a full sort.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

FrameTimeSummary SummariseFrameTimes(std::span<const double> seconds) {
    FrameTimeSummary s;
    if (seconds.empty()) return s;
    // Up to a full frame window fits on the stack; only longer inputs allocate.
    std::array<double, PerfCounters::kFrameWindow> small{};
    std::vector<double> large;
    std::span<double> work;
    if (seconds.size() <= small.size()) {
        std::copy(seconds.begin(), seconds.end(), small.begin());
        work = std::span<double>(small.data(), seconds.size());
    } else {
        large.assign(seconds.begin(), seconds.end());
        work = large;
    }
    s.frames = static_cast<int>(seconds.size());
    s.meanMs =
        std::accumulate(seconds.begin(), seconds.end(), 0.0) / static_cast<double>(seconds.size()) * 1e3;
    s.worstMs = *std::max_element(seconds.begin(), seconds.end()) * 1e3;
    // The second call may work on what the first reordered, since the result does not depend on
    // the order.
    s.p50Ms = Percentile(work, 0.5) * 1e3;
    s.p99Ms = Percentile(work, 0.99) * 1e3;
    return s;
}

// ---------------------------------------------------------------- PerfCounters
double PerfCounters::Now() {
    using namespace std::chrono;
    // A steady clock never jumps with the wall clock; only differences between two readings mean
    // anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void PerfCounters::RecordFrame(double seconds) {
    // The negated comparison also catches NaN, which would otherwise stick in the running sum.
    if (!(seconds >= 0) || !std::isfinite(seconds)) seconds = 0;
    _ring[static_cast<std::size_t>(_ringNext)] = seconds;
    _ringNext = (_ringNext + 1) % kFrameWindow;
    _ringFilled = std::min(_ringFilled + 1, kFrameWindow);
    _lastFrameSeconds = seconds;
    ++_framesCounted;
    // The minute is one of frame time, in seconds: a frame moves it on by what it took.
    _droppedSecondTime += seconds;
    // Each whole second moves on to the next slot and empties it, discarding the oldest count.
    // With 0.4 s carried over, a frame of 2.3 s makes 2.7: two steps, and 0.7 stays. The bound on
    // k keeps a huge stall from looping for long.
    for (int k = 0; _droppedSecondTime >= 1.0 && k < 61; ++k) {
        _droppedSecondTime -= 1.0;
        _droppedSecond = (_droppedSecond + 1) % static_cast<int>(_droppedPerSecond.size());
        _droppedPerSecond[static_cast<std::size_t>(_droppedSecond)] = 0;
    }
    if (_droppedSecondTime >= 1.0) _droppedSecondTime = 0;  // a stall of over a minute
    if (seconds > kDroppedFrameSeconds) {
        ++_droppedFrames;
        ++_droppedPerSecond[static_cast<std::size_t>(_droppedSecond)];
    }
    // The counts of the finished frame become readable as the last ones, and counting starts again
    // from zero.
    _last = _current;
    _current = FrameCounts{};
}

void PerfCounters::BeginFrame() {
    const double now = Now();
    // A negative start means there is no earlier call to measure from, so the first call after
    // Reset records nothing.
    if (_frameStart >= 0) RecordFrame(now - _frameStart);
    _frameStart = now;
}

int PerfCounters::DroppedLastMinute() {
    int n = 0;
    for (int d : _droppedPerSecond) n += d;
    return n;
}

// Returns the times oldest first. Before the ring is full the start works out as slot 0; once full
// it is _ringNext, the slot to be overwritten next. Adding kFrameWindow keeps the remainder from
// going negative.
std::vector<double> PerfCounters::RecentFrameSeconds() {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(_ringFilled));
    const int first = (_ringNext - _ringFilled + kFrameWindow) % kFrameWindow;
    for (int i = 0; i < _ringFilled; ++i)
        out.push_back(_ring[static_cast<std::size_t>((first + i) % kFrameWindow)]);
    return out;
}

// Until the ring is full, the valid entries are exactly its first _ringFilled slots.
FrameTimeSummary PerfCounters::RecentFrameTimes() {
    // The ring's order does not matter to the summary.
    return SummariseFrameTimes(std::span<const double>(_ring.data(), static_cast<std::size_t>(_ringFilled)));
}

// Reads at most every half second, as it means opening a file. If a read fails, the previous value
// is returned.
std::uint64_t PerfCounters::ResidentBytes() {
    static double readAt = -1;
    static std::uint64_t bytes = 0;
    const double now = Now();
    if (readAt >= 0 && now - readAt < 0.5) return bytes;
    readAt = now;
#if defined(__linux__)
    if (const FileRead statm = Files::ReadFile("/proc/self/statm", 4096); statm.Ok()) {
        unsigned long long size = 0, resident = 0;
        // The second field is the resident size in pages, hence the multiplication by the page
        // size.
        if (std::sscanf(statm.bytes.c_str(), "%llu %llu", &size, &resident) == 2)
            bytes = static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    }
#endif
    return bytes;
}

std::vector<StatInfo> PerfCounters::AvailableStats() {
    std::vector<StatInfo> stats = {
        {"Frame", "Frame Time", "ms"},           {"Frame", "Frame Time 99th Percentile", "ms"},
        {"Frame", "Frame Time Worst", "ms"},     {"Frame", "Dropped Frames", "count per minute"},
        {"Frame", "Update Time", "ms"},          {"Frame", "Tasks Time", "ms"},
        {"Frame", "Animation Time", "ms"},       {"Frame", "Render Time", "ms"},
        {"Render", "Draw Calls Count", "count"}, {"Render", "Textures Uploaded", "count"},
        {"Render", "Atlas Pages", "count"},      {"Objects", "Live Objects", "count"},
        {"Objects", "Live Components", "count"}, {"Memory", "System Used Memory", "bytes"},
    };
    // Ordered by category, then name, so the table above can be grouped freely.
    std::sort(stats.begin(), stats.end(), [](const StatInfo& a, const StatInfo& b) {
        if (a.Cat != b.Cat) return a.Cat < b.Cat;
        return a.Name < b.Name;
    });
    return stats;
}

void PerfCounters::Reset() {
    _current = _last = FrameCounts{};
    _ring.fill(0);
    _ringNext = _ringFilled = 0;
    _frameStart = -1;
    _lastFrameSeconds = 0;
    _framesCounted = 0;
    _atlasPages = 0;
    _droppedPerSecond.fill(0);
    _droppedSecond = 0;
    _droppedSecondTime = 0;
    _droppedFrames = 0;
}

// ---------------------------------------------------------------- PerfLog
const char* PerfLog::Header() {
    // The columns must stay in the order of the values WriteLine prints.
    return "time_s,frames,fps,mean_ms,p50_ms,p99_ms,worst_ms,update_ms,tasks_ms,animation_ms,render_ms,"
           "draw_calls,resident_mb,dropped,dropped_per_min";
}

bool PerfLog::Open(const std::string& file, std::string& error) {
    // Finishes a log that is still open, including its last partial line, before the new file is
    // opened.
    Close();
    _out = std::fopen(file.c_str(), "w");
    if (!_out) {
        error = "cannot write the performance log '" + file + "': " + std::strerror(errno);
        return false;
    }
    std::fprintf(_out, "%s\n", Header());
    std::fflush(_out);
    _frames.clear();
    _frames.reserve(256);
    _phases.fill(0);
    _drawCalls = 0;
    _dropped = 0;
    _window = 0;
    _lines = 0;
    return true;
}

void PerfLog::Close() {
    if (!_out) return;
    // The last part of a second still says something about the end of the run.
    if (!_frames.empty()) WriteLine();
    std::fclose(_out);
    _out = nullptr;
}

void PerfLog::OnFrame(double realtime, float dt, double frameSeconds, const FrameCounts& counts) {
    if (!_out) return;
    _frames.push_back(frameSeconds);
    for (std::size_t i = 0; i < kFramePhaseCount; ++i) _phases[i] += counts.phaseSeconds[i];
    _drawCalls += counts.drawCalls;
    if (frameSeconds > PerfCounters::kDroppedFrameSeconds) ++_dropped;
    // The window advances by dt, not by frameSeconds. A frame with dt of 0 still counts as a frame
    // but brings the next line no closer.
    if (dt > 0 && std::isfinite(dt)) _window += dt;
    _realtime = realtime;
    if (_window >= 1.0) WriteLine();
}

void PerfLog::WriteLine() {
    const FrameTimeSummary s = SummariseFrameTimes(_frames);
    // At least 1, so the averages below never divide by zero.
    const double n = static_cast<double>(std::max<std::size_t>(_frames.size(), 1));
    const double window = _window;
    // The rate comes from the mean dt: 60 frames over 1.02 s give 0.017 s each, so 58.8. The phase
    // times and draw calls are averages per frame, while the first drop count covers only this
    // line's frames.
    std::fprintf(_out, "%.2f,%d,%.1f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.1f,%.1f,%d,%d\n", _realtime,
                 s.frames, FrameRate(window / n), s.meanMs, s.p50Ms, s.p99Ms, s.worstMs, _phases[0] / n * 1e3,
                 _phases[1] / n * 1e3, _phases[2] / n * 1e3, _phases[3] / n * 1e3,
                 static_cast<double>(_drawCalls) / n,
                 static_cast<double>(PerfCounters::ResidentBytes()) / (1024.0 * 1024.0), _dropped,
                 PerfCounters::DroppedLastMinute());
    // Flushed line by line, so the lines so far reach the file even if the process ends abruptly.
    std::fflush(_out);
    ++_lines;
    _frames.clear();
    _phases.fill(0);
    _drawCalls = 0;
    _dropped = 0;
    _window = 0;
}

}  // namespace Platform
