#include "installer/Script.h"

#include "installer/Resources.h"

#include <climits>

namespace installer {
namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

// Decimal with an optional sign, or hexadecimal after "$", "x", "X", "0x" or
// "0X" (at most 8 digits, kept as 32 bits); leading blanks only.
bool StrToInt32(const std::string& text, std::int32_t& result)
{
    std::size_t p = 0;
    while (p < text.size() && text[p] == ' ')
        ++p;
    const std::string s = text.substr(p);
    std::size_t hexStart = std::string::npos;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        hexStart = 2;
    else if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X'))
        hexStart = 1;
    if (hexStart != std::string::npos) {
        const std::size_t digits = s.size() - hexStart;
        if (digits == 0 || digits > 8)
            return false;
        std::uint32_t value = 0;
        for (std::size_t i = hexStart; i < s.size(); ++i) {
            if (!IsHexDigit(s[i]))
                return false;
            value = (value << 4) | static_cast<std::uint32_t>(HexValue(s[i]));
        }
        result = static_cast<std::int32_t>(value);
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i >= s.size())
        return false;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
        if (value > std::int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    result = static_cast<std::int32_t>(value);
    return true;
}

std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

bool IsComparison(TTokenKind k)
{
    return k == tkEqual || k == tkLessEqual || k == tkLess || k == tkGreaterEqual || k == tkGreater || k == tkNotEqual;
}

template <typename T>
bool Compare(TTokenKind op, const T& a, const T& b)
{
    switch (op) {
    case tkEqual: return a == b;
    case tkLessEqual: return a <= b;
    case tkLess: return a < b;
    case tkGreaterEqual: return a >= b;
    case tkGreater: return a > b;
    default: return a != b;
    }
}

} // namespace

int TScriptMemory::IndexOfValue(const std::string& name) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (FValues[static_cast<std::size_t>(i)].Name == name)
            return i;
    return -1;
}

void TScriptMemory::SetValue(const std::string& name, const TScriptValue& value)
{
    const int index = IndexOfValue(name);
    if (index < 0)
        AppendValue(name, value);
    else
        FValues[static_cast<std::size_t>(index)].Value = value;
}

void TScriptMemory::AppendValue(const std::string& name, const TScriptValue& value)
{
    FValues.push_back({name, value});
}

void TScriptMemory::AddFunction(const std::string& name, TScriptHandler handler, int minArgs, int maxArgs)
{
    FFunctions.push_back({name, std::move(handler), minArgs, maxArgs});
}

const TScriptFunction* TScriptMemory::FindFunction(const std::string& name) const
{
    for (const TScriptFunction& f : FFunctions)
        if (f.Name == name && f.Handler)
            return &f;
    return nullptr;
}

bool TScript::TryValueToInt(const TScriptValue& value, std::int32_t& result)
{
    if (value.Kind == vkInteger) {
        result = value.Int;
        return true;
    }
    return StrToInt32(value.Str, result);
}

std::int32_t TScript::ValueToInt(const TScriptValue& value)
{
    std::int32_t result = 0;
    if (!TryValueToInt(value, result))
        Error(LoadResText(resCannotConvert) + value.Str);
    return result;
}

std::string TScript::ValueToStr(const TScriptValue& value)
{
    return value.Kind == vkInteger ? std::to_string(value.Int) : value.Str;
}

bool TScript::GetArg(int n, TScriptValue& value) const
{
    if (n < 1 || ArgBase + n > Args.Count())
        return false;
    value = Args.ValueAt(ArgBase + n - 1);
    return true;
}

std::int32_t TScript::IntArg(int n)
{
    TScriptValue v;
    return GetArg(n, v) ? ValueToInt(v) : 0;
}

std::string TScript::StrArg(int n)
{
    TScriptValue v;
    return GetArg(n, v) ? ValueToStr(v) : std::string();
}

void TScript::Error(const std::string& text)
{
    Parser->Rewind(Parser->TokenStartOffset());
    ErrorText = text;
    throw ExceptionError();
}

bool TScript::Run(int mode)
{
    if (!Parser)
        return false;
    Parser->Reset();
    ErrorText.clear();
    Result = TScriptValue::Integer(0);
    try {
        Next();
        while (Tok() != tkEnd && Tok() != tkError)
            Statement(mode);
        if (Tok() == tkError) {
            ErrorText = Parser->ErrorText();
            return false;
        }
        return true;
    } catch (const ExceptionError&) {
        return false;
    } catch (const ExceptionReturn&) {
        return true;
    }
}

bool TScript::CheckAndRun()
{
    if (!Parser)
        return false;
    if (!Parser->CheckSyntax()) {
        ErrorText = Parser->ErrorText();
        return false;
    }
    if (!Run(rmCheck))
        return false;
    return Run(rmExecute);
}

void TScript::Expect(TTokenKind kind, int resId)
{
    if (Tok() != kind)
        Error(LoadResText(resId));
    Next();
}

TScript::TNesting::TNesting(TScript& script) : Script(script)
{
    if (++Script.FNesting > kMaxNesting) {
        --Script.FNesting;
        Script.Error(LoadResText(resNestingTooDeep));
    }
}

