#pragma once
// A small DOM over libxml2 in the shape the program needs: documents of the
// system are windows-1250 on disk and on the wire, UTF-8 inside the program.
#include "platform/CodePage1250.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace platform {

class XmlDocument;

// Non-owning handle to an element node of an XmlDocument (or nothing).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode* node) : node_(node) {}

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

    std::string name() const;
    // True when the element is in a namespace (a prefix or a default xmlns).
    bool namespaced() const;
    // Concatenated text of the element (nodeTypedValue), UTF-8.
    std::string text() const;
    // Replaces all content of the element by one text node.
    void setText(const std::string& text);

    // First child element of exactly this name (selectSingleNode with a plain child name).
    XmlNode firstChild(const std::string& name) const;
    // Element children in document order; with a name, only those of that name.
    std::vector<XmlNode> children() const;
    std::vector<XmlNode> children(const std::string& name) const;
    XmlNode parent() const;
    XmlNode nextSibling() const;  // next element sibling

    bool hasAttribute(const std::string& name) const;
    // Value of the attribute, or `fallback` when it is missing.
    std::string attribute(const std::string& name, const std::string& fallback = {}) const;
    void setAttribute(const std::string& name, const std::string& value);
    void removeAttribute(const std::string& name);
    // All attributes in document order as (name, value).
    std::vector<std::pair<std::string, std::string>> attributes() const;

    // Creates a new element as the last child and returns it.
    XmlNode appendElement(const std::string& name);
    XmlNode appendElement(const std::string& name, const std::string& text);
    // Moves an existing node (from this document) to be the last child / before `ref`.
    XmlNode appendChild(XmlNode child);
    XmlNode insertBefore(XmlNode child, XmlNode ref);
    // Unlinks and frees the child and its subtree.
    void removeChild(XmlNode child);
    // Deep copy of `source` (from any document) appended as the last child.
    XmlNode appendCopy(XmlNode source);

    _xmlNode* raw() const { return node_; }

private:
    _xmlNode* node_ = nullptr;
};

// The reason loadFromBytes gives for a document that declares a document
// type (no document of the system has one).
constexpr const char* XmlDocumentTypeRefused = "a document type declaration is not accepted";

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;

    // Parses document bytes (their declaration names the encoding; none means
    // UTF-8). On failure the document is left empty and `error` says why.
    bool loadFromBytes(const std::string& bytes, std::string* error = nullptr);
    bool loadFromFile(const std::string& path, std::string* error = nullptr);

    bool isEmpty() const;
    XmlNode root() const;
    // Creates (replacing any) the root element.
    XmlNode createRoot(const std::string& name);
    // Creates a detached element owned by this document (insert it with appendChild/insertBefore).
    XmlNode createElement(const std::string& name);

    // Serialises with the declaration version="1.0" encoding="windows-1250",
    // no indentation, CR LF after the declaration and at the end. Characters
    // outside windows-1250 become character references. Empty when the
    // document cannot be written (see the overload below).
    std::string saveToBytes() const;
    // As above; false, with no bytes, when a text or attribute value is no
    // UTF-8 an XML document may carry (a broken sequence, a control
    // character) or the XML library could not encode it: `error` names the
    // element or attribute. Never a part of a document.
    bool saveToBytes(std::string& bytes, std::string* error) const;
    // Writes through a temporary file in the target folder and a rename;
    // a document that cannot be written leaves the file as it was.
    bool saveToFile(const std::string& path, std::string* error = nullptr) const;

    _xmlDoc* raw() const { return doc_; }

private:
    _xmlDoc* doc_ = nullptr;
};

// Encoding helpers at the XML edge.
// True when the text is UTF-8 made only of characters an XML 1.0 document
// may hold (no control characters other than tab, LF and CR).
bool IsXmlText(const std::string& utf8);

}  // namespace platform
