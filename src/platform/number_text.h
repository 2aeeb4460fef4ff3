#pragma once

#include <string>

// Display texts of numbers as the game's labels and saved-value views show them: the invariant
// general format ("." as point, no group separators, no trailing zeros, exponent form such as
// "1E+15" or "1E-05" for very large or very small magnitudes).
namespace Platform::NumberText {

// General text of a double with at most 15 significant digits.
std::string FromDouble(double value);

// General text of a float with at most 7 significant digits.
std::string FromFloat(float value);

// General text with `precision` significant digits (1 … 17). Fixed notation is used while the
// decimal exponent e of the rounded value satisfies -5 < e < precision, exponent notation otherwise.
std::string General(double value, int precision);

}  // namespace Platform::NumberText
