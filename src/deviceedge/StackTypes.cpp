#include "deviceedge/StackTypes.h"

#include "library/PREVDtTm.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include <iterator>

#include <QUuid>
#include <cstdio>

namespace devstack {

const char* GetTalkResultName(TTalkResult result)
{
    static constexpr const char* names[] = {"notSent", "ok", "error", "missingResponse"};
    auto i = static_cast<unsigned>(result);
    return i < std::size(names) ? names[i] : "";
}

std::string CommandCodeOf(std::span<const TCommandRow> table, std::uint8_t kind)
{
    return kind < table.size() ? table[kind].code : "";
}

std::string CommandNameOf(std::span<const TCommandRow> table, std::uint8_t kind)
{
    return kind < table.size() ? table[kind].name : "";
}

QDateTime DeviceNow()
{
    const platform::LocalDateTime now = platform::Clock::localNow();
    return QDateTime(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute, now.second, now.millisecond));
}

std::string FormatLogBytes(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        out += '#';
        out += ByteToHex(c);
    }
    return out;
}

std::string FormatTimeStamp(const platform::LocalDateTime& at)
{
    platform::LocalDateTime t = at;
    if (t.year == 0)
        t = {1899, 12, 30, 0, 0, 0, 0};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d.%03d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

std::string FormatTimeStamp(const QDateTime& at)
{
    int d = 30, m = 12, y = 1899, h = 0, n = 0, s = 0, z = 0;
    if (at.isValid()) {
        const QDate date = at.date();
        const QTime time = at.time();
        d = date.day(), m = date.month(), y = date.year();
        h = time.hour(), n = time.minute(), s = time.second(), z = time.msec();
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d.%03d", d, m, y, h, n, s, z);
    return buf;
}

std::string XmlSafeText(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8)
        if (c >= 0x20 || c == '\t' || c == '\r' || c == '\n')
            out += static_cast<char>(c);
    return out;
}

std::string EscapeControlBytes(const std::string& text)
{
    std::string safe;
    safe.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            safe += hex;
        } else {
            safe += static_cast<char>(c);
        }
    }
    return safe;
}

std::string SilenceText(const std::string& command, std::uint32_t waitMs)
{
    return command + ": no answer within " + std::to_string(waitMs) + " ms";
}

std::string MarkSeparatorsForLog(const std::string& text, char mark)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\t') {
            out += mark;
            out += 't';
        } else if (c == '\n') {
            out += mark;
            out += 'n';
        } else {
            out += c;
        }
    }
    return out;
}

std::string DeviceBytesToUtf8(const std::string& bytes)
{
    return XmlSafeText(platform::Cp1250ToUtf8(bytes));
}

std::string GenerateGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

std::string BlankControlBytes(const std::string& text, const std::string& alsoBlank)
{
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || alsoBlank.find(c) != std::string::npos)
            c = ' ';
    return out;
}

void SplitText(const std::string& text, const std::string& delimiter, std::vector<std::string>& parts)
{
    parts.clear();
    if (text.empty())
        return;
    if (delimiter.empty()) {
        parts.push_back(text);
        return;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
}

std::string ByteToHex(std::uint8_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

std::string BytesToDecimalText(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
{
    const std::uint32_t v = (std::uint32_t(b1) << 24) | (std::uint32_t(b2) << 16) | (std::uint32_t(b3) << 8) | b4;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%010u", v);
    return buf;
}

void SplitDigits(std::uint16_t value, char& d1, char& d2, char& d3, char& d4)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04u", unsigned(value));
    const std::string t = buf;
    const std::size_t n = t.size();
    d1 = t[n - 4], d2 = t[n - 3], d3 = t[n - 2], d4 = t[n - 1];
}

void SplitTwoDigits(std::uint16_t value, char& d1, char& d2)
{
    char a, b;
    SplitDigits(value, a, b, d1, d2);
}

int BigEndianLength(const std::string& field)
{
    if (field.size() < 2)
        return 0;
    return static_cast<unsigned char>(field[0]) * 256 + static_cast<unsigned char>(field[1]);
}

std::string SerialFromBytes(const std::string& fourBytes)
{
    if (fourBytes.size() < 4)
        return {};
    auto b = [&](int i) { return static_cast<std::uint8_t>(fourBytes[i]); };
    return BytesToDecimalText(b(0), b(1), b(2), b(3));
}

std::string SerialBytes(const std::string& decimal)
{
    if (decimal.empty())
        return {};
    const auto v = static_cast<std::uint32_t>(std::stoull(decimal));
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::int32_t JoinedLength(const std::vector<std::string>& parts)
{
    if (parts.empty())
        return 1;
    std::size_t length = 2 * (parts.size() - 1);
    for (const auto& part : parts)
        length += part.size();
    return static_cast<std::int32_t>(length);
}

void SplitInfoLines(const std::string& raw, std::size_t lineCount, std::size_t fieldCount,
                    std::vector<std::string>& parts, std::string& rest)
{
    std::vector<std::string> lines;
    SplitText(raw, "\r\n", lines);
    if (lines.size() != lineCount) {
        rest = raw;
        return;
    }
    std::string tail;
    for (std::size_t i = fieldCount; i < lines.size(); ++i)
        tail += (i > fieldCount ? "\r\n" : "") + lines[i];
    parts.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(fieldCount));
    parts.push_back(tail);
    rest.clear();
}

std::string FormatDeviceDate(std::uint16_t dayNumber)
{
    std::uint16_t day = 0, month = 0, year = 0;
    DecodeDayNumber(dayNumber, day, month, year);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(year), unsigned(month), unsigned(day));
    return buf;
}

}  // namespace devstack
