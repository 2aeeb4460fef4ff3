#pragma once
// The egg-ready reminder: scheduled for the egg's ready time when the game goes to the background
// with an egg on the spot, cancelled when it comes back. The scene fills in how (the reminders'
// notification service); without it nothing is scheduled.
#include <functional>
#include <optional>

#include "platform/datetime.h"

namespace Pet {

struct EggReminder {
    std::function<void(Platform::DateTime)> schedule;
    std::function<void()> cancel;

    void Cancel() const {
        if (cancel) cancel();
    }
    void ScheduleAt(std::optional<Platform::DateTime> ready) const {
        if (ready && schedule) schedule(*ready);
    }
};

}  // namespace Pet
