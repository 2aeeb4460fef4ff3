/*
 * Makes the data assets behind the daily and egg reminders, the rating prompt and sharing, then
 * builds their two popups and scene components. CreateReminderAssets fills one shared
 * ReminderAssets, and the builders later read it through SharedReminders, so the assets have to
 * exist before BuildReminders runs. BuildReminders makes the popups first and collects their
 * pointers in a RemindersScene; the components added after them take their references from it and
 * from the shared stores. The command-line switches travel the same way: TakeReminderOptions
 * writes ReminderSettings, and the builders copy the values into components, so parsing has to
 * come before building.
 */
#include "scenes/reminders.h"

#include <vector>

#include "persistence/data_manager.h"
#include "persistence/saved_data_object.h"
#include "platform/app.h"
#include "platform/time.h"
#include "platform/wiring.h"
#include "puzzle/autoplay.h"
#include "scenes/game_content.h"
#include "scenes/scene_assets.h"
#include "scenes/ui_builders.h"
#include "services/notification_controller.h"
#include "services/notification_schedule.h"
#include "shell/art_names.h"
#include "shell/autoplay_errands.h"
#include "shell/scale_when_press.h"
#include "shell/text_localize.h"
#include "shell/toast.h"

namespace Content {

namespace {

// The keys this file reads from ui/popup_rate.json, for the start-up check.
const LayoutKeys kRateKeys("popup_rate",
                           {"button_font", "later_button", "message", "message_font", "panel", "rate_button",
                            "share_button", "star_size", "stars", "start_level_index", "step_level",
                            "store_url", "title", "title_font"});

// The keys this file reads from ui/popup_request_notification.json, for the start-up check.
const LayoutKeys kRequestNotificationKeys("popup_request_notification",
                                          {"allow_button", "bell", "button_font", "daily_push_id",
                                           "different_min", "egg_push_id", "icon_0", "icon_1", "later_button",
                                           "message", "message_font", "notice_per_day", "panel", "title",
                                           "title_font"});

}  // namespace

namespace NM = Packs::NotificationManager;
using namespace ReminderAssetNames;

// One instance for the whole run, created on the first call and handed out by mutable reference:
// TakeReminderOptions writes through it and the scene builders read it.
ReminderOptions& ReminderSettings() {
    static ReminderOptions options;
    return options;
}

// Filters args rather than only reading them: its own two switches set a flag and disappear, and
// everything else is kept in its original order for whoever parses next. Unknown arguments are not
// an error here, so the result is true for every input.
bool TakeReminderOptions(std::vector<std::string>& args, std::string& /*error*/) {
    Platform::AddAppUsage(
        "  --autoplay-stop-at-rate  with autoplay: stop and quit once the rating prompt shows (start\n"
        "                     at a prompt level, e.g. --start-level 7)\n"
        "  --autoplay-stop-at-reminders  with autoplay: ask the reminder question a few seconds in\n"
        "                     and stop and quit there\n"
        "  --deliver-reminders  show the reminders that are due (desktop notices), wait up to 30 s\n"
        "                     for a click on one (it starts the game) and exit; for a timer\n"
        "                     (tools/install-reminders.sh), the game need not run\n");
    std::vector<std::string> rest;
    for (auto& a : args) {
        if (a == "--autoplay-stop-at-rate")
            ReminderSettings().stopAtRatePrompt = true;
        else if (a == "--autoplay-stop-at-reminders")
            ReminderSettings().stopAtReminderQuestion = true;
        else
            rest.push_back(std::move(a));
    }
    // The strings kept were moved out of args in the loop, so args holds moved-from elements until
    // this assignment replaces them.
    args = std::move(rest);
    return true;
}

// The daily ids form the half-open range from dailyPushId up to dailyPushId + noticePerDay. With
// daily id 1 and two notices the range is 1 and 2: an egg id of 100 is returned as it is, while an
// egg id of 2 becomes 3. Both range ends are tested, so an egg id below the daily ones is kept
// too.
int EggPushIdOutsideDaily(int eggPushId, int dailyPushId, int noticePerDay) {
    // A negative count is treated as zero, which makes the range empty; the test below then holds
    // for every egg id and nothing is moved.
    const int count = noticePerDay > 0 ? noticePerDay : 0;
    if (eggPushId < dailyPushId || eggPushId >= dailyPushId + count) return eggPushId;
    const int moved = dailyPushId + count;
    Platform::Log::Error("Egg reminder id {0} is one of the daily reminders' ids {1} to {2}; using {3}",
                         eggPushId, dailyPushId, dailyPushId + count - 1, moved);
    return moved;
}

// Works in two steps: first it collects the title/text pairs that exist, then it writes them out
// once per shipped language. With no pair at all it logs an error and returns an empty list, so
// callers get no language entries rather than entries without texts.
std::vector<NM::PushSettingForLanguage> ReminderTexts(const std::string& prefix) {
    // Looked up quietly: the numbered pairs simply end where the texts end.
    const auto lookUp = [](const std::string& key) {
        return Platform::Assets::Find<Localization::TextLocalizeData>(key);
    };
    std::vector<std::pair<Localization::TextLocalizeData*, Localization::TextLocalizeData*>> pairs;
    // Numbering has to be unbroken from 1. If pairs 1, 2 and 4 exist, the loop stops at 3 and pair
    // 4 is not used; a title without its text ends the sequence in the same way.
    for (int n = 1;; ++n) {
        auto* title = lookUp(prefix + "_" + std::to_string(n) + "_title");
        auto* body = lookUp(prefix + "_" + std::to_string(n) + "_text");
        if (!title || !body) break;
        pairs.emplace_back(title, body);
    }
    // The unnumbered pair is a fallback, looked up only when not even pair 1 was complete. Once
    // numbered texts exist, an unnumbered pair under the same prefix is ignored.
    if (pairs.empty()) {
        auto* title = lookUp(prefix + "_title");
        auto* body = lookUp(prefix + "_text");
        if (title && body) pairs.emplace_back(title, body);
    }
    std::vector<NM::PushSettingForLanguage> out;
    if (pairs.empty()) {
        Platform::Log::Error("No reminder texts for {0}", prefix);
        return out;
    }
    // Every language gets the same number of pairs in the same order. A missing translation
    // becomes an empty string instead of being skipped, so that a given position means the same
    // reminder in each language.
    for (Localization::SystemLanguage language : Localization::kShippedLanguages) {
        NM::PushSettingForLanguage entry;
        entry.language = language;
        for (const auto& [title, text] : pairs)
            entry.settings.push_back(
                {title->GetText(language).value_or(""), text->GetText(language).value_or("")});
        out.push_back(std::move(entry));
    }
    return out;
}

const ReminderAssets& SharedReminders() {
    return Located<ReminderAssets>("reminders");
}

// Copies pointers out of Shared() and looks up texts, so both have to be in place before the call.
// Each asset is created under its name and also stored by type in ReminderAssets, which is what
// the scene builders use.
void CreateReminderAssets() {
    const UiSpec notify = UiSpec::Load("popup_request_notification");
    ReminderAssets* assets = Platform::Assets::Provide<ReminderAssets>();
    auto* manager = Platform::Assets::Create<NM::NotificationManager>(kNotificationManager);
    assets->notificationManager = manager;
    // The daily reminders show the game's icon, the egg's its egg: both drawn and installed with it.
    for (const char* design : {kDailyNoticeIcon, kEggNoticeIcon})
        manager->noticeIcons[design] =
            notify.String(design, design == kEggNoticeIcon ? "tile-meadow-egg" : "tile-meadow");
    // The daily setting comes before the egg's because the egg id below is checked against
    // daily->pushId.
    auto* daily = Platform::Assets::Create<NM::CustomNotificationSetting>(kDailyNotification);
    daily->pushId = static_cast<int>(notify.Number("daily_push_id", 1));
    daily->pushSettings = ReminderTexts("reminder_daily");
    assets->dailyNotification = daily;
    auto* egg = Platform::Assets::Create<NM::CustomNotificationSetting>(kEggReadyNotification);
    // With the fallback values the daily ids are 1 and 2, so 100 stays. The notice count is read
    // from the same key and with the same fallback as in AddDailySchedule; if the two differed,
    // this check would cover another id range than the schedule is given.
    egg->pushId = EggPushIdOutsideDaily(static_cast<int>(notify.Number("egg_push_id", 100)), daily->pushId,
                                        static_cast<int>(notify.Number("notice_per_day", 2)));
    egg->pushSettings = ReminderTexts("reminder_egg");
    assets->eggReadyNotification = egg;
    auto* flag = Platform::Assets::Create<DataManager::SavedDataBoolObject>(kFlagCanRequestNotification);
    // The flag lives in the game's data store under its own asset name, so renaming the constant
    // would also change the key that saved games use.
    flag->sourceData = Shared().gameData;
    flag->dataKey = kFlagCanRequestNotification;
    flag->defaultValue = false;
    assets->flagCanRequestNotification = flag;

    const UiSpec rate = UiSpec::Load("popup_rate");
    auto* rateConfig = Platform::Assets::Create<Packs::RateConfig>(kRateConfig);
    rateConfig->storeUrl = rate.String("store_url");
    assets->rateConfig = rateConfig;
    // Sharing takes its address from the same store_url entry as rating, so one layout value
    // serves both.
    auto* share = Platform::Assets::Create<Packs::ShareConfig>(kShareConfig);
    share->storeUrl = rate.String("store_url");
    share->subjectText = Localization::FindText("share_subject");
    share->toastEvent = Shared().toastEvent;
    share->sharedToast = Localization::FindText("share_copied");
    assets->shareConfig = share;
}

namespace {

// Lays star i out around the middle of the row, one star width plus a tenth apart. At size 80 the
// step is 88: star 0 sits at -176, star 2 at 0 and star 4 at 176. The 2.0 is the middle index of
// five stars, so it has to change together with the loop count in BuildPopupRate.
RectSpec StarRect(const UiSpec& ui, int i) {
    const float size = ui.Number("star_size", 80);
    RectSpec r = Centred({size, size});
    r.pos = {(static_cast<float>(i) - 2.0f) * size * 1.1f, 0};
    return r;
}

// Autoplay meets the two popups like a player who says "later" to both, unless the run is meant
// to stop at the rating prompt.
class ReminderErrand : public Platform::Component, public Shell::IAutoplayErrand {
    TM_COMPONENT(ReminderErrand)
  public:
    // Filled in by AddReminderErrand after the component is added. The popups may be unset when
    // the scene has no popup root, which is why each use tests the reference before calling
    // Showing.
    Platform::Ref<Ui::PopupRate> ratePopup;
    Platform::Ref<Platform::Button> rateLater;
    Platform::Ref<NM::PopupRequestNotification> requestPopup;
    Platform::Ref<Platform::Button> notifyLater;
    bool stopAtRatePrompt = false;
    bool stopAtReminderQuestion = false;
    bool autoplay = false;

