#pragma once
// Text helpers of the device edge that every family needs: numbers taken
// from request fields, fixed-width columns of a receipt line, the code page
// of the printers, and the lines of an answer file.
#include "deviceedge/DeviceCodePage.h"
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
// Cuts, pads and wraps of a device text count letters in the device's code
// page: a byte on a single-byte page, a whole character on the UTF-8 page,
// where a letter is never split. Every family cuts, pads and wraps with these.
//
// The letters of the text.
std::size_t LetterCount(const std::string& text, TDeviceCodePage codePage);
// The first `count` letters.
std::string FirstChars(const std::string& text, std::size_t count, TDeviceCodePage codePage);
// The first `count` letters, padded with blanks to `count`.
std::string CutPad(const std::string& text, std::size_t count, TDeviceCodePage codePage);
// Blanks after the text up to `count` letters; a longer text stays whole.
std::string PadRight(const std::string& text, std::size_t count, TDeviceCodePage codePage);
// Receipt lines word-wrapped to `width` letters (the word wrap of the
// receipts; a line that is empty gives none).
void WrapLetters(const std::vector<std::string>& source, int width, TDeviceCodePage codePage,
                 std::vector<std::string>& lines);
// A yes/no for the code page is a mistake: the page is passed as it is.
std::string FirstChars(const std::string&, std::size_t, bool) = delete;
std::string CutPad(const std::string&, std::size_t, bool) = delete;
void WrapLetters(const std::vector<std::string>&, int, bool, std::vector<std::string>&) = delete;
// Lines of a text: CR LF, LF or CR end a line; no empty line after the last end.
std::vector<std::string> TextLines(const std::string& text);
// Lines of a text file (a regular file, never a link), as TextLines.
std::vector<std::string> LoadLines(const std::string& fileName, bool& opened);
// The digits "0"-"9" of a line in order, as a number; false without a digit or beyond 32 bits.
bool DigitsNumber(const std::string& line, std::int32_t& number);

}  // namespace devcommon
