#include "posa/POSAXml.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "library/GlStrProc.h"
#include "library/POSAGlProcs.h"
#include "platform/ConvertError.h"

namespace posa {

std::string ShortStr(const std::string& text) { return ShortString(text); }

bool ReadChildShort(XmlNode parent, const char* name, std::string& field)
{
    const XmlNode child = parent.firstChild(name);
    if (!child) return false;
    field = ShortStr(child.text());
    return true;
}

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
        if (result > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1) return false;
    }
    if (negative) result = -result;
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

bool LoadDocumentText(XmlDocument& document, const std::string& text)
{
    // The bytes are read in the shop machine's code page, windows-1250,
    // whatever encoding a declaration names: that is how callers write them.
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    if (text.compare(start, 5, "<?xml") == 0) {
        const size_t end = text.find("?>", start);
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return document.loadFromBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                                  platform::Cp1250ToUtf8(text.substr(start)));
}

std::string DocumentText(const XmlDocument& document)
{
    std::string text;
    XMLDocToStr(document, text);
    return text;
}

}  // namespace posa
