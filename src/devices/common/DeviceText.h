#pragma once
// Text helpers of the device edge that every family needs: numbers taken
// from request fields, fixed-width columns of a receipt line, the code page
// of the printers, and the lines of an answer file.
#include "devices/common/DeviceCodePage.h"
#include "platform/ConvertError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devcommon {

// A whole 32-bit number of a request field; anything else raises the
// conversion error (std::invalid_argument "'<text>' is not a valid integer
// value", a control byte of the text as "\xNN") that the engine answers with
// -1000.
std::int32_t StrToInt(const std::string& text);
// Runs read(); a value that does not convert names the element it came from:
// the conversion error travels on with " (<element>)" after its text.
template <class Read>
void NamingElement(const std::string& element, Read read)
{
    try {
        read();
    } catch (const platform::EConvertError& e) {
        throw platform::EConvertError(std::string(e.what()) + " (" + element + ")");
    } catch (const platform::EInvalidOp& e) {
        throw platform::EInvalidOp(std::string(e.what()) + " (" + element + ")");
    }
}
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
// Lines of a text file (a regular file, never a link): CR LF, LF or CR end a
// line; no empty line after the last end.
std::vector<std::string> LoadLines(const std::string& fileName, bool& opened);
// The digits "0"-"9" of a line in order, as a number; false without a digit or beyond 32 bits.
bool DigitsNumber(const std::string& line, std::int32_t& number);

}  // namespace devcommon
