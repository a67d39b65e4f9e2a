// The device edge's code pages and amount rounding: what a text becomes on
// each page, the stand-ins for characters a page lacks, and the rounding
// every family's settings use.
#include "deviceedge/DeviceCodePage.h"
#include "deviceedge/RoundCfg.h"
#include "library/CZCnvStr.h"

#include "common/AmountText.h"
#include <gtest/gtest.h>

#include <string>

namespace {

using devcommon::CodePage::CP1250;
using devcommon::CodePage::CP852;
using devcommon::CodePage::MJK;
using devcommon::CodePage::None;
using devcommon::CodePage::UTF8;

using testamount::C;

}  // namespace

TEST(RoundAmount, RoundsRemainderAwayFromZeroAtTheBorder)
{
    struct Case {
        const char* amount;
        const char* step;
        double border;
        bool inclusive;
        const char* expected;
    };
    const Case cases[] = {
        {"-0.70", "1.00", 0.50, true, "-1.00"}, {"0.70", "1.00", 0.50, true, "1.00"},
        {"1.49", "1.00", 0.50, true, "1.00"},   {"1.50", "1.00", 0.50, false, "1.00"},
        {"1.50", "1.00", 0.50, true, "2.00"},   {"2.50", "1.00", 0.50, true, "3.00"},
        {"-2.50", "1.00", 0.50, true, "-3.00"}, {"2.00", "1.00", 0.0, true, "3.00"},
        {"2.00", "1.00", 0.0, false, "2.00"},   {"1.005", "0.01", 0.005, true, "1.01"},
        {"1.0049", "0.01", 0.005, true, "1.00"}, {"1.01", "0.05", 0.0, false, "1.05"},
        {"7.77", "0", 0.5, true, "7.77"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(devcfg::RoundAmount(C(c.amount), C(c.step), c.border, c.inclusive), C(c.expected))
            << c.amount << " step " << c.step;
}

TEST(RoundAmount, CountsStepsBeyondThirtyTwoBits)
{
    // 900 million in steps of one hundredth: 9e10 steps.
    const Currency amount = Currency::fromRaw(9'000'000'000'000LL + 60);
    EXPECT_EQ(devcfg::RoundAmount(amount, C("0.01"), 0.005, true), Currency::fromRaw(9'000'000'000'100LL));
}

TEST(DeviceCodePage, CutsSingleBytePagesAndKeepsUtf8Whole)
{
    const std::string longText(300, 'a');
    EXPECT_EQ(devcommon::ToDeviceCodePage(longText, devcommon::CodePage::CP1250).size(), 255u);
    EXPECT_EQ(devcommon::ToDeviceCodePage(longText, devcommon::CodePage::UTF8), longText);
    EXPECT_EQ(devcommon::ToDeviceCodePage("Čaj žltý", devcommon::CodePage::None), "Caj zlty");
    EXPECT_EQ(devcommon::ToDeviceCodePage("Čaj", devcommon::CodePage::CP1250), "\xC8" "aj");
    EXPECT_EQ(devcommon::ToDeviceCodePage("Čaj", devcommon::CodePage::UTF8), "Čaj");
    // A code page outside the table is treated as none.
    EXPECT_EQ(devcommon::ToDeviceCodePage("Čaj", 9), "Caj");
    // National letters count as one character each.
    std::string national;
    for (int i = 0; i < 300; ++i)
        national += "č";
    EXPECT_EQ(devcommon::ToDeviceCodePage(national, devcommon::CodePage::CP1250).size(), 255u);
}

namespace {

struct StandInCase {
    const char* name;
    devcommon::TDeviceCodePage codePage;
    std::string text;   // UTF-8, as the program holds it
    std::string bytes;  // what the device gets
};

void PrintTo(const StandInCase& c, std::ostream* os) { *os << c.name; }

class DeviceCodePageStandIn : public testing::TestWithParam<StandInCase> {};

// A character the device's single-byte page has no place for becomes a plain
// stand-in, never another letter of that page; the national letters keep
// their places.
TEST_P(DeviceCodePageStandIn, ReplacesWhatThePageLacks)
{
    EXPECT_EQ(devcommon::ToDeviceCodePage(GetParam().text, GetParam().codePage), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DeviceCodePageStandIn,
    testing::Values(
        // "–" was 96h, which an 852 printer prints as "ľ"; "€" was 80h ("Ç").
        StandInCase{"EnDashAndEuroOn852", CP852, "Čaj – 2 €, ľad", "\xAC" "aj - 2 EUR, \x96" "ad"},
        StandInCase{"EnDashAndEuroOnMJK", MJK, "Čaj – 2 €", "\x80" "aj - 2 EUR"},
        StandInCase{"EnDashAndEuroOnNone", None, "Čaj – 2 €", "Caj - 2 EUR"},
        // Other characters of windows-1250 the page lacks: a question mark.
        StandInCase{"QuotesAndPolishOn852", CP852, "„ą“", "???"},
        // Letters no page holds are a question mark already in windows-1250.
        StandInCase{"ChineseOn852", CP852, "中😀", "??"},
        // windows-1250 has them all.
        StandInCase{"EnDashAndEuroIn1250", CP1250, "Čaj – 2 €", "\xC8" "aj \x96 2 \x80"},
        StandInCase{"EnDashAndEuroInUtf8", UTF8, "Čaj – 2 € 中", "Čaj – 2 € 中"},
        // The table's own letters: all 17 Slovak and Czech lower-case letters on 852.
        StandInCase{"LettersOn852", CP852, "áčďéěíľňóôřšťúůýž",
                    "\xA0\x9F\xD4\x82\xD8\xA1\x96\xE5\xA2\x93\xFD\xE7\x9C\xA3\x85\xEC\xA7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceCodePage, StandInsComeAfterTheCutTo255Characters)
{
    // 254 letters and a euro sign: the sign is the 255th character and stands in whole.
    const std::string text = std::string(254, 'a') + "€" + "b";
    EXPECT_EQ(devcommon::ToDeviceCodePage(text, CP852), std::string(254, 'a') + "EUR");
}

TEST(DeviceCodePage, ReadingBackIsNotChanged)
{
    // 852 to windows-1250 (the printers' answers) keeps its bytes beyond the table.
    EXPECT_EQ(ConvertCodePage("\xAC\x96\xDB", CP852, CP1250), "\xC8\xBE\xDB");
    EXPECT_EQ(ConvertCodePage("\x96\x80", CP1250, CP1250), "\x96\x80");
}

TEST(DeviceCodePage, UnconvertedTextsGoInWindows1250OrStayUtf8)
{
    EXPECT_EQ(devcommon::NativeText("Záruka € – 中", CP852), "Z\xE1ruka \x80 \x96 ?");
    EXPECT_EQ(devcommon::NativeText("Záruka € – 中", UTF8), "Záruka € – 中");
}

}  // namespace
