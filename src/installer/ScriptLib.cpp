#include "installer/ScriptLib.h"

#include "installer/CodePage.h"
#include "installer/Resources.h"

#include <climits>

namespace installer {
namespace {

void Abs(TScript& s, TScriptValue& r)
{
    const std::int32_t n = s.IntArg(1);
    r = TScriptValue::Integer(n < 0 && n != INT32_MIN ? -n : n);
}

void StrLen(TScript& s, TScriptValue& r)
{
    r = TScriptValue::Integer(static_cast<std::int32_t>(s.StrArg(1).size()));
}

void StrPos(TScript& s, TScriptValue& r)
{
    const std::string haystack = s.StrArg(1);
    const std::string needle = s.StrArg(2);
    const std::int32_t offset = s.IntArg(3);
    std::int32_t found = -1;
    if (!needle.empty()) {
        const std::size_t from = offset > 0 ? static_cast<std::size_t>(offset) : 0;
        if (from < haystack.size()) {
            const std::size_t at = haystack.find(needle, from);
            if (at != std::string::npos)
                found = static_cast<std::int32_t>(at);
        }
    }
    r = TScriptValue::Integer(found);
}

void SubStr(TScript& s, TScriptValue& r)
{
    const std::string text = s.StrArg(1);
    const std::int64_t len = static_cast<std::int64_t>(text.size());
    std::int64_t start = s.IntArg(2);
    TScriptValue countArg;
    std::int64_t count = s.GetArg(3, countArg) ? s.IntArg(3) : len;
    if (start < 0)
        start += len;
    if (count < 0)
        count += len - start;
    r = TScriptValue::String({});
    if (start >= len || count <= 0)
        return;
    if (start < 0)
        start = 0;
    count = std::min(count, len - start);
    r.Str = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

void StrToLower(TScript& s, TScriptValue& r)
{
    r = TScriptValue::String(AnsiLowerCase(s.StrArg(1)));
}

void Error(TScript& s, TScriptValue&)
{
    s.Error(s.StrArg(1));
}

void Assert(TScript& s, TScriptValue& r)
{
    TScriptValue actual, expected;
    s.GetArg(1, actual);
    s.GetArg(2, expected);
    const bool same = actual.Kind == expected.Kind &&
                      (actual.Kind == vkInteger ? actual.Int == expected.Int : actual.Str == expected.Str);
    if (!same)
        s.Error(LoadResText(resAssertExpected) + TScript::ValueToStr(expected) + LoadResText(resAssertGot) +
                TScript::ValueToStr(actual));
    r = TScriptValue::Boolean(true);
}

void Chr(TScript& s, TScriptValue& r)
{
    r = TScriptValue::String(std::string(1, static_cast<char>(s.IntArg(1) & 0xFF)));
}

} // namespace

TBaseLibMemory::TBaseLibMemory()
{
    AddFunction("abs", Abs, 1, 1);
    AddFunction("strlen", StrLen, 1, 1);
    AddFunction("strpos", StrPos, 2, 3);
    AddFunction("substr", SubStr, 2, 3);
    AddFunction("strtolower", StrToLower, 1, 1);
    AddFunction("print", [this](TScript& s, TScriptValue& r) { Print(s, r); }, 0, -1);
    AddFunction("error", Error, 0, 1);
    AddFunction("assert", Assert, 2, 2);
    AddFunction("chr", Chr, 1, 1);
}

void TBaseLibMemory::Print(TScript& script, TScriptValue& result)
{
    std::string text;
    TScriptValue v;
    for (int n = 1; script.GetArg(n, v); ++n) {
        if (n > 1)
            text += FPrintSeparator;
        text += TScript::ValueToStr(v);
    }
    result = TScriptValue::String(text);
}

} // namespace installer
