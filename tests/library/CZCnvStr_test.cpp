#include "library/CZCnvStr.h"

#include <gtest/gtest.h>

namespace {

// Every national character with its byte in 1250, MJK, 852 and the plain byte.
struct Row { unsigned char cp1250, mjk, cp852, none; };
const Row kRows[] = {
    {0xC8, 0x80, 0xAC, 0x43}, {0xFC, 0x81, 0x81, 0x75}, {0xE9, 0x82, 0x82, 0x65},
    {0xEF, 0x83, 0xD4, 0x64}, {0xE4, 0x84, 0x84, 0x61}, {0xCF, 0x85, 0xD2, 0x44},
    {0x8D, 0x86, 0x9B, 0x54}, {0xE8, 0x87, 0x9F, 0x63}, {0xEC, 0x88, 0xD8, 0x65},
    {0xCC, 0x89, 0xB7, 0x45}, {0xC5, 0x8A, 0x91, 0x4C}, {0xCD, 0x8B, 0xD6, 0x49},
    {0xBE, 0x8C, 0x96, 0x6C}, {0xE5, 0x8D, 0x92, 0x6C}, {0xC4, 0x8E, 0x8E, 0x41},
    {0xC1, 0x8F, 0xB5, 0x41}, {0xC9, 0x90, 0x90, 0x45}, {0x9E, 0x91, 0xA7, 0x7A},
    {0x8E, 0x92, 0xA6, 0x5A}, {0xF4, 0x93, 0x93, 0x6F}, {0xF6, 0x94, 0x94, 0x6F},
    {0xD3, 0x95, 0xE0, 0x4F}, {0xF9, 0x96, 0x85, 0x75}, {0xDA, 0x97, 0xE9, 0x55},
    {0xFD, 0x98, 0xEC, 0x79}, {0xD6, 0x99, 0x99, 0x4F}, {0xDC, 0x9A, 0x9A, 0x55},
    {0x8A, 0x9B, 0xE6, 0x53}, {0xBC, 0x9C, 0x95, 0x4C}, {0xDD, 0x9D, 0xED, 0x59},
    {0xD8, 0x9E, 0xFC, 0x52}, {0x9D, 0x9F, 0x9C, 0x74}, {0xE1, 0xA0, 0xA0, 0x61},
    {0xED, 0xA1, 0xA1, 0x69}, {0xF3, 0xA2, 0xA2, 0x6F}, {0xFA, 0xA3, 0xA3, 0x75},
    {0xF2, 0xA4, 0xE5, 0x6E}, {0xD2, 0xA5, 0xD5, 0x4E}, {0xD9, 0xA6, 0xDE, 0x55},
    {0xD4, 0xA7, 0xE2, 0x4F}, {0x9A, 0xA8, 0xE7, 0x73}, {0xF8, 0xA9, 0xFD, 0x72},
    {0xE0, 0xAA, 0xEA, 0x72}, {0xC0, 0xAB, 0xE8, 0x52}, {0xA7, 0xAD, 0xF5, 0x15},
    {0x97, 0xC4, 0xC4, 0xC4}, {0xB0, 0xB0, 0xF8, 0xB0},
};

std::string Byte(unsigned char b) { return std::string(1, static_cast<char>(b)); }

TEST(ConvertCodePage, EveryRowFrom1250)
{
    for (const Row& r : kRows) {
        const std::string in = Byte(r.cp1250);
        EXPECT_EQ(ConvertCodePage(in, cp1250, cpMJK), Byte(r.mjk)) << std::hex << int(r.cp1250);
        EXPECT_EQ(ConvertCodePage(in, cp1250, cp852), Byte(r.cp852)) << std::hex << int(r.cp1250);
        EXPECT_EQ(ConvertCodePage(in, cp1250, cpNone), Byte(r.none)) << std::hex << int(r.cp1250);
    }
}

TEST(ConvertCodePage, EveryRowBackTo1250)
{
    for (const Row& r : kRows) {
        EXPECT_EQ(ConvertCodePage(Byte(r.mjk), cpMJK, cp1250), Byte(r.cp1250)) << std::hex << int(r.mjk);
        EXPECT_EQ(ConvertCodePage(ConvertCodePage(Byte(r.cp1250), cp1250, cp852), cp852, cp1250),
                  Byte(r.cp1250));
    }
}

TEST(ConvertCodePage, PlainLettersForDevicesWithoutCodePage)
{
    // "Příliš žluťoučký kůň" in 1250 bytes.
    const std::string text = "P\xF8\xEDli\x9A \x9Elu\x9Dou\xE8k\xFD k\xF9\xF2";
    EXPECT_EQ(ConvertCodePage(text, cp1250, cpNone), "Prilis zlutoucky kun");
}

TEST(ConvertCodePage, OtherBytesPassAndEqualCodesCopy)
{
    EXPECT_EQ(ConvertCodePage("\x85", cp852, cp1250), "\xF9");
    // Beyond the table, bytes of another source page pass unchanged.
    EXPECT_EQ(ConvertCodePage("\xDB" "abc", cp852, cpMJK), "\xDB" "abc");
    const std::string text = "\xC8\x80\x01 x";
    EXPECT_EQ(ConvertCodePage(text, cp1250, cp1250), text);
    EXPECT_EQ(ConvertCodePage(text, cpNone, cpNone), text);
    EXPECT_EQ(ConvertCodePage("", cp1250, cp852), "");
    EXPECT_EQ(ConvertCodePage(std::string(255, '\xC8'), cp1250, cpMJK), std::string(255, '\x80'));
    EXPECT_EQ(ConvertCodePage(std::string("a\0\xC8", 3), cp1250, cpMJK), "a");
}

// A windows-1250 character the target page has no place for would print as
// another letter there (84h, the low double quote, is "ä" on MJK and 852; 96h,
// the en dash, is "ľ" on 852): it becomes a plain stand-in.
TEST(ConvertCodePage, CharactersThePageLacksStandIn)
{
    for (const std::uint8_t target : {cpNone, cpMJK, cp852}) {
        EXPECT_EQ(ConvertCodePage("\x84" "abc\x93", cp1250, target), "?abc?") << int(target);
        EXPECT_EQ(ConvertCodePage("1\x96" "2", cp1250, target), "1-2") << int(target);
        EXPECT_EQ(ConvertCodePage("5 \x80", cp1250, target), "5 EUR") << int(target);
    }
    // The table's letters keep their places.
    EXPECT_EQ(ConvertCodePage("\xC8\x96", cp1250, cp852), "\xAC-");
}

TEST(ConvertCodePage, UnsupportedPairsLeaveTheText)
{
    EXPECT_EQ(ConvertCodePage("\xC8", cpNone, cp1250), "\xC8");
    EXPECT_EQ(ConvertCodePage("\xC8", 4, cp1250), "\xC8");
    EXPECT_EQ(ConvertCodePage("\xC8", cp1250, 4), "\xC8");
}

}  // namespace
