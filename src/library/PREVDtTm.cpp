/*
 * Converts 16-bit day numbers and minute or second counts to and from their parts and texts. Dates
 * are built by EncodeDayNumber, which turns whatever IsValidDate rejects into 0, and taken apart
 * by DecodeDayNumber, on which the date texts rest. PeriodToRange expands period codes from a
 * fresh clock reading, so one code can give different days on different dates. SplitTime does the
 * range check and the division for the time decoder and both time formatters. No state is kept
 * between calls.
 */
#include "library/PREVDtTm.h"

#include "library/GlStrProc.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/StringResources.h"

#include <array>

namespace {

// The lowest period code, equal to pcNextYear. The values 65380..65520 below it are neither days
// nor codes.
constexpr TDayNumber FirstPeriodCode = 65521;

// Names of the period codes as the date pickers and reports show them.
constexpr platform::ResString kPeriodNames[] = {
    {65290, "dnes"},
    {65291, "včera"},
    {65292, "zítra"},
    {65293, "tento týden"},
    {65294, "minulý týden"},
    {65295, "příští týden"},
    {65264, "tento měsíc"},
    {65265, "minulý měsíc"},
    {65266, "příští měsíc"},
    {65267, "toto čtvrtletí"},
    {65268, "minulé čtvrtletí"},
    {65269, "příští čtvrtletí"},
    {65270, "tento rok"},
    {65271, "minulý rok"},
    {65272, "příští rok"},
};

// Resource id of the name of each period code, from 65535 down to 65521.
constexpr std::array<int, 15> kPeriodNameIds = {65290, 65291, 65292, 65293, 65294,
                                                65295, 65264, 65265, 65266, 65267,
                                                65268, 65269, 65270, 65271, 65272};

// A computed day outside the calendar becomes "no date".
TDayNumber Checked(long n)
{
    // The argument is a long so that results just outside the calendar are seen before narrowing:
    // 65379 + 1 gives 0 here instead of passing as day number 65380.
    return n >= 1 && n <= LastDayNumber ? static_cast<TDayNumber>(n) : 0;
}

TDayNumber LastDayOfMonth(int month, int year)
{
    // The range is tested before the cast because narrowing wraps: 67436 would turn into 1900 and
    // pass as a valid year. A year of -1 does arrive when "last year" is asked for while today is
    // unknown.
    if (year < 0 || year > 65535)
        return 0;
    const auto y = static_cast<std::uint16_t>(year);
    const auto m = static_cast<std::uint16_t>(month);
    return EncodeDayNumber(DaysInMonth(m, y), m, y);
}

TDayNumber FirstOfMonth(int month, int year)
{
    if (year < 0 || year > 65535)
        return 0;
    return EncodeDayNumber(1, static_cast<std::uint16_t>(month), static_cast<std::uint16_t>(year));
}

// Starts as 0, 0, 0, the same parts that DecodeDayNumber gives for "no date".
struct Ymd {
    std::uint16_t day = 0, month = 0, year = 0;
};

Ymd Decode(TDayNumber n)
{
    Ymd d;
    DecodeDayNumber(n, d.day, d.month, d.year);
    return d;
}

// Takes a start month that may lie up to one year outside 1..12 and carries it into the year. The
// last quarter seen from February 2024 comes in as month -2 of 2024 and becomes October 2023, so
// the range is 1 October to 31 December 2023. An end outside 1900..2078 becomes 0.
void QuarterRange(int startMonth, int year, TDayNumber& first, TDayNumber& last)
{
    if (startMonth < 1) {
        startMonth += 12;
        --year;
    } else if (startMonth > 12) {
        startMonth -= 12;
        ++year;
    }
    first = FirstOfMonth(startMonth, year);
    last = LastDayOfMonth(startMonth + 2, year);
}

}  // namespace

std::string IntToStrFill(long long value, std::uint8_t width, char fill)
{
    return PadLeftChr(std::to_string(value), fill, width);
}

bool IsLeapYear(std::uint16_t year)
{
    return platform::IsLeapYearGregorian(year);
}

std::uint16_t DaysInMonth(std::uint16_t month, std::uint16_t year)
{
    return static_cast<std::uint16_t>(platform::DaysInMonthGregorian(month, year));
}

bool IsValidDate(std::uint16_t day, std::uint16_t month, std::uint16_t year)
{
    // The month is tested before DaysInMonth is asked, so the day limit is looked up only for a
    // real month.
    return day >= 1 && year >= 1900 && year <= 2078 && month >= 1 && month <= 12
           && day <= DaysInMonth(month, year);
}

