#pragma once
// Amounts of the two currencies (gold and hearts) and their compact display form, e.g. 1234.5K.

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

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
    // Mixed forms with any plain number, so that `gold + 5` or `price <= 10` pick these rather
    // than an ambiguous built-in operator on the double conversion.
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
    // Compact text: the whole amount when it fits in viewLength characters, otherwise the
    // amount scaled down by thousands with its magnitude symbol (1234567 at 6 gives 1234.5K).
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

}  // namespace DataManager