void TScript::Statement(int mode)
{
    TNesting nesting(*this);
    switch (Tok()) {
    case tkIdent: {
        TScriptValue ignored;
        IdentPrimary(mode, ignored);
        break;
    }
    case tkSemicolon: Next(); break;
    case tkOpenBrace: Block(mode); break;
    case tkIf: IfStatement(mode); break;
    case tkWhile: WhileStatement(mode); break;
    case tkReturn: ReturnStatement(mode); break;
    default: Error(LoadResText(resStatementExpected));
    }
}

void TScript::Block(int mode)
{
    Next();
    while (Tok() != tkCloseBrace) {
        if (Tok() == tkEnd)
            Error(LoadResText(resBraceExpected));
        if (Tok() == tkSemicolon)
            Next();
        else
            Statement(mode);
    }
    Next();
}

void TScript::IfStatement(int mode)
{
    Next();
    Expect(tkOpenParen, resOpenParenExpected);
    TScriptValue condition;
    Expression(mode, condition);
    Expect(tkCloseParen, resCloseParenExpected);
    const bool taken = mode == rmExecute && ValueToInt(condition) != 0;
    Statement(taken ? rmExecute : rmCheck);
    if (Tok() == tkElse) {
        Next();
        Statement(mode == rmExecute && !taken ? rmExecute : rmCheck);
    }
}

void TScript::WhileStatement(int mode)
{
    Next();
    if (Tok() != tkOpenParen)
        Error(LoadResText(resOpenParenExpected));
    const std::size_t conditionOffset = Parser->CurrentOffset();
    Next();
    for (;;) {
        TScriptValue condition;
        Expression(mode, condition);
        Expect(tkCloseParen, resCloseParenExpected);
        const bool again = mode == rmExecute && ValueToInt(condition) != 0;
        Statement(again ? rmExecute : rmCheck);
        if (!again)
            return;
        Parser->Rewind(conditionOffset);
        Next();
    }
}

void TScript::ReturnStatement(int mode)
{
    Next();
    if (Tok() != tkSemicolon && Tok() != tkCloseBrace && Tok() != tkEnd) {
        TScriptValue value;
        Expression(mode, value);
        if (mode == rmExecute)
            Result = value;
    }
    if (mode == rmExecute)
        throw ExceptionReturn();
}

TScriptValue TScript::Binary(TTokenKind op, const TScriptValue& a, const TScriptValue& b)
{
    if (a.Kind == vkString) {
        if (op == tkPlus)
            return TScriptValue::String(a.Str + ValueToStr(b));
        if (IsComparison(op))
            return TScriptValue::Boolean(Compare(op, a.Str, ValueToStr(b)));
        Error(LoadResText(resOperatorNotApplicable));
    }
    const std::int64_t x = a.Int;
    const std::int64_t y = ValueToInt(b);
    switch (op) {
    case tkPlus: return TScriptValue::Integer(Wrap(x + y));
    case tkMinus: return TScriptValue::Integer(Wrap(x - y));
    case tkStar: return TScriptValue::Integer(Wrap(x * y));
    case tkSlash:
    case tkPercent:
        if (y == 0)
            Error(LoadResText(resDivisionByZero));
        // In 64 bits the smallest integer divided by -1 does not trap; its
        // quotient wraps back to the smallest integer.
        return TScriptValue::Integer(Wrap(op == tkSlash ? x / y : x % y));
    case tkAnd: return TScriptValue::Integer(static_cast<std::int32_t>(x & y));
    case tkXor: return TScriptValue::Integer(static_cast<std::int32_t>(x ^ y));
    case tkOr: return TScriptValue::Integer(static_cast<std::int32_t>(x | y));
    default: return TScriptValue::Boolean(Compare(op, x, y));
    }
}

void TScript::OrExpr(int mode, TScriptValue& v)
{
    XorExpr(mode, v);
    while (Tok() == tkOr) {
        Next();
        TScriptValue right;
        XorExpr(mode, right);
        if (mode == rmExecute)
            v = Binary(tkOr, v, right);
    }
}

void TScript::XorExpr(int mode, TScriptValue& v)
{
    AndExpr(mode, v);
    while (Tok() == tkXor) {
        Next();
        TScriptValue right;
        AndExpr(mode, right);
        if (mode == rmExecute)
            v = Binary(tkXor, v, right);
    }
}

void TScript::AndExpr(int mode, TScriptValue& v)
{
    CompareExpr(mode, v);
    while (Tok() == tkAnd) {
        Next();
        TScriptValue right;
        CompareExpr(mode, right);
        if (mode == rmExecute)
            v = Binary(tkAnd, v, right);
    }
}

void TScript::CompareExpr(int mode, TScriptValue& v)
{
    AddExpr(mode, v);
    while (IsComparison(Tok())) {
        const TTokenKind op = Tok();
        Next();
        TScriptValue right;
        AddExpr(mode, right);
        if (mode == rmExecute)
            v = Binary(op, v, right);
    }
}

