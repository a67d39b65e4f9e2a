/*
 * Checks day numbers, period codes and time values, from encoding through decoding to text. Day 1
 * is 1.1.1900 and day 65379 is 31.12.2078; 0 stands for no date, and codes from 65521 up name
 * periods relative to today. Those periods depend on the clock, so the tests that use them hold a
 * ScopedFixedClock while they convert. Time values count minutes or seconds, with a limit value
 * per unit for times that cannot be encoded.
 */
#include "library/PREVDtTm.h"

#include "platform/Clock.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

namespace {

using platform::LocalDateTime;
using platform::ScopedFixedClock;

TDayNumber Dn(int d, int m, int y)
{
    return EncodeDayNumber(static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(m),
                           static_cast<std::uint16_t>(y));
}

struct Ymd { int d, m, y; };

Ymd Decoded(TDayNumber n)
{
    // The 9s are there to be overwritten: a decoder that left them alone for an invalid number
    // would give a sum of 27 where DecodeEdges wants 0.
    std::uint16_t d = 9, m = 9, y = 9;
    DecodeDayNumber(n, d, m, y);
    return {d, m, y};
}

TEST(DayNumber, EncodeBoundaries)
{
    struct Case { int d, m, y; TDayNumber expected; };
    // 1900 is no leap year, so 28.2. is day 59, 1.3. is day 60 and 29.2. gives 0. For 1.1.2000 the
    // count is 100 * 365 days + 24 leap days + 1 = 36525. Dates that do not exist or lie outside
    // 1900 to 2078 give 0.
    const Case cases[] = {
        {1, 1, 1900, 1}, {31, 1, 1900, 31}, {1, 2, 1900, 32}, {28, 2, 1900, 59},
        {1, 3, 1900, 60}, {29, 2, 1900, 0}, {1, 1, 2000, 36525}, {29, 2, 2000, 36584},
        {31, 12, 2078, 65379}, {30, 12, 2078, 65378}, {1, 1, 2079, 0}, {0, 1, 2000, 0},
        {31, 4, 2024, 0}, {1, 13, 2024, 0}, {31, 12, 1899, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dn(c.d, c.m, c.y), c.expected) << c.d << "." << c.m << "." << c.y;
}

TEST(DayNumber, DecodeIsTheInverseOverTheWholeRange)
{
    // ASSERT ends the loop at the first day that does not come back, so one slip does not report
    // thousands of failures.
    for (int n = 1; n <= 65379; ++n) {
        const Ymd d = Decoded(static_cast<TDayNumber>(n));
        ASSERT_EQ(Dn(d.d, d.m, d.y), n) << n;
    }
}

TEST(DayNumber, DecodeEdges)
{
    const Ymd last = Decoded(65379);  // what the encoder gives for 31.12.2078
    EXPECT_EQ(last.d, 31);
    EXPECT_EQ(last.m, 12);
    EXPECT_EQ(last.y, 2078);
    // 65380 is the first number past the last day and 65520 the last one below the period codes;
    // the gap between them decodes to zeros.
    for (TDayNumber n : {TDayNumber(0), TDayNumber(65380), TDayNumber(65400), TDayNumber(65520)}) {
        const Ymd z = Decoded(n);
        EXPECT_EQ(z.d + z.m + z.y, 0) << n;
    }
    // Decoding pcToday asks the clock, so the fixed clock has to be alive during the call.
    ScopedFixedClock clock({2024, 2, 14, 10, 0, 0, 0});
    const Ymd today = Decoded(pcToday);
    EXPECT_EQ(today.d, 14);
    EXPECT_EQ(today.m, 2);
    EXPECT_EQ(today.y, 2024);
}

TEST(DayNumber, WeekDayAndLeapYears)
{
    EXPECT_EQ(DayNumberToWeekDay(1), 0);               // 1.1.1900 was a Monday
    // Weekdays run from 0 for Monday to 6 for Sunday.
    EXPECT_EQ(DayNumberToWeekDay(Dn(14, 12, 2026)), 0);
    EXPECT_EQ(DayNumberToWeekDay(Dn(20, 12, 2026)), 6);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_EQ(DaysInMonth(2, 2024), 29);
    EXPECT_EQ(DaysInMonth(13, 2024), 0);
}

struct PeriodCase {
    LocalDateTime today;
    TDayNumber code;
    Ymd first, last;
};

class PeriodToRangeTest : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodToRangeTest, ExpandsAgainstTheFixedClock)
{
    const PeriodCase& c = GetParam();
    // The clock must be fixed before PeriodToRange runs, as the code is expanded against the
    // current day.
    ScopedFixedClock clock(c.today);
    TDayNumber first = 0;
    TDayNumber last = 0;
    PeriodToRange(c.code, first, last);
    // Expected days go through the encoder too, so {0, 0, 0} becomes 0, the number for no date.
    EXPECT_EQ(first, Dn(c.first.d, c.first.m, c.first.y));
    EXPECT_EQ(last, Dn(c.last.d, c.last.m, c.last.y));
}

// Weeks start on Monday, so Sunday 20.12.2026 still belongs to the week of 14.12. Month and
// quarter steps have to carry over the year: from 10.2.2024 the last quarter is 1.10. to
// 31.12.2023, and from 15.12.2024 the next month is January 2025.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodToRangeTest,
    ::testing::Values(
        // 20.12.2026 is a Sunday, 14.12.2026 a Monday.
        PeriodCase{{2026, 12, 20}, pcThisWeek, {14, 12, 2026}, {20, 12, 2026}},
        PeriodCase{{2026, 12, 14}, pcThisWeek, {14, 12, 2026}, {20, 12, 2026}},
        PeriodCase{{2026, 12, 14}, pcLastWeek, {7, 12, 2026}, {13, 12, 2026}},
        PeriodCase{{2026, 12, 14}, pcNextWeek, {21, 12, 2026}, {27, 12, 2026}},
        PeriodCase{{2024, 3, 1}, pcToday, {1, 3, 2024}, {1, 3, 2024}},
        PeriodCase{{2024, 3, 1}, pcYesterday, {29, 2, 2024}, {29, 2, 2024}},
        PeriodCase{{2024, 12, 31}, pcTomorrow, {1, 1, 2025}, {1, 1, 2025}},
        PeriodCase{{2024, 2, 10}, pcThisMonth, {1, 2, 2024}, {29, 2, 2024}},
        PeriodCase{{2024, 3, 15}, pcLastMonth, {1, 2, 2024}, {29, 2, 2024}},
        PeriodCase{{2024, 1, 15}, pcLastMonth, {1, 12, 2023}, {31, 12, 2023}},
        PeriodCase{{2024, 12, 15}, pcNextMonth, {1, 1, 2025}, {31, 1, 2025}},
        PeriodCase{{2024, 5, 31}, pcThisQuarter, {1, 4, 2024}, {30, 6, 2024}},
        PeriodCase{{2024, 2, 10}, pcLastQuarter, {1, 10, 2023}, {31, 12, 2023}},
        PeriodCase{{2024, 11, 10}, pcNextQuarter, {1, 1, 2025}, {31, 3, 2025}},
        PeriodCase{{2024, 6, 1}, pcThisYear, {1, 1, 2024}, {31, 12, 2024}},
        PeriodCase{{2024, 6, 1}, pcLastYear, {1, 1, 2023}, {31, 12, 2023}},
        PeriodCase{{2024, 6, 1}, pcNextYear, {1, 1, 2025}, {31, 12, 2025}},
        // Ranges that leave the calendar get "no date" for the day that cannot exist.
        PeriodCase{{2078, 12, 31}, pcTomorrow, {0, 0, 0}, {0, 0, 0}},
        PeriodCase{{2078, 6, 1}, pcNextYear, {0, 0, 0}, {0, 0, 0}},
        PeriodCase{{1900, 1, 1}, pcYesterday, {0, 0, 0}, {0, 0, 0}}));