    void OnEnable() override { Shell::JoinAutoplay(this); }
    // The question may come in the middle of a level, where errands do not run: the bot says
    // "no, thanks" at once rather than tapping tiles under it for the rest of the run.
    double UpdateDueIn() const override { return autoplay ? 0 : kNotDue; }
    // Handles the reminder question outside the errand turns; the rating prompt is left to Step.
    // While the popup does not accept input yet, nothing happens and the next update tries again,
    // without using up any patience.
    void Update() override {
        if (!autoplay || !requestPopup || !requestPopup->Showing()) return;
        if (stopAtReminderQuestion)
            SettleAndQuit();
        else if (requestPopup->AcceptsInput())
            requestPopup->ClickLater();
    }
    void OnDisable() override { Shell::LeaveAutoplay(this); }

    // Renews only the patience. The prompt count carries on, so Summary reports the total over the
    // run.
    void Begin(int) override { _patience.Reset(); }
    // Returns true while it is dealing with a popup and false when neither is showing or patience
    // has run out. The reminder question is looked at before the rating prompt, so with both up it
    // is answered first.
    bool Step(Shell::AutoplayHands& hands) override {
        if (_patience.GaveUp()) return false;
        if (requestPopup && requestPopup->Showing()) {
            if (stopAtReminderQuestion) return SettleAndQuit();
            // A press that cannot be made counts against the patience, so a popup that never
            // becomes answerable ends in GaveUp instead of holding the bot forever.
            if (!hands.PressIfShowing(notifyLater.Get()))
                _patience.Missed("the reminders", "the reminder question cannot be answered");
            return true;
        }
        if (!ratePopup || !ratePopup->Showing()) return false;
        if (stopAtRatePrompt) {
            // Set rather than incremented: Step comes through here repeatedly while the popup
            // settles, and counting up would report one prompt as many.
            _promptsSeen = 1;
            return SettleAndQuit();
        }
        if (hands.PressIfShowing(rateLater.Get()))
            ++_promptsSeen;
        else
            _patience.Missed("the reminders", "the rating prompt cannot be answered");
        return true;
    }
    // Empty when no prompt was met, so there is nothing to report for this errand.
    std::string Summary() const override {
        return _promptsSeen > 0 ? "rating prompts " + std::to_string(_promptsSeen) : "";
    }

