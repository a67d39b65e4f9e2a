#include "engine/LumoTCPIPDocumentBuffer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

bool StartsWithAt(const std::string& text, std::size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// True while the text from at on could still become prefix.
bool CouldBecome(const std::string& text, std::size_t at, const char* prefix)
{
    const std::size_t have = text.size() - at;
    return have < std::strlen(prefix) && std::strncmp(text.data() + at, prefix, have) == 0;
}

// Room the buffer may keep beyond what it holds: about a read's worth.
constexpr std::size_t KeptRoom = 64 * 1024;

}  // namespace

void TLumoTCPIPDocumentBuffer::Reset()
{
    scanned_ = 0;
    end_ = 0;
    state_ = TScan::Prolog;
    quote_ = 0;
    depth_ = 0;
    brackets_ = 0;
    rootStarted_ = false;
}

bool TLumoTCPIPDocumentBuffer::Scan()
{
    const std::string& t = bytes_;
    std::size_t i = scanned_;
    if (i == 0 && StartsWithAt(t, 0, "\xEF\xBB\xBF"))
        i = 3;
    while (i < t.size()) {
        const char c = t[i];
        switch (state_) {
        case TScan::Prolog:
        case TScan::Content:
            if (c != '<') {
                // Before the root only blanks may stand; text inside it is content.
                if (state_ == TScan::Prolog && !IsBlank(c))
                    return false;
                ++i;
                break;
            }
            // Which markup starts here may not have arrived yet.
            if (CouldBecome(t, i, "<![CDATA[") || CouldBecome(t, i, "<!--") || i + 1 >= t.size()) {
                scanned_ = i;
                return true;
            }
            if (StartsWithAt(t, i, "<!--")) {
                state_ = TScan::Comment;
                i += 4;
            } else if (StartsWithAt(t, i, "<![CDATA[")) {
                state_ = TScan::CData;
                i += 9;
            } else if (t[i + 1] == '!') {
                state_ = TScan::Declaration;
                brackets_ = 0;
                i += 2;
            } else if (t[i + 1] == '?') {
                state_ = TScan::Instruction;
                i += 2;
            } else if (t[i + 1] == '/') {
                if (depth_ == 0)
                    return false;  // a closing tag with nothing open
                state_ = TScan::EndTag;
                i += 2;
            } else {
                state_ = TScan::Tag;
                rootStarted_ = true;
                ++i;
            }
            break;
        case TScan::Tag:
            if (c == '"' || c == '\'') {
                quote_ = c;
                quotedIn_ = TScan::Tag;
                state_ = TScan::Quoted;
            } else if (c == '>') {
                if (t[i - 1] != '/')
                    ++depth_;
                state_ = TScan::Content;
                if (depth_ == 0) {
                    end_ = i + 1;
                    scanned_ = end_;
                    return true;
                }
            }
            ++i;
            break;
        case TScan::EndTag:
            if (c == '>') {
                state_ = TScan::Content;
                if (--depth_ == 0) {
                    end_ = i + 1;
                    scanned_ = end_;
                    return true;
                }
            }
            ++i;
            break;
        case TScan::Quoted:
            if (c == quote_)
                state_ = quotedIn_;
            ++i;
            break;
        case TScan::Comment:
            if (c == '>' && i >= 2 && t[i - 1] == '-' && t[i - 2] == '-')
                state_ = depth_ > 0 || rootStarted_ ? TScan::Content : TScan::Prolog;
            ++i;
            break;
        case TScan::Instruction:
            if (c == '>' && t[i - 1] == '?')
                state_ = depth_ > 0 || rootStarted_ ? TScan::Content : TScan::Prolog;
            ++i;
            break;
        case TScan::CData:
            if (c == '>' && i >= 2 && t[i - 1] == ']' && t[i - 2] == ']')
                state_ = TScan::Content;
            ++i;
            break;
        case TScan::Declaration:
            if (c == '"' || c == '\'') {
                quote_ = c;
                quotedIn_ = TScan::Declaration;
                state_ = TScan::Quoted;
            } else if (c == '[') {
                ++brackets_;
            } else if (c == ']' && brackets_ > 0) {
                --brackets_;
            } else if (c == '>' && brackets_ == 0) {
                state_ = depth_ > 0 || rootStarted_ ? TScan::Content : TScan::Prolog;
            }
            ++i;
            break;
        }
    }
    scanned_ = i;
    return true;
}

