/*
 * Gives the saved values their display text and lets the integer one be added to, a store read
 * followed by a write with its events.
 */
#include "persistence/saved_data_object.h"

#include <limits>

#include "platform/number_text.h"

namespace DataManager {

std::int32_t SaturatingAdd(std::int32_t a, std::int64_t b) {
    // The sum is formed in 64 bits, so 2147483647 + 1 reaches the clamp as 2147483648 and returns
    // 2147483647.
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

std::string SavedDataBoolObject::GetValueString() const {
    return Value() ? "True" : "False";
}

std::string SavedDataIntObject::GetValueString() const {
    // Widened first, since adding 1 to 2147483647 would overflow.
    return std::to_string(static_cast<std::int64_t>(Value()) + 1);
}

void SavedDataIntObject::AddInt(std::int32_t count) {
    SetValue(SaturatingAdd(Value(), count));
}

std::string SavedDataFloatObject::GetValueString() const {
    return Platform::NumberText::FromFloat(Value());
}

std::string SavedDataDoubleObject::GetValueString() const {
    return Platform::NumberText::FromDouble(Value());
}

}  // namespace DataManager
