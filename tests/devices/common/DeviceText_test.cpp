// Text helpers of the device edge.
#include "deviceedge/DeviceText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

// Accepts an optional sign and digits up to the largest 32-bit value. One more (2147483648), a
// lone sign, a trailing space or a fraction is refused.
TEST(DeviceText, StrToIntTakesWholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool valid;
        // For refused texts this is 0, the value TryStrToInt is expected to give for them.
        std::int32_t value;
    } cases[] = {
        {"0", true, 0},           {"42", true, 42},   {"-7", true, -7},       {"+7", true, 7},
        {"2147483647", true, 2147483647}, {"", false, 0}, {"-", false, 0},    {"12a", false, 0},
        {"1 ", false, 0},         {"1.5", false, 0},  {"2147483648", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.valid) {
            EXPECT_EQ(devcommon::StrToInt(c.text), c.value);
        } else {
            // Caught by hand, since the message is checked as well as the exception's type.
            try {
                devcommon::StrToInt(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
        // Runs for valid and refused texts alike: "0" and "12a" both give 0, so this result alone
        // does not tell a caller whether the text was a number.
        EXPECT_EQ(devcommon::TryStrToInt(c.text), c.value);
    }
}

// A device's control byte in a text that is no number is quoted, never
// carried into the message as it came.
TEST(DeviceText, StrToIntQuotesControlBytes)
{
    try {
        devcommon::StrToInt("1\x15\x01ž");
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        // The doubled backslashes stand for visible characters: byte 0x15 appears as the four
        // characters \x15, while the two-byte letter ž is kept.
        EXPECT_EQ(std::string(e.what()), "'1\\x15\\x01ž' is not a valid integer value");
    }
}

TEST(DeviceText, ColumnsCountCharactersNotBytes)
{
    // Five characters in a width of 8 get three spaces in front.
    EXPECT_EQ(devcommon::PadLeft("12.50", 8), "   12.50");
    // A text wider than its column comes back whole; padding does not cut.
    EXPECT_EQ(devcommon::PadLeft("123456789", 4), "123456789");
    // Three letters but five bytes, as each Č or č takes two in UTF-8.
    EXPECT_EQ(devcommon::FirstChars("Čučoriedky", 3, devcommon::CodePage::UTF8), "Čuč");
    EXPECT_EQ(devcommon::FirstChars("abcdef", 3, devcommon::CodePage::CP1250), "abc");
    // On a single-byte page the cut is by bytes, so the same word needs three bytes here.
    EXPECT_EQ(devcommon::FirstChars("\xC8u\xE8oriedky", 3, devcommon::CodePage::CP852), "\xC8u\xE8");
    // Five letters in seven bytes: padding to 8 adds three spaces, where a byte count would add
    // one.
    EXPECT_EQ(devcommon::CutPad("Šťava", 8, devcommon::CodePage::UTF8), "Šťava   ");
    EXPECT_EQ(devcommon::CutPad("Šťava", 2, devcommon::CodePage::UTF8), "Šť");
    EXPECT_EQ(devcommon::CutPad("ab", 4, devcommon::CodePage::CP1250), "ab  ");
    // These three letters take 2 + 2 + 3 = 7 bytes, so a byte count would find the column of 5
    // already full and add nothing.
    EXPECT_EQ(devcommon::PadRight("ľŕ€", 5, devcommon::CodePage::UTF8), "ľŕ€  ");
    EXPECT_EQ(devcommon::PadRight("\xBE\xE0\x80", 5, devcommon::CodePage::CP1250), "\xBE\xE0\x80  ");
    // The space counts too, and the four-byte emoji counts once: 3 + 1 + 2 = 6.
    EXPECT_EQ(devcommon::LetterCount("ľŕ€ 中😀", devcommon::CodePage::UTF8), 6u);
    EXPECT_EQ(devcommon::LetterCount("\xBE\xE0\x80", devcommon::CodePage::CP852), 3u);
    // A cut never leaves half a letter on the UTF-8 page: "ý" stays whole.
    EXPECT_EQ(devcommon::FirstChars(std::string(39, 'a') + "ýb", 40, devcommon::CodePage::UTF8),
              std::string(39, 'a') + "ý");
}

TEST(DeviceText, LinesOfAnAnswerFile)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/info.txt";
    // Mixes all three line endings, has an empty line between two CR LF pairs, and ends without a
    // terminator.
    std::ofstream(file, std::ios::binary) << "a\r\nb\nc\rd\r\n\r\ne";
    bool opened = false;
    EXPECT_EQ(devcommon::LoadLines(file, opened), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_TRUE(opened);
    // A missing file gives no lines, as an empty one might; the opened flag is what reports the
    // failure.
    EXPECT_TRUE(devcommon::LoadLines(dir.path().toStdString() + "/none", opened).empty());
    EXPECT_FALSE(opened);

    std::int32_t number = -1;
    // The digits are joined across other characters: "0012" and "3" make 00123, read as 123. The
    // dash is not taken as a sign.
    EXPECT_TRUE(devcommon::DigitsNumber("UID-0012 3", number));
    EXPECT_EQ(number, 123);
    EXPECT_FALSE(devcommon::DigitsNumber("none", number));
    // Eleven nines do not fit into 32 bits, so the text is refused like one without digits.
    EXPECT_FALSE(devcommon::DigitsNumber("99999999999", number));
}

}  // namespace

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    // A plain number rather than the enum, so that a code outside the known pages, such as 9, can
    // be passed too.
    std::uint8_t codePage;
    std::string utf8;
};

