// Text helpers of the device edge.
#include "devices/common/DeviceText.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace {

TEST(DeviceText, StrToIntTakesWholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool valid;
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
            try {
                devcommon::StrToInt(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
        EXPECT_EQ(devcommon::TryStrToInt(c.text), c.value);
    }
}

TEST(DeviceText, ColumnsCountCharactersNotBytes)
{
    EXPECT_EQ(devcommon::PadLeft("12.50", 8), "   12.50");
    EXPECT_EQ(devcommon::PadLeft("123456789", 4), "123456789");
    EXPECT_EQ(devcommon::FirstChars("Čučoriedky", 3, true), "Čuč");
    EXPECT_EQ(devcommon::FirstChars("abcdef", 3, false), "abc");
    EXPECT_EQ(devcommon::CutPad("Šťava", 8, true), "Šťava   ");
    EXPECT_EQ(devcommon::CutPad("Šťava", 2, true), "Šť");
    EXPECT_EQ(devcommon::CutPad("ab", 4, false), "ab  ");
    EXPECT_EQ(devcommon::NativeText("Šťava"), "\x8A\x9D" "ava");
}

TEST(DeviceText, LinesOfAnAnswerFile)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/info.txt";
    std::ofstream(file, std::ios::binary) << "a\r\nb\nc\rd\r\n\r\ne";
    bool opened = false;
    EXPECT_EQ(devcommon::LoadLines(file, opened), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(devcommon::LoadLines(dir.path().toStdString() + "/none", opened).empty());
    EXPECT_FALSE(opened);

    std::int32_t number = -1;
    EXPECT_TRUE(devcommon::DigitsNumber("UID-0012 3", number));
    EXPECT_EQ(number, 123);
    EXPECT_FALSE(devcommon::DigitsNumber("none", number));
    EXPECT_FALSE(devcommon::DigitsNumber("99999999999", number));
}

}  // namespace
