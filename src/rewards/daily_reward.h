#pragma once
// The daily reward: a login streak kept by day index. Each calendar day the player may collect
// the reward of today's streak day; a whole day missed starts the streak again at day 1, and past
// the end of the list the last reward repeats. The popup shows a window of streak days around
// today and pays through the double-reward gift.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "persistence/data_storage.h"
#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "shell/popup.h"

namespace GameComponents {
class ILevelView;
}

namespace Rewards {

class IDailyRewardData {
  public:
    virtual ~IDailyRewardData() = default;
    virtual const Platform::Sprite& Avatar() const = 0;
    virtual int Count() const = 0;
    // Grants the reward once.
    virtual void Receive() = 0;
};

class DailyRewardData : public Platform::DataAsset, public IDailyRewardData {
  public:
    Platform::Sprite avatar;
    int count = 1;
    Platform::EventSlot<> actionReceive;

    const Platform::Sprite& Avatar() const override { return avatar; }
    int Count() const override { return count; }
    void Receive() override { actionReceive.Invoke(); }
};

class IDailyRewardManager {
  public:
    virtual ~IDailyRewardManager() = default;
    virtual bool CheckReceived(int streakIndex) = 0;
    virtual IDailyRewardData* GetReward(int streakIndex) = 0;
    virtual int CurrentStreakIndex() = 0;
    virtual void SetReceivedToDay() = 0;
    // Restarts a streak a missed day broke; called before the streak is read.
    virtual void Setup() = 0;
    virtual bool StreakRestartedToday() = 0;
    // Collects the reward of that streak day when it is today's and still waits, by the streak as
    // it is now (a day may have turned since it was shown): true, with the reward (null only for
    // an empty list), and today is marked collected. False for any other day, or a second time.
    virtual bool Collect(int streakIndex, IDailyRewardData*& reward) = 0;
};

class DailyRewardManager : public Platform::DataAsset, public IDailyRewardManager {
  public:
    static constexpr const char* kBegin = "BeginDateIndexGotReward";
    static constexpr const char* kLast = "LastDateIndexGotReward";
    // The day a streak that had been collected before was found broken and began again.
    static constexpr const char* kRestarted = "StreakRestartedDateIndex";

    Platform::InterfaceObject<DataManager::IDataStorage> dataStore;
    std::vector<Platform::Ref<DailyRewardData>> listData;
    // Raised at every write of the streak (a collect, a restart), for what waits for it to move.
    Platform::Signal changed;

    // Restarts a broken streak (a whole day missed, or nothing ever collected) at today.
    void Setup() override;
    int StreakCount();
    int CurrentStreakIndex() override;
    bool CheckReceived(int streakIndex) override;
    // The entry for that streak day; the last one past the end. Null only for an empty list.
    IDailyRewardData* GetReward(int streakIndex) override;
    void SetReceivedToDay() override;
    // Today's streak day is the first of a streak that began again today after a missed day
    // (not the very first streak), and today's reward still waits: the player is told.
    bool StreakRestartedToday() override;
    bool Collect(int streakIndex, IDailyRewardData*& reward) override;
    // The first streak day of a window of itemCount days around today.
    static int FirstDayShown(int today, int itemCount);
    // Today's reward waits to be collected (read without the diagnostic line of CheckReceived).
    bool RewardWaiting();

    std::int32_t BeginDateIndexGotReward() const;
    void SetBeginDateIndexGotReward(std::int32_t v);
    std::int32_t LastDateIndexGotReward() const;
    void SetLastDateIndexGotReward(std::int32_t v);
    static std::int32_t GetDateIndexFromBeginTime(Platform::DateTime date);

  private:
    std::int32_t Read(const char* key) const;
    void Write(const char* key, std::int32_t v);
};

}  // namespace Rewards

namespace Ui::PopupDailyReward {

// One day of the window.
class ItemView : public Platform::Component {
    TM_COMPONENT(ItemView)
  public:
    std::string dayXViewFormula = "{0}";
    Platform::Ref<Platform::Text> dayXView;
    Platform::Ref<Platform::Text> countView;
    Platform::Ref<Platform::Image> giftAvatar;
    std::vector<Platform::Ref<Platform::GameObject>> bgHighLights;
    Platform::Ref<Platform::GameObject> checkMarkImage;

