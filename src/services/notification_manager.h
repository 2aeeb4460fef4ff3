#pragma once
// Reminders while the game is away. The game schedules notices (a fire time, an optional repeat,
// texts picked for the player's language); the desktop implementation keeps them in a schedule
// file in the data folder, because the game is closed when they are due, and
// `tile-meadow --deliver-reminders` (run by an opt-in timer) shows the due ones through the
// desktop's notification service.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/notifications.h"
#include "platform/object.h"
#include "shell/text_localize.h"

namespace Packs::NotificationManager {

enum class PermissionStatus { NotDetermined = 0, Denied = 1, Authorized = 2 };
const char* PermissionStatusName(PermissionStatus status);

struct PushSetting {
    std::string title;
    std::string text;
};

struct PushSettingForLanguage {
    Localization::SystemLanguage language = Localization::SystemLanguage::English;
    std::vector<PushSetting> settings;
    // One of the settings, uniformly at random; null when there are none.
    const PushSetting* GetRandomSetting() const;
};

class ICustomNotificationSetting {
  public:
    virtual ~ICustomNotificationSetting() = default;
    virtual int PushId() const = 0;
    // The texts of the language, else the first entry; null when there are no entries.
    virtual const PushSettingForLanguage* GetPushSetting(Localization::SystemLanguage language) const = 0;
};

class CustomNotificationSetting : public Platform::DataAsset, public ICustomNotificationSetting {
  public:
    int pushId = 0;
    std::vector<PushSettingForLanguage> pushSettings;

    int PushId() const override { return pushId; }
    const PushSettingForLanguage* GetPushSetting(Localization::SystemLanguage language) const override;
};

// The texts of a setting under another id: each daily reminder slot gets its own, so a desktop
// that replaces a notice by id keeps every chosen time.
class SlotNotificationSetting final : public ICustomNotificationSetting {
  public:
    SlotNotificationSetting(const ICustomNotificationSetting& texts, int pushId)
        : _texts(texts), _pushId(pushId) {}
    int PushId() const override { return _pushId; }
    const PushSettingForLanguage* GetPushSetting(Localization::SystemLanguage language) const override {
        return _texts.GetPushSetting(language);
    }

  private:
    const ICustomNotificationSetting& _texts;
    int _pushId;
};

class INotificationManager {
  public:
    virtual ~INotificationManager() = default;
    virtual PermissionStatus GetPermissionStatus() = 0;
    // `resultRequest` (may be empty) receives the resulting status.
    virtual void RequestPermissions(std::function<void(PermissionStatus)> resultRequest) = 0;
    // One notice at local `time`, repeating every `repeatInterval` when given; a notice already
    // scheduled under the same id is replaced.
    virtual void ScheduleNotification(const ICustomNotificationSetting& setting, Platform::DateTime time,
                                      std::optional<Platform::TimeSpan> repeatInterval,
                                      const std::string& smallIcon, const std::string& largeIcon) = 0;
    // The scheduled and the shown notice with this id.
    virtual void CancelNotification(int pushId) = 0;
    virtual void CancelAllNotification() = 0;
    // The player's answer to the game's own question (the desktop has no permission dialog).
    virtual void SetPlayerAnswer(bool allowed) = 0;
    // Whether the service that shows the notices answers now. A question asked while it does not
    // would be answered for a desktop that is not there.
    virtual bool ServiceAnswers() { return true; }
};

// ---------------------------------------------------------------- the schedule file

struct ScheduledReminder {
    int id = 0;
    Platform::DateTime fire;
    Platform::TimeSpan repeat;  // zero: once
    std::string title;
    std::string text;
    std::string icon;    // the theme name of one of the game's icons
    std::string action;  // the label of the click that opens the game
};

struct ShownReminder {
    int id = 0;
    std::uint32_t desktopId = 0;
};

struct ReminderFile {
    PermissionStatus permission = PermissionStatus::NotDetermined;  // the player's answer
    std::optional<Platform::DateTime> lastDelivery;
    std::vector<ScheduledReminder> reminders;
    std::vector<ShownReminder> shown;
};

// "Reminders.json" in the data folder. Every change is read, changed and written under a lock,
// so the game and a delivery run at the same moment do not undo each other. A file that cannot be
// read is kept aside as ".damaged" (logged) and an empty schedule is used.
class ReminderSchedule {
  public:
    static constexpr const char* kFileName = "Reminders.json";
    // A few reminders and the ids shown; far more than that is not a schedule of ours.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    // In the data folder as it is at each use (a data folder chosen later is followed).
    ReminderSchedule() = default;
    explicit ReminderSchedule(std::string path) : _path(std::move(path)) {}

