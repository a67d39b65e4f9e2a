/*
 * Converts between the program's values and the bytes of the EE protocol, and looks up names,
 * numbers and codes in its tables. Amounts take two routes: exact integer scaling through
 * ScaleExact for 16 and 32-bit fields, and IEEE doubles for eight-byte fields. Encoders throw when
 * an integer amount does not fit, while decoders count missing bytes as zero. Lookups do not
 * throw: a Find method resets its output before searching and, except for acknowledgements,
 * reports a miss by returning false, and a Get method falls back to a fixed value or an empty
 * text. Nothing here keeps state between calls.
 */
#include "devices/euro/ee/EEUtils.h"

#include "deviceedge/DeviceCodePage.h"
#include "library/GlStrProc.h"
#include "library/POSAGlProcs.h"
#include "platform/XmlDom.h"

#include <cmath>
#include <cstring>

TEEException TEEException::Of(int messageId, const std::string& argument)
{
    std::string text = EEMessage(messageId);
    const auto at = text.find("%s");
    // Only the first placeholder is filled, and a text without one drops the argument.
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return TEEException(text);
}

namespace {

// The register's letters in code page 1250, in the order of their bytes 123 upwards:
// á Á ä Ä č Č ď Ď é É í Í ĺ Ĺ ľ Ľ ň Ň ó Ó ô Ô ŕ Ŕ š Š ť Ť ú Ú ý Ý ž Ž
const unsigned char SlovakLetters[34] = {0xE1, 0xC1, 0xE4, 0xC4, 0xE8, 0xC8, 0xEF, 0xCF, 0xE9, 0xC9, 0xED, 0xCD,
                                         0xE5, 0xC5, 0xBE, 0xBC, 0xF2, 0xD2, 0xF3, 0xD3, 0xF4, 0xD4, 0xE0, 0xC0,
                                         0x9A, 0x8A, 0x9D, 0x8D, 0xFA, 0xDA, 0xFD, 0xDD, 0x9E, 0x8E};
// A letter's byte is 123 plus its table position: á at 0 travels as 123, Ž at 33 as 156.
// Reordering the table would change the letters on the wire.
constexpr unsigned char FirstLetterByte = 123;

// Leaves out 91 to 96, the signs from [ to the backquote, which therefore become blanks, and
// everything from 123 up, where the register has its Slovak letters.
bool PassesUnchanged(unsigned char b)
{
    return (b >= 32 && b <= 90) || (b >= 97 && b <= 122);
}

// 10^n for n up to 18.
std::int64_t Pow10(int n)
{
    // 10^18 is the largest power of ten a signed 64-bit number holds, so callers must check n
    // first.
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// amount x 10^decimals truncated toward zero, exactly; false when it exceeds
// the 64-bit range (nothing the protocol could carry anyway).
bool ScaleExact(std::uint8_t decimals, Currency amount, __int128& out)
{
    // The raw value counts ten-thousandths. With 2 decimals 12.3456 is raw 123456, divided by 100
    // to 1234; integer division drops the rest toward zero, so -12.3456 gives -1234.
    const __int128 raw = amount.raw();
    if (decimals <= 4) {
        out = raw / Pow10(4 - decimals);
        return true;
    }
    // Zero fits with any number of decimals, so it is settled before the limit below can refuse
    // it.
    if (raw == 0) {
        out = 0;
        return true;
    }
    // From 23 decimals on, even the smallest raw value, 1, would become 10^19 and leave the 64-bit
    // range.
    if (decimals - 4 > 18)
        return false;
    // A 64-bit raw value times at most 10^18 stays within 128 bits, so the product cannot
    // overflow.
    out = raw * Pow10(decimals - 4);
    return true;
}

// "EE value out of range: 25000000" with the amount as the request gave it.
std::string OutOfRange(Currency amount)
{
    return "EE value out of range: " + CurrToStrDot(amount);
}

template <class T>
std::string Name(const char* const* names, int count, T value)
{
    // A value at or past count gives an empty text instead of reading beyond the array.
    return static_cast<int>(value) < count ? names[static_cast<int>(value)] : std::string();
}

template <class T>
bool FindInCount(std::uint8_t b, int count, T& value)
{
    // Also reset on a miss, where 0 looks like a valid first entry; callers must go by the
    // returned bool.
    value = 0;
    if (b < count) {
        value = static_cast<T>(b);
        return true;
    }
    return false;
}

// The enumeration value is the index into these arrays, so their order and the counts passed to
// Name must stay in step with the enumerations.
const char* const PacketTypeNames[] = {"regnum", "init", "datablock", "ack", "eoc"};
const char* const CashOperationNames[] = {"vklad", "výber"};
const char* const CurrencyTypeNames[] = {"základná", "druhotná"};
const char* const PaymentMeansNames[] = {"Hotovosť", "Šek", "Kreditná karta"};
const char* const RoundingTypeNames[] = {"od 5 hore", "vždy smerom hore", "vždy smerom dole",
                                         "štvrtinové zaokrúhľovanie"};
const char* const AdjustTypeNames[] = {"prirážka", "zľava"};
const char* const AdjustObjectNames[] = {"na poslednú predanú položku", "na celý medzi-súčet"};
const char* const AdjustSourceNames[] = {"podľa naprogramovania v pokladnici", "podľa tohto dátového paketu"};
const char* const AdjustModeNames[] = {"percentuálna", "hodnotová"};

}  // namespace

std::uint16_t TEEUtils::Checksum(const std::string& bytes)
{
    // Summed as unsigned bytes, since a signed char would subtract for bytes above 127. Only the
    // low 16 bits are kept: 300 bytes of 255 add up to 76500 and give 10964.
    std::uint32_t sum = 0;
    for (unsigned char b : bytes)
        sum += b;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::string TEEUtils::EncodeU16(std::uint16_t value)
{
    // Low byte first: 300 becomes the bytes 44 and 1.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::uint16_t TEEUtils::DecodeU16(const std::string& bytes)
{
    const auto at = [&](std::size_t i) -> std::uint16_t {
        return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    return static_cast<std::uint16_t>(at(0) | (at(1) << 8));
}

std::string TEEUtils::EncodeU32(std::int32_t value)
{
    // Going through unsigned keeps the two's complement bits, so -2 travels as FE FF FF FF and
    // DecodeU32 restores it.
    const auto u = static_cast<std::uint32_t>(value);
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return out;
}

std::int32_t TEEUtils::DecodeU32(const std::string& bytes)
{
    std::uint32_t u = 0;
    // Each byte is made unsigned before widening; otherwise one above 127 would set all the higher
    // bits too.
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}

std::int32_t TEEUtils::ScaleToInt(std::uint8_t decimals, Currency amount)
{
    __int128 scaled = 0;
    // With 2 decimals the largest amount is 21474836.47, so 25000000 would need 2500000000 and
    // throws. The range is tested on the 128-bit value, before the cast could cut it.
    if (!ScaleExact(decimals, amount, scaled) || scaled < INT32_MIN || scaled > INT32_MAX)
        throw TEEException(OutOfRange(amount));
    return static_cast<std::int32_t>(scaled);
}

std::uint16_t TEEUtils::ScaleToU16(std::uint8_t decimals, Currency amount)
{
    __int128 scaled = 0;
    // The sign is judged after truncation: with 2 decimals -0.004 becomes 0 and passes, while
    // -0.01 becomes -1 and throws.
    if (!ScaleExact(decimals, amount, scaled) || scaled < 0 || scaled > 0xFFFF)
        throw TEEException(OutOfRange(amount));
    return static_cast<std::uint16_t>(scaled);
}

Currency TEEUtils::ScaleFromInt(std::int32_t value, std::uint8_t decimals)
{
    // Exact, with no rounding: 1234 with 2 decimals becomes raw 123400, which is 12.34.
    if (decimals <= 4)
        return Currency::fromRaw(static_cast<std::int64_t>(value) * Pow10(4 - decimals));
    // A 32-bit value divided by so large a power rounds to nothing, and Pow10 could not hold the
    // divisor.
    if (decimals - 4 > 18)
        return Currency();
    const std::int64_t divisor = Pow10(decimals - 4);
    std::int64_t q = value / divisor;
    const std::int64_t r = value % divisor;
    // Halves round away from zero. With 6 decimals the divisor is 100: 12345 leaves 45 and gives
    // raw 123, 12350 leaves 50 and gives 124, -12350 gives -124. The remainder carries the sign of
    // value, hence the absolute value.
    if (2 * (r < 0 ? -r : r) >= divisor)
        q += value < 0 ? -1 : 1;
    return Currency::fromRaw(q);
}

std::string TEEUtils::EncodeAmount(std::uint8_t decimals, double amount)
{
    const double scaled = std::trunc(amount * std::pow(10.0, decimals));
    std::uint64_t bits = 0;
    // Copies the bit pattern rather than converting the number; the shifts below then fix the byte
    // order whatever the host's own is. 1.5 with 1 decimal is sent as 15.0, six zero bytes
    // followed by 2E 40.
    std::memcpy(&bits, &scaled, sizeof bits);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

double TEEUtils::DecodeAmount(const std::string& bytes, std::uint8_t decimals)
{
    std::uint64_t bits = 0;
    // Rebuilds the bit pattern from the low byte up; bytes past the eighth are ignored.
    for (std::size_t i = 0; i < 8 && i < bytes.size(); ++i)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value / std::pow(10.0, decimals);
}

Currency TEEUtils::AmountToCurr(double amount)
{
    const double raw = std::round(amount * Currency::Scale);
    // Casting NaN, an infinity or a number beyond 64 bits to an integer is undefined, so these
    // give a default Currency instead. The limit lies just below the 64-bit maximum of about
    // 9.22e18.
    if (!std::isfinite(raw) || std::fabs(raw) > 9.2e18)
        return Currency();
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

char TEEUtils::EncodeChar(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (PassesUnchanged(b))
        return c;
    // The comparison is with code page 1250 bytes, so text must already be in that code page: á in
    // UTF-8 is two bytes, neither in the table, and would turn into two blanks.
    for (int i = 0; i < 34; ++i)
        if (SlovakLetters[i] == b)
            return static_cast<char>(FirstLetterByte + i);
    return ' ';
}

std::string TEEUtils::EncodeText(const std::string& text)
{
    // One byte in gives one byte out, so the length never changes.
    std::string out = text;
    for (auto& c : out)
        c = EncodeChar(c);
    return out;
}

char TEEUtils::DecodeChar(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (PassesUnchanged(b))
        return c;
    // Mirrors EncodeChar: 123 gives á and 156 gives Ž. Characters that were blanked on encoding do
    // not come back.
    if (b >= FirstLetterByte && b < FirstLetterByte + 34)
        return static_cast<char>(SlovakLetters[b - FirstLetterByte]);
    return ' ';
}

std::string TEEUtils::DecodeText(const std::string& bytes)
{
    std::string out = bytes;
    for (auto& c : out)
        c = DecodeChar(c);
    return out;
}

std::string TEEUtils::ByteToLogText(std::uint8_t value)
{
    return "#" + std::to_string(value);
}

std::string TEEUtils::TextToLogText(const std::string& bytes)
{
    std::string out;
    // Four characters is the longest form of a byte, as in #255.
    out.reserve(bytes.size() * 4);
    for (unsigned char b : bytes)
        out += ByteToLogText(b);
    return out;
}

std::string TEEUtils::FormatDateTime(const platform::LocalDateTime& at)
{
    const auto pad = [](int value, int width) { return PadLeftChr(std::to_string(value), '0', width); };
    // Milliseconds need all three digits: 45 written as .45 would read as 450.
    return pad(at.day, 2) + "." + pad(at.month, 2) + "." + pad(at.year, 4) + " " + pad(at.hour, 2) + ":" +
           pad(at.minute, 2) + ":" + pad(at.second, 2) + "." + pad(at.millisecond, 3);
}

std::string TEEUtils::LogText(const std::string& bytes)
{
    std::string plain;
    plain.reserve(bytes.size());
    for (unsigned char b : bytes) {
        // Control bytes are escaped before the conversion to UTF-8, while each character is still
        // one byte. Tabs and line feeds are included and show as #9 and #10.
        if (b < 0x20)
            plain += ByteToLogText(b);
        else
            plain += static_cast<char>(b);
    }
    return devstack::DeviceBytesToUtf8(plain);
}

std::uint8_t TEEUtils::GetModelTypeByte(TEEModel model)
{
    return model < EEModelCount ? static_cast<std::uint8_t>(EEModelTable[model].typeByte) : 0;
}

bool TEEUtils::FindModelByTypeByte(std::uint8_t typeByte, TEEModel& model)
{
    model = 0;
    // The first match wins if two models share a type byte. On a miss model stays 0, itself a
    // valid model, so only the result tells them apart.
    for (int i = 0; i < EEModelCount; ++i)
        if (static_cast<std::uint8_t>(EEModelTable[i].typeByte) == typeByte) {
            model = static_cast<TEEModel>(i);
            return true;
        }
    return false;
}

std::string TEEUtils::GetModelName(TEEModel model)
{
    return model < EEModelCount ? EEModelTable[model].name : std::string();
}

std::uint8_t TEEUtils::GetNameWidthGroup(TEEModel model)
{
    // Beyond the table: a group no sub-command knows.
    return model < EEModelCount ? EEModelTable[model].nameWidthGroup : 0xFF;
}

std::uint8_t TEEUtils::GetMaxGoodsGroup(TEEModel model)
{
    return model < EEModelCount ? EEModelTable[model].maxGoodsGroup : 0;
}

bool TEEUtils::SupportsAdjustSubCommand(TEEModel model, bool& withFlag)
{
    // Set even when the answer is false. Models 0 to 3 are supported with the flag, 5 and 7 to 9
    // without it.
    withFlag = model <= 3;
    return !(model == 4 || model == 6 || model >= 10);
}

bool TEEUtils::FindPacketType(std::uint8_t value, TEEPacketType& type)
{
    type = TEEPacketType::regnum;
    // The byte on the wire is the enumeration value itself, so a range check is the whole lookup;
    // a miss leaves regnum in type.
    if (value < EEPacketTypeCount) {
        type = static_cast<TEEPacketType>(value);
        return true;
    }
    return false;
}

std::string TEEUtils::GetPacketTypeName(TEEPacketType type)
{
    return Name(PacketTypeNames, EEPacketTypeCount, type);
}

std::uint8_t TEEUtils::GetCommandNumber(TEECommandKind kind)
{
    return kind < EECmd::Count ? EECommandTable[kind].number : 0;
}

TEECommandDirection TEEUtils::GetCommandDirection(TEECommandKind kind)
{
    // A kind beyond the table counts as write, so a read command talk refuses it.
    return kind < EECmd::Count ? EECommandTable[kind].direction : TEECommandDirection::write;
}

std::string TEEUtils::GetCommandName(TEECommandKind kind)
{
    return kind < EECmd::Count ? EECommandTable[kind].name : std::string();
}

std::uint8_t TEEUtils::GetSubCommandNumber(TEESubCommandKind kind)
{
    return kind < EESub::Count ? EESubCommandTable[kind].number : 0;
}

bool TEEUtils::FindSubCommandByNumber(std::uint8_t number, TEESubCommandKind& kind)
{
    kind = 0;
    // A sub-command's number is not its table position, so the table is searched; a miss leaves
    // kind at 0, the first entry.
    for (int i = 0; i < EESub::Count; ++i)
        if (EESubCommandTable[i].number == number) {
            kind = static_cast<TEESubCommandKind>(i);
            return true;
        }
    return false;
}

std::string TEEUtils::GetSubCommandName(TEESubCommandKind kind)
{
    return kind < EESub::Count ? EESubCommandTable[kind].name : std::string();
}

std::uint8_t TEEUtils::GetAckCode(TEEAckResult result)
{
    return result < EEAckResultCount ? EEAckTable[result].code : 255;
}

bool TEEUtils::FindAckResult(std::uint8_t code, TEEAckResult& result)
{
    // Set before the search, so a code missing from the table keeps the unknown result and the
    // caller always gets one it can use.
    result = EEAckUnknown;
    for (int i = 0; i < EEAckResultCount; ++i)
        if (EEAckTable[i].code == code) {
            result = static_cast<TEEAckResult>(i);
            break;
        }
    return true;
}

std::string TEEUtils::GetAckResultText(TEEAckResult result)
{
    return result < EEAckResultCount ? EEAckTable[result].text : std::string();
}

std::string TEEUtils::GetAckCodeText(std::uint8_t code)
{
    TEEAckResult result = 0;
    FindAckResult(code, result);
    // Translating the result back exposes the fallback: a missing code comes back as the unknown
    // entry's code, which differs from the one received. The text then shows the register's own
    // number instead of the fallback's.
    if (GetAckCode(result) != code)
        return std::to_string(code) + " unknown error";
    return GetAckResultText(result);
}

// Each pair below must pass the same count, the length of its name array. With 3 payment means,
// byte 2 is found and named, while byte 3 returns false and leaves 0.
bool TEEUtils::FindCashOperation(std::uint8_t b, TEECashOperation& v) { return FindInCount(b, 2, v); }
std::string TEEUtils::GetCashOperationName(TEECashOperation v) { return Name(CashOperationNames, 2, v); }
bool TEEUtils::FindCurrencyType(std::uint8_t b, TEECurrencyType& v) { return FindInCount(b, 2, v); }
std::string TEEUtils::GetCurrencyTypeName(TEECurrencyType v) { return Name(CurrencyTypeNames, 2, v); }
bool TEEUtils::FindPaymentMeans(std::uint8_t b, TEEPaymentMeans& v) { return FindInCount(b, 3, v); }
std::string TEEUtils::GetPaymentMeansName(TEEPaymentMeans v) { return Name(PaymentMeansNames, 3, v); }
bool TEEUtils::FindRoundingType(std::uint8_t b, TEERoundingType& v) { return FindInCount(b, 4, v); }
std::string TEEUtils::GetRoundingTypeName(TEERoundingType v) { return Name(RoundingTypeNames, 4, v); }
bool TEEUtils::FindAdjustType(std::uint8_t b, TEEAdjustType& v) { return FindInCount(b, 2, v); }
std::string TEEUtils::GetAdjustTypeName(TEEAdjustType v) { return Name(AdjustTypeNames, 2, v); }
bool TEEUtils::FindAdjustObject(std::uint8_t b, TEEAdjustObject& v) { return FindInCount(b, 2, v); }
std::string TEEUtils::GetAdjustObjectName(TEEAdjustObject v) { return Name(AdjustObjectNames, 2, v); }
bool TEEUtils::FindAdjustSource(std::uint8_t b, TEEAdjustSource& v) { return FindInCount(b, 2, v); }
std::string TEEUtils::GetAdjustSourceName(TEEAdjustSource v) { return Name(AdjustSourceNames, 2, v); }
bool TEEUtils::FindAdjustMode(std::uint8_t b, TEEAdjustMode& v) { return FindInCount(b, 2, v); }
std::string TEEUtils::GetAdjustModeName(TEEAdjustMode v) { return Name(AdjustModeNames, 2, v); }