std::int64_t TLumoTCPIPDocumentBuffer::AllowedMs(std::size_t bytes)
{
    const auto received = static_cast<std::int64_t>(std::min<std::size_t>(bytes, MaxBytes));
    return std::min(LongestDocumentMs, BaseDocumentMs + received * DocumentMsPerKiB / 1024);
}

bool TLumoTCPIPDocumentBuffer::IsWholeDocument(const std::string& bytes)
{
    TLumoTCPIPDocumentBuffer buffer;
    buffer.bytes_ = bytes;
    if (!buffer.Scan() || buffer.end_ == 0)
        return false;
    for (std::size_t i = buffer.end_; i < bytes.size(); ++i)
        if (!IsBlank(bytes[i]))
            return false;
    return true;
}

TLumoTCPIPDocumentBuffer::TState TLumoTCPIPDocumentBuffer::Append(const std::string& bytes, std::int64_t nowMs,
                                                                   std::string& document)
{
    document.clear();
    droppedBytes_ = 0;
    droppedStart_.clear();
    if (bytes_.empty())
        firstArrival_ = nowMs;
    bytes_ += bytes;
    bool dropped = false;
    for (;;) {
        if (!Scan()) {
            droppedBytes_ = bytes_.size();
            DropUnfinished();
            dropped = true;
            break;
        }
        if (end_ == 0)
            break;
        // A whole document, with the line break after it; what follows
        // starts the next one.
        std::size_t next = end_;
        while (next < bytes_.size() && IsBlank(bytes_[next]))
            ++next;
        if (next == bytes_.size()) {
            // All that came is the document: it goes on with its memory.
            complete_.push_back(std::move(bytes_));
            bytes_ = std::string();
        } else {
            complete_.push_back(bytes_.substr(0, next));
            bytes_.erase(0, next);
            // A document of megabytes left its room behind: the connection
            // holds no more than what is still to come of the next one.
            if (bytes_.capacity() > 2 * bytes_.size() + KeptRoom)
                bytes_.shrink_to_fit();
        }
        Reset();
        // What follows came now.
        firstArrival_ = nowMs;
    }
    // Blanks between documents start none.
    if (!bytes_.empty() && !rootStarted_ && state_ == TScan::Prolog &&
        bytes_.find_first_not_of(" \t\r\n\0", 0, 5) == std::string::npos)
        DropUnfinished();
    if (bytes_.size() > MaxBytes) {
        droppedBytes_ = bytes_.size();
        droppedStart_ = bytes_.substr(0, StartKept);
        DropUnfinished();
        dropped = true;
    }
    if (TakeComplete(document))
        return TState::Complete;
    return dropped ? TState::Dropped : TState::Incomplete;
}

namespace {

// Where the tag opened at `at` ends (one past its ">"), quoted values
// skipped; npos when its end has not come.
std::size_t TagEnd(const std::string& text, std::size_t at)
{
    char quote = 0;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

// A document type's end, its internal part in brackets skipped.
std::size_t DeclarationEnd(const std::string& text, std::size_t at)
{
    int brackets = 0;
    char quote = 0;
    for (std::size_t i = at + 2; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']' && brackets > 0) {
            --brackets;
        } else if (c == '>' && brackets == 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Of a start tag at `at` that the cut goes through: where its name and
// the attributes whole before the cut end; npos when its name is cut.
std::size_t WholePartOfTag(const std::string& text, std::size_t at)
{
    std::size_t i = at + 1;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '/' && text[i] != '>')
        ++i;
    if (i == text.size())
        return std::string::npos;
    std::size_t whole = i;
    for (;;) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const std::size_t equals = text.find('=', i);
        if (equals == std::string::npos)
            return whole;
        std::size_t quote = equals + 1;
        while (quote < text.size() && IsBlank(text[quote]))
            ++quote;
        if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\''))
            return whole;
        const std::size_t end = text.find(text[quote], quote + 1);
        if (end == std::string::npos)
            return whole;
        i = whole = end + 1;
    }
}

