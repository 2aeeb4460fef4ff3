#pragma once
// Saved values: one key of one save store seen as a typed property with a default, raising change
// events on every write. The gold and heart stores, level index, booster counts and tutorial flags
// of the game are all saved values.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "persistence/data_storage.h"
#include "platform/event.h"
#include "platform/interface_object.h"
#include "platform/object.h"

namespace DataManager {

template <typename T>
class AbstractSavedDataObject : public Platform::DataAsset {
  public:
    using ValueType = T;

    Platform::InterfaceObject<IDataStorage> sourceData;
    // Raised after every write, after OnDataChanged, also when the value did not change.
    Platform::Event<> OnDataObjectChanged;
    // Raised after every write with the written value.
    Platform::Event<T> OnDataChanged;
    std::string dataKey;
    T defaultValue{};
    // The values a read accepts. A stored value outside them is damage of the key (logged, the file
    // kept aside once) and reads as the nearest end.
    T lowest = std::numeric_limits<T>::lowest();
    T highest = std::numeric_limits<T>::max();

    // The stored value, or the default, which a first read puts into the store. Nothing is cached
    // here: every read goes through the store. A value stored with another type raises the store's
    // type-mismatch error.
    T Value() const {
        IDataStorage* store = sourceData.Value();
        if (!store) return defaultValue;
        return store->GetDataWithin(dataKey, defaultValue, lowest, highest);
    }

    // Stores the value, then notifies. Without a store (already logged by the reference) the write
    // is dropped and nobody is told of a change that did not happen.
    void SetValue(T value) {
        IDataStorage* store = sourceData.Value();
        if (!store) return;
        store->SetData(dataKey, StoreValue(value));
        OnChanged(value);
    }

    virtual std::string GetValueString() const = 0;

    virtual Platform::SubscriptionId SubscribeOnDataObjectChanged(std::function<void()> handler) {
        return OnDataObjectChanged.Subscribe(std::move(handler));
    }
    virtual Platform::SubscriptionId SubscribeOnDataObjectChanged(const Platform::Object* owner,
                                                                  std::function<void()> handler) {
        return OnDataObjectChanged.Subscribe(owner, std::move(handler));
    }
    virtual void UnsubscribeOnDataObjectChanged(Platform::SubscriptionId id) {
        OnDataObjectChanged.Unsubscribe(id);
    }

  protected:
    virtual void OnChanged(T value) {
        if (OnDataChanged.HasSubscribers()) OnDataChanged.Invoke(value);
        if (OnDataObjectChanged.HasSubscribers()) OnDataObjectChanged.Invoke();
    }
};

class SavedDataBoolObject : public AbstractSavedDataObject<bool> {
  public:
    std::string GetValueString() const override;  // "True" / "False"
};

// A bound for saved counts and indices (levels won, boosters, food, spins) that no play reaches:
// a level a minute without a pause for almost two years.
inline constexpr std::int32_t kMaxSavedCount = 1'000'000;

// A zero-based counter shown one-based.
class SavedDataIntObject : public AbstractSavedDataObject<std::int32_t> {
  public:
    std::string GetValueString() const override;  // Value + 1
    // Value becomes count + Value. Nothing clamps below zero; the sum stops at the ends of the
    // 32-bit range instead of wrapping round to the other sign.
    void AddInt(std::int32_t count);
};

class SavedDataFloatObject : public AbstractSavedDataObject<float> {
  public:
    std::string GetValueString() const override;
};

class SavedDataDoubleObject : public AbstractSavedDataObject<double> {
  public:
    std::string GetValueString() const override;
};

// 32-bit sum that stops at the ends of the range.
std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b);

}  // namespace DataManager