TDayNumber EncodeDayNumber(std::uint16_t day, std::uint16_t month, std::uint16_t year)
{
    if (!IsValidDate(day, month, year))
        return 0;
    platform::TDateTime date = 0;
    // The result flag can be ignored because IsValidDate has already accepted the parts.
    platform::TryEncodeDate(year, month, day, date);
    // The run time counts from 30 December 1899, day numbers from 31 December.
    return static_cast<TDayNumber>(static_cast<long>(date) - 1);
}

void DecodeDayNumber(TDayNumber dayNumber, std::uint16_t& day, std::uint16_t& month,
                     std::uint16_t& year)
{
    // A code is replaced by the first day of its period. This does not recurse endlessly:
    // PeriodToRange decodes only real days or 0, never another code.
    if (IsPeriodCode(dayNumber)) {
        TDayNumber first = 0;
        TDayNumber last = 0;
        PeriodToRange(dayNumber, first, last);
        dayNumber = first;
    }
    if (dayNumber < 1 || dayNumber > LastDayNumber) {
        day = month = year = 0;
        return;
    }
    // Undoes the shift of one day made in EncodeDayNumber; the .0 makes the argument a
    // floating-point date with no time part.
    const platform::LocalDateTime parts = platform::DecodeDateTime(dayNumber + 1.0);
    day = static_cast<std::uint16_t>(parts.day);
    month = static_cast<std::uint16_t>(parts.month);
    year = static_cast<std::uint16_t>(parts.year);
}

bool IsPeriodCode(TDayNumber dayNumber)
{
    return dayNumber >= FirstPeriodCode;
}

std::uint8_t DayNumberToWeekDay(TDayNumber dayNumber)
{
    // Day 1, 1 January 1900, was a Monday: (1 + 6) % 7 = 0. Day 10 gives 16 % 7 = 2, a Wednesday.
    return static_cast<std::uint8_t>((dayNumber + 6) % 7);
}

TDayNumber TodayDayNumber()
{
    const platform::LocalDateTime now = platform::Clock::localNow();
    // Negative parts would wrap to large positive numbers in the casts below, so they are refused
    // first. Years outside 1900..2078 are left to EncodeDayNumber, which also gives 0.
    if (now.year < 0 || now.year > 65535 || now.month < 0 || now.day < 0)
        return 0;
    return EncodeDayNumber(static_cast<std::uint16_t>(now.day), static_cast<std::uint16_t>(now.month),
                           static_cast<std::uint16_t>(now.year));
}

void PeriodToRange(TDayNumber dayNumber, TDayNumber& first, TDayNumber& last)
{
    first = last = dayNumber;
    if (!IsPeriodCode(dayNumber))
        return;
    // The clock is read once and each period is derived from this one value, so both ends agree
    // even when midnight passes during the call.
    const TDayNumber today = TodayDayNumber();
    const long monday = today == 0 ? 0 : static_cast<long>(today) - DayNumberToWeekDay(today);
    const Ymd now = Decode(today);
    // Integer division finds the first month of the quarter: August gives (8 - 1) / 3 * 3 + 1 = 7.
    // With an unknown today the month is 0 and this gives 1, but the year 0 then makes the range
    // 0.
    const int quarterStart = (now.month - 1) / 3 * 3 + 1;
    switch (dayNumber) {
    case pcToday:
        first = last = today;
        break;
    case pcYesterday:
        first = last = today == 0 ? 0 : Checked(static_cast<long>(today) - 1);
        break;
    case pcTomorrow:
        first = last = today == 0 ? 0 : Checked(static_cast<long>(today) + 1);
        break;
    case pcThisWeek:
    case pcLastWeek:
    case pcNextWeek: {
        // Weeks run from Monday to Sunday. With today = 10, Monday is 8, so last week is 1..7,
        // this week 8..14 and next week 15..21.
        const long shift = dayNumber == pcLastWeek ? -7 : dayNumber == pcNextWeek ? 7 : 0;
        const long start = monday + shift;
        first = today == 0 ? 0 : Checked(start);
        last = today == 0 ? 0 : Checked(start + 6);
        break;
    }
    case pcThisMonth:
        first = FirstOfMonth(now.month, now.year);
        last = LastDayOfMonth(now.month, now.year);
        break;
    case pcLastMonth: {
        const TDayNumber firstOfThis = FirstOfMonth(now.month, now.year);
        // The day before the first of this month is the end of the last one, so January leads to
        // December of the previous year without any month arithmetic. In January 1900 this is day
        // 0, and both ends stay 0.
        last = firstOfThis == 0 ? 0 : Checked(static_cast<long>(firstOfThis) - 1);
        const Ymd end = Decode(last);
        first = last == 0 ? 0 : FirstOfMonth(end.month, end.year);
        break;
    }
    case pcNextMonth: {
        const TDayNumber lastOfThis = LastDayOfMonth(now.month, now.year);
        // The mirror image of the last month: the day after this month's end starts the next one.
        // After December 2078 there is none, and both ends become 0.
        first = lastOfThis == 0 ? 0 : Checked(static_cast<long>(lastOfThis) + 1);
        const Ymd start = Decode(first);
        last = first == 0 ? 0 : LastDayOfMonth(start.month, start.year);
        break;
    }
    case pcThisQuarter:
        QuarterRange(quarterStart, now.year, first, last);
        break;
    case pcLastQuarter:
        QuarterRange(quarterStart - 3, now.year, first, last);
        break;
    case pcNextQuarter:
        QuarterRange(quarterStart + 3, now.year, first, last);
        break;
    case pcThisYear:
    case pcLastYear:
    case pcNextYear: {
        const int year = now.year + (dayNumber == pcLastYear ? -1 : dayNumber == pcNextYear ? 1 : 0);
        first = FirstOfMonth(1, year);
        last = LastDayOfMonth(12, year);
        break;
    }
    default:
        break;
    }
    if (today == 0)
        first = last = 0;
}

