#pragma once
// The reward tables of content/rewards: the wheel's sectors and timing (spin.json) and the daily
// reward's days (daily.json), read through the one content reader. Every problem names the file
// and field; a table with problems still reads as far as it can, with defaults for the rest.
#include <string>
#include <vector>

#include "platform/animation.h"

namespace Rewards {

// What a reward grants. A time skip takes an hour per count off the egg on the nest.
enum class RewardKind { Gold, Hearts, BoosterShuffle, BoosterUndo, BoosterAutoPick, TimeSkip };

struct RewardEntry {
    RewardKind kind = RewardKind::Gold;
    int count = 1;
    std::string picture;  // a picture name or "emoji:…"; the kind's own picture when not given
};

// The wheel art has this many sectors.
inline constexpr int kWheelSectors = 8;

struct SpinTable {
    std::string dataKey = "Spin";
    float waitSeconds = 5400;
    int buffSpinCount = 3;
    int requireLevelIndex = 1;
    Platform::AnimationCurve spinCurve{{0, 0, Platform::Ease::OutQuad}, {1, 1}};
    float minPitch = 0.8f;
    float maxPitch = 1.5f;
    float maxTime = 0.35f;
    // What an hour of time skip is worth in gold, paid instead when no egg is hatching.
    int timeSkipGold = 150;
    std::vector<RewardEntry> sectors;
};

struct DailyTable {
    int requireLevelIndex = 1;
    int itemCount = 7;
    std::vector<RewardEntry> days;
};

SpinTable ReadSpinTable(const std::string& contentDir, std::vector<std::string>& problems);
DailyTable ReadDailyTable(const std::string& contentDir, std::vector<std::string>& problems);

// The picture a reward shows.
std::string RewardPicture(const RewardEntry& entry);
const char* RewardKindName(RewardKind kind);

}  // namespace Rewards
