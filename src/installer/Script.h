#pragma once
// Interpreter of the install script. It runs straight from the tokens: every
// run reads the text again from its start, loops rewind the lexer. A run
// either checks (grammar, function names, argument counts) or executes.
#include "installer/Parser.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace installer {

enum TValueKind : int { vkString = 0, vkInteger = 1 };

struct TScriptValue {
    int Kind = vkString;
    std::string Str;
    std::int32_t Int = 0;

    static TScriptValue String(std::string s) { return {vkString, std::move(s), 0}; }
    static TScriptValue Integer(std::int32_t i) { return {vkInteger, {}, i}; }
    static TScriptValue Boolean(bool b) { return Integer(b ? -1 : 0); }
};

class TScript;
using TScriptHandler = std::function<void(TScript& script, TScriptValue& result)>;

struct TScriptFunction {
    std::string Name;
    TScriptHandler Handler;
    int MinArgs = 0;
    int MaxArgs = -1; // -1: no limit
};

// Variables (searched newest first, names case-sensitive) and built-ins.
class TScriptMemory {
public:
    virtual ~TScriptMemory() = default;

    int IndexOfValue(const std::string& name) const;
    void SetValue(const std::string& name, const TScriptValue& value);
    void AppendValue(const std::string& name, const TScriptValue& value);
    void RemoveLast() { FValues.pop_back(); }
    void CutTo(int count) { FValues.resize(static_cast<std::size_t>(count)); }
    int Count() const { return static_cast<int>(FValues.size()); }
    const TScriptValue& ValueAt(int index) const { return FValues[static_cast<std::size_t>(index)].Value; }

    void AddFunction(const std::string& name, TScriptHandler handler, int minArgs, int maxArgs);
    const TScriptFunction* FindFunction(const std::string& name) const;

private:
    struct TNamedValue {
        std::string Name;
        TScriptValue Value;
    };
    std::vector<TNamedValue> FValues;
    std::vector<TScriptFunction> FFunctions;
};

// Unwinds a run after a script error, and after return.
class ExceptionError : public std::exception {};
class ExceptionReturn : public std::exception {};

enum TRunMode : int { rmExecute = 0, rmCheck = 1 };

class TScript {
public:
    TScript() = default;
    virtual ~TScript() = default;
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    bool Run(int mode);
    bool CheckAndRun();
    // Ends the current run with a script error at the last token read.
    [[noreturn]] void Error(const std::string& text);

    bool GetArg(int n, TScriptValue& value) const;
    std::int32_t IntArg(int n);
    std::string StrArg(int n);
    std::int32_t ValueToInt(const TScriptValue& value);
    static std::string ValueToStr(const TScriptValue& value);
    // The conversion without a script error, for callers outside a run.
    static bool TryValueToInt(const TScriptValue& value, std::int32_t& result);

    TParser* Parser = nullptr;        // set by the owner before a run; not owned
    TScriptMemory* Library = nullptr; // owned by the descendant that creates it
    TScriptMemory Args;
    int ArgBase = 0;
    std::string ErrorText;
    TScriptValue Result = TScriptValue::Integer(0);

private:
    TTokenKind Tok() const { return Parser->Kind(); }
    TTokenKind Next() { return Parser->NextToken(); }
    void Expect(TTokenKind kind, int resId);

    void Statement(int mode);
    void Block(int mode);
    void IfStatement(int mode);
    void WhileStatement(int mode);
    void ReturnStatement(int mode);

    // Statements and expressions nest at most this deep: a script of a few
    // bytes must not exhaust the stack.
    static constexpr int kMaxNesting = 200;
    struct TNesting {
        explicit TNesting(TScript& script);
        ~TNesting() { --Script.FNesting; }
        TScript& Script;
    };

    void Expression(int mode, TScriptValue& v)
    {
        TNesting nesting(*this);
        OrExpr(mode, v);
    }
    void OrExpr(int mode, TScriptValue& v);
    void XorExpr(int mode, TScriptValue& v);
    void AndExpr(int mode, TScriptValue& v);
    void CompareExpr(int mode, TScriptValue& v);
    void AddExpr(int mode, TScriptValue& v);
    void MulExpr(int mode, TScriptValue& v);
    void Primary(int mode, TScriptValue& v);
    void IdentPrimary(int mode, TScriptValue& v);
    void StepVariable(const std::string& name, int delta, bool postfix, TScriptValue& v);
    const TScriptValue& Variable(const std::string& name);
    void CallFunction(const std::string& name, int mode, TScriptValue& v);
    TScriptValue Binary(TTokenKind op, const TScriptValue& a, const TScriptValue& b);

    int FNesting = 0;
};

} // namespace installer
