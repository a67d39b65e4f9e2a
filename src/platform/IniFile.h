#pragma once
// Ini files with the rules of the Windows profile functions, for Lumo's
// ".ini" and the dialogs' places as for the installer's scripts:
// - section and key names match without regard to case and surrounding
//   blanks; the first section of a name and the first key in it count;
// - a value is the text of its line after "=": it loses its surrounding
//   blanks and one pair of matching quotes, and nothing else (a comma, a
//   semicolon or a quote inside it is part of it); a missing file, section
//   or key gives the default;
// - a write replaces that key's line in place (the section or the key is
//   added when missing) and keeps every other line, comment, order and line
//   end as the file has them, through a temporary file and a rename, so the
//   file is never half-written; a write that changes nothing writes nothing.
// Names and values are bytes as the file holds them; ReadText gives a value
// as UTF-8 text, reading bytes that are no UTF-8 as windows-1250 (an ini
// written on Windows).
// A file longer than any ini (IniMaxBytes) is not read: every value is its
// default, and no write replaces the file.
#include <cstddef>
#include <string>

namespace platform {

// More than any ini holds: a longer file is none.
inline constexpr std::size_t IniMaxBytes = 1024 * 1024;

// What a write does with a symbolic link under the file's name.
enum class TIniLink {
    // Replaces it with the file, as any name of the program's own.
    Replace,
    // A file of the user's own configuration (lumo.ini, the dialogs'
    // places): the file the link leads to is written and the link stays;
    // one that leads nowhere is refused (SafeWriteUserFile).
    Follow,
};

class TIniFile {
public:
    // `newFileLineEnd` ends the lines of a file this object makes; a file
    // that exists keeps its own.
    explicit TIniFile(std::string fileName, std::string newFileLineEnd = "\r\n", TIniLink link = TIniLink::Replace)
        : FFileName(std::move(fileName)), FNewFileLineEnd(std::move(newFileLineEnd)), FLink(link)
    {
    }

    const std::string& FileName() const { return FFileName; }

    // Why the file that is there is not read (longer than any ini, with its
    // size; not allowed to be read; a FIFO or a folder under the name), the
    // file named; empty when it is read, or when there is none.
    std::string ReadFailure() const;

    // At most 2047 bytes, as the API's buffer holds; the default loses its
    // trailing blanks, as there.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The value as UTF-8 text.
    std::string ReadText(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
    // A whole decimal number, else the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // False (with the file and the reason in `error`) when the file could
    // not be written; it is then as it was.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                     std::string* error = nullptr) const;
    bool WriteInteger(const std::string& section, const std::string& key, int value,
                      std::string* error = nullptr) const;
    // Removes the key's line; nothing to remove is no failure.
    bool DeleteKey(const std::string& section, const std::string& key, std::string* error = nullptr) const;

private:
    bool Find(const std::string& section, const std::string& key, std::string& value) const;
    bool Change(const std::string& section, const std::string& key, const std::string* value,
                std::string* error) const;

    std::string FFileName;
    std::string FNewFileLineEnd;
    TIniLink FLink;
};

}  // namespace platform
