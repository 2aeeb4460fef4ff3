#pragma once
// Autoplay: the strong bot plays the real game through the real input path. It taps free tiles
// at their screen points and presses the popups' buttons as a player would; it watches no
// advertisement unless told to. One line per level, then a summary.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "persistence/money.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "puzzle/bots.h"
#include "puzzle/level_generator.h"

namespace Puzzle {

struct AutoplayOptions {
    bool enabled = false;
    bool watchAds = false;  // revive a failed level through a rewarded advertisement
    int levels = 0;         // > 0: quit after this many levels
};

// The options the game scene reads when it is built.
AutoplayOptions& AutoplaySettings();

// Takes --autoplay, --autoplay-ads and --levels N out of args (the rest is the app's). False,
// with error set, for a bad or missing count.
bool ExtractAutoplayOptions(std::vector<std::string>& args, AutoplayOptions& options, std::string& error);

struct AutoplayLevel {
    int index = 0;
    bool cleared = false;
    int picks = 0;
    double gold = 0;
    long long frames = 0;
};

class AutoplayDriver : public Platform::Component {
    TM_COMPONENT(AutoplayDriver)
  public:
    AutoplayOptions options;
    Platform::Ref<GameComponents::LevelGenerator> generator;
    Platform::Ref<DataManager::MoneyStoreObject> gold;
    Platform::Ref<Platform::Button> nextButton;
    Platform::Ref<Platform::Button> reviveButton;
    Platform::Ref<Platform::Button> retryButton;
    // Frames between two taps, so each tap is seen on its own.
    int tapInterval = 2;

    void Start() override;
    void Update() override;

    const std::vector<AutoplayLevel>& Results() const { return _results; }
    int Cleared() const;
    int Failed() const;
    double GoldEarned() const;
    std::string Summary() const;

  private:
    void Tap(Platform::Vector2 screen);
    bool PressIfShowing(Platform::Button* button);
    bool PressAdClose();
    void PlayOneTile(GameComponents::LevelView& level);
    void EndLevel(bool cleared);
    void BeginLevel();

    std::vector<AutoplayLevel> _results;
    AutoplayLevel _current;
    bool _levelOpen = false;
    bool _boardCleared = false;
    bool _ended = false;
    double _goldAtStart = 0;
    double _goldAtRunStart = 0;
    long long _frames = 0;
    int _cooldown = 0;
    Platform::Ref<Platform::Object> _levelSeen;
    std::vector<Platform::Ref<GameComponents::ICellView>> _cells;  // ids: index here
    static constexpr int kMaxRevivePresses = 3;
    Platform::SubscriptionId _clearedSub = 0;
    int _revivePresses = 0;
    StrongBot _bot;
};

}  // namespace Puzzle