TEST(PeriodToRange, OrdinaryDayIsCopied)
{
    TDayNumber first = 0;
    TDayNumber last = 0;
    // 1234 is no period code, so it is both the first and the last day of its range.
    PeriodToRange(1234, first, last);
    EXPECT_EQ(first, 1234);
    EXPECT_EQ(last, 1234);
    EXPECT_TRUE(IsPeriodCode(65521));
    EXPECT_FALSE(IsPeriodCode(65520));
}

TEST(DayNumberText, NamesAndDates)
{
    EXPECT_EQ(DayNumberToStr(0), "");
    EXPECT_EQ(DayNumberToStr(65400), "");
    EXPECT_EQ(DayNumberToStr(pcThisMonth), "tento měsíc");
    EXPECT_EQ(DayNumberToStr(pcToday), "dnes");
    EXPECT_EQ(DayNumberToStr(pcNextYear), "příští rok");
    EXPECT_EQ(DayNumberToStr(60), "01.03.1900");
    EXPECT_EQ(DayNumberToStr(65379), "31.12.2078");
}

TEST(DayNumberText, SameUnderACommaLocale)
{
    // The comma locale stays in force for both conversions, whose separators and leading zeros
    // must not change with it.
    testing_locale::ScopedCommaLocale comma;
    EXPECT_EQ(DayNumberToStr(60), "01.03.1900");
    EXPECT_EQ(TimeValueToStr(3723, tuSeconds, false), "01:02:03");
}

