#pragma once
// The program's texts by resource id.
//
// Every subsystem keeps its built-in texts (UTF-8) in a constant table of
// ResString rows and registers it once; the texts are then looked up by id
// with LoadResString. A translation of the program is a resource module: a
// text file beside the program that replaces ALL built-in texts at once (an
// id the module does not hold then reads as the empty text, as the built-in
// resources are no longer consulted). The module is only read as data.
//
// Registering a table
// -------------------
//   namespace {
//   constexpr platform::ResString kTexts[] = {
//       {65306, "Neznámá chyba."},
//       {65307, "Neidentifikován typ POSA požadavku."},
//   };
//   }
//   // one-call form, registers on first use and looks the id up:
//   std::string text = platform::LoadResString(kTexts, 65306);
//   // or register at start and look up from anywhere:
//   platform::RegisterStringTable(kTexts);
//   std::string same = platform::LoadResString(65306);
//
// A header can register its table for every unit that includes it with
//   inline const bool kMyTextsRegistered = platform::RegisterStringTable(kMyTexts);
//
// Registering the same table again does nothing. Ids are one space for the
// whole program (as in one executable's string table): an id registered twice
// with different texts keeps the first text and is listed by
// ResourceIdClashes(), which the tests of each subsystem can check.
//
// Resource module format (UTF-8, an optional byte order mark is skipped)
// ---------------------------------------------------------------------
//   # a comment line (also ';'); blank lines are ignored
//   65306=Neznámá chyba.
//   65290=dnes
// One "id=text" per line, id a decimal number 0..65535, each id at most once.
// In the text "\n", "\r", "\t" and "\\" stand for a line feed, a carriage
// return, a tab and a backslash; a backslash before any other character is
// an error. Line ends may be LF or CR LF; nothing is trimmed from the text.
// A module with any error is refused as a whole and the texts in use stay.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ResString {
    int id;
    std::string_view text;  // UTF-8
};

// Adds a table of built-in texts. Always returns true (usable as an
// initialiser). The table must outlive the program (a constant array).
bool RegisterStringTable(std::span<const ResString> table);

// The text of `id`: from the loaded resource module when there is one, else
// from the registered built-in texts; the empty text when the id is unknown.
std::string LoadResString(int id);
// Registers `table` (once) and returns LoadResString(id).
std::string LoadResString(std::span<const ResString> table, int id);

// Reads a resource module and, when it is sound, makes it the source of all
// texts (replacing a module loaded before). On failure nothing changes and
// `error` says which line is wrong.
bool LoadResourceModule(const std::string& path, std::string& error);
// The same for module text already in memory (tests, tools).
bool LoadResourceModuleFromText(const std::string& text, const std::string& origin,
                                std::string& error);
// Returns to the built-in texts.
void UnloadResourceModule();
// The file of the module in use, or empty while the built-in texts are used.
std::string ResourceModulePath();

// Ids that two tables registered with different texts.
std::vector<int> ResourceIdClashes();

}  // namespace platform
