/*
 * Turns a byte count into text such as "1.5 KB". A threshold table picks the unit, and the count
 * is scaled to hundredths of that unit with integer arithmetic. Trailing zero decimals are then
 * dropped. The one-argument form only supplies the locale's decimal separator.
 */
#include "format_byte_size.h"

#include <clocale>
#include <cstdlib>

namespace fardel {

std::string FormatByteSize(std::int64_t count, std::string_view decimalSeparator)
{
    struct Unit {
        std::int64_t above;
        const char* suffix;
    };
    // Rows run from largest to smallest. The INT64_MIN row takes counts not above 1024, negative
    // ones included, and its divisor becomes 1.
    static constexpr Unit kUnits[] = {
        {1073741824, " GB"}, {1048576, " MB"}, {1024, " KB"}, {INT64_MIN, " bytes"}};
    const Unit* unit = kUnits;
    while (count <= unit->above) ++unit;
    const std::int64_t divisor = unit->above == INT64_MIN ? 1 : unit->above;

    // Hundredths of the unit, rounded half away from zero, in integers so
    // every count formats exactly.
    const bool negative = count < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const auto d = static_cast<std::uint64_t>(divisor);
    const std::uint64_t whole = magnitude / d;
    // Example: 2047 is 1 KB with remainder 1023. 1023*200/1024 is 199, and (199+1)/2 is 100, so
    // the hundredths carry to 200 and the text is "2 KB".
    const std::uint64_t hundredths = whole * 100 + ((magnitude % d) * 200 / d + 1) / 2;

    std::string text = negative ? "-" : "";
    text += std::to_string(hundredths / 100);
    const unsigned fraction = static_cast<unsigned>(hundredths % 100);
    if (fraction != 0) {
        text += decimalSeparator;
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text + unit->suffix;
}

std::string FormatByteSize(std::int64_t count)
{
    const std::lconv* conv = std::localeconv();
    const char* separator = conv != nullptr && conv->decimal_point != nullptr && *conv->decimal_point != '\0'
                                ? conv->decimal_point
                                : ".";
    return FormatByteSize(count, separator);
}

}  // namespace fardel
