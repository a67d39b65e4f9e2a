#pragma once
// The run time's date-time value: days since 30 December 1899 as a double,
// the fraction being the time of day. Only the text forms of the library
// (stamps in answers and archive names) and their callers use it.
#include "platform/Clock.h"

namespace platform {

using TDateTime = double;

bool IsLeapYearGregorian(int year);
int DaysInMonthGregorian(int month, int year);  // 0 for a month outside 1..12

// False when a part is out of range (year 1..9999, hour 0..23, minute and
// second 0..59, millisecond 0..999, a day the month does not have).
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result);
bool TryEncodeDateTime(const LocalDateTime& parts, TDateTime& result);

// Splits the value into its parts, rounding to the nearest millisecond; a
// value outside the years 1..9999 gives all parts 0.
LocalDateTime DecodeDateTime(TDateTime value);

// The current local date and time from the program's clock.
TDateTime Now();

}  // namespace platform
