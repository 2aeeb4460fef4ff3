#include "shell/diagnostics.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <fstream>

#include "platform/app.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/perf_counters.h"
#include "platform/time.h"
#include "shell/text_localize.h"

namespace Shell {

namespace {

std::string Fill(std::string format, const std::string& value) {
    for (std::size_t at = format.find("{0}"); at != std::string::npos;
         at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

std::string Worded(const Localization::TextLocalizeData* text, const char* fallback) {
    if (text)
        if (auto t = text->GetText()) return *t;
    return fallback;
}

}  // namespace

// ---------------------------------------------------------------- options
DiagnosticsOptions& DiagnosticsSettings() {
    static DiagnosticsOptions options;
    return options;
}

bool ExtractDiagnosticsOptions(std::vector<std::string>& args, DiagnosticsOptions& options, std::string&) {
    Platform::AddAppUsage(
        "  --perf-overlay     start with the frame-rate label and the performance overlay on\n"
        "  --debug-panel      start with the debug panel open\n");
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
    return true;
}

// ---------------------------------------------------------------- FileManager
bool FileManager::WriteToFile(const std::string& aFileName, const std::string& aFileContents) {
    const std::string path = Platform::Files::Combine(Platform::Files::PersistentDataPath(), aFileName);
    try {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open the file");
        out << aFileContents;
        out.flush();
        if (!out) throw std::runtime_error("cannot write the file");
        return true;
    } catch (const std::exception& e) {
        Platform::Log::Error("Failed to write to {0} with exception {1}", path, e.what());
        return false;
    }
}

// ---------------------------------------------------------------- DebugTapButton
void DebugTapButton::Awake() {
    _loadedAt = Platform::Time::RealtimeSinceStartup();
}

float DebugTapButton::CurrentTime() const {
    return static_cast<float>(Platform::Time::RealtimeSinceStartup() - _loadedAt);
}

void DebugTapButton::OnPointerDown(const Platform::PointerEventData&) {
    Tap();
}

void DebugTapButton::Tap() {
    ++_tapCount;
    const float now = CurrentTime();
    if (now - _tapTime >= deltaTime) _tapCount = 0;
    _tapTime = now;
    if (_tapCount >= targetTapCount) {
        _tapCount = 0;
        callBack.Invoke();
        Platform::Log::Info("Run!");
    }
    Platform::Log::Info("Tap Count: {0}", _tapCount);
}

// ---------------------------------------------------------------- DebugCanvas
void DebugCanvas::OnEnable() {
    if (showAtStart) {
        showAtStart = false;
        Show();
        return;
    }
    Hide();
}

void DebugCanvas::Update() {
    if (Platform::Input::GetKeyDown(toggleKey)) Showing() ? Hide() : Show();
}

void DebugCanvas::Show() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
}

void DebugCanvas::Hide() {
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

bool DebugCanvas::Showing() const {
    const Platform::GameObject* v = view.Get();
    return v && v->ActiveSelf();
}

// ---------------------------------------------------------------- DebugManager
float DebugManager::MaxDeltaTime() const {
    return minFps > 0 ? 1.0f / minFps : 0.0f;
}

float DebugManager::CurrentFps() const {
    return Platform::FrameRate(Platform::Time::UnscaledDeltaTime());
}

void DebugManager::Update() {
    const float dt = Platform::Time::UnscaledDeltaTime();
    if (minFps > 0 && dt > MaxDeltaTime()) {
        ++_lowCount;
        Platform::Log::Info("Detected Low Fps:{0};", CurrentFps());
        if (_lowCount >= kSlowFramesInARow) {
            _lowCount = 0;
            TryFixBug();
        }
    } else {
        _lowCount = 0;
    }
}

void DebugManager::TryFixBug() {
    Platform::Log::Error("Try Fixing!");
    StartCoroutine(IeTryFixBug());
}

Platform::Task DebugManager::IeTryFixBug() {
    co_await Platform::NextFrame();
}

// ---------------------------------------------------------------- FPSView
float FPSView::CurrentFPS() const {
    return Platform::FrameRate(Platform::Time::UnscaledDeltaTime());
}

std::string FPSView::Format(float fps) {
    return fmt::format("{0} FPS", static_cast<long>(std::nearbyint(fps)));
}

void FPSView::Update() {
    // A frame of no time says nothing about the rate; it must not pull the label to 0 or infinity.
    const float fps = CurrentFPS();
    if (fps > 0) _averageFPS += (fps - _averageFPS) * 0.1f;
    if (Platform::Text* t = text.Get()) t->text = Format(_averageFPS);
}

// ---------------------------------------------------------------- ProfilerViewer
std::string ProfilerViewer::AvailableStatsText() {
    std::string text = "Available stats:\n";
    for (const Platform::StatInfo& s : Platform::PerfCounters::AvailableStats())
        text += fmt::format("{0}\t\t - {1}\t\t - {2}\n", s.Cat, s.Name, s.Unit);
    return text;
}

bool ProfilerViewer::EnumerateProfilerStats() {
    const std::string text = AvailableStatsText();
    const bool written = FileManager::WriteToFile(kStatsFile, text);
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
        return last.phaseSeconds[static_cast<std::size_t>(p)] * 1e3;
    };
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

// ---------------------------------------------------------------- DebugConfirm
void DebugConfirm::OnEnable() {
    if (!Asking())
        if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

void DebugConfirm::Ask(const std::string& questionText, std::function<void()> onYes) {
    _onYes = std::move(onYes);
    _question = questionText;
    if (Platform::Text* q = question.Get()) q->text = questionText;
    if (Platform::GameObject* v = view.Get()) v->SetActive(true);
}

void DebugConfirm::Yes() {
    // Taken first: an action that asks again must not be run twice.
    auto run = std::move(_onYes);
    _onYes = nullptr;
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
    if (run) run();
}

void DebugConfirm::No() {
    if (_onYes) Platform::Log::Info("Debug: not done: {0}", _question);
    _onYes = nullptr;
    if (Platform::GameObject* v = view.Get()) v->SetActive(false);
}

bool DebugConfirm::Asking() const {
    return static_cast<bool>(_onYes);
}

// ---------------------------------------------------------------- DebugPanel
void DebugPanel::OnEnable() {
    Refresh();
}

void DebugPanel::Refresh() {
    // Greyed rather than hidden: the panel looks the same in every build, with or without a farm.
    if (Platform::GameObject* b = hatchButton.Get())
        if (auto* button = b->GetComponent<Platform::Button>())
            button->interactable = static_cast<bool>(hatchEggNow);
    if (Platform::GameObject* r = levelRow.Get()) r->SetActive(static_cast<bool>(jumpToLevel));
    if (Platform::Text* t = levelText.Get())
        t->text = Fill(Worded(levelFormat, "Level {0}"), std::to_string(_targetLevel));
}

void DebugPanel::Ask(const Localization::TextLocalizeData* text, const char* fallback,
                     const std::string& amount, std::function<void()> onYes) {
    const std::string question = Fill(Worded(text, fallback), amount);
    if (DebugConfirm* c = confirm.Get()) {
        c->Ask(question, std::move(onYes));
        return;
    }
    // Without a question to ask, nothing that changes the player's data may run.
    Platform::Log::Warning("Debug: no confirmation to ask \"{0}\"; nothing done", question);
}

void DebugPanel::Tell(const std::string& what) {
    Platform::Log::Info("Debug: {0}", what);
    if (Platform::Text* t = infoText.Get()) t->text = what;
}

void DebugPanel::AskAddGold() {
    Platform::Ref<DebugPanel> self(this);
    Ask(askGold, "Add {0} gold?", fmt::format("{0}", kGoldToAdd), [self] {
        if (!self) return;
        DataManager::MoneyStoreObject* store = self->gold.Get();
        if (!store) {
            self->Tell("no gold store; no gold added");
            return;
        }
        store->AddMoney(static_cast<std::int32_t>(kGoldToAdd));
        self->Tell(fmt::format("added {0} gold, now {1}", kGoldToAdd, store->Value()));
    });
}

void DebugPanel::AskSkipDay() {
    Platform::Ref<DebugPanel> self(this);
    Ask(askSkipDay, "Move the clock {0} ahead?", "24 h", [self] {
        if (!self) return;
        Platform::Clock::SetOffset(Platform::Clock::Offset() +
                                   Platform::TimeSpan::FromSeconds(kSecondsInADay));
        self->Tell(fmt::format("clock moved a day ahead, offset now {0} s",
                               Platform::Clock::Offset().TotalSeconds()));
    });
}

void DebugPanel::AskHatchEgg() {
    if (!hatchEggNow) {
        Tell("no farm to hatch an egg on");
        return;
    }
    Platform::Ref<DebugPanel> self(this);
    Ask(askHatch, "Hatch the egg now?", "", [self] {
        if (!self || !self->hatchEggNow) return;
        self->Tell(self->hatchEggNow() ? "egg hatched" : "no egg to hatch");
    });
}

void DebugPanel::StepLevel(int by) {
    _targetLevel = std::max(1, _targetLevel + by);
    Refresh();
}

void DebugPanel::AskJumpToLevel() {
    if (!jumpToLevel) {
        Tell("no level to jump to");
        return;
    }
    Platform::Ref<DebugPanel> self(this);
    const int level = _targetLevel;
    Ask(askLevel, "Jump to level {0}?", std::to_string(level), [self, level] {
        if (!self || !self->jumpToLevel) return;
        self->jumpToLevel(level - 1);
        self->Tell(fmt::format("jumped to level {0}", level));
    });
}

void DebugPanel::ToggleFpsLabel() {
    if (Platform::GameObject* g = fpsLabel.Get()) g->SetActive(!g->ActiveSelf());
}

void DebugPanel::ToggleOverlay() {
    if (Platform::GameObject* g = overlay.Get()) g->SetActive(!g->ActiveSelf());
}

void DebugPanel::ShowDataFolder() {
    const std::string folder = Platform::Files::PersistentDataPath();
    Platform::Log::Info("Debug: data folder {0}", folder);
    if (Platform::Text* t = infoText.Get())
        t->text = Fill(Worded(dataFolderFormat, "Data folder: {0}"), folder);
}

}  // namespace Shell
