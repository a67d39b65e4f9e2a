#pragma once
// Lexer of the install script language: one token on each call, rewindable
// to any offset so the interpreter can run loops and report error positions.
#include <string>

namespace installer {

enum TTokenKind : unsigned char {
    tkEnd = 0,
    tkError = 1,
    tkComment = 2,
    tkIdent = 3,
    tkComma = 4,
    tkSemicolon = 5,
    tkAssign = 6,
    tkEqual = 7,
    tkLessEqual = 8,
    tkLess = 9,
    tkGreaterEqual = 10,
    tkGreater = 11,
    tkNotEqual = 12,
    tkOpenParen = 13,
    tkCloseParen = 14,
    tkInteger = 15,
    tkString = 16,
    tkOpenBrace = 17,
    tkCloseBrace = 18,
    tkAnd = 19,
    tkOr = 20,
    tkXor = 21,
    tkNot = 22,
    tkPlus = 23,
    tkIncrement = 24,
    tkMinus = 25,
    tkDecrement = 26,
    tkStar = 27,
    tkSlash = 28,
    tkPercent = 29,
    tkIf = 30,
    tkElse = 31,
    tkWhile = 32,
    tkReturn = 33,
};

class TParser {
public:
    TParser() = default;
    explicit TParser(const std::string& text) { SetText(text); }

    // The script ends at its first NUL byte.
    void SetText(const std::string& text);
    void Reset();
    TTokenKind NextToken();
    void Rewind(std::size_t offset);
    bool CheckSyntax();
    // Line from 1; column counts the bytes before the position on its line,
    // plus the LF that opened the line.
    void GetLineCol(int& line, int& column) const;

    TTokenKind Kind() const { return FKind; }
    const std::string& Token() const { return FToken; }
    const std::string& ErrorText() const { return FErrorText; }
    std::size_t CurrentOffset() const { return FPosition; }
    std::size_t TokenStartOffset() const { return FTokenStart; }

private:
    TTokenKind Fail(std::size_t at, int resId, const std::string& detail = {});
    TTokenKind Good(std::size_t begin, std::size_t end, TTokenKind kind);
    char At(std::size_t i) const { return i < FText.size() ? FText[i] : '\0'; }

    std::string FText;
    std::size_t FPosition = 0;
    std::size_t FTokenStart = 0;
    TTokenKind FKind = tkEnd;
    std::string FToken;
    std::string FErrorText;
};

} // namespace installer
