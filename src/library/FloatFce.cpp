#include "library/FloatFce.h"

#include "platform/ConvertError.h"

#include <cmath>

namespace {

constexpr long double Int64Limit = 9223372036854775808.0L;

long double Power10(int exponent)
{
    long double result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

// Rounds an already scaled value to a whole number of steps by the mode,
// judging the remainder in ten-thousandths of a step.
long double RoundSteps(TRoundMode mode, long double x)
{
    long double whole = 0;
    const long double fraction = std::modf(x, &whole);
    long double remainder = std::nearbyintl(fraction * 10000);
    if (std::fabs(remainder) == 10000) {
        whole += remainder > 0 ? 1 : -1;
        remainder = 0;
    }
    remainder = std::fabs(remainder);
    const bool awayFromZero = (mode == rmHalfAwayFromZero && remainder >= 5000)
                              || (mode == rmAwayFromZero && remainder > 0.001L);
    if (awayFromZero)
        whole += std::signbit(x) ? -1 : 1;
    return whole;
}

std::int64_t ToCount(long double x)
{
    const long double count = std::nearbyintl(x);
    if (!(std::fabs(count) < Int64Limit))
        platform::RaiseInvalidOp();
    return static_cast<std::int64_t>(count);
}

}  // namespace

Currency RoundCurrency(TRoundMode mode, int digits, Currency value)
{
    if (mode == rmNone)
        return value;
    long double x = static_cast<long double>(value.raw()) / 10000;
    long double up = 1;
    long double down = 1;
    if (digits == HalfStepDigits)
        x *= 2;
    else if (digits > 0)
        up = Power10(digits);
    else if (digits < 0)
        down = Power10(-digits);
    if (down > 1)
        x /= down;
    if (up > 1)
        x *= up;
    x = RoundSteps(mode, x);
    if (up > 1)
        x /= up;
    if (down > 1)
        x *= down;
    if (digits == HalfStepDigits)
        x /= 2;  // a whole number of halves
    return Currency::fromRaw(ToCount(x * 10000));
}

long double RoundExtended(TRoundMode mode, int digits, long double value)
{
    if (digits > 4 && digits < HalfStepDigits) {
        const long double p = Power10(digits - 4);
        if (mode == rmNone)
            return static_cast<long double>(ToCount(value * p * 10000)) / (p * 10000);
        // Decimals beyond the fourth: the same rule on the value scaled to whole steps.
        const long double steps = value * Power10(digits);
        if (!(std::fabs(steps) < Int64Limit))
            platform::RaiseInvalidOp();
        return RoundSteps(mode, steps) / Power10(digits);
    }
    const Currency amount = Currency::fromRaw(ToCount(value * 10000));
    return static_cast<long double>(RoundCurrency(mode, digits, amount).raw()) / 10000;
}
