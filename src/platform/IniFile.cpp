#include "platform/IniFile.h"

#include "platform/CodePage1250.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/Utf8Text.h"

#include <QString>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kMaxIniValue = 2047;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// One line of the file: its text and its end ("\r\n", "\n", or nothing on
// a last line without one), so that a rewrite gives back every other line
// as it was.
struct TLine {
    std::string text;
    std::string end;
};

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// A name as text: the installer's names are windows-1250 bytes, Lumo's UTF-8.
QString NameText(const std::string& name)
{
    const std::string trimmed = Trim(name);
    return QString::fromStdString(IsUtf8Text(trimmed) ? trimmed : Cp1250ToUtf8(trimmed));
}

bool SameName(const std::string& a, const std::string& b)
{
    return NameText(a).compare(NameText(b), Qt::CaseInsensitive) == 0;
}

// The line's text as the rules see it: a byte order mark before the first
// line is no part of it.
std::string Content(const std::vector<TLine>& lines, std::size_t i)
{
    const std::string& text = lines[i].text;
    if (i == 0 && text.rfind(kByteOrderMark, 0) == 0)
        return text.substr(3);
    return text;
}

// "[name]" gives true and the name.
bool SectionHeader(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    const std::size_t close = t.find(']');
    name = close == std::string::npos ? t.substr(1) : t.substr(1, close - 1);
    return true;
}

bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

std::string Unquote(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// The file's bytes: 0, or the reason (errno) why there are none: ENOENT
// when there is no file, EFBIG (with its size) when it is longer than
// `maxBytes`. Only a regular file is read, and no further than that; a
// FIFO or a device under the name is never waited on.
int LoadBytes(const std::string& fileName, std::size_t maxBytes, std::string& bytes, std::uint64_t& size)
{
    const TRegularFileRead read = ReadRegularFile(fileName, &bytes, maxBytes);
    size = read.size;
    return read.failure;
}

std::string LengthAndLimit(std::uint64_t length, std::size_t maxBytes)
{
    return "(" + std::to_string(length) + " bajtů, nejvýš " + std::to_string(maxBytes) + ")";
}

// Why the file is not read, the file named.
std::string LoadFailureText(const std::string& fileName, int failure, std::uint64_t size, std::size_t maxBytes)
{
    if (failure == EFBIG)
        return fileName + ": soubor je delší než jakýkoli soubor ini " + LengthAndLimit(size, maxBytes) +
               "; nečte se";
    return fileName + ": " + std::strerror(failure);
}

std::vector<TLine> SplitLines(const std::string& bytes)
{
    std::vector<TLine> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back({bytes.substr(start), {}});
            break;
        }
        const bool cr = lf > start && bytes[lf - 1] == '\r';
        lines.push_back({bytes.substr(start, lf - start - (cr ? 1 : 0)), cr ? "\r\n" : "\n"});
        start = lf + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<TLine>& lines)
{
    std::string bytes;
    for (const TLine& line : lines)
        bytes += line.text + line.end;
    return bytes;
}

// The line end of the file's first line that has one.
std::string FileLineEnd(const std::vector<TLine>& lines, const std::string& newFileLineEnd)
{
    for (const TLine& line : lines)
        if (!line.end.empty())
            return line.end;
    return newFileLineEnd;
}

// Where the section of `section` begins (its header); lines.size() when
// the file has none.
std::size_t SectionAt(const std::vector<TLine>& lines, const std::string& section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionHeader(Content(lines, i), name) && SameName(name, section))
            return i;
    }
    return lines.size();
}

}  // namespace

TIniRefusal TIniFile::Load(std::string& bytes) const
{
    bytes.clear();
    // A user's link that leads nowhere, or to no file, is said as it is: a
    // shared disk that is not there is no missing file.
    if (std::string leadsTo, why; FLink == TIniLink::Follow && !UserFileWriteName(FFileName, leadsTo, &why))
        return {ENOLINK, 0, false, why};
    std::uint64_t size = 0;
    const int failure = LoadBytes(FFileName, FMaxBytes, bytes, size);
    if (failure == 0 || failure == ENOENT)
        return {};
    return {failure, size, false, LoadFailureText(FFileName, failure, size, FMaxBytes)};
}

TIniRefusal TIniFile::ReadRefusal() const
{
    std::string bytes;
    return Load(bytes);
}

std::string TIniFile::ReadFailure() const { return ReadRefusal().text; }