TEST(DayNumberText, StrToDayNumberReadsFixedFields)
{
    // Day, month and year are read from fixed positions, which is why either separator works, a
    // two-digit year gives 0 and "3x" still counts as day 3.
    const TDayNumber expected = Dn(31, 12, 2023);
    EXPECT_EQ(StrToDayNumber("31/12/2023"), expected);
    EXPECT_EQ(StrToDayNumber("31.12.2023"), expected);
    EXPECT_EQ(StrToDayNumber("31.02.2023"), 0);
    EXPECT_EQ(StrToDayNumber("31.12.23"), 0);
    EXPECT_EQ(StrToDayNumber("3x.12.2023"), Dn(3, 12, 2023));
    EXPECT_EQ(StrToDayNumber(""), 0);
}

TEST(DayNumberText, Layouts)
{
    const TDayNumber d = Dn(5, 3, 2024);
    // The position in this list is the layout number. Layouts 4 and 5 leave out the day, and 9 is
    // unknown and gives an empty text.
    const char* expected[] = {"05032024", "20240305", "05.03.2024", "2024.03.05", "0324",
                              "2403", "5.3.2024", "240305", "2024-03-05", ""};
    for (std::uint8_t layout = 0; layout < 10; ++layout)
        EXPECT_EQ(DayNumberToStrFmt(d, layout), expected[layout]) << int(layout);
    // No date prints as zeros in layout 0 but as nothing in layout 6, while the invalid 65400
    // decodes to zeros and prints them.
    EXPECT_EQ(DayNumberToStrFmt(0, 0), "00000000");
    EXPECT_EQ(DayNumberToStrFmt(0, 6), "");
    EXPECT_EQ(DayNumberToStrFmt(65400, 6), "0.0.0");
    ScopedFixedClock clock({2025, 7, 9, 12, 0, 0, 0});
    EXPECT_EQ(DayNumberToStrFmt(pcToday, 1), "20250709");
}

