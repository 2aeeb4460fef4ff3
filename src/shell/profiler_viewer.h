#pragma once
// The performance overlay over the platform's counters.
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace Shell {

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

}  // namespace Shell
