/*
 * Parses, measures, pads, wraps and splits the texts exchanged with devices. Widths count letters:
 * on the UTF-8 page a letter is a lead byte with its continuation bytes, on any other page it is
 * one byte. CutPad builds on FirstChars and PadRight, and LoadLines on TextLines. The three
 * integer readers differ in strictness: StrToInt throws, TryStrToInt falls back to 0, and
 * DigitsNumber picks digits out of other text.
 */
#include "deviceedge/DeviceText.h"

#include "deviceedge/FileExchange.h"
#include "deviceedge/StackTypes.h"
#include "library/CZCnvStr.h"
#include "library/WordWrapManager.h"
#include "platform/XmlDom.h"

#include <QString>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace devcommon {

std::int32_t StrToInt(const std::string& text)
{
    // The text may be a device's: its control bytes are quoted as "\xNN".
    const auto bad = [&] {
        return std::invalid_argument("'" + devstack::EscapeControlBytes(text) + "' is not a valid integer value");
    };
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (at == text.size())
        throw bad();
    // Checking each character here also rules out the leading blanks that strtoll would skip.
    for (std::size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            throw bad();
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // reject a good number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || value < INT32_MIN || value > INT32_MAX)
        throw bad();
    return static_cast<std::int32_t>(value);
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    // Width counts bytes here, whatever the code page; a longer text is returned uncut.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t LetterCount(const std::string& text, TDeviceCodePage codePage)
{
    if (codePage != CodePage::UTF8)
        return text.size();
    std::size_t letters = 0;
    // Counts the bytes that start a letter: "Úhrada" has 7 bytes in UTF-8 but 6 letters. A
    // combining mark counts as a letter of its own.
    for (unsigned char c : text)
        letters += !IsContinuation(c);
    return letters;
}

std::string FirstChars(const std::string& text, std::size_t count, TDeviceCodePage codePage)
{
    if (codePage != CodePage::UTF8)
        return text.substr(0, count);
    std::size_t at = 0, chars = 0;
    while (at < text.size() && chars < count) {
        ++at;
        // Taking the continuation bytes along keeps the cut from splitting a letter: 2 letters of
        // "Úhrada" are 3 bytes.
        while (at < text.size() && IsContinuation(static_cast<unsigned char>(text[at])))
            ++at;
        ++chars;
    }
    return text.substr(0, at);
}

std::string CutPad(const std::string& text, std::size_t count, TDeviceCodePage codePage)
{
    return PadRight(FirstChars(text, count, codePage), count, codePage);
}

std::string PadRight(const std::string& text, std::size_t count, TDeviceCodePage codePage)
{
    const std::size_t letters = LetterCount(text, codePage);
    // The comparison guards the unsigned subtraction, which would wrap for a text longer than
    // count.
    return text + std::string(count > letters ? count - letters : 0, ' ');
}

namespace {

std::size_t Utf8Length(unsigned char lead)
{
    // Judges by the lead byte alone. A stray continuation byte counts as length 1, so the caller's
    // loop still moves on.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// One line wrapped with every letter beyond ASCII standing in as one byte
// (0x80 and up, in the order the letters first appear) and given back its
// UTF-8 afterwards; false for a line of more than 128 such letters.
bool WrapUtf8Line(const TWordWrapManager& manager, const std::string& line, std::vector<std::string>& output)
{
    std::vector<std::string> letters;
    std::string shadow;
    for (std::size_t at = 0; at < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[at]);
        if (c < 0x80) {
            shadow += static_cast<char>(c);
            ++at;
            continue;
        }
        const std::string letter = line.substr(at, Utf8Length(c));
        at += letter.size();
        // A repeated letter reuses its index: "žluž" gives the shadow bytes 0x80, 'l', 'u', 0x80.
        std::size_t index = 0;
        while (index < letters.size() && letters[index] != letter)
            ++index;
        if (index == letters.size()) {
            if (letters.size() == 128)
                return false;
            letters.push_back(letter);
        }
        shadow += static_cast<char>(0x80 + index);
    }
    manager.WrapLine(shadow, output);
    for (auto& wrapped : output) {
        std::string back;
        // Each byte from 0x80 up indexes the letters seen, so this relies on the manager adding no
        // such byte of its own.
        for (unsigned char c : wrapped)
            back += c < 0x80 ? std::string(1, static_cast<char>(c)) : letters[c - 0x80];
        wrapped = back;
    }
    return true;
}

}  // namespace

void WrapLetters(const std::vector<std::string>& source, int width, TDeviceCodePage codePage,
                 std::vector<std::string>& lines)
{
    TWordWrapManager manager(width);
    if (codePage != CodePage::UTF8) {
        manager.WrapLines(source);
        lines = manager.Lines;
        return;
    }
    lines.clear();
    std::vector<std::string> wrapped;
    for (const auto& line : source) {
        // A line with too many different letters is wrapped as its plain UTF-8 bytes instead.
        if (!WrapUtf8Line(manager, line, wrapped))
            manager.WrapLine(line, wrapped);
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
}

std::vector<std::string> LoadLines(const std::string& fileName, bool& opened)
{
    // A regular file only, never through a link planted in a vendor's folder.
    std::string text;
    // The flag tells a file that could not be read from an empty one, as both give no lines.
    opened = ReadVendorFile(fileName, text);
    return opened ? TextLines(text) : std::vector<std::string>();
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF counts as one break, while a lone CR or LF also ends a line: "a\r\n\nb" gives
            // "a", "" and "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // A break at the very end adds no empty line, so "a\n" and "a" both give one line.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Joins all digits of the line and skips the rest, signs included: "A12-3" gives 123. Without a
// digit it returns false and sets number to 0; above INT32_MAX it returns false and leaves number
// as it was.
bool DigitsNumber(const std::string& line, std::int32_t& number)
{
    long long value = 0;
    bool any = false;
    for (char c : line) {
        if (c < '0' || c > '9')
            continue;
        any = true;
        value = value * 10 + (c - '0');
        // Testing after each digit also keeps the 64-bit value itself from overflowing on a long
        // run of digits.
        if (value > INT32_MAX)
            return false;
    }
    number = any ? static_cast<std::int32_t>(value) : 0;
    return any;
}

// The caller cannot tell a failed conversion from a real 0. Unlike StrToInt, it accepts leading
// blanks, because strtoll skips them.
std::int32_t TryStrToInt(const std::string& text)
{
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must reach the end of the text, so "12x" and "12 " both give 0.
    if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace devcommon
