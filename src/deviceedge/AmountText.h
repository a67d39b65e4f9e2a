#pragma once
// Amount texts of the printers that follow the system's decimal separator.
#include "platform/Currency.h"

#include <string>

namespace devstack {

// The decimal separator of the process locale; the one place that reads it.
char SystemDecimalSeparator();

// The amount in fixed notation with exactly `decimals` decimals (half away
// from zero), a leading minus when negative, no thousands separator.
std::string FormatFixedAmount(int decimals, Currency value, char separator);
// The shortest text of the amount (no trailing zeros, no separator for whole amounts).
std::string FormatGeneralAmount(Currency value, char separator);

}  // namespace devstack
