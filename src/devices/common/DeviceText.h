#pragma once
// Text helpers of the device edge that every family needs: numbers taken
// from request fields, fixed-width columns of a receipt line, the code page
// of the printers, and the lines of an answer file.
#include <cstdint>
#include <string>
#include <vector>

namespace devcommon {

// A whole 32-bit number of a request field; anything else raises the
// conversion error (std::invalid_argument "'<text>' is not a valid integer
// value") that the engine answers with -1000.
std::int32_t StrToInt(const std::string& text);
// The integer of the text, 0 when it is none.
std::int32_t TryStrToInt(const std::string& text);
// Left padding with blanks; a longer text stays whole.
std::string PadLeft(const std::string& text, std::size_t width);
// The first `count` characters (whole UTF-8 characters when utf8).
std::string FirstChars(const std::string& text, std::size_t count, bool utf8);
// The first `count` characters, padded with blanks to `count`.
std::string CutPad(const std::string& text, std::size_t count, bool utf8);
// Receipt lines word-wrapped to `width` letters (the word wrap of the
// receipts); with utf8 a letter of several bytes counts once and is never
// split.
void WrapLetters(const std::vector<std::string>& source, int width, bool utf8, std::vector<std::string>& lines);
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
// Lines of a text file: CR LF, LF or CR end a line; no empty line after the last end.
std::vector<std::string> LoadLines(const std::string& fileName, bool& opened);
// The digits "0"-"9" of a line in order, as a number; false without a digit or beyond 32 bits.
bool DigitsNumber(const std::string& line, std::int32_t& number);

}  // namespace devcommon
