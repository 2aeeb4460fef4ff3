#pragma once
// Reminders, the rating prompt and sharing in the game scene: their data assets, their two
// popups, the session history and the start-up clearing, the rating rhythm on each new level, and
// their part in autoplay runs.
#include <string>
#include <vector>

#include "scenes/game_scene.h"
#include "scenes/puzzle_scene.h"
#include "services/notification_controller.h"
#include "services/notification_manager.h"
#include "services/notification_schedule.h"
#include "services/rate_share.h"

namespace Content {

namespace ReminderAssetNames {
inline constexpr const char* kNotificationManager = "NotificationManager";     // NotificationManager
inline constexpr const char* kDailyNotification = "DailyNotificationSetting";  // CustomNotificationSetting
inline constexpr const char* kEggReadyNotification =
    "EggReadyNotificationSetting";  // CustomNotificationSetting
inline constexpr const char* kFlagCanRequestNotification =
    "FlagCanRequestNotification";  // SavedDataBoolObject
// The icon names the reminders ask for; content/ui/popup_request_notification.json names the
// theme icon of each.
inline constexpr const char* kDailyNoticeIcon = "icon_0";
inline constexpr const char* kEggNoticeIcon = "icon_1";
inline constexpr const char* kRateConfig = "RateConfig";
inline constexpr const char* kShareConfig = "ShareConfig";
}  // namespace ReminderAssetNames

struct ReminderOptions {
    // With autoplay: stop (and quit, after the screen settled) once the rating prompt shows.
    bool stopAtRatePrompt = false;
    // With autoplay: ask the reminder question a few seconds in (not waiting for the farm) and stop
    // there.
    bool stopAtReminderQuestion = false;
};
ReminderOptions& ReminderSettings();
// Takes --autoplay-stop-at-rate and --autoplay-stop-at-reminders out of args and adds its usage line. Never
// fails today; the signature matches the other option takers.
bool TakeReminderOptions(std::vector<std::string>& args, std::string& error);

// The egg reminder's id must not be one of the daily reminders' ids (daily id + slot): the
// first free id above them otherwise, logged.
int EggPushIdOutsideDaily(int eggPushId, int dailyPushId, int noticePerDay);

// The texts of a reminder from content/texts: every shipped language, one title/text pair per
// "<prefix>_<n>_title"/"_text" (n from 1) or the single "<prefix>_title"/"_text".
std::vector<Packs::NotificationManager::PushSettingForLanguage> ReminderTexts(const std::string& prefix);

// The assets above by type, filled as CreateReminderAssets makes them.
struct ReminderAssets : Platform::DataAsset {
    Packs::NotificationManager::NotificationManager* notificationManager = nullptr;
    Packs::NotificationManager::CustomNotificationSetting* dailyNotification = nullptr;
    Packs::NotificationManager::CustomNotificationSetting* eggReadyNotification = nullptr;
    DataManager::SavedDataBoolObject* flagCanRequestNotification = nullptr;
    Packs::RateConfig* rateConfig = nullptr;
    Packs::ShareConfig* shareConfig = nullptr;
};
// The reminders' assets of this run; all empty (logged) before CreateAssets.
const ReminderAssets& SharedReminders();

// Makes the assets above (called by CreateAssets, after the stores and texts).
void CreateReminderAssets();

struct RemindersScene {
    Ui::PopupRate* ratePopup = nullptr;
    Packs::NotificationManager::PopupRequestNotification* requestPopup = nullptr;
    Packs::ShowRatePopupIfNeed* rateRhythm = nullptr;
    Packs::NotificationManager::NotificationDailySchedule* dailySchedule = nullptr;
    Platform::Button* rateButton = nullptr;
    Platform::Button* shareButton = nullptr;
    Platform::Button* rateLaterButton = nullptr;
    Platform::Button* allowButton = nullptr;
    Platform::Button* notifyLaterButton = nullptr;
};

// Adds the reminders, the rating prompt and sharing to a built game scene.
RemindersScene BuildReminders(GameScene& game, PuzzleScene& puzzle);

}  // namespace Content
