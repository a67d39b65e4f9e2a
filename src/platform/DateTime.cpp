/*
 * Converts between calendar parts and a TDateTime, whose whole part counts days from 30 December
 * 1899 and whose fraction is the time of day. Dates pass through a day count based on 1 January
 * 1970, which EpochDays shifts to the other base. The TryEncode functions check every range before
 * they write, so on false the caller's result is untouched.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <cstdint>

namespace platform {

namespace {

constexpr std::int64_t MSecsPerDay = 86400000;

// Days since 1 March of year 0 style civil count (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is taken to begin in March, so January and February belong to the year before and a
    // leap day comes last, where it shifts no other month.
    y -= m <= 2;
    // Division truncates towards zero; the - 399 makes it round down for negative years, which
    // keeps yoe within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term with 153 gives the days before a month counted from March: 0 for March, 155 / 5 =
    // 31 for April.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing, so the last day of a 400-year era stays in its
    // year: 146096 becomes 145999, and 145999 / 365 is 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// Works out to -25569, so 1 January 1970, day 0 of DaysFromCivil, is encoded as 25569.
const std::int64_t EpochDays = DaysFromCivil(1899, 12, 30);

}  // namespace

bool IsLeapYearGregorian(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// A month outside 1..12 has 0 days, so no day number can fit it.
int DaysInMonthGregorian(int month, int year)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYearGregorian(year) ? 29 : lengths[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonthGregorian(month, year))
        return false;
    result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month),
                                               static_cast<unsigned>(day)) - EpochDays);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& result)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || millisecond < 0 || millisecond > 999)
        return false;
    const std::int64_t ms = ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000
                            + millisecond;
    // 18:00 is 64800000 ms and gives 0.75; the range check keeps the result below 1.
    result = static_cast<double>(ms) / static_cast<double>(MSecsPerDay);
    return true;
}

bool TryEncodeDateTime(const LocalDateTime& p, TDateTime& result)
{
    TDateTime date = 0;
    TDateTime time = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, date)
        || !TryEncodeTime(p.hour, p.minute, p.second, p.millisecond, time))
        return false;
    // Dates before the epoch count the time backwards from the day, as the run time does.
    result = date >= 0 ? date + time : date - time;
    return true;
}

// A value out of range gives parts that are all 0, which TryEncodeDate refuses because there is no
// month 0.
LocalDateTime DecodeDateTime(TDateTime value)
{
    // Beyond year 9999 (or not a number) there is no date to split.
    if (!(std::fabs(value) < 2958466.0))
        return LocalDateTime{};
    double whole = 0;
    // Both parts carry the sign of the value, but the time is read from the size of the fraction:
    // -1.25 is 29 December 1899, 06:00.
    const double fraction = std::modf(value, &whole);
    std::int64_t days = static_cast<std::int64_t>(whole);
    // Rounds because most times have no exact binary fraction; cutting off could lose a
    // millisecond.
    std::int64_t ms = std::llround(std::fabs(fraction) * static_cast<double>(MSecsPerDay));
    if (ms >= MSecsPerDay) {  // rounding reached the next day
        ms -= MSecsPerDay;
        days += value >= 0 ? 1 : -1;
    }
    LocalDateTime parts;
    CivilFromDays(days + EpochDays, parts.year, parts.month, parts.day);
    parts.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.minute = static_cast<int>(ms % 60);
    parts.hour = static_cast<int>(ms / 60);
    return parts;
}

TDateTime Now()
{
    // Stays 0, midnight of 30 December 1899, if the clock's parts are refused, since the outcome
    // of the call below is not checked.
    TDateTime result = 0;
    TryEncodeDateTime(Clock::localNow(), result);
    return result;
}

}  // namespace platform
