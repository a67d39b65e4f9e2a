/*
 * Reads and writes single values in an ini file, treating its lines as raw bytes. Nothing is
 * cached: each call loads the whole file and walks the lines with the same header and key helpers,
 * and a write then replaces the whole file. Reading and writing both settle on the first matching
 * section and the first matching key in it, so a read finds the line a write has changed.
 */
#include "installer/IniFile.h"

#include "installer/System.h"

#include "installer/CodePage.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace installer {
namespace {

constexpr std::size_t kMaxIniValue = 2047;

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b)
{
    return AnsiLowerCase(Trim(a)) == AnsiLowerCase(Trim(b));
}

// "[name]" gives true and the name.
bool SectionHeader(const std::string& line, std::string& name)
{
    const std::string t = Trim(line);
    if (t.empty() || t.front() != '[')
        return false;
    // A missing bracket is tolerated, so "[a" names "a"; text behind the bracket is ignored, so
    // "[a] x" does as well.
    const std::size_t close = t.find(']');
    name = close == std::string::npos ? t.substr(1) : t.substr(1, close - 1);
    return true;
}

bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    // The first "=" splits, so "a=b=c" is key "a" with value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

std::string Unquote(std::string value)
{
    // ReadString passes a value already trimmed, so blanks inside the quotes survive. The size
    // check leaves a lone quote as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

bool TIniFile::LoadLines(std::vector<std::string>& lines) const
{
    std::ifstream in(FFileName, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary, so CRLF endings leave a "\r" to drop.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::string result = defaultValue;
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    std::vector<std::string> lines;
    if (LoadLines(lines)) {
        bool inSection = false;
        for (const std::string& line : lines) {
            std::string name, k, v;
            if (SectionHeader(line, name)) {
                // The next header ends the section; a later section of the same name is not
                // searched.
                if (inSection)
                    break;
                inSection = SameName(name, section);
            } else if (inSection && KeyLine(line, k, v) && SameName(k, key)) {
                result = Unquote(v);
                break;
            }
        }
    }
    // The cut applies to the default too: 2100 bytes come back as the first 2047.
    if (result.size() > kMaxIniValue)
        result.resize(kMaxIniValue);
    return result;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) const
{
    std::vector<std::string> lines;
    LoadLines(lines);
    const std::string entry = Trim(key) + "=" + value;

    // lines.size() stands for "section not found".
    std::size_t sectionStart = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (SectionHeader(lines[i], name) && SameName(name, section)) {
            sectionStart = i;
            break;
        }
    }
    if (sectionStart == lines.size()) {
        lines.push_back("[" + Trim(section) + "]");
        lines.push_back(entry);
    } else {
        std::size_t insertAt = sectionStart + 1;
        bool replaced = false;
        for (std::size_t i = sectionStart + 1; i < lines.size(); ++i) {
            std::string name, k, v;
            if (SectionHeader(lines[i], name))
                break;
            if (KeyLine(lines[i], k, v) && SameName(k, key)) {
                lines[i] = entry;
                replaced = true;
                break;
            }
            // Tracks the line after the last non-blank one, so a new key goes above the blank
            // lines before the next header: with "[a]", "x=1", "", "[b]" it lands at index 2.
            if (!Trim(lines[i]).empty())
                insertAt = i + 1;
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }

    std::ostringstream text;
    // Every line gets CRLF, so a file with bare "\n" endings is converted by its first write.
    for (const std::string& line : lines)
        text << line << "\r\n";
    // A new temporary file of its own beside the file (never through a link
    // planted at a predictable name), renamed into place only when whole.
    return ReplaceFileContents(FFileName, text.str());
}

} // namespace installer
