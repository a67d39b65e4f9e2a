#include "installer/Parser.h"
#include "installer/CodePage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace installer;

namespace {

struct Tok {
    TTokenKind Kind;
    std::string Text;
    bool operator==(const Tok& o) const { return Kind == o.Kind && Text == o.Text; }
};

std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << int(t.Kind) << ":'" << t.Text << "'"; }

std::vector<Tok> Lex(const std::string& text)
{
    TParser p(text);
    std::vector<Tok> out;
    for (;;) {
        const TTokenKind k = p.NextToken();
        if (k == tkEnd)
            break;
        out.push_back({k, k == tkError ? p.ErrorText() : p.Token()});
        if (k == tkError)
            break;
    }
    return out;
}

struct LexCase {
    std::string Text;
    std::vector<Tok> Tokens;
};

class LexerTokens : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, SplitsTextIntoTokens)
{
    EXPECT_EQ(Lex(GetParam().Text), GetParam().Tokens) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LexerTokens, ::testing::Values(
    LexCase{"", {}},
    LexCase{"  \t\r\n // note\n /* block\n */ ", {}},
    LexCase{"a==b", {{tkIdent, "a"}, {tkEqual, ""}, {tkIdent, "b"}}},
    LexCase{"a=-1", {{tkIdent, "a"}, {tkAssign, ""}, {tkMinus, ""}, {tkInteger, "1"}}},
    LexCase{"x+++y", {{tkIdent, "x"}, {tkIncrement, ""}, {tkPlus, ""}, {tkIdent, "y"}}},
    LexCase{"<= < >= > != ! -- - ++ + , ; ( ) { } & | ^ % * /",
            {{tkLessEqual, ""}, {tkLess, ""}, {tkGreaterEqual, ""}, {tkGreater, ""}, {tkNotEqual, ""},
             {tkNot, ""}, {tkDecrement, ""}, {tkMinus, ""}, {tkIncrement, ""}, {tkPlus, ""}, {tkComma, ""},
             {tkSemicolon, ""}, {tkOpenParen, ""}, {tkCloseParen, ""}, {tkOpenBrace, ""}, {tkCloseBrace, ""},
             {tkAnd, ""}, {tkOr, ""}, {tkXor, ""}, {tkPercent, ""}, {tkStar, ""}, {tkSlash, ""}}},
    LexCase{"if else while return If _x9 a_B", {{tkIf, ""}, {tkElse, ""}, {tkWhile, ""}, {tkReturn, ""},
                                                {tkIdent, "If"}, {tkIdent, "_x9"}, {tkIdent, "a_B"}}},
    LexCase{"$ff 0x1A 0X 12abc 007", {{tkInteger, "$ff"}, {tkInteger, "0x1A"}, {tkInteger, "0X"},
                                      {tkInteger, "12"}, {tkIdent, "abc"}, {tkInteger, "007"}}},
    LexCase{"$ ", {{tkInteger, "$"}}},
    LexCase{"\"C:\\Program Files\\\" \"\"", {{tkString, "C:\\Program Files\\"}, {tkString, ""}}},
    LexCase{"\"\xE8\x9A\" // \xE8\n x", {{tkString, "\xE8\x9A"}, {tkIdent, "x"}}},
    LexCase{"a // last line without end", {{tkIdent, "a"}}},
    LexCase{"a /* x /* y */ b", {{tkIdent, "a"}, {tkIdent, "b"}}},
    LexCase{std::string("a\0b", 3), {{tkIdent, "a"}}}));

struct LexErrorCase {
    std::string Text;
    std::string Error;
    std::size_t Offset; // where the position stays
};

class LexerErrors : public ::testing::TestWithParam<LexErrorCase> {};

TEST_P(LexerErrors, StopAtTheOffendingToken)
{
    TParser p(GetParam().Text);
    EXPECT_FALSE(p.CheckSyntax());
    EXPECT_EQ(p.Kind(), tkError);
    EXPECT_EQ(Cp1250ToUtf8(p.ErrorText()), GetParam().Error);
    EXPECT_EQ(p.CurrentOffset(), GetParam().Offset);
}

INSTANTIATE_TEST_SUITE_P(Cases, LexerErrors, ::testing::Values(
    LexErrorCase{"a = \"abc\r\n\";", "neukončený reťazec", 4},
    LexErrorCase{"x = \"open", "neukončený reťazec", 4},
    LexErrorCase{"x; /* never closed", "neukončený komentár", 3},
    LexErrorCase{" */ ", "vnorený komentár", 1},
    LexErrorCase{"a # b", "neplatný znak: #", 2},
    LexErrorCase{"a.b", "neplatný znak: .", 1},
    LexErrorCase{"x = \xE8;", "neplatný znak: č", 4},
    LexErrorCase{"'", "neplatný znak: '", 0}));

TEST(Lexer, EmptyAndCommentOnlyTextsPassTheCheck)
{
    for (const char* text : {"", "   ", "// only\n/* and */"}) {
        TParser p(text);
        EXPECT_TRUE(p.CheckSyntax()) << text;
        EXPECT_EQ(p.NextToken(), tkEnd);
    }
}

TEST(Lexer, ReportsLineAndColumnOfTheError)
{
    TParser p("a = 1;\nb = 2;\nc = @;\n");
    ASSERT_FALSE(p.CheckSyntax());
    int line = 0, column = 0;
    p.GetLineCol(line, column);
    EXPECT_EQ(line, 3);
    // Four bytes before "@" on its line, plus the LF that opened the line.
    EXPECT_EQ(column, 5);
}

TEST(Lexer, LineAndColumnOfTokensAtLineStarts)
{
    TParser p("first\nsecond");
    int line = 0, column = 0;
    p.NextToken();
    p.Rewind(p.TokenStartOffset());
    p.GetLineCol(line, column);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 0);
    p.NextToken();
    p.NextToken();
    p.Rewind(p.TokenStartOffset());
    p.GetLineCol(line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 1);
}

TEST(Lexer, RewindReadsAgainFromTheOffset)
{
    TParser p("alpha beta gamma");
    p.NextToken();
    p.NextToken();
    EXPECT_EQ(p.TokenStartOffset(), 6u);
    EXPECT_EQ(p.CurrentOffset(), 10u);
    p.Rewind(6);
    EXPECT_EQ(p.NextToken(), tkIdent);
    EXPECT_EQ(p.Token(), "beta");
    p.Rewind(1000);
    EXPECT_EQ(p.NextToken(), tkEnd);
}

TEST(Lexer, ErrorKeepsTheStartOfThePreviousGoodToken)
{
    TParser p("good  #");
    p.NextToken();
    EXPECT_EQ(p.NextToken(), tkError);
    EXPECT_EQ(p.TokenStartOffset(), 0u);
    EXPECT_EQ(p.CurrentOffset(), 6u);
}

} // namespace
