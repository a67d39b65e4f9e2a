#pragma once
// Rounding of amounts to decimals, tens, hundreds or halves by a rounding
// mode. The remainder is measured in ten-thousandths of the rounding step,
// so floating-point noise (2.34 held as 2.33999...) never decides a rounding.
// A result that does not fit the currency range raises platform::EInvalidOp.
#include "platform/Currency.h"

#include <cstdint>

enum TRoundMode : std::uint8_t {
    rmNone = 0,              // the value unchanged
    rmHalfAwayFromZero = 1,  // a remainder of half a step or more goes away from zero
    rmAwayFromZero = 2,      // any remainder goes away from zero
    rmTowardZero = 3         // the remainder is dropped (every higher mode too)
};

// Digits: 1, 2, ... decimal places; 0 whole numbers; -1, -2, ... tens,
// hundreds; HalfStepDigits halves.
inline constexpr int HalfStepDigits = 10000;

Currency RoundCurrency(TRoundMode mode, int digits, Currency value);
// The value rounded by the mode to `digits` decimals (up to 18), or to the
// steps above; mode 0 only converts to the fixed-point scale of the digits.
long double RoundExtended(TRoundMode mode, int digits, long double value);
