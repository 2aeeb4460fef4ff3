/*
 * Keeps the player's answer, the scheduled reminders and the desktop ids of shown notices in one
 * JSON file, and posts the due ones when a delivery runs. The two sides meet in that file: the
 * manager adds and cancels entries while the game runs, and DeliverReminders reads them back,
 * posts them, and moves or removes them. Changes go through ReminderSchedule::Update, which locks,
 * reads, edits and swaps in the new file. Shown ids are kept so that a later run can replace a
 * notice and a cancel can close it. A saved yes must be there before a delivery shows anything.
 */
#include "services/notification_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/random.h"

namespace Packs::NotificationManager {

namespace fs = std::filesystem;
using Platform::Log;

const char* PermissionStatusName(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::NotDetermined:
            return "NotDetermined";
        case PermissionStatus::Denied:
            return "Denied";
        case PermissionStatus::Authorized:
            return "Authorized";
    }
    // Reached only by a value outside the enum, such as one cast from a number.
    return "?";
}

const PushSetting* PushSettingForLanguage::GetRandomSetting() const {
    if (settings.empty()) return nullptr;
    // The size is passed as the upper bound, so this relies on Range leaving that bound out: three
    // settings need an index of 0, 1 or 2. The pointer leads into the vector and lasts until that
    // changes.
    return &settings[static_cast<std::size_t>(Platform::Random::Range(0, static_cast<int>(settings.size())))];
}

const PushSettingForLanguage* CustomNotificationSetting::GetPushSetting(
    Localization::SystemLanguage language) const {
    if (pushSettings.empty()) return nullptr;
    // The order of the entries counts: the first match wins if a language is listed twice, and the
    // very first entry is the fallback.
    for (const auto& s : pushSettings)
        if (s.language == language) return &s;
    return &pushSettings.front();
}

// ---------------------------------------------------------------- the file

namespace {

// Holds an exclusive lock for as long as it lives. The lock sits on a separate ".lock" file
// because Update replaces the schedule by a rename: a lock on the schedule itself would stay with
// the old file while the next process locked the new one.
class FileLock {
  public:
    explicit FileLock(const std::string& path)
        : _fd(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644)) {
        // Waits until another holder lets go; O_NONBLOCK on the open does not change that for
        // flock. The lock belongs to this one open, so a second FileLock on the same path waits
        // even within the same process.
        if (_fd >= 0) ::flock(_fd, LOCK_EX);
    }
    ~FileLock() {
        if (_fd >= 0) {
            ::flock(_fd, LOCK_UN);
            ::close(_fd);
        }
    }
    // A copy would unlock and close the same descriptor a second time.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int _fd;
};

}  // namespace

std::string ReminderSchedule::Path() const {
    return _path.empty() ? Platform::Files::Combine(Platform::Files::PersistentDataPath(), kFileName) : _path;
}

// Update also compares two of these texts to see whether anything changed, so a new field must be
// written here or a change to it alone is never saved.
std::string ReminderSchedule::ToJson(const ReminderFile& file) {
    nlohmann::json j;
    j["permission"] = static_cast<int>(file.permission);
    j["lastDelivery"] =
        file.lastDelivery ? nlohmann::json(file.lastDelivery->Ticks()) : nlohmann::json(nullptr);
    j["reminders"] = nlohmann::json::array();
    for (const auto& r : file.reminders) {
        // The fire time is kept in ticks but the repeat in whole seconds: a day is 86400, and a
        // fraction of a second is cut off.
        j["reminders"].push_back({{"id", r.id},
                                  {"fire", r.fire.Ticks()},
                                  // for a person reading the file; "fire" is what counts
                                  {"fireLocal", r.fire.ToIsoString()},
                                  {"repeatSeconds", static_cast<std::int64_t>(r.repeat.TotalSeconds())},
                                  {"title", r.title},
                                  {"text", r.text},
                                  {"icon", r.icon},
                                  {"action", r.action}});
    }
    j["shown"] = nlohmann::json::array();
    for (const auto& s : file.shown) j["shown"].push_back({{"id", s.id}, {"desktopId", s.desktopId}});
    return j.dump(2) + "\n";
}

