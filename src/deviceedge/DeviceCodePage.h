#pragma once
// The code pages of the device edge and the one rule for texts there: what
// the drivers convert, what goes out unconverted and how what comes back is
// read. The configuration, the convertor, the drivers, the protocol stacks
// and the file formats all use these.
#include "library/CZCnvStr.h"

#include <cstdint>
#include <string>

namespace devcommon {

// A device's code page as the configuration numbers it.
using TDeviceCodePage = std::uint8_t;
namespace CodePage {
inline constexpr TDeviceCodePage None = cpNone;  // national letters as plain letters
inline constexpr TDeviceCodePage MJK = cpMJK;
inline constexpr TDeviceCodePage CP852 = cp852;
inline constexpr TDeviceCodePage CP1250 = cp1250;
inline constexpr TDeviceCodePage UTF8 = 4;  // the device reads UTF-8
}  // namespace CodePage

// A text the program or the configuration holds (UTF-8) as the device's
// bytes: the UTF-8 page gets the whole text; a single-byte page its first 255
// characters with the national letters in that page, and a character the
// page has no place for as a plain stand-in ("-", "EUR", "?").
std::string ToDeviceCodePage(const std::string& text, TDeviceCodePage codePage);
// Texts the convertor or a driver hands on as the request had them (notes,
// identifiers, and the fixed texts a driver does not convert, such as the
// eFT4000's "Odběratel"; the fixed texts it prints as its own, such as
// "Úhrada faktury", go through ToDeviceCodePage): a device on the UTF-8 page
// reads them as they are, every other device in windows-1250, the code page
// of the request itself.
std::string NativeText(const std::string& utf8, TDeviceCodePage codePage);
// A text a device or vendor program sent back (serial number, bill id,
// state or error text), read in the instance's code page as UTF-8 that a
// result, a dialog or a log can carry: "none" and unknown codes read as
// windows-1250, MJK and 852 letters are mapped, the UTF-8 page is checked
// (a broken sequence becomes U+FFFD), and control bytes other than TAB, CR
// and LF are dropped.
std::string DeviceTextToUtf8(const std::string& bytes, std::uint8_t codePage);
// A register that writes windows-1250 only, whatever its instance says (the
// ET, EkET and FiP registers, the EE printers' texts), is read with
// devstack::DeviceBytesToUtf8, the same as this on windows-1250.

}  // namespace devcommon
