#include "platform/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace NumberText {

namespace {

std::string ExponentText(int exponent) {
    std::string text = exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
}

}  // namespace

std::string General(double value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero prints as plain "0" on the platform the saves come from.
    if (value == 0.0) return "0";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;

    // to_chars rounds correctly from the exact binary value, which is what keeps the boundary
    // cases (999999999999999.5 turning into 1E+15) right.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, precision - 1);
    const std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

    std::size_t pos = 0;
    const bool negative = sci[pos] == '-';
    if (negative) ++pos;
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = pos; i < ePos; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    int exponent = 0;
    const char* expBegin = sci.data() + ePos + 1;
    if (*expBegin == '+') ++expBegin;
    std::from_chars(expBegin, sci.data() + sci.size(), exponent);

    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text;
    if (negative) text += '-';
    if (exponent >= precision || exponent <= -5) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1, std::string::npos);
        }
        text += ExponentText(exponent);
    } else if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const auto intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            text += digits;
            text.append(intDigits - digits.size(), '0');
        } else {
            text.append(digits, 0, intDigits);
            text += '.';
            text.append(digits, intDigits, std::string::npos);
        }
    }
    return text;
}

std::string FromDouble(double value) { return General(value, 15); }

std::string FromFloat(float value) { return General(static_cast<double>(value), 7); }

}  // namespace NumberText
