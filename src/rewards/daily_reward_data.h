/*
 * Describes one day's reward as a picture, an amount and a grant. The streak code and the tiles
 * use the interface; the asset behind it hands the grant to an event slot.
 */
#pragma once
// One day's reward of the login streak.
#include "platform/event.h"
#include "platform/object.h"
#include "platform/render.h"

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
    // Keeps no record of earlier calls: each one fires the slot.
    void Receive() override { actionReceive.Invoke(); }
};

}  // namespace Rewards