    ReminderFile Read() const;
    // Reads, lets `change` edit, writes. False (logged) when the file could not be written.
    bool Update(const std::function<void(ReminderFile&)>& change);
    std::string Path() const;

    static std::string ToJson(const ReminderFile& file);
    // Nothing, with `error` set, for a text that is not a schedule.
    static std::optional<ReminderFile> FromJson(const std::string& text, std::string& error);

  private:
    ReminderFile ReadUnlocked() const;
    std::string _path;
};

// The desktop's notification manager: schedules into the file, takes shown notices away through
// the desktop notifier.
class DesktopNotificationManager final : public INotificationManager {
  public:
    // The text whose words label a notice's click (it opens the game).
    static constexpr const char* kOpenActionText = "reminder_open";
    explicit DesktopNotificationManager(ReminderSchedule schedule = ReminderSchedule())
        : _schedule(std::move(schedule)) {}
    // Denied when the player said no or the desktop's service does not answer; NotDetermined until
    // the player answered.
    PermissionStatus GetPermissionStatus() override;
    void RequestPermissions(std::function<void(PermissionStatus)> resultRequest) override;
    void ScheduleNotification(const ICustomNotificationSetting& setting, Platform::DateTime time,
                              std::optional<Platform::TimeSpan> repeatInterval, const std::string& smallIcon,
                              const std::string& largeIcon) override;
    void CancelNotification(int pushId) override;
    void CancelAllNotification() override;
    void SetPlayerAnswer(bool allowed) override;
    bool ServiceAnswers() override;
    ReminderSchedule& Schedule() { return _schedule; }

  private:
    void CloseShown(ReminderFile& file, const std::function<bool(const ShownReminder&)>& which);
    ReminderSchedule _schedule;
    bool _toldNoDesktop = false;
};

// The game's notification manager (a data asset): forwards to the platform's, made on first use.
class NotificationManager : public Platform::DataAsset, public INotificationManager {
  public:
    PermissionStatus GetPermissionStatus() override { return Platform().GetPermissionStatus(); }
    void RequestPermissions(std::function<void(PermissionStatus)> resultRequest) override;
    void ScheduleNotification(const ICustomNotificationSetting& setting, Platform::DateTime time,
                              std::optional<Platform::TimeSpan> repeatInterval, const std::string& smallIcon,
                              const std::string& largeIcon) override {
        // One line for a name asked for as both icons.
        const std::string large = NoticeIcon(largeIcon);
        const std::string small = smallIcon == largeIcon ? large : NoticeIcon(smallIcon);
        Platform().ScheduleNotification(setting, time, repeatInterval, small, large);
    }
    void CancelNotification(int pushId) override { Platform().CancelNotification(pushId); }
    void CancelAllNotification() override { Platform().CancelAllNotification(); }
    void SetPlayerAnswer(bool allowed) override { Platform().SetPlayerAnswer(allowed); }
    bool ServiceAnswers() override { return Platform().ServiceAnswers(); }
    // The pictures the design's icon names stand for ("icon_0" → "tile-meadow"), as theme names of
    // the icons the game draws and installs; a name not in it gets `defaultNoticeIcon`, logged.
    std::map<std::string, std::string> noticeIcons;
    std::string defaultNoticeIcon = "tile-meadow";
    std::string NoticeIcon(const std::string& designName) const;
    // Tests put their own platform manager in.
    void SetPlatformManager(std::unique_ptr<INotificationManager> manager) {
        _currentPlatformManager = std::move(manager);
    }

  private:
    INotificationManager& Platform();
    std::unique_ptr<INotificationManager> _currentPlatformManager;
};

// What a delivery run did.
struct DeliveryResult {
    int posted = 0;
    int kept = 0;     // due but not shown (no desktop service, or the player said no)
    int skipped = 0;  // daily reminders missed while away, moved on without being shown
    bool desktopAnswered = false;
};

// Shows every reminder that is due at `now` once and moves repeating ones to their next time after
// now; one-shot ones are done. After an absence only the daily reminder due last is shown beside
// the one-shot ones: the other due dailies move on unseen (counted in one line), so the player
// does not come back to a pile of them. With no
// desktop service, or without the player's yes, nothing is shown, the schedule is kept, and one
// line says why.
DeliveryResult DeliverReminders(ReminderSchedule& schedule,
                                Platform::Notifications::IDesktopNotifier& notifier, Platform::DateTime now);

}  // namespace Packs::NotificationManager