// Parse errors, missing required keys, wrong types and the range checks below all end in the one
// catch, so a half-filled result is never returned. "permission" and "reminders" are required;
// "lastDelivery", "shown", "icon" and "action" may be absent.
std::optional<ReminderFile> ReminderSchedule::FromJson(const std::string& text, std::string& error) {
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        ReminderFile f;
        const int permission = j.at("permission").get<int>();
        // Checked before the cast, so that just the three enum values, 0 to 2, get through.
        if (permission < 0 || permission > 2)
            throw std::out_of_range("permission " + std::to_string(permission));
        f.permission = static_cast<PermissionStatus>(permission);
        if (j.contains("lastDelivery") && !j["lastDelivery"].is_null())
            f.lastDelivery =
                Platform::DateTime(j["lastDelivery"].get<std::int64_t>(), Platform::DateTimeKind::Local);
        for (const auto& r : j.at("reminders")) {
            ScheduledReminder s;
            s.id = r.at("id").get<int>();
            s.fire = Platform::DateTime(r.at("fire").get<std::int64_t>(), Platform::DateTimeKind::Local);
            const auto repeat = r.at("repeatSeconds").get<std::int64_t>();
            // Zero means once. A negative repeat is refused here instead of passing as a one-shot.
            if (repeat < 0) throw std::out_of_range("repeatSeconds below 0");
            s.repeat = Platform::TimeSpan(repeat * Platform::TimeSpan::TicksPerSecond);
            s.title = r.at("title").get<std::string>();
            s.text = r.at("text").get<std::string>();
            s.icon = r.value("icon", std::string());
            s.action = r.value("action", std::string());
            f.reminders.push_back(std::move(s));
        }
        for (const auto& s : j.value("shown", nlohmann::json::array()))
            f.shown.push_back({s.at("id").get<int>(), s.at("desktopId").get<std::uint32_t>()});
        return f;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

// The caller must hold the lock, since a damaged file is moved out of the way here. A missing file
// is the normal first start and gives the defaults without a warning. After a damaged one the
// player's answer is back to NotDetermined too, so the question can come up again.
ReminderFile ReminderSchedule::ReadUnlocked() const {
    const std::string path = Path();
    const Platform::FileRead r = Platform::Files::ReadFile(path, kMaxFileBytes);
    if (r.Missing()) return {};
    std::string error = r.error;
    if (r.Ok()) {
        if (auto f = FromJson(r.bytes, error)) return *f;
        error = path + ": " + error;
    }
    // Kept for a person to look at; the reminders start over rather than never working again.
    Log::Warning("Reminder schedule unreadable ({0}); keeping it as .damaged, starting an empty one", error);
    Platform::Files::KeepAside(path);
    return {};
}

ReminderFile ReminderSchedule::Read() const {
    // Needed for a plain read as well, because ReadUnlocked may set a damaged file aside.
    FileLock lock(Path());
    return ReadUnlocked();
}

bool ReminderSchedule::Update(const std::function<void(ReminderFile&)>& change) {
    const std::string path = Path();
    std::error_code ec;
    // Comes before the lock, whose file lies in the same folder. The error code is not looked at:
    // a folder that could not be made shows up when the temporary file fails to open.
    fs::create_directories(fs::path(path).parent_path(), ec);
    FileLock lock(path);
    ReminderFile file = ReadUnlocked();
    const std::string before = ToJson(file);
    // Runs with the lock held, so `change` must not call Read or Update on the same file: the
    // second lock would wait for the first without end.
    change(file);
    // Nothing to write (a start that cancels an empty schedule leaves the folder as it was).
    if (ToJson(file) == before) return true;
    // Written beside the target, so the rename stays within one file system and swaps the whole
    // file in one step; a failed write leaves the old schedule in place.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << ToJson(file);
        // Flushed before the check, so that an error still waiting in the buffer, such as a full
        // disk, is seen before the rename.
        out.flush();
        if (!out) {
            Log::Error("Reminder schedule not written: {0}", temp);
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (ec) {
        Log::Error("Reminder schedule not written: {0}: {1}", path, ec.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- desktop manager

PermissionStatus DesktopNotificationManager::GetPermissionStatus() {
    // The saved answer comes first; the desktop is asked only after a yes.
    const PermissionStatus answer = _schedule.Read().permission;
    if (answer != PermissionStatus::Authorized) return answer;
    if (Platform::Notifications::DesktopNotifier::Get().Available()) return PermissionStatus::Authorized;
    if (!_toldNoDesktop) {
        _toldNoDesktop = true;
        Log::Info("No desktop notification service; reminders are kept for a later delivery");
    }
    // Reported but not saved: the file still says Authorized, so a later call gives that once the
    // service answers.
    return PermissionStatus::Denied;
}

void DesktopNotificationManager::RequestPermissions(std::function<void(PermissionStatus)> resultRequest) {
    // The desktop asks nobody: the status is the player's answer and whether the service answers.
    const PermissionStatus status = GetPermissionStatus();
    // Called before RequestPermissions returns, not at some later time.
    if (resultRequest) resultRequest(status);
}

void DesktopNotificationManager::SetPlayerAnswer(bool allowed) {
    // Changes the answer alone. Reminders already scheduled stay in the file after a no, and a
    // delivery keeps them unshown.
    _schedule.Update([allowed](ReminderFile& f) {
        f.permission = allowed ? PermissionStatus::Authorized : PermissionStatus::Denied;
    });
    // Reminders are shown by the system's timer while the game is closed; it runs only for a
    // player who said yes.
    Platform::Notifications::DeliveryTimer::Get().SetEnabled(allowed);
}

void DesktopNotificationManager::ScheduleNotification(const ICustomNotificationSetting& setting,
                                                      Platform::DateTime time,
                                                      std::optional<Platform::TimeSpan> repeatInterval,
                                                      const std::string& /*smallIcon*/,
                                                      const std::string& largeIcon) {
    const PushSettingForLanguage* texts = setting.GetPushSetting(Localization::CurrentLanguage());
    const PushSetting* pick = texts ? texts->GetRandomSetting() : nullptr;
    if (!pick) {
        Log::Error("Reminder {0} has no texts; nothing scheduled", setting.PushId());
        return;
    }
    ScheduledReminder r;
    r.id = setting.PushId();
    r.fire = time;
    // No interval, zero and a negative one all become zero, which the delivery takes as once.
    r.repeat = repeatInterval && *repeatInterval > Platform::TimeSpan::Zero() ? *repeatInterval
                                                                              : Platform::TimeSpan::Zero();
    r.title = pick->title;
    r.text = pick->text;
    r.icon = largeIcon;
    // The delivery run reads no texts: the label is picked now, like the title.
    const auto* open = Platform::Assets::Find<Localization::TextLocalizeData>(kOpenActionText);
    r.action = open ? open->GetText(Localization::CurrentLanguage()).value_or("") : "";
    if (r.action.empty()) r.action = "Play";
    // Replaces in place, so the entry keeps its position, which decides ties between dailies at
    // delivery. The shown entry of this id is left alone, so the next post replaces the notice
    // still on the desktop.
    _schedule.Update([&r](ReminderFile& f) {
        auto same =
            std::find_if(f.reminders.begin(), f.reminders.end(), [&](const auto& e) { return e.id == r.id; });
        if (same != f.reminders.end())
            *same = r;
        else
            f.reminders.push_back(r);
    });
}

bool DesktopNotificationManager::ServiceAnswers() {
    return Platform::Notifications::DesktopNotifier::Get().Available();
}

// Meant to run inside Update, so that the entries dropped here are also gone from the saved file.
// An entry is dropped whatever became of its notice.
void DesktopNotificationManager::CloseShown(ReminderFile& file,
                                            const std::function<bool(const ShownReminder&)>& which) {
    auto& notifier = Platform::Notifications::DesktopNotifier::Get();
    for (auto it = file.shown.begin(); it != file.shown.end();) {
        if (which(*it)) {
            notifier.Close(it->desktopId);
            it = file.shown.erase(it);
        } else {
            ++it;
        }
    }
}

void DesktopNotificationManager::CancelNotification(int pushId) {
    // The scheduled entry and the shown notice go under one lock, so a delivery run cannot post
    // the reminder between the two steps.
    _schedule.Update([&](ReminderFile& f) {
        std::erase_if(f.reminders, [pushId](const auto& r) { return r.id == pushId; });
        CloseShown(f, [pushId](const ShownReminder& s) { return s.id == pushId; });
    });
}

void DesktopNotificationManager::CancelAllNotification() {
    _schedule.Update([&](ReminderFile& f) {
        // The player's answer and the last delivery time stay.
        f.reminders.clear();
        CloseShown(f, [](const ShownReminder&) { return true; });
    });
}

void NotificationManager::RequestPermissions(std::function<void(PermissionStatus)> resultRequest) {
    // Platform() here is this class's own method, not the namespace. The wrapper means the
    // platform's manager is handed a callable function even when the caller gave none.
    Platform().RequestPermissions([resultRequest = std::move(resultRequest)](PermissionStatus status) {
        if (resultRequest) resultRequest(status);
    });
}

std::string NotificationManager::NoticeIcon(const std::string& designName) const {
    if (const auto it = noticeIcons.find(designName); it != noticeIcons.end()) return it->second;
    Log::Warning("Reminder icon {0} is not one of the game's; {1} is shown", designName, defaultNoticeIcon);
    return defaultNoticeIcon;
}

INotificationManager& NotificationManager::Platform() {
    if (!_currentPlatformManager) _currentPlatformManager = std::make_unique<DesktopNotificationManager>();
    return *_currentPlatformManager;
}

// ---------------------------------------------------------------- delivery

namespace {

bool IsDue(const ScheduledReminder& r, Platform::DateTime now) {
    // A reminder whose time is exactly now counts as due.
    return r.fire <= now;
}

bool IsDaily(const ScheduledReminder& r) {
    // True for any repeat above zero, not just one of 24 hours.
    return r.repeat > Platform::TimeSpan::Zero();
}

// Missed days are not made up: a repeating reminder moves to its next time after now.
void MoveToNextAfter(ScheduledReminder& r, Platform::DateTime now) {
    // Needs a due reminder with a repeat above zero, as it divides by the step. With a fire time
    // of Monday 09:00, a 24-hour repeat and now Wednesday 10:00, it is 49 hours behind: 49 / 24 =
    // 2, plus 1 is 3 steps, so Thursday 09:00. The added step keeps the result after now even when
    // now falls exactly on a repeat.
    const std::int64_t step = r.repeat.Ticks();
    const std::int64_t behind = (now - r.fire).Ticks();
    r.fire = r.fire + Platform::TimeSpan((behind / step + 1) * step);
}

// The last of a repeating reminder's times that has come by now.
Platform::DateTime LastDue(const ScheduledReminder& r, Platform::DateTime now) {
    // The same division without the added step: 49 hours behind gives 2 steps of 24, so Wednesday
    // 09:00.
    const std::int64_t step = r.repeat.Ticks();
    return r.fire + Platform::TimeSpan((now - r.fire).Ticks() / step * step);
}

// The daily reminder whose time came last is the one worth showing (ties go to the first); the
// other due dailies move on unseen. Returns how many moved.
int SkipOlderDailies(ReminderFile& f, Platform::DateTime now) {
    // Say two dailies are both due since Monday, at 09:00 and 19:00, and now is Wednesday 10:00.
    // Their last times are Wednesday 09:00 and Tuesday 19:00, so the first is left for PostDue and
    // the second moves on to Wednesday 19:00. The pointer stays good in the second loop, which
    // edits entries but adds and removes none.
    const ScheduledReminder* latestDaily = nullptr;
    for (const auto& r : f.reminders)
        if (IsDue(r, now) && IsDaily(r) && (!latestDaily || LastDue(r, now) > LastDue(*latestDaily, now)))
            latestDaily = &r;
    int skipped = 0;
    for (auto& r : f.reminders) {
        if (!IsDue(r, now) || !IsDaily(r) || &r == latestDaily) continue;
        MoveToNextAfter(r, now);
        ++skipped;
    }
    return skipped;
}

// Posts every due reminder, replacing the desktop's copy of one shown before. A reminder the
// desktop did not take stays due for the next delivery; a shown one repeats or goes.
void PostDue(ReminderFile& f, Platform::Notifications::IDesktopNotifier& notifier, Platform::DateTime now,
             DeliveryResult& result) {
    for (auto it = f.reminders.begin(); it != f.reminders.end();) {
        if (!IsDue(*it, now)) {
            ++it;
            continue;
        }
        auto shown =
            std::find_if(f.shown.begin(), f.shown.end(), [&](const auto& s) { return s.id == it->id; });
        // Zero tells the notifier that there is no earlier notice to replace.
        const std::uint32_t replaces = shown != f.shown.end() ? shown->desktopId : 0;
        const std::uint32_t desktopId = notifier.Post({it->title, it->text, it->icon, it->action}, replaces);
        if (desktopId == 0) {
            // Tried again at the next delivery.
            ++result.kept;
            ++it;
            continue;
        }
        ++result.posted;
        Log::Info("Reminder {0} shown: {1}", it->id, it->title);
        // Still valid here, as nothing has been added to the shown list since the search; it is
        // looked up afresh for each reminder.
        if (shown != f.shown.end())
            shown->desktopId = desktopId;
        else
            f.shown.push_back({it->id, desktopId});
        // The new time lies after now, so a repeating reminder is not due twice in one run.
        if (IsDaily(*it)) {
            MoveToNextAfter(*it, now);
            ++it;
        } else {
            // The shown entry outlives the finished one-shot, so a later cancel can still close
            // its notice.
            it = f.reminders.erase(it);
        }
    }
}

}  // namespace

DeliveryResult DeliverReminders(ReminderSchedule& schedule,
                                Platform::Notifications::IDesktopNotifier& notifier, Platform::DateTime now) {
    DeliveryResult result;
    // The lock is held through the posting, so a cancel from the game waits and then finds the new
    // desktop ids in the file.
    schedule.Update([&](ReminderFile& f) {
        const int dueCount = static_cast<int>(std::count_if(f.reminders.begin(), f.reminders.end(),
                                                            [&](const auto& r) { return IsDue(r, now); }));
        // The service has not been asked at this point, so desktopAnswered is false here without
        // saying anything about the desktop. This and the two returns below change nothing, so the
        // file is not rewritten.
        if (dueCount == 0) return;
        if (f.permission != PermissionStatus::Authorized) {
            result.kept = dueCount;
            Log::Info("Reminders not shown: the player has not allowed them ({0} due)", dueCount);
            return;
        }
        result.desktopAnswered = notifier.Available();
        if (!result.desktopAnswered) {
            result.kept = dueCount;
            Log::Info("No desktop notification service; {0} due reminders kept for the next delivery",
                      dueCount);
            return;
        }
        // Has to come before PostDue, which posts whatever is still due: once moved, the older
        // dailies are no longer due and get passed over.
        result.skipped += SkipOlderDailies(f, now);
        if (result.skipped > 0)
            Log::Info("Away for a while: {0} older daily reminders moved to their next time unseen",
                      result.skipped);
        PostDue(f, notifier, now, result);
        // Set even when the desktop took none of the notices; those are counted in `kept` and stay
        // due.
        f.lastDelivery = now;
    });
    return result;
}

}  // namespace Packs::NotificationManager