  private:
    // The picture is of the popup at rest: a second for its animation, then the run ends.
    bool SettleAndQuit() {
        // The first call fixes the deadline and later calls only compare with it: first called at
        // 12.0 s, it quits on the first call at or after 13.0 s. It does not block, so it has to
        // be called again until then. Update and Step share the deadline, so whichever comes first
        // starts the wait.
        if (_settleUntil < 0) _settleUntil = Platform::Time::RealtimeSinceStartup() + 1.0;
        if (Platform::Time::RealtimeSinceStartup() >= _settleUntil) Platform::Application::Quit();
        return true;
    }
    int _promptsSeen = 0;
    Shell::ErrandPatience _patience{600};
    // Negative means the wait has not started; SettleAndQuit replaces it once and it is not reset
    // afterwards.
    double _settleUntil = -1;
};

// Builds the popup under popupRoot and stores its three buttons in out; the popup itself is
// returned for the caller to store. Every star is wired exactly like the rate button, so which
// star was tapped is not passed on.
Ui::PopupRate* BuildPopupRate(Platform::GameObject* popupRoot, RemindersScene& out) {
    const UiSpec ui = UiSpec::Load("popup_rate");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupRate", Fill());
    auto* popup = root->AddComponent<Ui::PopupRate>();
    popup->dataStore = Shared().gameData;
    MakeDim(root);
    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Title", ui.Rect("title"), "rate_title", static_cast<int>(ui.Number("title_font")));
    Platform::GameObject* stars = MakeGroup(panel, "Stars", ui.Rect("stars"));
    std::vector<Platform::Button*> starButtons;
    for (int i = 0; i < 5; ++i) {
        Platform::Image* star = MakeImage(stars, "Star" + std::to_string(i), StarRect(ui, i), Art::kStar);
        // Stars look like something to tap: any of them rates, as the button does.
        starButtons.push_back(star->gameObject()->AddComponent<Platform::Button>());
        star->gameObject()->AddComponent<Ui::ScaleWhenPress>();
    }
    MakeLabel(panel, "Message", ui.Rect("message"), "rate_message",
              static_cast<int>(ui.Number("message_font")));

    const int font = static_cast<int>(ui.Number("button_font"));
    // Either pointer may be null when the assets were not made. The buttons are still built then,
    // and only the listener that needs the missing asset is left out.
    auto* rateConfig = SharedReminders().rateConfig;
    auto* share = SharedReminders().shareConfig;
    out.rateButton =
        MakeButton(panel, "RateButton", ui.Rect("rate_button"), "rate_button", Art::kButtonGreen, font);
    // Marked as rated first: a page that fails to open must not bring the prompt back.
    out.rateButton->onClick.AddListener(popup, &Ui::PopupRate::ClickRate);
    if (rateConfig) out.rateButton->onClick.AddListener(rateConfig, &Packs::RateConfig::OpenRateLink);
    for (Platform::Button* star : starButtons) {
        star->onClick.AddListener(popup, &Ui::PopupRate::ClickRate);
        if (rateConfig) star->onClick.AddListener(rateConfig, &Packs::RateConfig::OpenRateLink);
    }
    out.shareButton =
        MakeButton(panel, "ShareButton", ui.Rect("share_button"), "share_button", Art::kButtonBlue, font);
    // Sharing is not wired to ClickRate, so a share does not mark the game as rated.
    if (share) out.shareButton->onClick.AddListener(share, &Packs::ShareConfig::Share);
    out.rateLaterButton =
        MakeButton(panel, "LaterButton", ui.Rect("later_button"), "rate_later", Art::kButtonOrange, font);
    // Later only closes the popup. It does not go through ClickRate, so the prompt can come back
    // at a later level. The cast makes the object's type match Close, which is named as a member
    // of the base Popup.
    out.rateLaterButton->onClick.AddListener(static_cast<Ui::Popup*>(popup), &Ui::Popup::Close);
    return popup;
}

// Same build pattern as the rating popup, but both answers go to the popup's own methods instead
// of a plain Close, so the popup knows which one was given. ClickLater is also what ReminderErrand
// calls when it declines in the middle of a level.
NM::PopupRequestNotification* BuildPopupRequestNotification(Platform::GameObject* popupRoot,
                                                            RemindersScene& out) {
    const UiSpec ui = UiSpec::Load("popup_request_notification");
    Platform::GameObject* root = MakeGroup(popupRoot, "PopupRequestNotification", Fill());
    auto* popup = root->AddComponent<NM::PopupRequestNotification>();
    popup->notificationManager = SharedReminders().notificationManager;
    MakeDim(root);
    Platform::GameObject* panel = MakePanel(root, ui.Rect("panel"));
    MakeLabel(panel, "Title", ui.Rect("title"), "notify_ask_title",
              static_cast<int>(ui.Number("title_font")));
    MakeImage(panel, "Bell", ui.Rect("bell"), Art::kBell);
    MakeLabel(panel, "Message", ui.Rect("message"), "notify_ask_message",
              static_cast<int>(ui.Number("message_font")));
    const int font = static_cast<int>(ui.Number("button_font"));
    out.allowButton =
        MakeButton(panel, "AllowButton", ui.Rect("allow_button"), "notify_allow", Art::kButtonGreen, font);
    out.allowButton->onClick.AddListener(popup, &NM::PopupRequestNotification::ClickAllow);
    out.notifyLaterButton =
        MakeButton(panel, "LaterButton", ui.Rect("later_button"), "notify_later", Art::kButtonOrange, font);
    out.notifyLaterButton->onClick.AddListener(popup, &NM::PopupRequestNotification::ClickLater);
    return popup;
}

// The daily reminders of a player who came back, and the sessions they are timed by.
void AddDailySchedule(Platform::GameObject* systems, Platform::GameObject* reminders, RemindersScene& out) {
    const UiSpec notify = UiSpec::Load("popup_request_notification");
    auto* schedule = reminders->AddComponent<NM::NotificationDailySchedule>();
    schedule->dataStore = Shared().gameData;
    schedule->notificationManager = SharedReminders().notificationManager;
    schedule->notificationSetting = SharedReminders().dailyNotification;
    schedule->noticePerDay = static_cast<int>(notify.Number("notice_per_day", 2));
    schedule->differentMin = static_cast<int>(notify.Number("different_min", 120));
    // Recorded before the save hook is attached: if Systems carries no DataManager, the schedule
    // still exists and is returned, but its session data is not added before saves.
    out.dailySchedule = schedule;
    // The session goes into the store before every save, the pause save included: a game killed
    // while away still has it.
    if (auto* dataManager = systems->GetComponent<DataManager::DataManager>())
        dataManager->callBackBeforeSaveData.AddListener(schedule,
                                                        &NM::NotificationDailySchedule::AddSessionData);
}

void AddPermissionQuestion(Platform::GameObject* reminders) {
    auto* controller = reminders->AddComponent<NM::NotificationController>();
    controller->notificationManager = SharedReminders().notificationManager;
    // The farm sets the flag once there is an egg and a pet to be reminded of; a picture of the
    // question does not wait for that.
    if (!ReminderSettings().stopAtReminderQuestion)
        controller->flagCanRequestPermission = SharedReminders().flagCanRequestNotification;
    // The controller is given the shared popup event and not the popup itself, so this works the
    // same whether or not the popup was built.
    controller->popupEvent = Shared().popupEvent;
    controller->askWithoutService = ReminderSettings().stopAtReminderQuestion;
}

// The rating prompt on each new level from the first prompt level on, every few levels.
void AddRateRhythm(Platform::GameObject* reminders, const PuzzleScene& puzzle, RemindersScene& out) {
    // The prompt settings come from the popup's own layout file, with 7 and 10 as fallbacks for
    // the first level and the step.
    const UiSpec rate = UiSpec::Load("popup_rate");
    auto* rhythm = reminders->AddComponent<Packs::ShowRatePopupIfNeed>();
    rhythm->startLevelIndex = static_cast<int>(rate.Number("start_level_index", 7));
    rhythm->stepLevel = static_cast<int>(rate.Number("step_level", 10));
    rhythm->levelIndex = Shared().levelIndex;
    rhythm->popupEvent = Shared().popupEvent;
    out.rateRhythm = rhythm;
    // InvokeIt runs for every generated board, and the component itself decides whether a prompt
    // is due. The lambda drops the level view, which InvokeIt does not take. Without a generator
    // the rhythm is still created and returned, but nothing here triggers it.
    if (puzzle.generator)
        puzzle.generator->eventBoardGenerated.AddListener(
            rhythm, std::function<void(Packs::ShowRatePopupIfNeed&, GameComponents::ILevelView*)>(
                        [](Packs::ShowRatePopupIfNeed& r, GameComponents::ILevelView*) { r.InvokeIt(); }));
}

// Takes a snapshot of the popups, buttons and settings, so it has to run after both popups are in
// out; option changes made later do not reach the errand.
void AddReminderErrand(Platform::GameObject* reminders, const RemindersScene& out) {
    auto* errand = reminders->AddComponent<ReminderErrand>();
    errand->ratePopup = out.ratePopup;
    errand->rateLater = out.rateLaterButton;
    errand->requestPopup = out.requestPopup;
    errand->notifyLater = out.notifyLaterButton;
    errand->stopAtRatePrompt = ReminderSettings().stopAtRatePrompt;
    errand->stopAtReminderQuestion = ReminderSettings().stopAtReminderQuestion;
    errand->autoplay = Puzzle::AutoplaySettings().enabled;
}

}  // namespace

// Degrades in steps. Without a popup root the popups and their buttons stay null while the rest is
// still built. Without a Systems root it logs an error and returns just the popups, with no
// schedule, rhythm or errand, so callers have to expect null members.
RemindersScene BuildReminders(GameScene& game, PuzzleScene& puzzle) {
    RemindersScene out;
    if (game.popupRoot) {
        out.ratePopup = BuildPopupRate(game.popupRoot, out);
        out.requestPopup = BuildPopupRequestNotification(game.popupRoot, out);
    }
    Platform::GameObject* systems = game.scene ? game.scene->FindRoot("Systems") : nullptr;
    if (!systems) {
        Platform::MissingReference(nullptr, "Systems", Platform::LogLevel::Error);
        return out;
    }
    // The four components share this one child object. AddDailySchedule also receives Systems
    // itself, because that is where it looks for the DataManager.
    Platform::GameObject* reminders = systems->CreateChild("Reminders");
    AddDailySchedule(systems, reminders, out);
    AddPermissionQuestion(reminders);
    AddRateRhythm(reminders, puzzle, out);
    AddReminderErrand(reminders, out);
    return out;
}

}  // namespace Content
