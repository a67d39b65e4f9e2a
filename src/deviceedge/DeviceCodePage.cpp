#include "deviceedge/DeviceCodePage.h"

#include "deviceedge/StackTypes.h"
#include "platform/XmlDom.h"

#include <QString>

namespace devcommon {

namespace {

// The longest text a single-byte device takes, in characters.
constexpr std::size_t DeviceTextLimit = 255;

// The page ConvertCodePage converts into: 0 to 3 stay, anything else is 0 (none).
TDeviceCodePage CodePageToConvertCode(TDeviceCodePage codePage)
{
    return codePage <= CodePage::CP1250 ? codePage : CodePage::None;
}

}  // namespace

std::string ToDeviceCodePage(const std::string& text, TDeviceCodePage codePage)
{
    if (codePage == CodePage::UTF8)
        return text;
    // Single-byte pages from here on: one byte is one character.
    std::string bytes = platform::Utf8ToCp1250(text);
    if (bytes.size() > DeviceTextLimit)
        bytes.resize(DeviceTextLimit);
    return ConvertCodePage(bytes, CodePage::CP1250, CodePageToConvertCode(codePage));
}

std::string NativeText(const std::string& utf8, TDeviceCodePage codePage)
{
    return codePage == CodePage::UTF8 ? utf8 : platform::Utf8ToCp1250(utf8);
}

std::string DeviceTextToUtf8(const std::string& bytes, std::uint8_t codePage)
{
    if (codePage == CodePage::UTF8)
        return devstack::XmlSafeText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString());
    const std::string cp1250Bytes =
        codePage == cpMJK || codePage == cp852
            ? ConvertCodePage(bytes, codePage, cp1250) : bytes;
    return devstack::DeviceBytesToUtf8(cp1250Bytes);
}

}  // namespace devcommon
