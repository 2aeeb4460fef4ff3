#pragma once
// The wait to the next spin, on a label.
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/task.h"
#include "platform/ui.h"
#include "rewards/spin_schedule.h"

namespace Rewards {

// The wait to the next spin on a label, "{0}" of the format replaced; hidden while nothing is
// being waited for.
class FreeSpinCardTimeView : public Platform::Component {
    TM_COMPONENT(FreeSpinCardTimeView)
  public:
    Platform::Ref<SpinTimeDataStore> spinTimeDataStore;
    Platform::Ref<Platform::Text> detailsView;
    // The text with "{0}"; the localised format is put here by the scene (and on a language change).
    std::string textFormFormat = "{0}";
    // Shown only while the bank is empty (the entry's timer), not while it fills up.
    bool onlyWhileWaiting = false;
    void OnEnable() override;
    // One refresh (the task does it whenever the shown seconds or the bank change).
    void Refresh();
    // When the label next reads differently without the bank being written: the next whole
    // second of a shown wait, or the next spin banked; DateTime::MaxValue when neither comes.
    Platform::DateTime NextRefresh() const;

  private:
    Platform::Task IeUpdate();
};

}  // namespace Rewards
