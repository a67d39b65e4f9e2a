/*
 * Wraps libxml2 trees so that callers work with std::string and light handles. XmlDocument owns
 * the tree, while XmlNode is a bare pointer into it, so a handle dangles once its node is freed or
 * its document is reloaded, assigned over or destroyed. Loading refuses document types and then
 * drops blank text. Saving walks the tree for text that XML may not hold, encodes into memory,
 * adjusts line ends and only then hands the bytes on. Node methods accept a null handle and then
 * do nothing or give an empty or fallback result, so lookups can be chained.
 */
#include "platform/XmlDom.h"

#include "platform/SafeFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace platform {
namespace {

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string FromXml(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

bool IsBlank(const xmlChar* s)
{
    if (!s) return true;
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

// Documents are read line-joined by the system, so whitespace between
// elements carries nothing; dropping it keeps children lists clean.
void DropBlankText(xmlNode* node)
{
    // The next sibling is fetched before the child may be freed. An element whose only content is
    // blank text ends up with no children and reads as empty; CDATA sections have another node
    // type and stay.
    for (xmlNode* child = node->children; child;) {
        xmlNode* next = child->next;
        if (child->type == XML_TEXT_NODE && IsBlank(child->content) && node->type == XML_ELEMENT_NODE) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            DropBlankText(child);
        }
        child = next;
    }
}

std::string ErrorText(const xmlError* error)
{
    // libxml2 ends its messages with a line feed, which is cut off so that the line number can
    // follow on the same line.
    if (!error || !error->message) return {};
    std::string text = error->message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (error->line > 0) text += " (line " + std::to_string(error->line) + ")";
    return text;
}

}  // namespace

// ---------------------------------------------------------------- XmlNode

std::string XmlNode::name() const { return node_ ? FromXml(node_->name) : std::string(); }

bool XmlNode::namespaced() const { return node_ && node_->ns; }

std::string XmlNode::text() const
{
    if (!node_) return {};
    // xmlNodeGetContent returns an allocated copy that the caller must release with xmlFree, hence
    // the detour through a std::string.
    xmlChar* content = xmlNodeGetContent(node_);
    std::string result = FromXml(content);
    xmlFree(content);
    return result;
}

void XmlNode::setText(const std::string& text)
{
    if (!node_) return;
    // Clearing frees the old children, so handles to them must not be used afterwards. The text is
    // added with xmlNodeAddContent because it takes the text literally, whereas xmlNodeSetContent
    // would interpret "&" as the start of an entity reference.
    xmlNodeSetContent(node_, nullptr);
    if (!text.empty()) xmlNodeAddContent(node_, X(text));
}

XmlNode XmlNode::firstChild(const std::string& name) const
{
    if (!node_) return {};
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(c->name)) return XmlNode(c);
    return {};
}

std::vector<XmlNode> XmlNode::children() const
{
    std::vector<XmlNode> result;
    if (!node_) return result;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) result.emplace_back(c);
    return result;
}

std::vector<XmlNode> XmlNode::children(const std::string& name) const
{
    std::vector<XmlNode> result;
    if (!node_) return result;
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(c->name)) result.emplace_back(c);
    return result;
}

XmlNode XmlNode::parent() const
{
    // The parent of the root element is the document node, which is not an element, so the root
    // answers with a null handle.
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
    return XmlNode(node_->parent);
}