bool TIniFile::Find(const std::string& section, const std::string& key, std::string& value,
                    TIniRefusal* refusal) const
{
    std::string bytes;
    TIniRefusal loaded = Load(bytes);
    if (refusal)
        *refusal = loaded;
    if (loaded.error != 0)
        return false;
    const std::vector<TLine> lines = SplitLines(bytes);
    const std::size_t at = SectionAt(lines, section);
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        const std::string line = Content(lines, i);
        std::string name, k, v;
        if (SectionHeader(line, name))
            break;
        if (KeyLine(line, k, v) && SameName(k, key)) {
            value = Unquote(v);
            return true;
        }
    }
    return false;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue, TIniRefusal* refusal) const
{
    std::string result;
    if (!Find(section, key, result, refusal)) {
        result = defaultValue;
        while (!result.empty() && result.back() == ' ')
            result.pop_back();
    }
    if (result.size() > kMaxIniValue)
        result.resize(kMaxIniValue);
    return result;
}

std::string TIniFile::ReadText(const std::string& section, const std::string& key,
                               const std::string& defaultValue) const
{
    const std::string bytes = ReadString(section, key, defaultValue);
    return IsUtf8Text(bytes) ? bytes : Cp1250ToUtf8(bytes);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const
{
    std::string text;
    if (!Find(section, key, text))
        return defaultValue;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    const auto [end, failure] = std::from_chars(first, last, value);
    return failure == std::errc() && end == last && first != last ? value : defaultValue;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    std::string value;
    return Find(section, key, value);
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value,
                           std::string* error, TIniRefusal* refusal) const
{
    return Change(section, key, &value, error, refusal);
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value,
                            std::string* error) const
{
    return WriteString(section, key, std::to_string(value), error);
}

bool TIniFile::DeleteKey(const std::string& section, const std::string& key, std::string* error) const
{
    return Change(section, key, nullptr, error);
}

bool TIniFile::Change(const std::string& section, const std::string& key, const std::string* value,
                      std::string* error, TIniRefusal* refusal) const
{
    const auto refuse = [&](TIniRefusal why) {
        if (error)
            *error = why.text;
        if (refusal)
            *refusal = std::move(why);
        return false;
    };
    if (refusal)
        *refusal = {};
    // A file that is there but cannot be read is not replaced by the one
    // line, nor is a user's link that leads to no file.
    std::string before;
    if (TIniRefusal loaded = Load(before); loaded.error != 0)
        return refuse(std::move(loaded));
    std::vector<TLine> lines = SplitLines(before);
    const std::string entry = value ? Trim(key) + "=" + *value : std::string();

    const std::size_t sectionAt = SectionAt(lines, section);
    if (sectionAt == lines.size()) {
        if (!value)
            return true;
        const std::string end = !lines.empty() && !lines.back().end.empty() ? lines.back().end
                                                                            : FileLineEnd(lines, FNewFileLineEnd);
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = end;
        lines.push_back({"[" + Trim(section) + "]", end});
        lines.push_back({entry, end});
    } else {
        std::size_t insertAt = sectionAt + 1;
        bool found = false;
        for (std::size_t i = sectionAt + 1; i < lines.size(); ++i) {
            const std::string line = Content(lines, i);
            std::string name, k, v;
            if (SectionHeader(line, name))
                break;
            if (KeyLine(line, k, v) && SameName(k, key)) {
                if (value)
                    lines[i].text = entry;
                else
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                found = true;
                break;
            }
            if (!Trim(line).empty())
                insertAt = i + 1;
        }
        if (!found) {
            if (!value)
                return true;
            // After the section's last line that holds something, ended as
            // that line is; a last line without an end gets the file's.
            TLine& previous = lines[insertAt - 1];
            TLine added{entry, previous.end};
            if (previous.end.empty())
                previous.end = FileLineEnd(lines, FNewFileLineEnd);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), added);
        }
    }

    const std::string after = JoinLines(lines);
    if (after == before)
        return true;
    // Written, it would not be read again.
    if (after.size() > FMaxBytes)
        return refuse({EFBIG, after.size(), true,
                       FFileName + ": soubor by zápisem byl delší než jakýkoli soubor ini " +
                           LengthAndLimit(after.size(), FMaxBytes) + "; nezapíše se"});
    // A user's link stays: the file it leads to is written.
    if (FLink == TIniLink::Follow)
        return SafeWriteUserFile(FFileName, after, error);
    return SafeWriteFile(FFileName, after, error);
}

}  // namespace platform
