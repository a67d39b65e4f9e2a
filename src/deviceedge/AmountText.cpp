/*
 * Turns a Currency, whose raw value counts ten-thousandths, into text by integer arithmetic alone,
 * so no floating-point error enters the rounding. The general form trims the fixed form at four
 * decimals.
 */
#include "deviceedge/AmountText.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>

namespace devstack {

char SystemDecimalSeparator()
{
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && conv->decimal_point[0] ? conv->decimal_point[0] : '.';
}

std::string FormatFixedAmount(int decimals, Currency value, char separator)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    const bool negative = value.raw() < 0;
    // Negating as unsigned keeps even the lowest 64-bit value defined. Raw -12345 at 2 decimals
    // gives (12345 + 50) / 100 = 123, so "-1.23".
    std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value.raw()) : std::uint64_t(value.raw());
    magnitude = (magnitude + std::uint64_t(divisor) / 2) / std::uint64_t(divisor);
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    std::string text = std::to_string(magnitude / scale);
    if (decimals > 0) {
        std::string fraction = std::to_string(magnitude % scale);
        text += separator;
        // The remainder has lost its leading zeros: 5 of 100 must read "05".
        text += std::string(decimals - fraction.size(), '0') + fraction;
    }
    // An amount rounded to zero gets no minus.
    if (negative && magnitude != 0)
        text.insert(text.begin(), '-');
    return text;
}

std::string FormatGeneralAmount(Currency value, char separator)
{
    std::string text = FormatFixedAmount(4, value, separator);
    const auto at = text.find(separator);
    if (at == std::string::npos)
        return text;
    // The separator stops this loop, so "100.0000" keeps the zeros of 100.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == separator)
        text.pop_back();
    return text;
}

}  // namespace devstack
