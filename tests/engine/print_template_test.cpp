// The template language of the callers' print templates.
#include <gtest/gtest.h>

#include "engine/LumoConvertor.h"
#include "engine/LumoEngineTexts.h"
#include "engine/LumoFormatPrintTextProcs.h"
#include "framework/FakeModelFamily.h"
#include "framework/LumoCfg.h"

namespace {

// Collects the three outputs of one FormatPrintText call. After a failed expansion, text still
// holds what was written before the stop, so tests can check partial output together with the
// error.
struct Expansion {
    std::string text;
    int error = 0;
    int position = 0;
};

// A few variables of the item line.
Expansion Expand(const std::string& templateText, int codePage = 3)
{
    // Names and values are paired by index, so an entry added to one list must go in at the same
    // place in the other.
    const std::vector<std::string> names = {"itQuant", "itPrice", "itUnName", "itDesc", "itShDesc", "title"};
    const TLumoTemplateValues values = {
        TLumoTemplateValue::Number(2.5L),
        TLumoTemplateValue::Number(12.5L),
        TLumoTemplateValue::Text("kg"),
        TLumoTemplateValue::Text("Cokolada horka 100 g"),  // 20 characters
        TLumoTemplateValue::Text("short"),
        TLumoTemplateValue::Text("\xC8" "aj"),  // "Čaj" in windows-1250
    };
    Expansion result;
    FormatPrintText(names, values, templateText, codePage, true, result.text, result.error, result.position);
    return result;
}

}  // namespace

TEST(PrintTemplate, ValuesWithWidthsAndAlignment)
{
    // Text takes a width, MINn to pad or MAXn to cut: MAX14 keeps 14 of the 20 characters of
    // itDesc. Centring "kg" in 5 leaves three spaces, one in front and two behind. For numbers,
    // 8:3 means width and decimals, so 2.500 gets three leading spaces; 2.5 without decimals
    // rounds to 3, and 12.5 does not fit width 1, so it turns into exponent form. Names match in
    // either case.
    const std::pair<const char*, const char*> cases[] = {
        {"#itQuant:8:3@R#", "   2.500"},
        {"#itPrice#", "12.50"},
        {"#itUnName:5@R#", "kg   "},
        {"#itUnName:5@L#", "kg   "},
        {"#itUnName:MIN4@R#", "kg  "},
        {"#itUnName:MAX1@R#", "k"},
        {"#itUnName:6:0@C#", "  kg  "},
        {"#itUnName:5:0@C#", " kg  "},
        {"#itUnName:6:0@P#", "    kg"},
        {"#itDesc:MAX14@L#", "Cokolada horka"},
        {"#ITDESC:MAX4#", "Coko"},
        {"[#itUnName#]", "[kg]"},
        {"#itQuant:1:0#", "3"},
        {"#itPrice:1:0#", "1E+1"},
    };
    for (const auto& [templateText, expected] : cases) {
        const Expansion e = Expand(templateText);
        EXPECT_EQ(e.text, expected) << templateText;
        EXPECT_EQ(e.error, 0) << templateText;
    }
}

TEST(PrintTemplate, ControlWords)
{
    // TABTO pads the line up to a column and adds nothing once the text is past it, as with seven
    // letters and column 3. D takes a decimal code and H a hex one; a code above 255 wraps, so 321
    // - 256 = 65 gives "A".
    const std::pair<const char*, const char*> cases[] = {
        {"abc<TABTO:6>x", "abc   x"}, {"abcdefg<TABTO:3>x", "abcdefgx"}, {"<LINE:5>", "-----"},
        {"<LINE:3:*>", "***"},       {"<LINE:0>", ""},                  {"<D65><H41>", "AA"},
        {"a<CRLF>b", "a\r\nb"},      {"<cr><LF><ESC>", "\r\n\x1B"},     {"<D321>", "A"},
        {"x<CR>y>", "x\ry\r"},  // a stray ">" repeats the last control word
    };
    for (const auto& [templateText, expected] : cases) {
        const Expansion e = Expand(templateText);
        EXPECT_EQ(e.text, expected) << templateText;
        EXPECT_EQ(e.error, 0) << templateText;
    }
}

TEST(PrintTemplate, QuotedLiterals)
{
    // Inside quotes the # and < marks are plain text, and a doubled quote yields one quote. A
    // variable with no closing # yields nothing.
    EXPECT_EQ(Expand("\"#1 <a>\" x").text, "#1 <a> x");
    EXPECT_EQ(Expand("\"say \"\"hi\"\"\"").text, "say \"hi\"");
    EXPECT_EQ(Expand("open #itDesc").text, "open ");
}