    int DayIndex() const { return _dayIndex; }
    bool Received() const { return _received; }
    bool IsToday() const { return _isToday; }
    Rewards::IDailyRewardData* Data() const { return _data; }

    void Setup(int dayIndex, bool isToday, bool received, Rewards::IDailyRewardData* data,
               std::function<void(ItemView&)> onClick);
    // The tile's press handler.
    void OnClick();

  private:
    int _dayIndex = 0;
    bool _isToday = false;
    bool _received = false;
    Rewards::IDailyRewardData* _data = nullptr;
    std::function<void(ItemView&)> _onClick;
};

class PopupDailyReward : public Popup {
    TM_COMPONENT(PopupDailyReward)
  public:
    Platform::InterfaceObject<Rewards::IDailyRewardManager> dailyRewardManager;
    // The day tiles of the window, itemCount of them, made with the popup.
    std::vector<Platform::Ref<ItemView>> items;
    Platform::Ref<Platform::GameObject> buttonReceive;
    Platform::Ref<Platform::GameObject> buttonClose;
    Platform::Ref<Platform::GameObject> message;
    // Shown while the streak has just begun again at day 1 after a missed day.
    Platform::Ref<Platform::GameObject> restartedNote;
    Platform::Ref<PopupEvent> popupEvent;
    // Today's reward was collected (the collect sound, the autoplay's count).
    Platform::EventSlot<> onCollected;

    int ItemCount() const { return static_cast<int>(items.size()); }
    void UpdateView();
    void OnClickItem(ItemView& item);
    // The collect button: today's tile, when it is still open.
    void ClickReceive();
    int Collected() const { return _collected; }

  protected:
    void OnOpen() override { UpdateView(); }

  private:
    int _collected = 0;
};

// The daily reward's entry on the game screen: its red dot shows while today's reward waits.
// It follows the clock, so a day that turns while the game runs lights it (and starts a streak
// the missed day broke again) without a restart. It looks again when the streak is written, the
// level moves or midnight comes, and at no other time.
class DailyRewardEntryView : public Platform::Component {
    TM_COMPONENT(DailyRewardEntryView)
  public:
    Platform::Ref<Platform::GameObject> redDot;
    Platform::Ref<Rewards::DailyRewardManager> manager;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndex;
    std::int32_t requireLevelIndex = 1;

    void OnEnable() override;
    void OnDisable() override;
    void UpdateView();

  private:
    Platform::Task IeWatch();
    std::int64_t _day = 0;
    Platform::Subscription _levelChanged;
};

// Opens the daily reward by itself once per run, a second after the first level board at or
// after requireLevelIndex, when today's reward is still waiting.
class AutoShowDailyReward : public Platform::Component {
    TM_COMPONENT(AutoShowDailyReward)
  public:
    Platform::InterfaceObject<Rewards::IDailyRewardManager> data;
    Platform::Ref<DataManager::SavedDataIntObject> levelIndexStore;
    std::int32_t requireLevelIndex = 1;
    Platform::EventSlot<> action;
    // While this says a popup must be answered first, the opening waits (a reward on screen
    // would otherwise lose its callbacks to the daily one).
    std::function<bool()> screenBusy;

    // Off: boards open nothing by themselves (tests of other parts of the game that play levels
    // without a popup in the way). On unless switched off.
    static void SetAutoShowEnabled(bool on) { s_enabled = on; }
    static bool AutoShowEnabled() { return s_enabled; }

    void OnBoardGenerate(GameComponents::ILevelView* boardView);
    void CheckAndShow();
    bool CheckedToday() const { return _checkedToday; }
    // A showing has been asked for and not yet decided.
    bool Pending() const { return _pending; }

  private:
    Platform::Task IeShow(float delay);
    bool _checkedToday = false;
    bool _pending = false;
    static inline bool s_enabled = true;
};

}  // namespace Ui::PopupDailyReward
