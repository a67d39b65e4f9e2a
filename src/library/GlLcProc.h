#pragma once
// The language module: a file named like the program with the extension
// "." + suffix (Lumo uses "SKY") beside the program. When it is there, its
// texts replace all built-in texts of the program (see
// platform/StringResources.h for its format); it is only read as data.
// Also two small helpers of the message log.
#include <string>

// Loads the language module of `programPath` for `suffix` and makes it the
// source of all texts, replacing a module loaded before. An empty suffix
// returns to the built-in texts. Returns the file now used for the texts
// (the program itself for an empty suffix), or an empty text when nothing
// changed: no such file, or a file that is no sound module (the program
// then runs with the texts it had, and no message is shown).
std::string LoadLangModule(const std::string& programPath, const std::string& suffix);

// Sets `variable` to nothing when it holds exactly `object` (the variable
// may have a derived or base type of the object's).
template <typename O, typename T>
void ClearIfSame(const O* object, T*& variable)
{
    if (variable != nullptr && variable == object)
        variable = nullptr;
}

// "</" + name + ">"
std::string XmlEndTag(const std::string& name);
