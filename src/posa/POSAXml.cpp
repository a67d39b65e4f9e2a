/*
 * Moves values between XML nodes and the text, amount and integer fields of the payload classes,
 * and turns whole documents into a node tree and back. The readers report whether the element or
 * attribute was there and write the field only then, so a payload keeps its earlier value for
 * whatever a document omits. Loading brings the incoming bytes to UTF-8 before the parser sees
 * them, so the rest of the code deals with one encoding.
 */
#include "posa/POSAXml.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "library/GlStrProc.h"
#include "library/POSAGlProcs.h"
#include "platform/ConvertError.h"
#include "platform/Utf8Text.h"

namespace posa {

std::string ShortStr(const std::string& text) { return ShortString(text); }

bool ReadChildShort(XmlNode parent, const char* name, std::string& field)
{
    const XmlNode child = parent.firstChild(name);
    if (!child) return false;
    field = ShortStr(child.text());
    return true;
}

// Keeps the whole text where ReadChildShort would cut it at 255 characters; the payloads use it
// for identifiers and free text such as `misc`.
bool ReadChildLong(XmlNode parent, const char* name, std::string& field)
{
    const XmlNode child = parent.firstChild(name);
    if (!child) return false;
    field = child.text();
    return true;
}

bool ReadChildCurr(XmlNode parent, const char* name, Currency& field)
{
    const XmlNode child = parent.firstChild(name);
    if (!child) return false;
    // The conversion runs before the assignment, so a text that raises leaves the field as it was.
    field = StrDotToCurr(ShortStr(child.text()));
    return true;
}

bool ReadAttrShort(XmlNode element, const char* name, std::string& field)
{
    if (!element.hasAttribute(name)) return false;
    field = ShortStr(element.attribute(name));
    return true;
}

bool ReadAttrLong(XmlNode element, const char* name, std::string& field)
{
    if (!element.hasAttribute(name)) return false;
    field = element.attribute(name);
    return true;
}

XmlNode AppendText(XmlNode parent, const char* name, const std::string& text)
{
    return parent.appendElement(name, text);
}

XmlNode AppendCurr(XmlNode parent, const char* name, Currency value)
{
    return parent.appendElement(name, CurrToStrDot(value));
}

// Takes leading spaces, one optional sign, then digits to the very end: " -12" gives -12, while
// "12 ", "-" and an empty text are refused.
bool TryStrToInt32(const std::string& text, int& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size()) return false;
    std::int64_t result = 0;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isdigit(c)) return false;
        result = result * 10 + (c - '0');
        // Leaving as soon as the sum passes 2147483648 keeps the 64-bit value from overflowing on
        // a long run of digits. The extra one above the largest int must get through, because with
        // a minus sign it is the smallest int.
        if (result > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) result = -result;
    // Here 2147483648 without a minus is refused, while -2147483648 passes.
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(result);
    return true;
}

int StrToInt32(const std::string& text)
{
    int value = 0;
    if (!TryStrToInt32(text, value)) platform::RaiseInvalidInteger(text);
    return value;
}

namespace {

// The encoding a declaration names, in lower case; empty when it names none.
std::string DeclaredEncoding(const std::string& declaration)
{
    const size_t at = declaration.find("encoding");
    if (at == std::string::npos) return std::string();
    size_t i = at + 8;
    while (i < declaration.size() && std::isspace(static_cast<unsigned char>(declaration[i]))) ++i;
    if (i >= declaration.size() || declaration[i] != '=') return std::string();
    ++i;
    while (i < declaration.size() && std::isspace(static_cast<unsigned char>(declaration[i]))) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return std::string();
    // The closing quote must match the opening one, so encoding='UTF-8' gives utf-8, and a value
    // left open counts as no encoding named.
    const size_t end = declaration.find(declaration[i], i + 1);
    if (end == std::string::npos) return std::string();
    std::string name = declaration.substr(i + 1, end - i - 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

bool LoadDocumentText(XmlDocument& document, const std::string& text, std::string* error)
{
    // The bytes are read in the shop machine's code page, windows-1250, as
    // callers write them, unless the declaration names UTF-8 (or a UTF-8
    // byte order mark opens the text) and they are UTF-8 indeed: a caller
    // that declares UTF-8 but writes no UTF-8 wrote its code page.
    size_t start = 0;
    bool utf8 = false;
    // The three bytes are the UTF-8 byte order mark; they are skipped so that the declaration can
    // be recognised behind them.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        start = 3;
        utf8 = true;
    }
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    if (text.compare(start, 5, "<?xml") == 0) {
        const size_t end = text.find("?>", start);
        const std::string declaration = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string encoding = DeclaredEncoding(declaration);
        if (encoding == "utf-8" || encoding == "utf8") utf8 = true;
        // A declaration that is never closed takes the rest of the text with it and leaves an
        // empty body.
        start = end == std::string::npos ? text.size() : end + 2;
    }
    const std::string body = text.substr(start);
    // The incoming declaration has been cut off and a UTF-8 one takes its place, since after
    // conversion the old one could name the wrong encoding. A body that claims UTF-8 but fails the
    // check goes through the windows-1250 conversion like an undeclared one.
    return document.loadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                                      (utf8 && platform::IsUtf8Text(body) ? body : platform::Cp1250ToUtf8(body)),
                                  error);
}

std::string DocumentText(const XmlDocument& document)
{
    std::string text;
    XMLDocToStr(document, text);
    return text;
}

}  // namespace posa
