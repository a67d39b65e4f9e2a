/*
 * Converts texts at the device edge: outgoing UTF-8 becomes windows-1250 unless the device reads
 * UTF-8, and incoming bytes become UTF-8. Incoming bytes of the other pages pass through
 * windows-1250, so one last step serves them all.
 */
#include "devices/common/DeviceCodePage.h"

#include "devices/common/StackTypes.h"
#include "library/CZCnvStr.h"
#include "platform/XmlDom.h"

#include <QString>

namespace devcommon {

std::string NativeText(const std::string& utf8)
{
    return platform::Utf8ToCp1250(utf8);
}

std::string NativeText(const std::string& utf8, std::uint8_t codePage)
{
    return codePage == Utf8CodePage ? utf8 : NativeText(utf8);
}

std::string DeviceTextToUtf8(const std::string& bytes, std::uint8_t codePage)
{
    if (codePage == Utf8CodePage)
        return devstack::XmlSafeText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString());
    // Only these two pages need mapping; bytes of any other page are taken as windows-1250
    // already.
    const std::string cp1250Bytes =
        codePage == cpMJK || codePage == cp852
            ? ConvertCodePage(bytes, codePage, cp1250) : bytes;
    return devstack::DeviceBytesToUtf8(cp1250Bytes);
}

std::string Cp1250DeviceTextToUtf8(const std::string& bytes)
{
    return DeviceTextToUtf8(bytes, cp1250);
}

}  // namespace devcommon
