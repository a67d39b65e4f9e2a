#include "engine/LumoTCPIPDocumentBuffer.h"

#include "platform/XmlDom.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

// Name of the first element, skipping the declaration, comments and a
// document type; empty while it has not arrived.
std::string RootName(const std::string& text)
{
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string::npos) {
        if (pos + 1 >= text.size())
            return {};
        const char next = text[pos + 1];
        if (next == '?' || next == '!') {
            ++pos;
            continue;
        }
        std::size_t end = pos + 1;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        if (end == text.size())
            return {};  // the name itself is still arriving
        return text.substr(pos + 1, end - pos - 1);
    }
    return {};
}

// True when the text (blanks at the end ignored) ends with "</name>" or
// "</name >".
bool EndsWithClosingTag(const std::string& text, const std::string& name)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    if (end == 0 || text[end - 1] != '>')
        return false;
    --end;
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    const std::string tag = "</" + name;
    return end >= tag.size() && text.compare(end - tag.size(), tag.size(), tag) == 0;
}

bool EndsWithEmptyElement(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return end >= 2 && text[end - 1] == '>' && text[end - 2] == '/';
}

// Only a text that starts with markup can ever become a document.
bool CannotBeDocument(const std::string& text)
{
    std::size_t pos = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    return pos < text.size() && text[pos] != '<';
}

}  // namespace

bool TLumoTCPIPDocumentBuffer::IsWholeDocument(const std::string& bytes)
{
    const std::string root = RootName(bytes);
    if (root.empty())
        return false;
    if (EndsWithClosingTag(bytes, root))
        return true;
    // Parsing is the expensive test; only a text that could end a document
    // is worth it.
    if (!EndsWithEmptyElement(bytes))
        return false;
    platform::XmlDocument doc;
    return doc.loadFromBytes(bytes);
}

TLumoTCPIPDocumentBuffer::TState TLumoTCPIPDocumentBuffer::Append(const std::string& bytes, std::int64_t nowMs,
                                                                   std::string& document)
{
    document.clear();
    bytes_ += bytes;
    lastArrival_ = nowMs;
    if (IsWholeDocument(bytes_)) {
        document.swap(bytes_);
        bytes_.clear();
        return TState::Complete;
    }
    if (bytes_.size() > MaxBytes || CannotBeDocument(bytes_)) {
        bytes_.clear();
        bytes_.shrink_to_fit();
        return TState::Dropped;
    }
    return TState::Incomplete;
}

bool TLumoTCPIPDocumentBuffer::DropIfSilent(std::int64_t nowMs)
{
    if (bytes_.empty() || nowMs - lastArrival_ < SilenceMs)
        return false;
    bytes_.clear();
    bytes_.shrink_to_fit();
    return true;
}