std::string DayNumberToStr(TDayNumber dayNumber)
{
    // IsPeriodCode guarantees 65521..65535, so the index stays within 0..14: 65535 (today) takes
    // entry 0 and 65521 (next year) entry 14. The table order must therefore follow the codes
    // downwards.
    if (IsPeriodCode(dayNumber))
        return platform::LoadResString(kPeriodNames, kPeriodNameIds[65535 - dayNumber]);
    if (dayNumber < 1 || dayNumber > LastDayNumber)
        return {};
    const Ymd d = Decode(dayNumber);
    return IntToStrFill(d.day, 2, '0') + "." + IntToStrFill(d.month, 2, '0') + "."
           + IntToStrFill(d.year, 4, '0');
}

namespace {

// The value of the leading digits of a field (0 when it has none).
std::uint16_t LeadingNumber(const std::string& field)
{
    unsigned value = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Stops before the value can outgrow 16 bits; 0 is then refused as a day, month or year.
        if (value > 65535)
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

std::string Field(const std::string& text, std::size_t from, std::size_t count)
{
    // substr throws when the start lies beyond the end of the text, so short texts are caught here
    // and give an empty field.
    return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

TDayNumber StrToDayNumber(const std::string& text)
{
    // Positions are fixed, so parts need their leading zeros: "05.03.2024" is read as 5, 3, 2024,
    // while in "5.3.2024" the month field starts with "." and reads as 0, which makes the whole
    // date 0.
    return EncodeDayNumber(LeadingNumber(Field(text, 0, 2)), LeadingNumber(Field(text, 3, 2)),
                           LeadingNumber(Field(text, 6, 4)));
}

std::string DayNumberToStrFmt(TDayNumber dayNumber, std::uint8_t layout)
{
    const Ymd d = Decode(dayNumber);
    const std::string dd = IntToStrFill(d.day, 2, '0');
    const std::string mm = IntToStrFill(d.month, 2, '0');
    const std::string yyyy = IntToStrFill(d.year, 4, '0');
    // The third and fourth digits of the year, "24" for 2024. For no date the year text is "0" and
    // this is empty, which is why layout 7 pads it again.
    const std::string yy = Field(std::to_string(d.year), 2, 2);
    switch (layout) {
    case 0: return dd + mm + yyyy;
    case 1: return yyyy + mm + dd;
    case 2: return dd + "." + mm + "." + yyyy;
    case 3: return yyyy + "." + mm + "." + dd;
    case 4: return mm + yy;
    case 5: return yy + mm;
    case 6:
        // Only the number 0 gives an empty text here; 65380..65520 decode to zeros and come out as
        // "0.0.0".
        if (dayNumber == 0)
            return {};
        return std::to_string(d.day) + "." + std::to_string(d.month) + "." + std::to_string(d.year);
    case 7: return PadLeftChr(yy, '0', 2) + mm + dd;
    case 8: return yyyy + "-" + mm + "-" + dd;
    default: return {};
    }
}

TTimeValue MaxTimeValue(TTimeUnit unit, bool over24)
{
    if (unit == tuSeconds)
        return over24 ? 2147400000 : 8639999;
    return over24 ? 2147483640 : 1439;
}

TTimeValue TimeValueLimit(TTimeUnit unit, bool over24)
{
    // Each limit lies above MaxTimeValue for the same unit and mode, so SplitTime rejects it as a
    // value.
    if (over24)
        return 2147483647;
    return unit == tuSeconds ? 8640000 : 1440;
}

TTimeValue EncodeTimeValue(std::int32_t hours, std::uint16_t minutes, std::uint16_t seconds,
                           TTimeUnit unit, bool over24)
{
    // In minutes the bound keeps the result within 32 bits: 35791393 * 60 + 59 = 2147483639.
    const std::int32_t hourBound = !over24 ? 24 : unit == tuSeconds ? 5965 : 35791394;
    if (hours >= hourBound || minutes >= 60)
        return TimeValueLimit(unit, over24);
    // Negative hours pass, as they always did; the arithmetic wraps like 32-bit.
    std::int64_t value = static_cast<std::int64_t>(hours) * 60 + minutes;
    if (unit == tuSeconds) {
        if (seconds >= 60)
            return 8640000;
        value = value * 60 + seconds;
    }
    return static_cast<TTimeValue>(static_cast<std::uint32_t>(value));
}

namespace {

// Splits a count into parts: 3725 seconds leave 5 seconds and 62 minutes, then 2 minutes and 1
// hour. In minutes unit a valid value leaves `seconds` as the caller set it; a rejected value
// zeroes all three.
bool SplitTime(TTimeValue value, TTimeUnit unit, bool over24, std::int32_t& hours,
               std::int32_t& minutes, std::int32_t& seconds)
{
    if (value < 0 || value > MaxTimeValue(unit, over24)) {
        hours = minutes = seconds = 0;
        return false;
    }
    if (unit == tuSeconds) {
        seconds = value % 60;
        value /= 60;
    }
    minutes = value % 60;
    hours = value / 60;
    // Whole days are dropped from a time of day: 90000 seconds are 25 hours and give 1.
    if (!over24)
        hours %= 24;
    return true;
}

}  // namespace

void DecodeTimeValue(TTimeValue value, TTimeUnit unit, std::uint16_t& hours,
                     std::uint16_t& minutes, std::uint16_t& seconds, bool over24)
{
    std::int32_t h = 0;
    std::int32_t m = 0;
    std::int32_t s = seconds;
    if (!SplitTime(value, unit, over24, h, m, s)) {
        hours = minutes = seconds = 0;
        return;
    }
    // Only the low 16 bits of the hours fit the output, so 65536 hours come out as 0.
    // TimeValueToStr keeps the full number.
    hours = static_cast<std::uint16_t>(h & 0xFFFF);
    minutes = static_cast<std::uint16_t>(m);
    if (unit == tuSeconds)
        seconds = static_cast<std::uint16_t>(s);
}

std::string TimeValueToStr(TTimeValue value, TTimeUnit unit, bool over24)
{
    std::int32_t h = 0;
    std::int32_t m = 0;
    std::int32_t s = 0;
    if (!SplitTime(value, unit, over24, h, m, s))
        return {};
    std::string text = IntToStrFill(h, 2, '0') + ":" + IntToStrFill(m, 2, '0');
    if (unit == tuSeconds)
        text += ":" + IntToStrFill(s, 2, '0');
    return text;
}

TTimeValue CurrentTimeValue(TTimeUnit unit)
{
    const platform::LocalDateTime now = platform::Clock::localNow();
    // 13:45:10 gives 825 minutes, or 825 * 60 + 10 = 49510 seconds.
    TTimeValue value = now.hour * 60 + now.minute;
    if (unit == tuSeconds)
        value = value * 60 + now.second;
    return value;
}

std::string TimeValueToStrFmt(TTimeValue value, std::uint8_t layout)
{
    if (layout != 0)
        return {};
    std::int32_t h = 0;
    std::int32_t m = 0;
    std::int32_t s = 0;
    // The result is not tested: a value out of range leaves zeros in all parts and so prints
    // "000000".
    SplitTime(value, tuSeconds, false, h, m, s);
    return IntToStrFill(h, 2, '0') + IntToStrFill(m, 2, '0') + IntToStrFill(s, 2, '0');
}
