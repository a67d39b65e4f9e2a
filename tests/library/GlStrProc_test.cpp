#include "library/Fce32.h"
#include "library/GlStrProc.h"
#include "platform/IniFile.h"

#include "CommaLocale.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StrLeftRight, CutTable)
{
    struct Case { const char* text; int n; const char* left; const char* right; };
    const Case cases[] = {
        {"abcdef", 3, "abc", "def"},
        {"abcdef", 2, "ab", "ef"},
        {"abcdef", 6, "abcdef", "abcdef"},
        {"abcdef", 10, "abcdef", "abcdef"},
        {"abcdef", 0, "", ""},
        {"abcdef", -1, "", ""},
        {"", 3, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrLeft(c.text, c.n), c.left) << c.text << " " << c.n;
        EXPECT_EQ(StrRight(c.text, c.n), c.right) << c.text << " " << c.n;
    }
}

TEST(Padding, FillsButNeverCuts)
{
    EXPECT_EQ(PadLeftChr("123", '0', 5), "00123");
    EXPECT_EQ(PadLeftChr("123", '0', 2), "123");
    EXPECT_EQ(PadLeftChr("", '*', 3), "***");
    EXPECT_EQ(PadRightChr("ab", ' ', 4), "ab  ");
    EXPECT_EQ(PadRightChr("abcdef", ' ', 4), "abcdef");
    // Device blocks are padded with zero bytes.
    EXPECT_EQ(PadRightChr("ab", '\0', 4), std::string("ab\0\0", 4));
}

TEST(Padding, CountsBytesOfDeviceTexts)
{
    // "Čaj" in code page 1250 is three bytes and fills a 5-byte field with two blanks.
    EXPECT_EQ(PadRightChr("\xC8" "aj", ' ', 5), "\xC8" "aj  ");
}

TEST(ShortString, CutsByCharactersNeverInsideASequence)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "č";  // two bytes each
    const std::string cut = ShortString(text);
    EXPECT_EQ(Utf8Length(cut), 255u);
    EXPECT_EQ(cut.size(), 510u);
    EXPECT_EQ(Utf8Left("ab\xC4\x8D" "d", 3), "ab\xC4\x8D");
    EXPECT_EQ(ShortString("short"), "short");
}

TEST(FloatToStrSep, FixedFormatWithChosenSeparator)
{
    EXPECT_EQ(FloatToStrFSep(ffFixed, 15, 4, 1234.5L, '.'), "1234.5000");
    EXPECT_EQ(FloatToStrFSep(ffFixed, 15, 4, 1234.5L, ','), "1234,5000");
    EXPECT_EQ(FloatToStrFSep(ffFixed, 15, 2, -0.004L, '.'), "0.00");
    EXPECT_EQ(FloatToStrFSep(ffFixed, 15, 0, 0.6L, '.'), "1");
    EXPECT_EQ(FloatToStrFSep(ffFixed, 15, 2, 2.675L, '.'), "2.68");
}

TEST(FloatToStrSep, GeneralAndExponentFormats)
{
    struct Case { long double value; const char* text; };
    const Case general[] = {
        {0.0L, "0"}, {1.5L, "1.5"}, {-2.0L, "-2"}, {100.0L, "100"}, {0.0001L, "0.0001"},
        {1e20L, "1E20"}, {1.5e-7L, "1.5E-7"}, {123456789012.3456L, "123456789012.346"},
    };
    for (const Case& c : general)
        EXPECT_EQ(FloatToStrSep(false, ffGeneral, 0, c.value, 0, '.'), c.text);
    EXPECT_EQ(FloatToStrFSep(ffExponent, 4, 3, 1234.5L, '.'), "1.235E+003");
    EXPECT_EQ(FloatToStrFSep(ffExponent, 3, 2, -0.0125L, ','), "-1,25E-02");
}

TEST(FloatToStrSep, SameTextUnderACommaLocale)
{
    testing_locale::ScopedCommaLocale comma;
    RecordProperty("c_locale_with_decimal_comma", comma.cLocaleActive() ? "yes" : "no");
    EXPECT_EQ(FloatToStrFSep(ffFixed, 15, 4, 1234.5L, '.'), "1234.5000");
    EXPECT_EQ(FloatToStrSep(false, ffGeneral, 0, 0.25L, 0, '.'), "0.25");
}

TEST(FloatToStrSep, NumberFormatGroupsWithTheUsersSeparator)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    EXPECT_EQ(GetDecimalSeparator(), ',');
    EXPECT_EQ(FloatToStrFSep(ffNumber, 15, 2, 1234567.891L, ','), "1" + GetThousandSeparator() + "234"
                                                                     + GetThousandSeparator() + "567,89");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(GetDecimalSeparator(), '.');
    EXPECT_EQ(GetThousandSeparator(), ",");
    EXPECT_EQ(FloatToStrFSep(ffNumber, 15, 1, -1234.5L, '.'), "-1,234.5");
    QLocale::setDefault(previous);
}

class IniEnumTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::TIniFile ini{dir.filePath("form.ini").toStdString(), LumoIniMaxBytes};
    const std::vector<std::string> names{"Ne", "Ano"};
    const std::vector<int> values{0, 1};
};

TEST_F(IniEnumTest, ReadsNamesWithoutCaseOfLatinLetters)
{
    ASSERT_TRUE(ini.WriteString("Form", "Visible", "ano"));
    ASSERT_TRUE(ini.WriteString("Form", "Odd", "maybe"));
    EXPECT_EQ(ReadIniEnum(ini, "Form", "Visible", names, values, 7), 1);
    EXPECT_EQ(ReadIniEnum(ini, "Form", "Odd", names, values, 7), 7);
    EXPECT_EQ(ReadIniEnum(ini, "Form", "Missing", names, values, 7), 7);
}

TEST_F(IniEnumTest, WritesTheNameOfAKnownValueOnly)
{
    EXPECT_TRUE(WriteIniEnum(ini, "Form", "Visible", values, names, 1));
    EXPECT_EQ(ini.ReadString("Form", "Visible", ""), "Ano");
    EXPECT_TRUE(WriteIniEnum(ini, "Form", "Visible", values, names, 2));
    EXPECT_EQ(ini.ReadString("Form", "Visible", ""), "Ano");
}

}  // namespace
