#include "engine/LumoTCPIPDocumentBuffer.h"

#include <algorithm>
#include <cstring>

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
        DropUnfinished();
        dropped = true;
    }
    if (TakeComplete(document))
        return TState::Complete;
    return dropped ? TState::Dropped : TState::Incomplete;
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
