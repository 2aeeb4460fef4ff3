#pragma once
// Amounts of the two currencies (gold and hearts) and their compact display form, e.g. 1234.5K.
// The labels that show them live in the shell (shell/money_views.h).

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "persistence/saved_data_object.h"
#include "platform/event.h"
#include "platform/log.h"

namespace DataManager {

template <typename N>
concept Arithmetic = std::is_arithmetic_v<N>;

class Money {
  public:
    Money() = default;
    Money(double value) : _value(value) {}  // NOLINT: amounts convert from double without loss

    operator double() const { return _value; }  // NOLINT: and back

    friend Money operator+(Money a, Money b) { return Money(a._value + b._value); }
    friend Money operator-(Money a, Money b) { return Money(a._value - b._value); }
    friend Money operator*(Money a, Money b) { return Money(a._value * b._value); }
    friend bool operator>=(Money a, Money b) { return a._value >= b._value; }
    friend bool operator<=(Money a, Money b) { return a._value <= b._value; }
    // Mixed forms with any plain number, so that `gold + 5` or `price <= 10` pick these rather than
    // an ambiguous built-in operator on the double conversion.
    template <Arithmetic N>
    friend Money operator+(Money a, N b) {
        return Money(a._value + static_cast<double>(b));
    }
    template <Arithmetic N>
    friend Money operator+(N a, Money b) {
        return Money(static_cast<double>(a) + b._value);
    }
    template <Arithmetic N>
    friend Money operator-(Money a, N b) {
        return Money(a._value - static_cast<double>(b));
    }
    template <Arithmetic N>
    friend Money operator-(N a, Money b) {
        return Money(static_cast<double>(a) - b._value);
    }
    template <Arithmetic N>
    friend Money operator*(Money a, N b) {
        return Money(a._value * static_cast<double>(b));
    }
    template <Arithmetic N>
    friend Money operator*(N a, Money b) {
        return Money(static_cast<double>(a) * b._value);
    }
    template <Arithmetic N>
    friend bool operator>=(Money a, N b) {
        return a._value >= static_cast<double>(b);
    }
    template <Arithmetic N>
    friend bool operator>=(N a, Money b) {
        return static_cast<double>(a) >= b._value;
    }
    template <Arithmetic N>
    friend bool operator<=(Money a, N b) {
        return a._value <= static_cast<double>(b);
    }
    template <Arithmetic N>
    friend bool operator<=(N a, Money b) {
        return static_cast<double>(a) <= b._value;
    }

    // Equal amounts only (a difference below the smallest positive double is no difference).
    bool Equals(const Money& other) const;
    // Anything that is not a Money is never equal to one.
    template <typename U>
    bool Equals(const U&) const {
        return false;
    }
    std::int32_t GetHashCode() const;

    std::string ToString() const { return ToString(6); }
    // Compact text: the whole amount when it fits in viewLength characters, otherwise the amount
    // scaled down by thousands with its magnitude symbol (1234567 at 6 gives 1234.5K).
    std::string ToString(int viewLength) const;

    // Building blocks of ToString, public for the views and tests that check them.
    static int FindDeltaStringLength(int viewLength, int length);
    static std::string GetStringNumber(double d, int n);
    static std::string GetSymbolForDeltaStringLength(int delta);

    static const std::array<const char*, 22>& Abbreviations() { return _abbreviation; }

  private:
    double _value = 0.0;
    static const std::array<const char*, 22> _abbreviation;
};

// A saved amount of one currency.
class IMoneyStore {
  public:
    virtual ~IMoneyStore() = default;
    virtual ::DataManager::Money Money() const = 0;
    virtual void SetMoney(::DataManager::Money money) = 0;
    virtual Platform::SubscriptionId SubscribeOnMoneyChanged(std::function<void()> handler) = 0;
    virtual void UnsubscribeOnMoneyChanged(Platform::SubscriptionId id) = 0;
};

// Gold and hearts: a saved double with a money-shaped face, never below zero nor above kMaxMoney
// (what is read beyond that is damage, what is written is kept within it). A write through Money raises
// OnMoneyChanged twice (once from the saved value's change, once after the write); every listener
// only refreshes, so the repeat is harmless.
class MoneyStoreObject : public SavedDataDoubleObject, public IMoneyStore {
  public:
    // A thousand times the dearest price the content may set, and still a whole number a double
    // holds exactly: no play comes near it, so a larger amount is a crafted or damaged save.
    static constexpr double kMaxMoney = 1e15;

    MoneyStoreObject() {
        lowest = 0;
        highest = kMaxMoney;
    }

    Platform::Event<> OnMoneyChanged;

    ::DataManager::Money Money() const override { return ::DataManager::Money(Value()); }
    void SetMoney(::DataManager::Money money) override;
    Platform::SubscriptionId SubscribeOnMoneyChanged(std::function<void()> handler) override {
        return OnMoneyChanged.Subscribe(std::move(handler));
    }
    void UnsubscribeOnMoneyChanged(Platform::SubscriptionId id) override { OnMoneyChanged.Unsubscribe(id); }

    void AddMoney(std::int32_t bonus);
    void ResetMoney();
    // A development aid: one million more.
    void MaxMoney();

  protected:
    void OnChanged(double value) override;
};

}  // namespace DataManager
