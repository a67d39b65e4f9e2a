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
// Each owner gives the longest file that can be its ini: a longer one is
// not read (every value is its default, and it is never read whole), no
// write replaces it, and no write makes a file longer than that.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What kept a file from being read, or a write from being made, for an
// owner that says it in its own words: the system's reason (EFBIG: longer
// than the owner's limit; ENOLINK: a user's link that leads to no file) and
// the length concerned (the file's, or the one the write would have given);
// `text` says it in Lumo's words, the file named. `error` 0: nothing did.
struct TIniRefusal {
    int error = 0;
    std::uint64_t length = 0;
    // The file was read; what the write would have made is too long.
    bool byWrite = false;
    std::string text;
};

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
    // `maxBytes`: the longest file that is an ini of this owner.
    // `newFileLineEnd` ends the lines of a file this object makes; a file
    // that exists keeps its own.
    TIniFile(std::string fileName, std::size_t maxBytes, std::string newFileLineEnd = "\r\n",
             TIniLink link = TIniLink::Replace)
        : FFileName(std::move(fileName)), FMaxBytes(maxBytes), FNewFileLineEnd(std::move(newFileLineEnd)), FLink(link)
    {
    }

    const std::string& FileName() const { return FFileName; }
    std::size_t MaxBytes() const { return FMaxBytes; }

    // Why the file that is there is not read (longer than the owner's limit,
    // with its size; not allowed to be read; a FIFO or a folder under the
    // name; a user's link that leads to no file), the file named; empty when
    // it is read, or when there is none.
    std::string ReadFailure() const;
    TIniRefusal ReadRefusal() const;

    // At most 2047 bytes, as the API's buffer holds; the default loses its
    // trailing blanks, as there. `refusal` tells why a file that is there
    // gave the default.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue,
                           TIniRefusal* refusal = nullptr) const;
    // The value as UTF-8 text.
    std::string ReadText(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
    // A whole decimal number, else the default.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // False (with the file and the reason in `error`) when the file could
    // not be written; it is then as it was. `refusal` tells what refused the
    // write before anything was written (the file not read, or a result
    // longer than the owner's limit).
    bool WriteString(const std::string& section, const std::string& key, const std::string& value,
                     std::string* error = nullptr, TIniRefusal* refusal = nullptr) const;
    bool WriteInteger(const std::string& section, const std::string& key, int value,
                      std::string* error = nullptr) const;
    // Removes the key's line; nothing to remove is no failure.
    bool DeleteKey(const std::string& section, const std::string& key, std::string* error = nullptr) const;

private:
    bool Find(const std::string& section, const std::string& key, std::string& value,
              TIniRefusal* refusal = nullptr) const;
    bool Change(const std::string& section, const std::string& key, const std::string* value, std::string* error,
                TIniRefusal* refusal = nullptr) const;
    TIniRefusal Load(std::string& bytes) const;

    std::string FFileName;
    std::size_t FMaxBytes;
    std::string FNewFileLineEnd;
    TIniLink FLink;
};

}  // namespace platform
