#pragma once
// What a frame costs, counted always (release builds too): frame times of the last frames, the
// split of a frame into its phases, what the backend drew and uploaded, the live objects and the
// process's resident memory. Each count is an add to a field, and a frame adds a handful of
// steady-clock reads, so leaving them on costs nothing worth measuring; reading a summary is left
// to the views that show one. Main thread only, like the frame loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace Platform {

// Frames per second of a frame that took dt seconds; 0 for a frame of no time (a headless frame
// without a clock, a frozen time scale) or a broken one, never infinity.
float FrameRate(float dt);
double FrameRate(double dt);

// The value at a fraction p (0 … 1) of the sorted samples, by nearest rank (the smallest value
// with at least p of the samples at or below it); 0 for no samples. Reorders `values`.
double Percentile(std::span<double> values, double p);

struct FrameTimeSummary {
    int frames = 0;
    double meanMs = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    double worstMs = 0;
};
// Mean, median, 99th percentile and worst of frame times given in seconds.
FrameTimeSummary SummariseFrameTimes(std::span<const double> seconds);

// The parts of a frame the split shows.
enum class FramePhase { Update, Tasks, Animation, Render };
inline constexpr std::size_t kFramePhaseCount = 4;

// One finished frame's counts.
struct FrameCounts {
    std::array<double, kFramePhaseCount> phaseSeconds{};
    int drawCalls = 0;
    int texturesUploaded = 0;
};

// A counter the platform offers (category, name, unit), as the stats list names it.
struct StatInfo {
    std::string Cat;
    std::string Name;
    std::string Unit;
};

class PerfCounters {
  public:
    // Frames the frame-time summary looks back over.
    static constexpr int kFrameWindow = 120;
    // A frame longer than this missed a display refresh at 60 Hz and one after it: the player
    // sees a stutter. Counted as dropped.
    static constexpr double kDroppedFrameSeconds = 0.020;

    // --- the frame loop ---------------------------------------------------------------
    // Start of a frame: the time since the previous start is that frame's time, and the counts
    // gathered since become the last frame's.
    static void BeginFrame();
    // A frame time measured elsewhere (tests, a replay): as if a frame had ended after it.
    static void RecordFrame(double seconds);
    // The frames stop for a while (the app in the background): the next frame's time starts
    // with it, not with the last frame before the stop.
    static void Interrupt() { _frameStart = -1; }
    static void AddPhase(FramePhase phase, double seconds) {
        _current.phaseSeconds[static_cast<std::size_t>(phase)] += seconds;
    }
    // Seconds on the steady clock the phases are timed with.
    static double Now();

    // --- the backend --------------------------------------------------------------------
    static void CountDrawCall() { ++_current.drawCalls; }
    static void CountTextureUpload() { ++_current.texturesUploaded; }
    static void SetAtlasPages(int pages) { _atlasPages = pages; }

    // --- the object model ------------------------------------------------------------------
    static void ObjectMade() { ++_liveObjects; }
    static void ObjectFreed() { --_liveObjects; }
    static void ComponentMade() { ++_liveComponents; }
    static void ComponentFreed() { --_liveComponents; }

    // --- reading ----------------------------------------------------------------------------
    static const FrameCounts& LastFrame() { return _last; }
    // Over the last kFrameWindow frames (fewer at start).
    static FrameTimeSummary RecentFrameTimes();
    // Frame times of the last frames, oldest first, in seconds.
    static std::vector<double> RecentFrameSeconds();
    static double LastFrameSeconds() { return _lastFrameSeconds; }
    static long long FramesCounted() { return _framesCounted; }
    static int AtlasPages() { return _atlasPages; }
    // Frames over kDroppedFrameSeconds: in all, and within the last minute of frames (all of
    // them while the run is shorter than a minute).
    static long long DroppedFrames() { return _droppedFrames; }
    static int DroppedLastMinute();
    static long long LiveObjects() { return _liveObjects; }
    static long long LiveComponents() { return _liveComponents; }
    // The process's resident memory in bytes (0 where the system does not tell); read from the
    // system at most twice a second, so views may ask every frame.
    static std::uint64_t ResidentBytes();
    // Every counter above, sorted by category, then name.
    static std::vector<StatInfo> AvailableStats();

    // Forgets the frames and the frame counts (not the live objects, which are real).
    static void Reset();

  private:
    static inline FrameCounts _current{};
    static inline FrameCounts _last{};
    static inline std::array<double, kFrameWindow> _ring{};
    static inline int _ringNext = 0;
    static inline int _ringFilled = 0;
    static inline double _frameStart = -1;
    static inline double _lastFrameSeconds = 0;
    static inline long long _framesCounted = 0;
    static inline int _atlasPages = 0;
    static inline long long _liveObjects = 0;
    static inline long long _liveComponents = 0;
    // Dropped frames per second of frame time, for the last minute.
    static inline std::array<int, 60> _droppedPerSecond{};
    static inline int _droppedSecond = 0;
    static inline double _droppedSecondTime = 0;
    static inline long long _droppedFrames = 0;
};

// Times one phase of the frame from its construction to its end.
class PhaseTimer {
  public:
    explicit PhaseTimer(FramePhase phase) : _phase(phase), _start(PerfCounters::Now()) {}
    ~PhaseTimer() { PerfCounters::AddPhase(_phase, PerfCounters::Now() - _start); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    FramePhase _phase;
    double _start;
};

// One line per second of the run to a file, so a long run can be charted: the frame times of
// that second (mean and percentiles), its frame rate, the phase split, draw calls, memory, and
// the frames dropped in that second and in the last minute.
// The first line names the columns.
class PerfLog {
  public:
    PerfLog() = default;
    ~PerfLog() { Close(); }
    PerfLog(const PerfLog&) = delete;
    PerfLog& operator=(const PerfLog&) = delete;

    // False, with error naming the file and the reason, when it cannot be written.
    bool Open(const std::string& file, std::string& error);
    void Close();
    bool IsOpen() const { return _out != nullptr; }
    // After every frame: dt is the frame's time on the game's clock (which paces the lines),
    // frameSeconds what it really took (what the line reports).
    void OnFrame(double realtime, float dt, double frameSeconds, const FrameCounts& counts);
    static const char* Header();
    int LinesWritten() const { return _lines; }

  private:
    void WriteLine();
    std::FILE* _out = nullptr;
    std::vector<double> _frames;
    std::array<double, kFramePhaseCount> _phases{};
    long long _drawCalls = 0;
    int _dropped = 0;
    double _window = 0;
    double _realtime = 0;
    int _lines = 0;
};

}  // namespace Platform
