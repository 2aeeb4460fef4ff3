/*
 * Checks how floating-point numbers are written as text: up to 15 significant digits for a double
 * and 7 for a float, no trailing zeros, and an exponent for very large or small values. Two tables
 * fix the exact text at the edges, where rounding or the choice of form could go wrong, and a
 * sweep parses its texts back to find errors between those points.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct DoubleCase {
    double value;
    const char* text;
};

struct FloatCase {
    float value;
    const char* text;
};

TEST(NumberTextTest, DoubleGeneralTextMatchesTable) {
    const double inf = std::numeric_limits<double>::infinity();
    // The form is chosen after rounding. 0.000099999999999999995 rounds up to 0.0001 and stays
    // plain, while 0.99999999999999e-4 has only 14 digits, stays below that limit and gets an
    // exponent. Negative zero loses its sign.
    const DoubleCase cases[] = {
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {-2.0 / 3.0, "-0.666666666666667"},
        {100.0, "100"},
        {123.45, "123.45"},
        {1e14, "100000000000000"},
        {123456789012345.6, "123456789012346"},
        {12345678901234.56, "12345678901234.6"},
        {999999999999999.4, "999999999999999"},
        // Rounding to 15 digits carries into a 16th integer digit, so the exponent form takes over.
        {999999999999999.5, "1E+15"},
        {1e15, "1E+15"},
        {-1e15, "-1E+15"},
        {1.1e15, "1.1E+15"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {1e100, "1E+100"},
        {99999.999999999985, "100000"},
        {0.0001, "0.0001"},
        {0.000099999999999999995, "0.0001"},
        {0.99999999999999e-4, "9.9999999999999E-05"},
        {1e-5, "1E-05"},
        {1.25e-5, "1.25E-05"},
        {1.5e-10, "1.5E-10"},
        // Exact ties round away from zero, not to the even neighbour.
        {-349104961310096.5, "-349104961310097"},
        {275103931443348.5, "275103931443349"},
        {2e13 / 999999995904.0, "20.00000008192"},
        {0.0, "0"},
        {-0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {std::numeric_limits<double>::min(), "2.2250738585072E-308"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::NumberText::FromDouble(c.value), c.text) << "value " << c.value;
    }
}

TEST(NumberTextTest, FloatGeneralTextMatchesTable) {
    const float inf = std::numeric_limits<float>::infinity();
    // With 7 digits, 9999999 is the last plain integer and 1e7 takes an exponent. Exact ties again
    // go away from zero: 785978.25 gives 785978.3. Using the double's 15 digits here would show
    // 0.1f as 0.100000001490116.
    const FloatCase cases[] = {
        {0.1f, "0.1"},
        {0.1f + 0.2f, "0.3"},
        {1.0f / 3.0f, "0.3333333"},
        {0.99999994f, "0.9999999"},
        {2.5f, "2.5"},
        {4.35f, "4.35"},
        {9999999.0f, "9999999"},
        {1e7f, "1E+07"},
        {12345678.0f, "1.234568E+07"},
        {16777216.0f, "1.677722E+07"},
        {-3474770.5f, "-3474771"},
        {785978.25f, "785978.3"},
        {0.0001f, "0.0001"},
        {1e-5f, "1E-05"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
        {std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
        {1e-40f, "9.999946E-41"},
        {std::numeric_limits<float>::max(), "3.402823E+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::NumberText::FromFloat(c.value), c.text) << "value " << c.value;
    }
}

// Every text must read back to the value rounded to the shown digits: catches a lost digit or a
// misplaced point anywhere in the range rather than only at the table's points.
TEST(NumberTextTest, DoubleTextReadsBackWithinFifteenDigits) {
    // Growing by about the square root of 3, 400 steps run from 1e-12 to about 1e83 with ever new
    // digits, passing through small exponents, plain numbers and large exponents.
    double value = 1.234567890123456e-12;
    for (int i = 0; i < 400; ++i) {
        for (const double v : {value, -value}) {
            const std::string text = Platform::NumberText::FromDouble(v);
            // The longest form has a sign, 15 digits, a point and an exponent such as E-324: 1 +
            // 15 + 1 + 5 = 22.
            ASSERT_LE(text.size(), 22u) << text;
            const double back = std::stod(text);
            // Rounding moves a value by at most half a unit of its 15th digit. Relative to the
            // value that is largest for a leading 1, where it comes to 5e-15.
            EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5e-15) << text;
        }
        value *= 1.7320508;
    }
}

}  // namespace
