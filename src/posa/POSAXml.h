#pragma once
// Small readers and writers shared by every POSA document class: children are
// found by exact name (the first of a name counts), a missing node leaves its
// field alone, and short texts keep at most 255 characters.
#include <string>

#include "platform/Currency.h"
#include "platform/XmlDom.h"

namespace posa {

using platform::XmlDocument;
using platform::XmlNode;

constexpr int kShortStrLength = 255;

// The first 255 characters of a text (characters, not bytes).
std::string ShortStr(const std::string& text);

// Child element text into a field, when the child exists.
bool ReadChildShort(XmlNode parent, const char* name, std::string& field);
bool ReadChildLong(XmlNode parent, const char* name, std::string& field);
// Amount through the dotted decimal form; an unreadable text raises the
// conversion error of the library.
bool ReadChildCurr(XmlNode parent, const char* name, Currency& field);
bool ReadAttrShort(XmlNode element, const char* name, std::string& field);
bool ReadAttrLong(XmlNode element, const char* name, std::string& field);

// Appends a child element holding a text (empty text: an empty element).
XmlNode AppendText(XmlNode parent, const char* name, const std::string& text);
XmlNode AppendCurr(XmlNode parent, const char* name, Currency value);

// Whole 32-bit integer from text; raises the library's conversion error
// "'%s' is not a valid integer value" otherwise.
int StrToInt32(const std::string& text);
// The same without raising: false and `value` untouched when not an integer.
bool TryStrToInt32(const std::string& text, int& value);

// Parses a POSA document text: its bytes are windows-1250 unless its
// declaration names UTF-8 (or a UTF-8 byte order mark opens it) and they are
// UTF-8 through and through; a byte windows-1250 does not define is read as
// U+FFFD. Gives false and an empty document when the text is not well-formed
// (`error`, when given, says why).
bool LoadDocumentText(XmlDocument& document, const std::string& text, std::string* error = nullptr);
// The document serialised as the library writes every document of the system.
std::string DocumentText(const XmlDocument& document);

}  // namespace posa