// Found by GoogleTest through the argument's namespace; failures then show the case name instead
// of raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DeviceTextDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DeviceTextDecode, ReadsTheInstanceCodePageAsUtf8)
{
    // Page 3 is read as windows-1250, and so are 0 and 9. On page 4 a lead byte without its
    // continuation becomes U+FFFD, and control bytes are dropped: S, 0x01, N, 0x02 leaves "SN".
    EXPECT_EQ(devcommon::DeviceTextToUtf8(GetParam().bytes, GetParam().codePage), GetParam().utf8);
}

// "Žľť čô ř ů €" and friends as each code page writes them.
INSTANTIATE_TEST_SUITE_P(
    Letters, DeviceTextDecode,
    ::testing::Values(
        DecodeCase{"Cp1250", "\x8E\xBE\x9D \xE8\xF4 \xF8 \xF9 \x80 \x96", 3, "Žľť čô ř ů € –"},
        DecodeCase{"NoneReadsAsCp1250", "Nespr\xE1vna hodnota PKP", 0, "Nesprávna hodnota PKP"},
        DecodeCase{"UnknownCodeReadsAsCp1250", "Neplatn\xFD podpis", 9, "Neplatný podpis"},
        DecodeCase{"Cp852", "\xA6\x96 \x9F\x93 \xFD \x85", 2, "Žľ čô ř ů"},
        DecodeCase{"Utf8Page", "\xC5\xBD\xC4\xBE \xE2\x82\xAC", 4, "Žľ €"},
        DecodeCase{"BrokenUtf8BecomesReplacement", "A\xC5", 4, "A\xEF\xBF\xBD"},
        DecodeCase{"ControlBytesDropped", std::string("S\x01N\x02", 4) + "\x8A", 3, "SNŠ"}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct WrapCase {
    const char* name;
    std::vector<std::string> source;
    // Counted in letters, not bytes.
    int width;
    devcommon::TDeviceCodePage codePage;
    std::vector<std::string> lines;
};

class DeviceTextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(DeviceTextWrap, CountsLettersAndNeverSplitsOne)
{
    std::vector<std::string> lines;
    // The result comes back through the last argument, which starts out empty here.
    devcommon::WrapLetters(GetParam().source, GetParam().width, GetParam().codePage, lines);
    EXPECT_EQ(lines, GetParam().lines);
}

// Seven letters at width 3 give pieces of 3, 3 and 1. In the last case the empty source line
// yields no output line, and "čaj" is not joined with the text after it.
INSTANTIATE_TEST_SUITE_P(
    Letters, DeviceTextWrap,
    ::testing::Values(
        // windows-1250: one byte is one letter.
        WrapCase{"Cp1250Words", {"\x8Elt\xE1 \x9Aunka"}, 5, devcommon::CodePage::CP1250, {"\x8Elt\xE1", "\x9Aunka"}},
        // 852 too.
        WrapCase{"Cp852Words", {"\xA6lt\xA0 \xE7unka"}, 5, devcommon::CodePage::CP852, {"\xA6lt\xA0", "\xE7unka"}},
        // UTF-8 letters of two and three bytes count once: "žltá šunka €" in lines of 5 letters.
        WrapCase{"Utf8Words", {"žltá šunka €"}, 5, devcommon::CodePage::UTF8, {"žltá", "šunka", "€"}},
        // A word longer than the line is cut between letters, never inside one.
        WrapCase{"Utf8LongWord", {"ďďďďďďď"}, 3, devcommon::CodePage::UTF8, {"ďďď", "ďďď", "ď"}},
        WrapCase{"Utf8SeveralLines", {"čaj", "", "ôsmy ťah"}, 4, devcommon::CodePage::UTF8, {"čaj", "ôsmy", "ťah"}}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(DeviceText, UnconvertedTextsGoInWindows1250OrStayUtf8OnTheUtf8Page)
{
    // á, € and – each have a single windows-1250 byte; 中 has none and becomes a question mark.
    EXPECT_EQ(devcommon::NativeText("Záruka € – 中", 3), "Z\xE1ruka \x80 \x96 ?");
    // Page 2 also gets the windows-1250 byte 0xE1 for á, although 852 writes that letter as 0xA0.
    EXPECT_EQ(devcommon::NativeText("Záruka", 2), "Z\xE1ruka");
    EXPECT_EQ(devcommon::NativeText("Záruka", 0), "Z\xE1ruka");
    // On page 4 the text passes unchanged, so 中 survives.
    EXPECT_EQ(devcommon::NativeText("Záruka 中", 4), "Záruka 中");
}

}  // namespace
