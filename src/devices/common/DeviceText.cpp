/*
 * Parses numbers, cuts and pads column text, converts code pages and splits answer files into
 * lines. The functions share no state and report failure differently: StrToInt throws, TryStrToInt
 * gives 0, DigitsNumber and LoadLines use a bool. With the utf8 flag lengths count characters,
 * otherwise bytes.
 */
#include "devices/common/DeviceText.h"

#include "devices/common/StackTypes.h"
#include "framework/LumoHwTypes.h"
#include "library/CZCnvStr.h"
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
    const auto bad = [&] { return std::invalid_argument("'" + text + "' is not a valid integer value"); };
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (at == text.size())
        throw bad();
    // Checked by hand because strtoll skips leading blanks and stops quietly at trailing text: "
    // 5" and "5x" must both fail.
    for (std::size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            throw bad();
    // strtoll tells of overflow through errno and leaves an old value standing on success, so it
    // is cleared first.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || value < INT32_MIN || value > INT32_MAX)
        throw bad();
    return static_cast<std::int32_t>(value);
}

std::string PadLeft(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string FirstChars(const std::string& text, std::size_t count, bool utf8)
{
    if (!utf8)
        return text.substr(0, count);
    std::size_t at = 0, chars = 0;
    // Each pass takes one byte and the continuation bytes (10xxxxxx) after it, so no character is
    // split: two characters of "čaj" end after byte 3.
    while (at < text.size() && chars < count) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
        ++chars;
    }
    return text.substr(0, at);
}

std::string CutPad(const std::string& text, std::size_t count, bool utf8)
{
    std::string cut = FirstChars(text, count, utf8);
    // The padding counts characters, not bytes: "čaj" cut to 5 has 4 bytes but 3 characters, and
    // gets 2 blanks.
    std::size_t chars = 0;
    for (unsigned char c : cut)
        chars += !utf8 || (c & 0xC0) != 0x80;
    return cut + std::string(count > chars ? count - chars : 0, ' ');
}

std::vector<std::string> LoadLines(const std::string& fileName, bool& opened)
{
    std::vector<std::string> lines;
    std::ifstream in(fileName, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened)
        return lines;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool DigitsNumber(const std::string& line, std::int32_t& number)
{
    long long value = 0;
    bool any = false;
    for (char c : line) {
        // Other characters are skipped, not refused: "12-3" gives 123.
        if (c < '0' || c > '9')
            continue;
        any = true;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value cannot grow far enough to overflow; number is left
        // unchanged in this case.
        if (value > INT32_MAX)
            return false;
    }
    number = any ? static_cast<std::int32_t>(value) : 0;
    return any;
}

std::string NativeText(const std::string& utf8)
{
    return platform::Utf8ToCp1250(utf8);
}

std::string DeviceTextToUtf8(const std::string& bytes, std::uint8_t codePage)
{
    if (codePage == LumoCodePage::UTF8)
        return devstack::XmlSafeText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString());
    const std::string cp1250Bytes =
        codePage == LumoCodePage::MJK || codePage == LumoCodePage::CP852
            ? ConvertCodePage(bytes, codePage, LumoCodePage::CP1250) : bytes;
    return devstack::DeviceBytesToUtf8(cp1250Bytes);
}

std::int32_t TryStrToInt(const std::string& text)
{
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    // Leading blanks pass here, unlike in StrToInt, but end must reach the end of the text: "12x"
    // gives 0. The caller cannot tell a failure from a real 0.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace devcommon
