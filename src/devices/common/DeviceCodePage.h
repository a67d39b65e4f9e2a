#pragma once
// The one rule of the device edge for texts: what goes out unconverted and
// how what comes back is read. Texts the model drivers convert go through
// ToDeviceCodePage of the framework; these two serve the rest, for the
// protocol stacks and file formats too.
#include <cstdint>
#include <string>

namespace devcommon {

// Code page 4 of an instance: the device reads UTF-8.
inline constexpr std::uint8_t Utf8CodePage = 4;

// Texts the convertor hands on as the request had them (notes, identifiers,
// fixed texts of the program) reach the devices in windows-1250, the code
// page of the request itself; no device ever gets UTF-8 bytes of them.
std::string NativeText(const std::string& utf8);
// The same for a device whose instance may be set to the UTF-8 page (4): that
// device reads the text as it is; every other page gets windows-1250.
std::string NativeText(const std::string& utf8, std::uint8_t codePage);
// A text a device or vendor program sent back (serial number, bill id,
// state or error text), read in the instance's code page as UTF-8 that a
// result, a dialog or a log can carry: "none" and unknown codes read as
// windows-1250, MJK and 852 letters are mapped, the UTF-8 page is checked
// (a broken sequence becomes U+FFFD), and control bytes are dropped.
std::string DeviceTextToUtf8(const std::string& bytes, std::uint8_t codePage);
// The same for a register that writes windows-1250 only, whatever its
// instance says (the ET, EkET and FiP registers, the EE printers' texts):
// their communication logs and results read its bytes this way.
std::string Cp1250DeviceTextToUtf8(const std::string& bytes);

}  // namespace devcommon