void TScript::AddExpr(int mode, TScriptValue& v)
{
    MulExpr(mode, v);
    while (Tok() == tkPlus || Tok() == tkMinus) {
        const TTokenKind op = Tok();
        Next();
        TScriptValue right;
        MulExpr(mode, right);
        if (mode == rmExecute)
            v = Binary(op, v, right);
    }
}

void TScript::MulExpr(int mode, TScriptValue& v)
{
    Primary(mode, v);
    while (Tok() == tkStar || Tok() == tkSlash || Tok() == tkPercent) {
        const TTokenKind op = Tok();
        Next();
        TScriptValue right;
        Primary(mode, right);
        if (mode == rmExecute)
            v = Binary(op, v, right);
    }
}

void TScript::Primary(int mode, TScriptValue& v)
{
    TNesting nesting(*this);
    switch (Tok()) {
    case tkIdent: IdentPrimary(mode, v); return;
    case tkInteger: {
        if (mode == rmExecute) {
            std::int32_t n;
            if (!StrToInt32(Parser->Token(), n))
                Error(LoadResText(resNotAnIntegerLiteral) + Parser->Token());
            v = TScriptValue::Integer(n);
        }
        Next();
        return;
    }
    case tkString:
        v = TScriptValue::String(Parser->Token());
        Next();
        return;
    case tkOpenParen:
        Next();
        Expression(mode, v);
        Expect(tkCloseParen, resCloseParenExpected);
        return;
    case tkNot: {
        Next();
        TScriptValue operand;
        Primary(mode, operand);
        if (mode == rmExecute)
            v = TScriptValue::Integer(~ValueToInt(operand));
        return;
    }
    case tkPlus:
        while (Next() == tkPlus) {
        }
        Primary(mode, v);
        return;
    case tkMinus: {
        Next();
        TScriptValue operand;
        Primary(mode, operand);
        if (mode == rmExecute)
            v = TScriptValue::Integer(Wrap(-std::int64_t(ValueToInt(operand))));
        return;
    }
    case tkIncrement:
    case tkDecrement: {
        const int delta = Tok() == tkIncrement ? 1 : -1;
        if (Next() != tkIdent)
            Error(LoadResText(resVariableExpected));
        const std::string name = Parser->Token();
        if (mode == rmExecute)
            StepVariable(name, delta, false, v);
        Next();
        return;
    }
    default: Error(LoadResText(resExpressionExpected));
    }
}

const TScriptValue& TScript::Variable(const std::string& name)
{
    const int index = Library->IndexOfValue(name);
    if (index < 0)
        Error(LoadResText(resNotAVariable) + name);
    return Library->ValueAt(index);
}

void TScript::StepVariable(const std::string& name, int delta, bool postfix, TScriptValue& v)
{
    const TScriptValue old = Variable(name);
    const TScriptValue stepped = TScriptValue::Integer(Wrap(std::int64_t(ValueToInt(old)) + delta));
    Library->SetValue(name, stepped);
    v = postfix ? old : stepped;
}

void TScript::IdentPrimary(int mode, TScriptValue& v)
{
    const std::string name = Parser->Token();
    switch (Next()) {
    case tkAssign:
        Next();
        Expression(mode, v);
        if (mode == rmExecute)
            Library->SetValue(name, v);
        return;
    case tkOpenParen: CallFunction(name, mode, v); return;
    case tkIncrement:
    case tkDecrement:
        if (mode == rmExecute)
            StepVariable(name, Tok() == tkIncrement ? 1 : -1, true, v);
        Next();
        return;
    default:
        if (mode == rmExecute)
            v = Variable(name);
        return;
    }
}

void TScript::CallFunction(const std::string& name, int mode, TScriptValue& v)
{
    const TScriptFunction* function = Library->FindFunction(name);
    if (!function)
        Error(LoadResText(resNotAFunction) + name);

    // Nested runs started by a handler push their arguments above ours; the
    // saved base keeps each call reading its own, even when an error unwinds.
    struct TArgFrame {
        TScript& Script;
        int SavedBase;
        ~TArgFrame()
        {
            if (Script.Args.Count() > Script.ArgBase)
                Script.Args.CutTo(Script.ArgBase);
            Script.ArgBase = SavedBase;
        }
    } frame{*this, ArgBase};
    ArgBase = Args.Count();

    int count = 0;
    Next();
    while (Tok() != tkCloseParen) {
        ++count;
        if (function->MaxArgs >= 0 && count > function->MaxArgs)
            Error(LoadResText(resTooManyParameters));
        TScriptValue argument;
        Expression(mode, argument);
        if (mode == rmExecute)
            Args.AppendValue({}, argument);
        if (Tok() == tkComma)
            Next();
        else if (Tok() != tkCloseParen)
            Error(LoadResText(resCloseParenExpected));
    }
    if (count < function->MinArgs)
        Error(LoadResText(resNotEnoughParameters));
    if (mode == rmExecute) {
        TScriptValue result = TScriptValue::String({});
        const TScriptHandler handler = function->Handler; // the table may grow during the call
        handler(*this, result);
        v = result;
    }
    Next();
}

} // namespace installer
