#include "platform/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace Platform::NumberText {

namespace {

std::string ExponentText(int exponent) {
    std::string text = exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
}

constexpr int kExactDigits = 780;
constexpr int kGuardDigits = 8;

// Decimal digits (no point) and decimal exponent of |value| rounded to `count` significant digits.
void ScientificDigits(double value, int count, std::string& digits, bool& negative, int& exponent) {
    std::array<char, kExactDigits + 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::scientific, count - 1);
    const std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    std::size_t pos = 0;
    negative = sci[pos] == '-';
    if (negative) ++pos;
    const std::size_t ePos = sci.find('e');
    digits.clear();
    for (std::size_t i = pos; i < ePos; ++i) {
        if (sci[i] != '.') digits += sci[i];
    }
    const char* expBegin = sci.data() + ePos + 1;
    if (*expBegin == '+') ++expBegin;
    std::from_chars(expBegin, sci.data() + sci.size(), exponent);
}

// Cuts `digits` to `keep` digits, rounding half away from zero; a carry out of the first digit
// moves the exponent.
void RoundHalfAway(std::string& digits, int& exponent, std::size_t keep) {
    if (digits.size() <= keep) return;
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    if (!up) return;
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') {
        digits[i - 1] = '0';
        --i;
    }
    if (i == 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exponent;
    } else {
        ++digits[i - 1];
    }
}

}  // namespace

std::string General(double value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Negative zero shows as plain "0", like every other zero.
    if (value == 0.0) return "0";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;

    std::string digits;
    bool negative = false;
    int exponent = 0;
    // The platform rounds the exact binary value half away from zero. A few guard digits past
    // the cut decide that: only a guard run of exactly 5000... may hide a value just below the
    // midpoint, and then the exact expansion (at most 767 significant digits) settles it.
    ScientificDigits(value, precision + 1 + kGuardDigits, digits, negative, exponent);
    if (digits[static_cast<std::size_t>(precision)] == '5' &&
        digits.find_first_not_of('0', static_cast<std::size_t>(precision) + 1) == std::string::npos) {
        ScientificDigits(value, kExactDigits, digits, negative, exponent);
    }
    RoundHalfAway(digits, exponent, static_cast<std::size_t>(precision));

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

std::string FromDouble(double value) {
    return General(value, 15);
}

std::string FromFloat(float value) {
    return General(static_cast<double>(value), 7);
}

}  // namespace Platform::NumberText