TEST(PrintTemplate, ErrorsStopTheExpansion)
{
    struct Case {
        const char* templateText;
        const char* text;
        int error;
        int position;
    };
    // Positions count from 1 and point at the opening mark: in "ab#itUnName@X#rest" the # is the
    // third character. A bad format still writes the value before stopping with -4, while an
    // unknown name writes nothing and gives -1.
    const Case cases[] = {
        {"a#nope#b", "a", -1, 2},
        {"ab#itUnName@X#rest", "abkg", -4, 3},
        // 16 characters between the marks: the letter after "@" is lost.
        {"#itShDesc:MAX40@L#rest", "short", -4, 1},
        {"#itUnName:4x#rest", "kg  ", -4, 1},
        {"x<BOGUS>y", "x", -2, 2},
        {"x<>y", "x", -2, 2},
        {"x<LINE:a>y", "x", -2, 2},
        {"x<TABTO:a>y", "x", -4, 2},
        {"x>y", "x", -2, 0},
        {"<Dx>", "", -2, 1},
    };
    for (const Case& c : cases) {
        const Expansion e = Expand(c.templateText);
        EXPECT_EQ(e.text, c.text) << c.templateText;
        EXPECT_EQ(e.error, c.error) << c.templateText;
        // A zero position in the table means it is not checked, as for the stray ">" with no
        // earlier control word to repeat.
        if (c.position) {
            EXPECT_EQ(e.position, c.position) << c.templateText;
        }
    }
}

TEST(PrintTemplate, LiteralLettersAreFoldedIntoTheDevicePage)
{
    // The literal is split because "a" is also a hex digit and would otherwise be read as part of
    // the \xC8 escape.
    const std::string literal = "\xC8" "a\xF9";  // "Čaů" in windows-1250
    EXPECT_EQ(Expand(literal, 0).text, "Cau");
    EXPECT_EQ(Expand(literal, 1).text, "\x80" "a\x96");
    EXPECT_EQ(Expand(literal, 2).text, "\xAC" "a\x85");
    EXPECT_EQ(Expand(literal, 3).text, literal);
    // The firmware's own codes for "Ü" and "ŕ" in 852.
    EXPECT_EQ(Expand("\xDC\xE0", 2).text, "\xEB\xEF");
    // A character the page lacks is a plain stand-in, never another letter
    // (96h, the en dash, is "ľ" on 852; 84h, the low quote, "ä").
    for (const int page : {0, 1, 2})
        EXPECT_EQ(Expand("5 \x80 \x96 \x84", page).text, "5 EUR - ?") << page;
    // A value is converted by the code-page routine, not the template table.
    EXPECT_EQ(Expand("#title#", 0).text, "Caj");
}

TEST(PrintTemplate, SplitLines)
{
    // CR, LF and CRLF each count as one break. A break at the end adds no extra line, yet a lone
    // "\n" still gives one empty line.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},
        {"\n", {""}},
    };
    for (const auto& [text, expected] : cases) {
        // The old entry shows that SplitLines replaces the vector's contents, even for empty
        // input.
        std::vector<std::string> lines = {"old"};
        TLumoConvertor::SplitLines(text, lines);
        EXPECT_EQ(lines, expected) << text;
    }
}

TEST(PrintTemplate, ApplyTemplateGivesTheInstancePage)
{
    fake::Register();
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "/in/", "/out/", "/tmp/", "/arch/");
    TLumoConvertor convertor(cfg);
    fake::Instance instance(&cfg);
    // Sized from the convertor's own name list, since values are looked up by index; the 17 below
    // depends on that list's order.
    TLumoTemplateValues values(convertor.variableNames().size(), TLumoTemplateValue::Text(""));
    values[17] = TLumoTemplateValue::Text("\xC8" "aj");  // itDesc
    // The template literal is UTF-8 while the value is windows-1250, and both must come out in the
    // instance's page.
    const std::pair<TLumoCodePage, std::string> cases[] = {
        {LumoCodePage::None, "C Caj"}, {LumoCodePage::CP1250, "\xC8 \xC8" "aj"}, {LumoCodePage::UTF8, "Č Čaj"},
        {LumoCodePage::MJK, "\x80 \x80" "aj"}};
    // EXPECT lets the test carry on after a mismatch, so Unregister is still reached; a failing
    // ASSERT would return before it.
    for (const auto& [page, expected] : cases) {
        instance.SetCodePage(page);
        EXPECT_EQ(convertor.ApplyTemplate("Č #itDesc#", values, instance), expected) << int(page);
    }
    fake::Unregister();
}

TEST(EngineTexts, ResourceIdsDoNotClashWithOtherTables)
{
    EXPECT_EQ(LumoEngineResText(LumoEngineText::CommandNotSupported), "Zařízení příkaz nepodporuje.");
    EXPECT_TRUE(platform::ResourceIdClashes().empty());
}
