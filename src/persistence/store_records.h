#pragma once
// The two record types that live inside save stores. Both are reference objects: game code keeps the very
// record it got from a stored list and changes it in place, and identity is what pairs a pet on screen with
// its record, so they are always handled through std::shared_ptr.
#include <memory>

#include "platform/datetime.h"

namespace Pet {

class PetAliveData {
  public:
    explicit PetAliveData(float awakeTimeRemain = 0.0f) : AwakeTimeRemain(awakeTimeRemain) {}
    bool ToBeAsleep() const { return AwakeTimeRemain <= 0.0f; }

    float AwakeTimeRemain;  // seconds of awake time left
};

}  // namespace Pet

namespace Packs::NotificationManager {

// One play session of the notification history. The notification schedule uses it as its nested
// NotificationDailySchedule::SessionData (an alias of this type); the save files name it that way too.
class SessionData {
  public:
    SessionData() = default;
    SessionData(Platform::DateTime startTime, Platform::TimeSpan sessionLength)
        : time(startTime), length(sessionLength) {}
    std::shared_ptr<SessionData> Clone() const { return std::make_shared<SessionData>(*this); }

    Platform::DateTime time;    // local start of the session
    Platform::TimeSpan length;  // how long it lasted
};

}  // namespace Packs::NotificationManager
