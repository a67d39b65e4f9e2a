#include "devices/fm4000/FT4000DriverBase.h"

#include "platform/XmlDom.h"
#include "posa/POSARequest.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ft4000drv {

std::int32_t StrToInt(const std::string& text)
{
    const auto bad = [&] { return std::invalid_argument("'" + text + "' is not a valid integer value"); };
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    if (at == text.size())
        throw bad();
    for (std::size_t i = at; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            throw bad();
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
        if (c < '0' || c > '9')
            continue;
        any = true;
        value = value * 10 + (c - '0');
        if (value > INT32_MAX)
            return false;
    }
    number = any ? static_cast<std::int32_t>(value) : 0;
    return any;
}

bool ReadFirstWord(const std::string& fileName, std::string& word)
{
    word.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    char c;
    while (in.get(c)) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (blank && !word.empty())
            break;
        if (!blank)
            word += c;
    }
    return true;
}

std::string NativeText(const std::string& utf8)
{
    return platform::Utf8ToCp1250(utf8);
}

std::string ClockText(const QDateTime& now)
{
    auto two = [](int value) {
        char tens, units;
        devstack::SplitTwoDigits(static_cast<std::uint16_t>(value), tens, units);
        return std::pair<char, char>(tens, units);
    };
    const auto day = two(now.date().day());
    const auto month = two(now.date().month());
    const auto year = two(now.date().year());
    const auto hour = two(now.time().hour());
    const auto minute = two(now.time().minute());
    std::string text = ESC + "t111117";
    text += day.first;
    text += '6';
    text += day.second;
    text += '9';
    text += month.first;
    text += '8';
    text += month.second;
    text += ';';
    text += year.first;
    text += ':';
    text += year.second;
    text += '5';
    text += hour.first;
    text += '4';
    text += hour.second;
    text += '3';
    text += minute.first;
    text += '2';
    text += minute.second;
    return text;
}

std::string AuthorIdOf(const TPOSARequest& request)
{
    return request.AuthorMessage ? request.AuthorMessage->AuthorId : std::string();
}

bool OpenRequestFile(const std::string& fileName, const std::string& text)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        throw std::runtime_error("I/O error writing " + fileName);
    return true;
}

std::string NewRequestFileName(const std::string& tmpDir)
{
    return devcfg::WithSeparator(tmpDir) + platform::NewGuidText() + ".tmp";
}

}  // namespace ft4000drv