TEST(TimeValue, EncodeTable)
{
    struct Case { int h, m, s; TTimeUnit unit; bool over24; TTimeValue expected; };
    // A minute or second past 59, or hour 24 without over24, gives the limit: 8640000 for seconds,
    // 1440 for minutes. With over24 the hours may grow until the largest value is reached:
    // 5964:59:59 is 5964 * 3600 + 3599 = 21473999, and 5965 hours give 2147483647. An unknown unit
    // counts as minutes.
    const Case cases[] = {
        {23, 59, 59, tuSeconds, false, 86399},
        {24, 0, 0, tuSeconds, false, 8640000},
        {10, 30, 75, tuSeconds, false, 8640000},
        {10, 30, 75, tuSeconds, true, 8640000},
        {10, 60, 0, tuMinutes, false, 1440},
        {30, 0, 0, tuMinutes, true, 1800},
        {30, 0, 0, tuMinutes, false, 1440},
        {35791394, 0, 0, tuMinutes, true, 2147483647},
        {5964, 59, 59, tuSeconds, true, 21473999},
        {5965, 0, 0, tuSeconds, true, 2147483647},
        {-1, 0, 0, tuMinutes, false, -60},
        {23, 59, 0, static_cast<TTimeUnit>(7), false, 1439},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeTimeValue(c.h, static_cast<std::uint16_t>(c.m),
                                  static_cast<std::uint16_t>(c.s), c.unit, c.over24),
                  c.expected)
            << c.h << ":" << c.m << ":" << c.s;
}

TEST(TimeValue, DecodeAndText)
{
    std::uint16_t h = 9, m = 9, s = 9;
    // 90000 seconds are 25 hours; without over24 the full day drops out and 1:00:00 is left.
    DecodeTimeValue(90000, tuSeconds, h, m, s, false);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0);
    // The limit value and negative values decode to zeros, so the fields are set to 9 again before
    // each call.
    for (TTimeValue bad : {8640000, -1}) {
        h = m = s = 9;
        DecodeTimeValue(bad, tuSeconds, h, m, s, false);
        EXPECT_EQ(h + m + s, 0) << bad;
    }
    s = 7;
    DecodeTimeValue(61, tuMinutes, h, m, s, false);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(s, 7);  // minutes unit leaves the seconds alone

    EXPECT_EQ(TimeValueToStr(1439, tuMinutes, false), "23:59");
    // 1440 is the limit for minutes and has no text; one minute less is 23:59.
    EXPECT_EQ(TimeValueToStr(1440, tuMinutes, false), "");
    EXPECT_EQ(TimeValueToStr(3723, tuSeconds, false), "01:02:03");
    EXPECT_EQ(TimeValueToStr(2147483640, tuMinutes, true), "35791394:00");
    EXPECT_EQ(TimeValueToStrFmt(3723, 0), "010203");
    EXPECT_EQ(TimeValueToStrFmt(3723, 1), "");
    EXPECT_EQ(TimeValueToStrFmt(8640000, 0), "000000");
    EXPECT_EQ(MaxTimeValue(tuSeconds, true), 2147400000);
    EXPECT_EQ(TimeValueLimit(tuMinutes, false), 1440);
}

TEST(TimeValue, CurrentTimeFromTheClock)
{
    // 58.999 seconds must count as 58, since rounding up would move the time towards the next
    // minute.
    ScopedFixedClock clock({2024, 1, 31, 23, 59, 58, 999});
    EXPECT_EQ(CurrentTimeValue(tuMinutes), 23 * 60 + 59);
    EXPECT_EQ(CurrentTimeValue(tuSeconds), (23 * 60 + 59) * 60 + 58);
    EXPECT_EQ(TodayDayNumber(), Dn(31, 1, 2024));
}

TEST(IntToStrFill, FillsWithoutCutting)
{
    // The width is a minimum: a longer number such as 123 in width 2 stays whole.
    EXPECT_EQ(IntToStrFill(5, 3, '*'), "**5");
    EXPECT_EQ(IntToStrFill(123, 2, '0'), "123");
    EXPECT_EQ(IntToStrFill(7, 2, '0'), "07");
}

}  // namespace