// The name of the element whose tag starts at `from` (after "<" or "</").
std::string TagName(const std::string& text, std::size_t from, std::size_t end)
{
    std::size_t to = from;
    while (to < end && !IsBlank(text[to]) && text[to] != '/' && text[to] != '>')
        ++to;
    return text.substr(from, to - from);
}

}  // namespace

std::string TLumoTCPIPDocumentBuffer::ClosedStart(const std::string& start)
{
    std::vector<std::string> open;
    std::size_t cut = 0;  // the end of the last complete piece
    bool opened = false;
    for (std::size_t i = 0; i < start.size();) {
        if (start[i] != '<') {
            // Text: complete where the next markup begins.
            const std::size_t next = start.find('<', i);
            if (next == std::string::npos)
                break;
            i = cut = next;
            continue;
        }
        std::size_t end = std::string::npos;
        if (StartsWithAt(start, i, "<!--")) {
            end = start.find("-->", i + 4);
            end = end == std::string::npos ? end : end + 3;
        } else if (StartsWithAt(start, i, "<![CDATA[")) {
            end = start.find("]]>", i + 9);
            end = end == std::string::npos ? end : end + 3;
        } else if (StartsWithAt(start, i, "<?")) {
            end = start.find("?>", i + 2);
            end = end == std::string::npos ? end : end + 2;
        } else if (StartsWithAt(start, i, "<!")) {
            end = DeclarationEnd(start, i);
        } else if (StartsWithAt(start, i, "</")) {
            end = TagEnd(start, i);
            // An end tag that closes no element open stops what can be used.
            if (end == std::string::npos || open.empty() || TagName(start, i + 2, end) != open.back())
                break;
            open.pop_back();
        } else {
            end = TagEnd(start, i);
            if (end == std::string::npos) {
                // The element stays with the attributes that came whole:
                // the request's kind is its data element's name.
                const std::size_t whole = WholePartOfTag(start, i);
                if (whole == std::string::npos)
                    break;
                std::string closed = start.substr(0, whole) + ">";
                closed += "</" + TagName(start, i + 1, whole) + ">";
                for (auto name = open.rbegin(); name != open.rend(); ++name)
                    closed += "</" + *name + ">";
                return closed;
            }
            if (start[end - 2] != '/')
                open.push_back(TagName(start, i + 1, end));
            opened = true;
        }
        if (end == std::string::npos)
            break;
        i = cut = end;
        if (opened && open.empty())
            break;  // the root closed: the document is whole
    }
    if (!opened)
        return {};
    std::string closed = start.substr(0, cut);
    for (auto name = open.rbegin(); name != open.rend(); ++name)
        closed += "</" + *name + ">";
    return closed;
}

bool TLumoTCPIPDocumentBuffer::TakeComplete(std::string& document)
{
    if (complete_.empty())
        return false;
    document = std::move(complete_.front());
    complete_.pop_front();
    return true;
}

void TLumoTCPIPDocumentBuffer::DropUnfinished()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    Reset();
}

bool TLumoTCPIPDocumentBuffer::DropIfOverdue(std::int64_t nowMs)
{
    if (bytes_.empty() || nowMs - firstArrival_ < AllowedMs(bytes_.size()))
        return false;
    DropUnfinished();
    return true;
}
