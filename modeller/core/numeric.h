// Numeric conventions shared by every part of the modeller: rounding to
// nearest with ties to even, Single rounding of stored values, and number
// text that always uses '.' whatever the user's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// Round to nearest, ties to even: Round(2.5) = 2, Round(3.5) = 4, Round(-2.5) = -2.
int64_t Round(double x);

// The value as stored in a Single (round to nearest float).
inline float toSingle(double x)
{
    return static_cast<float>(x);
}

// Fixed notation with `decimals` digits after '.', like "%.Nf" in the C locale.
std::string formatFixed(double x, int decimals);

// Appends formatFixed(x, decimals) to `out` without a temporary string.
void appendFixed(std::string& out, double x, int decimals);

// Parses a whole decimal number ('.' as separator, optional sign and
// exponent, no surrounding blanks).  Empty on anything else.
std::optional<double> parseNumber(std::string_view text);

// Parses a whole decimal integer; empty on anything else or on overflow.
std::optional<int64_t> parseInteger(std::string_view text);

}  // namespace tavro
