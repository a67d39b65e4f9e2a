#include "library/FloatFce.h"

#include "platform/ConvertError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct RoundCase {
    TRoundMode mode;
    int digits;
    long double value;
    long double expected;
};

// Decimal values given as text of four decimals become exact amounts.
Currency Amount(long double value) { return Currency::fromRaw(std::llround(value * 10000)); }

const RoundCase kCases[] = {
    {rmHalfAwayFromZero, 2, 2.345L, 2.35L},
    {rmHalfAwayFromZero, 2, -2.345L, -2.35L},
    {rmHalfAwayFromZero, 2, 2.344L, 2.34L},
    {rmAwayFromZero, 2, 2.341L, 2.35L},
    {rmAwayFromZero, 2, -2.341L, -2.35L},
    {rmAwayFromZero, 2, 2.34L, 2.34L},
    {rmTowardZero, 2, 2.349L, 2.34L},
    {rmTowardZero, 2, -2.349L, -2.34L},
    {rmHalfAwayFromZero, 0, 2.5L, 3},
    {rmHalfAwayFromZero, 0, -2.5L, -3},
    {rmHalfAwayFromZero, 0, 2.4999L, 2},
    {rmHalfAwayFromZero, -2, 1250, 1300},
    {rmHalfAwayFromZero, -2, 1249, 1200},
    {rmAwayFromZero, -1, 1201, 1210},
    {rmHalfAwayFromZero, HalfStepDigits, 2.24L, 2},
    {rmHalfAwayFromZero, HalfStepDigits, 2.25L, 2.5L},
    {rmHalfAwayFromZero, HalfStepDigits, 2.74L, 2.5L},
    {rmHalfAwayFromZero, HalfStepDigits, 2.75L, 3},
    {rmAwayFromZero, HalfStepDigits, 2.01L, 2.5L},
    {rmTowardZero, HalfStepDigits, 2.99L, 2.5L},
    {static_cast<TRoundMode>(7), 2, 2.349L, 2.34L},
    {rmAwayFromZero, 0, 0, 0},
};

TEST(RoundCurrency, ModesAndSteps)
{
    for (const RoundCase& c : kCases)
        EXPECT_EQ(RoundCurrency(c.mode, c.digits, Amount(c.value)), Amount(c.expected))
            << int(c.mode) << " " << c.digits << " " << static_cast<double>(c.value);
}

TEST(RoundExtended, ModesAndStepsOnFloatingPointValues)
{
    for (const RoundCase& c : kCases) {
        const long double result = RoundExtended(c.mode, c.digits, c.value);
        EXPECT_EQ(std::llround(result * 10000), std::llround(c.expected * 10000))
            << int(c.mode) << " " << c.digits << " " << static_cast<double>(c.value);
    }
    // The double nearest 2.34 lies below it; that must not round up.
    EXPECT_EQ(std::llround(RoundExtended(rmAwayFromZero, 2, 2.34) * 100), 234);
    EXPECT_EQ(std::llround(RoundExtended(rmAwayFromZero, 1, 0.7) * 10), 7);
}

TEST(RoundingNone, OnlyTheFixedPointConversion)
{
    EXPECT_EQ(std::llround(RoundExtended(rmNone, 2, 2.345678L) * 10000), 23457);
    EXPECT_EQ(RoundCurrency(rmNone, 2, Currency::fromRaw(23456)), Currency::fromRaw(23456));
}

TEST(RoundExtended, ModeAppliesBeyondFourDecimals)
{
    struct Case { TRoundMode mode; int digits; long double value; long long expected; long long scale; };
    const Case cases[] = {
        {rmHalfAwayFromZero, 5, 1.234565L, 123457, 100000},
        {rmTowardZero, 5, 1.234569L, 123456, 100000},
        {rmAwayFromZero, 5, 1.234561L, 123457, 100000},
        {rmAwayFromZero, 5, -1.234561L, -123457, 100000},
        {rmHalfAwayFromZero, 6, 0.0000005L, 1, 1000000},
        {rmNone, 5, 1.234565L, 123456, 100000},  // the conversion alone: ties to even
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::llroundl(RoundExtended(c.mode, c.digits, c.value) * c.scale), c.expected)
            << int(c.mode) << " " << c.digits;
}

TEST(Rounding, ResultsOutsideTheCurrencyRangeRaise)
{
    EXPECT_THROW(RoundExtended(rmHalfAwayFromZero, 2, 1e16L), platform::EInvalidOp);
    EXPECT_THROW(RoundExtended(rmHalfAwayFromZero, 18, 10.0L), platform::EInvalidOp);
    EXPECT_THROW(RoundCurrency(rmAwayFromZero, -19, Currency::fromInt(900000000000000)), platform::EInvalidOp);
}

}  // namespace
