/*
 * Runs script text against a base library held in memory and lets tests inspect variables and the
 * stop position. Execute loads the text and calls CheckAndRun; Memory is not cleared between runs,
 * so variables carry over.
 */
#pragma once
// A script over the base library, run the way the host runs it.
#include "installer/ScriptLib.h"

#include <ostream>
#include <utility>

namespace installer {

// Only the field selected by Kind counts, and integer 1 differs from string "1".
inline bool operator==(const TScriptValue& a, const TScriptValue& b)
{
    return a.Kind == b.Kind && (a.Kind == vkInteger ? a.Int == b.Int : a.Str == b.Str);
}

inline std::ostream& operator<<(std::ostream& os, const TScriptValue& v)
{
    return v.Kind == vkInteger ? os << "int " << v.Int : os << "str \"" << v.Str << "\"";
}

} // namespace installer

namespace installer::test {

class ScriptRunner : public TScript {
public:
    // Library and Parser point at members of this object, so it must stay in place while used.
    ScriptRunner() { Library = &Memory; }
    explicit ScriptRunner(const std::string& text) : ScriptRunner() { SetText(text); }

    void SetText(const std::string& text)
    {
        FParser.SetText(text);
        Parser = &FParser;
    }
    bool Execute(const std::string& text)
    {
        SetText(text);
        return CheckAndRun();
    }
    TScriptValue Var(const std::string& name) const
    {
        // A string stands in for an absent variable, so tests can compare it directly.
        const int i = Memory.IndexOfValue(name);
        return i < 0 ? TScriptValue::String("<missing>") : Memory.ValueAt(i);
    }
    // Line and column where the last run stopped.
    std::pair<int, int> Where() const
    {
        int line = 0, column = 0;
        FParser.GetLineCol(line, column);
        return {line, column};
    }

    TBaseLibMemory Memory;

private:
    TParser FParser;
};

inline TScriptValue I(std::int32_t v) { return TScriptValue::Integer(v); }
inline TScriptValue S(const std::string& v) { return TScriptValue::String(v); }

} // namespace installer::test
