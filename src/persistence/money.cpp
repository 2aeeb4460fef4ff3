/*
 * Rounds, hashes and formats money amounts, and guards the stored balance. For display, the amount
 * is measured as a whole number and, if too long, divided by a power of a thousand, cut to width
 * and given a symbol. Every explicit change of a balance goes through SetMoney, which forces it
 * into range before saving and notifying.
 */
#include "persistence/money.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/log.h"
#include "platform/number_text.h"

namespace DataManager {

// Entry i stands for 10^(3 * (i + 1)), from 10^3 to 10^66. Order and letter case both matter,
// since "t" and "T" are different magnitudes.
const std::array<const char*, 22> Money::_abbreviation = {
    "K", "M", "B", "t",  "q",  "Q",  "s",  "S", "o", "n", "d",
    "U", "D", "T", "Qt", "Qd", "Sd", "St", "O", "N", "v", "c",
};

namespace {

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    const double floor = std::floor(v);
    const double diff = v - floor;
    if (diff > 0.5) return floor + 1.0;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

}  // namespace

// No two doubles differ by less than this limit except by exactly zero, so this is exact equality
// without a tolerance.
bool Money::Equals(const Money& other) const {
    return std::fabs(_value - other._value) < std::numeric_limits<double>::denorm_min();
}

std::int32_t Money::GetHashCode() const {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &_value, sizeof bits);
    // Every zero and every NaN hash alike, as the amounts compare alike.
    if (std::isnan(_value) || _value == 0.0) bits &= 0x7FF0000000000000ULL;
    // Folds both halves together: 1.0 has a low half of 0 and a high half of 0x3FF00000, giving
    // 1072693248.
    const auto low = static_cast<std::uint32_t>(bits);
    const auto high = static_cast<std::uint32_t>(bits >> 32);
    return static_cast<std::int32_t>(low ^ high);
}

std::string Money::ToString(int viewLength) const {
    if (_value == 0.0) return "0";
    if (viewLength <= 0) return "";
    const std::string whole = Platform::NumberText::FromDouble(RoundHalfEven(_value));
    const int length = static_cast<int>(whole.size());
    if (length <= viewLength) return whole;
    // For 1234567 at 6, the length 7 gives a delta of 3; 1234.567 is cut to "1234.5" and "K"
    // follows, so the symbol comes on top of viewLength. A minus sign counts as a character.
    const int delta = FindDeltaStringLength(viewLength, length);
    // The divisor is a single-precision power of ten: 10^12 becomes 999999995904, which the shop
    // prices of 10^13 and above show (2E+13 reads 20.0t).
    const float divisor = static_cast<float>(std::pow(10.0, delta));
    const double scaled = _value / static_cast<double>(divisor);
    return GetStringNumber(scaled, viewLength - 1) + GetSymbolForDeltaStringLength(delta);
}

// Rounds the surplus up to a multiple of three: 10 characters at 6 give 4 / 3, rounded up to 2,
// hence 6.
int Money::FindDeltaStringLength(int viewLength, int length) {
    const float thirds = static_cast<float>(length - viewLength) / 3.0f;
    return static_cast<int>(std::ceil(thirds)) * 3;
}

std::string Money::GetStringNumber(double d, int n) {
    std::string text = Platform::NumberText::FromDouble(d);
    if (text.find('.') == std::string::npos) return text;
    // One more than n leaves room for the point. Digits are cut, not rounded, and a point left at
    // the end is dropped.
    const auto keep = static_cast<std::size_t>(n < 0 ? 0 : n) + 1;
    if (text.size() > keep) {
        text.resize(keep);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string Money::GetSymbolForDeltaStringLength(int delta) {
    if (delta < 3) {
        Platform::Log::Error("Index < 0; Delta: {0}", delta);
        return "";
    }
    const auto index = static_cast<std::size_t>(delta / 3);
    if (index > _abbreviation.size()) return "";
    return _abbreviation[index - 1];
}

void MoneyStoreObject::SetMoney(DataManager::Money money) {
    double v = money;
    // Written as a negated test so that NaN, which fails every comparison, is caught as well.
    if (!(v >= lowest && v <= highest)) {
        // A sum gone wrong somewhere must not become the player's balance for good.
        Platform::Log::Error(
            "{0} of {1} is out of range; {2} is kept", dataKey, Platform::NumberText::FromDouble(v),
            Platform::NumberText::FromDouble(std::isnan(v) ? Value() : std::clamp(v, lowest, highest)));
        v = std::isnan(v) ? Value() : std::clamp(v, lowest, highest);
    }
    SetValue(v);
    OnMoneyChanged.Invoke();
}

void MoneyStoreObject::AddMoney(std::int32_t bonus) {
    // Passing through SetMoney means a negative bonus cannot take the balance below the lowest
    // amount.
    SetMoney(Money() + bonus);
}

void MoneyStoreObject::ResetMoney() {
    SetMoney(DataManager::Money(0.0));
}

void MoneyStoreObject::MaxMoney() {
    SetMoney(Money() + 1000000);
}

// Also raises the event for changes that reach the saved value without SetMoney.
void MoneyStoreObject::OnChanged(double value) {
    SavedDataDoubleObject::OnChanged(value);
    OnMoneyChanged.Invoke();
}

}  // namespace DataManager
