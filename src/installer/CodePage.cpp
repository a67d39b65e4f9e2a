/*
 * Converts text between windows-1250 bytes and Unicode and lowers the case of such bytes. One
 * table for the upper 128 bytes serves both directions: decoding indexes it, encoding searches it,
 * and the public conversions loop over these two helpers, with the UTF-8 variants going through
 * QString. The lower-case table is built from the same helpers, so a change to kHighHalf reaches
 * it too.
 */
#include "installer/CodePage.h"

#include <array>

namespace installer {
namespace {

// windows-1250, bytes 0x80..0xFF. Bytes the code page leaves undefined map to
// the C1 control of the same value, as the system conversion does.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

char16_t ByteToUnicode(unsigned char b)
{
    return b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80];
}

// Leaves b untouched when it returns false, so the result has to be checked first. U+0080 fails,
// as byte 0x80 stands for U+20AC.
bool UnicodeToByte(char16_t u, unsigned char& b)
{
    if (u < 0x80) {
        b = static_cast<unsigned char>(u);
        return true;
    }
    // The entries are distinct, so a byte decoded by ByteToUnicode comes back as itself: U+20AC
    // sits at index 0 and gives 0x80.
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == u) {
            b = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Lowers each byte by way of Unicode: 0x8A is U+0160, which lowers to U+0161 at index 0x1A, so
// map[0x8A] is 0x9A. A byte whose lower case lies outside the code page maps to itself.
struct LowerTable {
    std::array<unsigned char, 256> map{};
    LowerTable()
    {
        for (int b = 0; b < 256; ++b) {
            unsigned char lower = static_cast<unsigned char>(b);
            const char16_t l = QChar(ByteToUnicode(static_cast<unsigned char>(b))).toLower().unicode();
            unsigned char mapped;
            if (UnicodeToByte(l, mapped))
                lower = mapped;
            map[b] = lower;
        }
    }
};

} // namespace

QString Cp1250ToQString(const std::string& bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes)
        text.append(QChar(ByteToUnicode(static_cast<unsigned char>(c))));
    return text;
}

std::string QStringToCp1250(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        unsigned char b;
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // one character outside the code page, one "?"
        // A lone surrogate is not in the table either and also becomes "?".
        if (!UnicodeToByte(ch.unicode(), b))
            b = '?';
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// Malformed UTF-8 decodes to U+FFFD, which ends up as "?" as well.
std::string Utf8ToCp1250(const std::string& utf8)
{
    return QStringToCp1250(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string Cp1250ToUtf8(const std::string& bytes)
{
    return Cp1250ToQString(bytes).toStdString();
}

std::string AsciiLowerCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AnsiLowerCase(const std::string& text)
{
    // Built on the first call and only read afterwards.
    static const LowerTable table;
    std::string out = text;
    // Without the cast, bytes from 0x80 up would be negative indices where char is signed.
    for (char& c : out)
        c = static_cast<char>(table.map[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace installer
