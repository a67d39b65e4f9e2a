/*
 * Splits script text into tokens, one per NextToken call, and keeps the place reached. SetText
 * loads the text; tokens are then pulled until tkEnd or tkError, as CheckSyntax does, and Rewind
 * jumps to an offset. FToken holds text just for identifiers, numbers and strings. Each way out of
 * NextToken runs through Good, which moves past the token, or Fail, which stays on the offending
 * place so that GetLineCol can point to it.
 */
#include "installer/Parser.h"

#include "installer/Resources.h"

namespace installer {
namespace {

// ASCII only: a letter with a diacritic outside strings and comments ends as an invalid character.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

struct TKeyword {
    const char* Word;
    TTokenKind Kind;
};
constexpr TKeyword kKeywords[] = {{"if", tkIf}, {"else", tkElse}, {"while", tkWhile}, {"return", tkReturn}};

struct TOperator {
    const char* Text;
    TTokenKind Kind;
};
// Two-character operators first: they win over their first character.
constexpr TOperator kOperators[] = {
    {"==", tkEqual}, {"<=", tkLessEqual}, {">=", tkGreaterEqual}, {"!=", tkNotEqual},
    {"++", tkIncrement}, {"--", tkDecrement},
    {"=", tkAssign}, {"<", tkLess}, {">", tkGreater}, {"!", tkNot}, {"+", tkPlus}, {"-", tkMinus},
    {",", tkComma}, {";", tkSemicolon}, {"(", tkOpenParen}, {")", tkCloseParen}, {"{", tkOpenBrace},
    {"}", tkCloseBrace}, {"&", tkAnd}, {"|", tkOr}, {"^", tkXor}, {"%", tkPercent}, {"*", tkStar},
    {"/", tkSlash},
};

} // namespace

void TParser::SetText(const std::string& text)
{
    const std::size_t nul = text.find('\0');
    FText = nul == std::string::npos ? text : text.substr(0, nul);
    Reset();
}

void TParser::Reset()
{
    FPosition = 0;
    FTokenStart = 0;
    FKind = tkEnd;
    FToken.clear();
    FErrorText.clear();
}

void TParser::Rewind(std::size_t offset)
{
    Reset();
    // An offset past the end is clamped, so the next token is tkEnd. One inside an identifier
    // yields the rest of it as a token of its own.
    FPosition = offset < FText.size() ? offset : FText.size();
}

TTokenKind TParser::Fail(std::size_t at, int resId, const std::string& detail)
{
    // Staying here makes the next NextToken call report the same error again.
    FPosition = at;
    FKind = tkError;
    FErrorText = LoadResText(resId) + detail;
    return FKind;
}

TTokenKind TParser::Good(std::size_t begin, std::size_t end, TTokenKind kind)
{
    FTokenStart = begin;
    FPosition = end;
    FKind = kind;
    return kind;
}

TTokenKind TParser::NextToken()
{
    FToken.clear();
    FErrorText.clear();
    std::size_t p = FPosition;
    for (;;) {
        while (p < FText.size() && static_cast<unsigned char>(FText[p]) >= 1 && static_cast<unsigned char>(FText[p]) <= 32)
            ++p;
        if (At(p) == '/' && At(p + 1) == '/') {
            while (p < FText.size() && FText[p] != '\r' && FText[p] != '\n')
                ++p;
            continue;
        }
        if (At(p) == '/' && At(p + 1) == '*') {
            const std::size_t close = FText.find("*/", p + 2);
            if (close == std::string::npos)
                return Fail(p, resCommentNotTerminated);
            p = close + 2;
            continue;
        }
        break;
    }
    if (p >= FText.size())
        return Good(p, p, tkEnd);

    const char c = FText[p];
    if (c == '*' && At(p + 1) == '/')
        return Fail(p, resNestedComment);

    if (IsLetter(c)) {
        std::size_t e = p + 1;
        while (e < FText.size() && (IsLetter(FText[e]) || IsDigit(FText[e])))
            ++e;
        const std::string word = FText.substr(p, e - p);
        // Keywords match in exact case, so "IF" becomes an identifier.
        for (const TKeyword& k : kKeywords)
            if (word == k.Word)
                return Good(p, e, k.Kind);
        FToken = word;
        return Good(p, e, tkIdent);
    }

    if (c == '$' || IsDigit(c)) {
        std::size_t e = p + 1;
        // The prefix stays in FToken: "$1F" and "0x1F" arrive as written. A sign is never part of
        // the number; "-5" gives tkMinus, then 5.
        if (c == '$' || (c == '0' && (At(p + 1) == 'x' || At(p + 1) == 'X'))) {
            if (c == '0')
                e = p + 2;
            while (e < FText.size() && IsHexDigit(FText[e]))
                ++e;
        } else {
            while (e < FText.size() && IsDigit(FText[e]))
                ++e;
        }
        FToken = FText.substr(p, e - p);
        return Good(p, e, tkInteger);
    }

    if (c == '"') {
        std::size_t e = p + 1;
        // There are no escape sequences: a backslash is plain text and the next quote ends the
        // string.
        while (e < FText.size() && FText[e] != '"' && FText[e] != '\r' && FText[e] != '\n')
            ++e;
        if (e >= FText.size() || FText[e] != '"')
            return Fail(p, resStringNotTerminated);
        FToken = FText.substr(p + 1, e - p - 1);
        return Good(p, e + 1, tkString);
    }

    // "&&" is not in the table, so "a&&b" gives two tkAnd tokens in a row.
    for (const TOperator& op : kOperators) {
        const std::string_view text(op.Text);
        if (FText.compare(p, text.size(), text) == 0)
            return Good(p, p + text.size(), op.Kind);
    }
    return Fail(p, resInvalidCharacter, std::string(1, c));
}

// Checks tokens, not grammar: "if ) else" passes. The position is left at the end or on the error,
// so Rewind or Reset is needed before reading tokens again.
bool TParser::CheckSyntax()
{
    Reset();
    TTokenKind kind;
    do
        kind = NextToken();
    while (kind != tkEnd && kind != tkError);
    return kind == tkEnd;
}

void TParser::GetLineCol(int& line, int& column) const
{
    line = 1;
    column = 0;
    // Counting "\n" alone makes "\r\n" a single line break.
    for (std::size_t i = 0; i < FPosition && i < FText.size(); ++i) {
        if (FText[i] == '\n') {
            ++line;
            column = 0;
        }
        ++column;
    }
}

} // namespace installer