XmlNode XmlNode::nextSibling() const
{
    if (!node_) return {};
    for (xmlNode* c = node_->next; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return XmlNode(c);
    return {};
}

bool XmlNode::hasAttribute(const std::string& name) const
{
    return node_ && xmlHasProp(node_, X(name)) != nullptr;
}

std::string XmlNode::attribute(const std::string& name, const std::string& fallback) const
{
    // Presence is tested separately so that an attribute with an empty value gives the empty text
    // and not the fallback.
    if (!node_ || !xmlHasProp(node_, X(name))) return fallback;
    xmlChar* value = xmlGetProp(node_, X(name));
    std::string result = FromXml(value);
    xmlFree(value);
    return result;
}

void XmlNode::setAttribute(const std::string& name, const std::string& value)
{
    if (node_) xmlSetProp(node_, X(name), X(value));
}

void XmlNode::removeAttribute(const std::string& name)
{
    if (!node_) return;
    // xmlRemoveProp both unlinks the attribute and frees it.
    if (xmlAttr* attr = xmlHasProp(node_, X(name))) xmlRemoveProp(attr);
}

std::vector<std::pair<std::string, std::string>> XmlNode::attributes() const
{
    std::vector<std::pair<std::string, std::string>> result;
    if (!node_) return result;
    for (xmlAttr* a = node_->properties; a; a = a->next) {
        // The value is held as a list of child nodes; the last argument asks for entity references
        // to be replaced by their text. A null result for an empty value becomes the empty string
        // in FromXml.
        xmlChar* value = xmlNodeListGetString(node_->doc, a->children, 1);
        result.emplace_back(FromXml(a->name), FromXml(value));
        xmlFree(value);
    }
    return result;
}

XmlNode XmlNode::appendElement(const std::string& name)
{
    if (!node_) return {};
    // With no namespace given, xmlNewChild lets the new element inherit the namespace of its
    // parent.
    return XmlNode(xmlNewChild(node_, nullptr, X(name), nullptr));
}

XmlNode XmlNode::appendElement(const std::string& name, const std::string& text)
{
    XmlNode child = appendElement(name);
    child.setText(text);
    return child;
}

XmlNode XmlNode::appendChild(XmlNode child)
{
    if (!node_ || !child.node_) return {};
    // The node must leave its old place first, or the old siblings would still link to it. The
    // handle the caller holds stays valid, as the node is moved and not copied.
    xmlUnlinkNode(child.node_);
    return XmlNode(xmlAddChild(node_, child.node_));
}

XmlNode XmlNode::insertBefore(XmlNode child, XmlNode ref)
{
    if (!node_ || !child.node_) return {};
    // A null `ref`, or one that is not a direct child of this element, means the end of the list.
    if (!ref.node_ || ref.node_->parent != node_) return appendChild(child);
    xmlUnlinkNode(child.node_);
    return XmlNode(xmlAddPrevSibling(ref.node_, child.node_));
}

void XmlNode::removeChild(XmlNode child)
{
    // Only a direct child is freed; a node from elsewhere in the tree is left alone. All handles
    // into the freed subtree become invalid.
    if (!node_ || !child.node_ || child.node_->parent != node_) return;
    xmlUnlinkNode(child.node_);
    xmlFreeNode(child.node_);
}

XmlNode XmlNode::appendCopy(XmlNode source)
{
    if (!node_ || !source.node_) return {};
    // The copy is made for the target document, so it does not depend on the source document's
    // lifetime. The 1 asks for a recursive copy, with attributes and descendants.
    xmlNode* copy = xmlDocCopyNode(source.node_, node_->doc, 1);
    if (!copy) return {};
    return XmlNode(xmlAddChild(node_, copy));
}

// ---------------------------------------------------------------- XmlDocument

namespace {

// Carries the refusal from the parser callback back to loadFromBytes. It is per thread, so parses
// running in parallel do not see each other's flag.
thread_local bool g_documentTypeSeen = false;

void RefuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    g_documentTypeSeen = true;
    // Stopping here ends the parse at the start of the document type, before its internal
    // declarations are processed.
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

}  // namespace

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument()
{
    if (doc_) xmlFreeDoc(doc_);
}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept
{
    if (this != &other) {
        // The tree held so far has no other owner, so it is freed before the other one is taken
        // over.
        if (doc_) xmlFreeDoc(doc_);
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

bool XmlDocument::loadFromBytes(const std::string& bytes, std::string* error)
{
    // The old tree goes before parsing starts, so a failed load leaves the document empty and not
    // with its former content.
    if (doc_) {
        xmlFreeDoc(doc_);
        doc_ = nullptr;
    }
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        if (error) *error = "out of memory";
        return false;
    }
    // No network, no entity substitution, no external DTD: outside files stay
    // out. No document of the system has a document type either: one that
    // declares one is refused before its entity declarations are read, so
    // nested entities cannot blow a few kilobytes up into gigabytes.
    ctxt->sax->internalSubset = RefuseDocumentType;
    g_documentTypeSeen = false;
    // NOERROR and NOWARNING only keep libxml2 from printing; the last error can still be fetched
    // from the context below.
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The flag is copied and cleared at once, so that nothing is left over for the next parse on
    // this thread.
    const bool documentType = g_documentTypeSeen;
    g_documentTypeSeen = false;
    const bool wellFormed = ctxt->wellFormed && !documentType;
    // The text is copied now because the error belongs to the context, which is freed on the next
    // line. A refused document type takes precedence over the error that stopping the parser
    // leaves behind.
    const std::string errorText =
        documentType ? std::string(XmlDocumentTypeRefused) : ErrorText(xmlCtxtGetLastError(ctxt));
    xmlFreeParserCtxt(ctxt);
    // Freeing the context does not free the tree, so a tree that is not accepted has to be
    // released here.
    if (!doc || !wellFormed || !xmlDocGetRootElement(doc)) {
        if (doc) xmlFreeDoc(doc);
        if (error) *error = errorText.empty() ? std::string("document is empty or not well-formed") : errorText;
        return false;
    }
    DropBlankText(xmlDocGetRootElement(doc));
    doc_ = doc;
    return true;
}

bool XmlDocument::loadFromFile(const std::string& path, std::string* error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString().toStdString();
        // A file that cannot be opened empties the document too, the same outcome as a failed
        // parse.
        if (doc_) {
            xmlFreeDoc(doc_);
            doc_ = nullptr;
        }
        return false;
    }
    const QByteArray data = file.readAll();
    return loadFromBytes(std::string(data.constData(), static_cast<size_t>(data.size())), error);
}

bool XmlDocument::isEmpty() const { return !doc_ || !xmlDocGetRootElement(doc_); }

XmlNode XmlDocument::root() const { return doc_ ? XmlNode(xmlDocGetRootElement(doc_)) : XmlNode(); }

XmlNode XmlDocument::createRoot(const std::string& name)
{
    if (!doc_) doc_ = xmlNewDoc(X(std::string("1.0")));
    xmlNode* node = xmlNewDocNode(doc_, nullptr, X(name), nullptr);
    // xmlDocSetRootElement hands back the replaced root without freeing it. Handles into the old
    // tree are invalid from here on.
    if (xmlNode* old = xmlDocSetRootElement(doc_, node)) xmlFreeNode(old);
    return XmlNode(node);
}

XmlNode XmlDocument::createElement(const std::string& name)
{
    if (!doc_) doc_ = xmlNewDoc(X(std::string("1.0")));
    // The element knows its document but is not in the tree, so it is not saved until it is
    // inserted.
    return XmlNode(xmlNewDocNode(doc_, nullptr, X(name), nullptr));
}

namespace {

// "lumo/response/data/info/serialNumber", or ".../message/@deviceMessage".
std::string NodePath(const xmlNode* node)
{
    std::string path;
    // Climbs from the node and puts each name in front; the document node above the root ends the
    // loop.
    for (; node && node->type == XML_ELEMENT_NODE; node = node->parent)
        path = FromXml(node->name) + (path.empty() ? std::string() : "/" + path);
    return path;
}

// The first element or attribute whose text the document may not carry.
bool FindUnwritableText(const xmlNode* element, std::string& where)
{
    if (!IsXmlText(FromXml(element->name))) {
        where = NodePath(element->parent) + "/" + FromXml(element->name);
        return true;
    }
    for (const xmlAttr* attr = element->properties; attr; attr = attr->next) {
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attr));
        const bool writable = IsXmlText(FromXml(attr->name)) && IsXmlText(FromXml(value));
        xmlFree(value);
        if (!writable) {
            where = NodePath(element) + "/@" + FromXml(attr->name);
            return true;
        }
    }
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            // Elements are searched recursively, depth first in document order. Other children,
            // such as text, CDATA and comments, are checked by their own content, and `where` then
            // names the element holding them.
            if (FindUnwritableText(child, where))
                return true;
        } else if (!IsXmlText(FromXml(child->content))) {
            where = NodePath(element);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string XmlDocument::saveToBytes() const
{
    std::string bytes;
    saveToBytes(bytes, nullptr);
    return bytes;
}

bool XmlDocument::saveToBytes(std::string& bytes, std::string* error) const
{
    bytes.clear();
    // A document without a tree counts as written, with no bytes; an empty result from an existing
    // tree is an error further down.
    if (!doc_) return true;
    // libxml2 meets a broken sequence only while encoding, and then stops
    // with a part of the document or none: the text is checked beforehand,
    // so that the failure can name the field.
    std::string where;
    if (const xmlNode* root = xmlDocGetRootElement(doc_); root && FindUnwritableText(root, where)) {
        if (error) *error = "the text of " + where + " is not XML text";
        return false;
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "windows-1250", XML_SAVE_AS_XML);
    std::string result;
    bool written = false;
    if (save) {
        const long saved = xmlSaveDoc(save, doc_);
        // Closing flushes the remaining output into the buffer and frees the save context, so the
        // buffer may be read only after it. A negative result from either call marks the output as
        // unusable.
        written = xmlSaveClose(save) >= 0 && saved >= 0;
        result.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    }
    xmlBufferFree(buffer);
    if (!written || result.empty()) {
        if (error) *error = "the XML library could not encode the document in windows-1250";
        return false;
    }
    // The declaration and the end of the document carry CR LF, as Windows
    // readers of these files expect; content line breaks stay as they are.
    const auto declEnd = result.find("?>\n");
    // The first match is the end of the declaration, since that opens the output.
    if (declEnd != std::string::npos) result.replace(declEnd, 3, "?>\r\n");
    // A final LF gets a CR unless one is there already: "</a>\n" becomes "</a>\r\n". The size test
    // keeps the look at the byte before it inside the string.
    if (!result.empty() && result.back() == '\n' && (result.size() < 2 || result[result.size() - 2] != '\r'))
        result.insert(result.size() - 1, "\r");
    bytes = std::move(result);
    return true;
}

bool XmlDocument::saveToFile(const std::string& path, std::string* error) const
{
    // Whole or not at all: a text that cannot be written or a full disk
    // leaves the old file in place.
    std::string bytes;
    if (!saveToBytes(bytes, error))
        return false;
    return SafeWriteFile(path, bytes, error);
}

// Decodes like IsUtf8Text, but also refuses control characters, zero bytes included, and the code
// points FFFE and FFFF. Example: E2 82 AC has length 3 and starts with cp = 2; the next bytes give
// 0x82 and then 0x20AC, which is above 0x800 and accepted.
bool IsXmlText(const std::string& utf8)
{
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
            ++i;
            continue;
        }
        size_t len;
        char32_t cp;
        if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; }
        else return false;
        if (i + len > utf8.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by the sequence length in bytes, so the entries for 0 and 1 are never consulted.
        static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < Smallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += len;
    }
    return true;
}

}  // namespace platform
