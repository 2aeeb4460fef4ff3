/*
 * Lets tests run the reminder code with no real desktop, through two doubles at different depths.
 * One replaces everything behind INotificationManager, so its callers are checked by the calls it
 * collected; the other sits lower, beneath the real scheduling and delivery code. Tests set the
 * plain fields to steer the replies and read the vectors and counters afterwards. Nothing here
 * resets those, so they add up over an object's life.
 */
#pragma once
// A notification manager that only records what the game asked, and a desktop that answers as
// the test says and keeps what it was shown.
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications.h"
#include "platform/object.h"
#include "services/notification_manager.h"

namespace ServicesTesting {

namespace NM = Packs::NotificationManager;

struct ScheduledCall {
    int id = 0;
    Platform::DateTime time;
    std::optional<Platform::TimeSpan> repeat;
    std::string title;
};

class RecordingNotificationManager : public Platform::DataAsset, public NM::INotificationManager {
  public:
    NM::PermissionStatus GetPermissionStatus() override { return status; }
    // Answers before returning, with whatever status holds; an empty callback still counts as a
    // request.
    void RequestPermissions(std::function<void(NM::PermissionStatus)> result) override {
        ++requests;
        if (result) result(status);
    }
    void ScheduleNotification(const NM::ICustomNotificationSetting& setting, Platform::DateTime time,
                              std::optional<Platform::TimeSpan> repeat, const std::string&,
                              const std::string&) override {
        // Looks up English whatever the device language is; a setting without texts is still
        // recorded, with an empty title.
        const auto* texts = setting.GetPushSetting(Localization::SystemLanguage::English);
        const auto* pick = texts ? texts->GetRandomSetting() : nullptr;
        scheduled.push_back({setting.PushId(), time, repeat, pick ? pick->title : ""});
    }
    void CancelNotification(int pushId) override { cancelled.push_back(pushId); }
    void CancelAllNotification() override { ++cancelAlls; }
    // Leaves status alone, so a test that wants the answer to take effect sets status itself.
    void SetPlayerAnswer(bool allowed) override { answers.push_back(allowed); }
    bool ServiceAnswers() override { return serviceAnswers; }

    NM::PermissionStatus status = NM::PermissionStatus::Authorized;
    bool serviceAnswers = true;
    std::vector<ScheduledCall> scheduled;
    std::vector<int> cancelled;
    std::vector<bool> answers;
    int cancelAlls = 0;
    int requests = 0;
};

class FakeDesktop : public Platform::Notifications::IDesktopNotifier {
  public:
    bool Available() override { return available; }
    std::uint32_t Post(const Platform::Notifications::Notice& notice, std::uint32_t replaces) override {
        if (!available) return 0;
        posted.push_back(notice);
        replaced.push_back(replaces);
        // A replacement keeps its id and uses up no new one: two new notices get 41 and 42,
        // replacing 41 returns 41, and the next new one gets 43.
        return replaces != 0 ? replaces : nextId++;
    }
    bool Close(std::uint32_t shownId) override {
        // Noted even while unavailable, unlike a post.
        closed.push_back(shownId);
        return available;
    }

    bool available = true;
    std::uint32_t nextId = 41;
    std::vector<Platform::Notifications::Notice> posted;
    // Runs parallel to posted; 0 marks a notice that replaced nothing.
    std::vector<std::uint32_t> replaced;
    std::vector<std::uint32_t> closed;
};

// Texts for a reminder: one title/text pair in English and one in German.
inline NM::CustomNotificationSetting* MakeSetting(const char* name, int pushId) {
    auto* s = Platform::Assets::Create<NM::CustomNotificationSetting>(name);
    s->pushId = pushId;
    // One pair per language keeps the random pick predictable, and English comes first because a
    // language without an entry falls back to the first.
    s->pushSettings = {{Localization::SystemLanguage::English, {{"Come back", "The meadow waits"}}},
                       {Localization::SystemLanguage::German, {{"Komm zurück", "Die Wiese wartet"}}}};
    return s;
}

}  // namespace ServicesTesting
