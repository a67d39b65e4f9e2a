#pragma once
// Day-number dates, period codes and time values.
//
// A date is a 16-bit day number: 1 = 1 January 1900 ... 65379 = 31 December
// 2078, 0 = no date. The top fifteen values are period codes (today,
// yesterday, this week, last month, ...) that expand to a first and last day
// at the moment they are used. A time of day or a duration is a count of
// minutes or of seconds.
//
// Nothing here raises: an invalid input gives 0, the zero date, an empty
// text or the marker value TimeValueLimit. "Today" and "now" come from the
// program's clock (platform::Clock). Texts use "." between date parts and
// ":" between time parts whatever the locale of the process.
#include <cstdint>
#include <string>

using TDayNumber = std::uint16_t;
using TTimeValue = std::int32_t;

enum TTimeUnit : std::uint8_t { tuMinutes = 0, tuSeconds = 1 };

inline constexpr TDayNumber LastDayNumber = 65379;  // 31 December 2078

// Period codes.
inline constexpr TDayNumber pcToday = 65535;
inline constexpr TDayNumber pcYesterday = 65534;
inline constexpr TDayNumber pcTomorrow = 65533;
inline constexpr TDayNumber pcThisWeek = 65532;
inline constexpr TDayNumber pcLastWeek = 65531;
inline constexpr TDayNumber pcNextWeek = 65530;
inline constexpr TDayNumber pcThisMonth = 65529;
inline constexpr TDayNumber pcLastMonth = 65528;
inline constexpr TDayNumber pcNextMonth = 65527;
inline constexpr TDayNumber pcThisQuarter = 65526;
inline constexpr TDayNumber pcLastQuarter = 65525;
inline constexpr TDayNumber pcNextQuarter = 65524;
inline constexpr TDayNumber pcThisYear = 65523;
inline constexpr TDayNumber pcLastYear = 65522;
inline constexpr TDayNumber pcNextYear = 65521;

// The decimal text of value right-aligned in `width` characters, filled with
// `fill` on the left; a longer text is not cut.
std::string IntToStrFill(long long value, std::uint8_t width, char fill);

bool IsLeapYear(std::uint16_t year);
std::uint16_t DaysInMonth(std::uint16_t month, std::uint16_t year);  // 0 outside 1..12
bool IsValidDate(std::uint16_t day, std::uint16_t month, std::uint16_t year);  // 1900..2078

TDayNumber EncodeDayNumber(std::uint16_t day, std::uint16_t month, std::uint16_t year);
// A period code decodes to the first day of its period; 0 and 65380..65520
// give 0, 0, 0.
void DecodeDayNumber(TDayNumber dayNumber, std::uint16_t& day, std::uint16_t& month,
                     std::uint16_t& year);
bool IsPeriodCode(TDayNumber dayNumber);
// First and last day of a period code; any other value is copied to both.
void PeriodToRange(TDayNumber dayNumber, TDayNumber& first, TDayNumber& last);
// 0 = Monday .. 6 = Sunday, computed on the raw number.
std::uint8_t DayNumberToWeekDay(TDayNumber dayNumber);
TDayNumber TodayDayNumber();

// dd.mm.yyyy; the name of a period code; empty for 0 and 65380..65520.
std::string DayNumberToStr(TDayNumber dayNumber);
// Day in characters 1-2, month 4-5, year 7-10 (separators not examined).
TDayNumber StrToDayNumber(const std::string& text);
// Layouts: 0 ddmmyyyy, 1 yyyymmdd, 2 dd.mm.yyyy, 3 yyyy.mm.dd, 4 mmyy,
// 5 yymm, 6 d.m.yyyy (empty for day number 0), 7 yymmdd, 8 yyyy-mm-dd;
// any other layout gives an empty text.
std::string DayNumberToStrFmt(TDayNumber dayNumber, std::uint8_t layout);

TTimeValue MaxTimeValue(TTimeUnit unit, bool over24);
TTimeValue TimeValueLimit(TTimeUnit unit, bool over24);
// TimeValueLimit(unit, over24) when the hours or minutes are out of range;
// in seconds unit 8640000 when only the seconds are.
TTimeValue EncodeTimeValue(std::int32_t hours, std::uint16_t minutes, std::uint16_t seconds,
                           TTimeUnit unit, bool over24);
// Zeros for a value outside 0..MaxTimeValue; hours modulo 24 without over24.
// The seconds are left untouched in minutes unit.
void DecodeTimeValue(TTimeValue value, TTimeUnit unit, std::uint16_t& hours,
                     std::uint16_t& minutes, std::uint16_t& seconds, bool over24);
// hh:nn or hh:nn:ss (hours with all their digits); empty outside 0..MaxTimeValue.
std::string TimeValueToStr(TTimeValue value, TTimeUnit unit, bool over24);
TTimeValue CurrentTimeValue(TTimeUnit unit);
// Layout 0: hhmmss of a time of day in seconds; other layouts an empty text.
std::string TimeValueToStrFmt(TTimeValue value, std::uint8_t layout);
