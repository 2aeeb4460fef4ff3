/*
 * Turns the wheel's and the daily reward's JSON into tables that begin with their defaults, where
 * a field is replaced only when its value could be read. Faults are noted on the document while it
 * is read, and Collect hands them to the caller at the end. A returned table is therefore no sign
 * of success: the caller has to look at problems. Both tables read their prizes through
 * ReadRewards and share kKinds, which RewardKindName searches the other way round.
 */
#include "rewards/reward_tables.h"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "shell/art_names.h"
#include "shell/content_reader.h"

namespace Rewards {

namespace {

// Searched by name when reading and by kind when naming. A new RewardKind needs a row here, or its
// name is reported as unknown and RewardKindName gives "?" for it.
constexpr std::pair<const char*, RewardKind> kKinds[] = {
    {"gold", RewardKind::Gold},
    {"hearts", RewardKind::Hearts},
    {"booster_shuffle", RewardKind::BoosterShuffle},
    {"booster_undo", RewardKind::BoosterUndo},
    {"booster_autopick", RewardKind::BoosterAutoPick},
    {"time_skip", RewardKind::TimeSkip},
};

constexpr std::pair<const char*, Platform::Ease> kEases[] = {
    {"Linear", Platform::Ease::Linear},       {"Constant", Platform::Ease::Constant},
    {"InQuad", Platform::Ease::InQuad},       {"OutQuad", Platform::Ease::OutQuad},
    {"InOutQuad", Platform::Ease::InOutQuad}, {"OutBack", Platform::Ease::OutBack},
    {"InOutSine", Platform::Ease::InOutSine}, {"Smooth", Platform::Ease::Smooth},
};

// An entry with an unreadable field is still added, with the default in that place (gold, or a
// count of 1). The result thus keeps one entry per item read, and the size checks of the callers
// count items, not just the good ones.
std::vector<RewardEntry> ReadRewards(const ContentData::Node& list, std::size_t maxEntries) {
    std::vector<RewardEntry> out;
    for (const ContentData::Node& item : list.Items(maxEntries)) {
        item.Keys({"reward", "count", "picture"});
        RewardEntry e;
        if (const auto name = item["reward"].String()) {
            bool known = false;
            for (const auto& [n, kind] : kKinds)
                if (*name == n) {
                    e.kind = kind;
                    known = true;
                }
            if (!known)
                item["reward"].Fail(fmt::format(
                    "unknown reward '{}' (gold, hearts, booster_shuffle, booster_undo, booster_autopick, "
                    "time_skip)",
                    *name));
        }
        if (const auto count = item["count"].Integer(1, 1000000)) e.count = *count;
        // The picture is optional, so it is read only when present; left empty, it makes
        // RewardPicture choose by kind.
        if (item["picture"].Exists())
            if (const auto picture = item["picture"].String()) e.picture = *picture;
        out.push_back(std::move(e));
    }
    return out;
}

// The second argument is the path without contentDir, such as rewards/spin.json.
ContentData::Document Load(const std::string& contentDir, const char* name) {
    const std::filesystem::path path = std::filesystem::path(contentDir) / "rewards" / name;
    return ContentData::Document::Load(path, std::string("rewards/") + name);
}

// Appends and never clears, so one list can gather the problems of both tables.
void Collect(const ContentData::Document& doc, std::vector<std::string>& problems) {
    problems.insert(problems.end(), doc.Problems().begin(), doc.Problems().end());
}

}  // namespace

const char* RewardKindName(RewardKind kind) {
    for (const auto& [n, k] : kKinds)
        if (k == kind) return n;
    return "?";
}

// The entry's own picture wins over the kind's. The return after the switch serves a value outside
// the enum.
std::string RewardPicture(const RewardEntry& entry) {
    if (!entry.picture.empty()) return entry.picture;
    switch (entry.kind) {
        case RewardKind::Gold:
            return Art::kCoin;
        case RewardKind::Hearts:
            return Art::kHeart;
        case RewardKind::BoosterShuffle:
            return "emoji:🔀";
        case RewardKind::BoosterUndo:
            return "emoji:↩️";
        case RewardKind::BoosterAutoPick:
            return "emoji:✨";
        case RewardKind::TimeSkip:
            return "emoji:⏳";
    }
    return Art::kCoin;
}

SpinTable ReadSpinTable(const std::string& contentDir, std::vector<std::string>& problems) {
    SpinTable t;
    ContentData::Document doc = Load(contentDir, "spin.json");
    const ContentData::Node root = doc.Root();
    if (root.Exists()) {
        root.Keys({"data_key", "wait_seconds", "buff_spin_count", "require_level_index", "spin_curve",
                   "min_pitch", "max_pitch", "max_time", "time_skip_gold", "sectors"});
        if (const auto v = root["data_key"].String()) t.dataKey = *v;
        // Below two seconds the one-second margin of a taken spin would eat the whole wait.
        if (const auto v = root["wait_seconds"].Float({2, 30 * 86400})) t.waitSeconds = *v;
        if (const auto v = root["buff_spin_count"].Integer(1, 100)) t.buffSpinCount = *v;
        if (const auto v = root["require_level_index"].Integer(0, 100000)) t.requireLevelIndex = *v;
        // The two pitches are checked one by one and not against each other, so min_pitch may be
        // above max_pitch.
        if (const auto v = root["min_pitch"].Float({0.1, 4})) t.minPitch = *v;
        if (const auto v = root["max_pitch"].Float({0.1, 4})) t.maxPitch = *v;
        if (const auto v = root["max_time"].Float({0.01, 10})) t.maxTime = *v;
        if (const auto v = root["time_skip_gold"].Integer(0, 100000)) t.timeSkipGold = *v;
        const ContentData::Node curve = root["spin_curve"];
        if (curve.Exists()) {
            std::vector<ContentData::Node> keys = curve.Items(64);
            Platform::AnimationCurve read;
            // Starts below the lowest allowed time, so a first key at 0 counts as increasing. With
            // times 0, 0.5, 0.5 the third is reported, as equal is not enough.
            float lastTime = -1;
            for (const ContentData::Node& key : keys) {
                key.Keys({"time", "value", "ease"});
                const auto time = key["time"].Float({0, 1});
                // Wider than 0 to 1 so that the curve can swing back before the start or run past
                // the end between its two fixed end keys.
                const auto value = key["value"].Float({-2, 3});
                Platform::Ease ease = Platform::Ease::Linear;
                if (key["ease"].Exists()) {
                    const auto name = key["ease"].String();
                    bool known = false;
                    for (const auto& [n, e] : kEases)
                        if (name && *name == n) {
                            ease = e;
                            known = true;
                        }
                    if (name && !known) key["ease"].Fail(fmt::format("unknown ease '{}'", *name));
                }
                // Such a key is left out and does not move lastTime. The end checks below look at
                // the keys that remain, so losing the first or last one usually fails the whole
                // curve and keeps the default.
                if (!time || !value) continue;
                if (*time <= lastTime) key["time"].Fail("keys must come in increasing time");
                lastTime = *time;
                read.AddKey(*time, *value, ease);
            }
            // The resting angle is the drawn one only when the curve ends at 1.
            if (keys.size() < 2 || read.Keys().size() < 2 || read.Keys().front().time != 0 ||
                read.Keys().back().time != 1 || read.Keys().front().value != 0 ||
                read.Keys().back().value != 1)
                curve.Fail("needs keys from time 0, value 0 to time 1, value 1");
            else
                t.spinCurve = read;
        }
        const ContentData::Node sectors = root["sectors"];
        // The limit lies above the wheel's 8 sectors, so a list of 9 is read in full and reported
        // as 9 found. The entries stay in the table even when their number is wrong.
        t.sectors = ReadRewards(sectors, 64);
        if (sectors.IsArray() && t.sectors.size() != static_cast<std::size_t>(kWheelSectors))
            sectors.Fail(fmt::format("the wheel has {} sectors, found {}", kWheelSectors, t.sectors.size()));
    }
    // Outside the root check, so that whatever the load itself reported reaches the caller too.
    Collect(doc, problems);
    return t;
}

DailyTable ReadDailyTable(const std::string& contentDir, std::vector<std::string>& problems) {
    DailyTable t;
    ContentData::Document doc = Load(contentDir, "daily.json");
    const ContentData::Node root = doc.Root();
    if (root.Exists()) {
        root.Keys({"require_level_index", "item_count", "days"});
        if (const auto v = root["require_level_index"].Integer(0, 100000)) t.requireLevelIndex = *v;
        if (const auto v = root["item_count"].Integer(1, 7)) t.itemCount = *v;
        const ContentData::Node days = root["days"];
        t.days = ReadRewards(days, 365);
        // Only an array that is there but empty is reported at this point.
        if (days.IsArray() && t.days.empty()) days.Fail("needs at least one day");
    }
    Collect(doc, problems);
    return t;
}

}  // namespace Rewards
