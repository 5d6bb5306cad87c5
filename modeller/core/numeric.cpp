#include "numeric.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tavro {

int64_t Round(double x)
{
    // nearbyint follows the current rounding mode, which is nearest-even
    // for the whole run (nothing in the program changes it).
    return static_cast<int64_t>(std::nearbyint(x));
}

void appendFixed(std::string& out, double x, int decimals)
{
    char buf[352];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        out += "0";
        return;
    }
    out.append(buf, res.ptr);
}

std::string formatFixed(double x, int decimals)
{
    std::string s;
    appendFixed(s, x, decimals);
    return s;
}

std::optional<double> parseNumber(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars refuses a leading '+' but takes '-': one sign at most.
    if (*first == '+' && ++first != last && *first == '-') return std::nullopt;
    double value = 0;
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return value;
}

std::optional<int64_t> parseInteger(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    const char* first = text.data();
    const char* last = first + text.size();
    if (*first == '+' && ++first != last && *first == '-') return std::nullopt;
    int64_t value = 0;
    auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) return std::nullopt;
    return value;
}

}  // namespace tavro
