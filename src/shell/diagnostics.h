#pragma once
// Tools for the people who make the game, shipped in every build but out of the player's way: a
// hidden debug panel behind a rapid series of taps on an invisible spot (or F12), the slow-frame
// detector, a frame-rate label and a performance overlay over the platform's counters. Nothing
// here changes the player's data by itself; the panel's buttons that do ask first and log what
// they did.
#include <functional>
#include <string>
#include <vector>

#include "persistence/money.h"
#include "platform/event.h"
#include "platform/input.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"

namespace Localization {
class TextLocalizeData;
}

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

class FileManager {
  public:
    // Writes the text to aFileName in the persistent data folder (replacing it); false, logged,
    // when it cannot.
    static bool WriteToFile(const std::string& aFileName, const std::string& aFileContents);
};

// An invisible spot that raises callBack after a quick series of taps: targetTapCount + 1 taps,
// each less than deltaTime after the one before (the first only starts the series).
class DebugTapButton : public Platform::Component, public Platform::IPointerDownHandler {
    TM_COMPONENT(DebugTapButton)
  public:
    int targetTapCount = 5;
    float deltaTime = 0.5f;
    Platform::EventSlot<> callBack;

    void Awake() override;
    void OnPointerDown(const Platform::PointerEventData& e) override;
    void Tap();
    // Seconds since the scene this button belongs to was loaded.
    float CurrentTime() const;
    int TapCount() const { return _tapCount; }

  private:
    int _tapCount = 0;
    // Long before the scene: the first tap of a scene only starts a series, as every other first
    // tap does.
    float _tapTime = -1e9f;
    double _loadedAt = 0;
};

// The panel's holder: the panel starts hidden every time; F12 opens and closes it too.
class DebugCanvas : public Platform::Component {
    TM_COMPONENT(DebugCanvas)
  public:
    Platform::Ref<Platform::GameObject> view;
    Platform::Key toggleKey = Platform::Key::F12;
    // Shown instead of hidden the first time it becomes active.
    bool showAtStart = false;

    void OnEnable() override;
    void Update() override;
    double UpdateDueIn() const override { return kNotDue; }
    void Show();
    void Hide();
    bool Showing() const;
};

// Counts slow frames in a row; five of them log "Try Fixing!" (there is no repair to try: the
// line is for whoever reads the log).
class DebugManager : public Platform::Component {
    TM_COMPONENT(DebugManager)
  public:
    static constexpr int kSlowFramesInARow = 5;
    float minFps = 30;
    // 1 / minFps; no frame counts as slow while minFps is 0 or less.
    float MaxDeltaTime() const;
    // 1 / the last frame time (0 for a frame of no time).
    float CurrentFps() const;
    int LowCount() const { return _lowCount; }

    void Update() override;
    // A rest is not a slow frame: it needs no frames of its own.
    double UpdateDueIn() const override { return kNotDue; }
    void TryFixBug();

  private:
    Platform::Task IeTryFixBug();
    int _lowCount = 0;
};

// The frame rate, smoothed: each frame moves it a tenth of the way towards the current rate.
class FPSView : public Platform::Component {
    TM_COMPONENT(FPSView)
  public:
    Platform::Ref<Platform::Text> text;
    float CurrentFPS() const;
    float AverageFPS() const { return _averageFPS; }
    void Update() override;
    // The label's text for a rate: rounded to the nearest whole number, halves to even.
    static std::string Format(float fps);

  private:
    float _averageFPS = 60;
};

// The performance overlay: frame times of the last frames, the split of a frame, draw calls,
// uploads, atlas pages, live objects and memory, from the platform's counters. On becoming
// active it writes the list of the counters to "AvailableStats.txt" in the data folder.
class ProfilerViewer : public Platform::Component {
    TM_COMPONENT(ProfilerViewer)
  public:
    static constexpr const char* kStatsFile = "AvailableStats.txt";
    Platform::Ref<Platform::Text> textView;

    void OnEnable() override;
    void Update() override;
    // The list of counters as written to the stats file.
    static std::string AvailableStatsText();
    bool EnumerateProfilerStats();
    // The overlay's text from the counters as they are now.
    static std::string BuildStatsText();
    const std::string& StatsText() const { return _statsText; }

  private:
    std::string _statsText;
};

// A question with yes and no inside the debug panel: a button that changes the player's data
// runs only after yes.
class DebugConfirm : public Platform::Component {
    TM_COMPONENT(DebugConfirm)
  public:
    Platform::Ref<Platform::GameObject> view;
    Platform::Ref<Platform::Text> question;

    void OnEnable() override;
    // Shows the question; onYes runs once if the answer is yes.
    void Ask(const std::string& questionText, std::function<void()> onYes);
    void Yes();
    void No();
    bool Asking() const;

  private:
    std::function<void()> _onYes;
    std::string _question;
};

// The buttons of the debug panel.
class DebugPanel : public Platform::Component {
    TM_COMPONENT(DebugPanel)
  public:
    static constexpr double kGoldToAdd = 10000;
    static constexpr double kSecondsInADay = 86400;

    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<DebugConfirm> confirm;
    Platform::Ref<Platform::GameObject> fpsLabel;
    Platform::Ref<Platform::GameObject> overlay;
    // Where the panel shows the data folder and what it did last.
    Platform::Ref<Platform::Text> infoText;
    Platform::Ref<Platform::Text> levelText;
    // Greyed (hatch) or hidden (the level row) while the matching hook is not set.
    Platform::Ref<Platform::GameObject> hatchButton;
    Platform::Ref<Platform::GameObject> levelRow;

    // The questions, each with {0} for its amount (English ones when not set).
    const Localization::TextLocalizeData* askGold = nullptr;
    const Localization::TextLocalizeData* askSkipDay = nullptr;
    const Localization::TextLocalizeData* askHatch = nullptr;
    const Localization::TextLocalizeData* askLevel = nullptr;
    const Localization::TextLocalizeData* levelFormat = nullptr;
    const Localization::TextLocalizeData* dataFolderFormat = nullptr;

    // Set by the scene that owns the thing: hatch the farm's egg now (false when there was no
    // egg to hatch), and play the level of a zero-based index now.
    std::function<bool()> hatchEggNow;
    std::function<void(int)> jumpToLevel;
    // The level the panel would jump to, one-based as shown.
    int TargetLevel() const { return _targetLevel; }

    void OnEnable() override;
    // Fills the labels and shows only the buttons that have something to call.
    void Refresh();

    // Buttons that change the player's data: each asks first.
    void AskAddGold();
    void AskSkipDay();
    void AskHatchEgg();
    void AskJumpToLevel();
    void StepLevel(int by);
    // Buttons that only show things.
    void ToggleFpsLabel();
    void ToggleOverlay();
    void ShowDataFolder();

  private:
    void Ask(const Localization::TextLocalizeData* text, const char* fallback, const std::string& amount,
             std::function<void()> onYes);
    void Tell(const std::string& what);
    int _targetLevel = 1;
};

}  // namespace Shell
