#pragma once
// Collects the bytes of one TCP connection until they hold a whole
// document. A client's request may arrive in several pieces, seconds apart
// on a slow line; taking only what came first would drop it as garbage. One
// write may also carry several documents: each is handed on in its turn.
//
// Whether a document is complete is decided by one pass over the markup
// (elements opened and closed, outside comments, processing instructions,
// CDATA sections and quoted attribute values); each byte is looked at once,
// however slowly the document arrives.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class TLumoTCPIPDocumentBuffer {
public:
    // A client that sends this much without ever closing its document is
    // not sending Lumo a request.
    static constexpr std::size_t MaxBytes = 10 * 1024 * 1024;
    // Of a document given up as too large, this much of its start is kept:
    // the request's id, kind and author come first.
    static constexpr std::size_t StartKept = 64 * 1024;
    // A document must be whole within a time of its first byte that grows
    // with what has come of it: BaseDocumentMs, and DocumentMsPerKiB more
    // for each KiB received, LongestDocumentMs at most. A document that keeps
    // coming at 1 KiB/s or faster is taken (a 40 kB sale sent at 2 kB/s
    // needs 20 s and is given 49 s by the time it is whole); one that trickles
    // in a few bytes at a time is given up after little more than
    // BaseDocumentMs.
    static constexpr std::int64_t BaseDocumentMs = 10000;
    static constexpr std::int64_t DocumentMsPerKiB = 1000;
    static constexpr std::int64_t LongestDocumentMs = 120000;
    // The time a document of which `bytes` have come is given from its first byte.
    static std::int64_t AllowedMs(std::size_t bytes);

    enum class TState { Incomplete, Complete, Dropped };

    // Adds bytes that arrived at nowMs. Complete: document holds the first
    // whole document (further ones wait for TakeComplete). Dropped: the
    // unfinished document grew past MaxBytes, or is text that is no markup
    // at all, and was given up.
    TState Append(const std::string& bytes, std::int64_t nowMs, std::string& document);
    // The next whole document that arrived with earlier bytes; false when none.
    bool TakeComplete(std::string& document);
    // Gives up the unfinished document whose first byte came at least its
    // AllowedMs ago; true when something was dropped.
    bool DropIfOverdue(std::int64_t nowMs);
    // The bytes of the unfinished document the last Append gave up (as
    // markup that can be no document, or too large); 0 when it gave up none.
    std::size_t DroppedBytes() const { return droppedBytes_; }
    // True when the last Append gave up a document for growing past
    // MaxBytes; DroppedStart then holds its first StartKept bytes.
    bool DroppedTooLarge() const { return droppedBytes_ > MaxBytes; }
    const std::string& DroppedStart() const { return droppedStart_; }
    // The unfinished document's time starts again at nowMs: its client was
    // not read from meanwhile, so the rest could not come.
    void RestartTime(std::int64_t nowMs) { firstArrival_ = nowMs; }
    // Gives up the unfinished document (the client will send no more).
    void DropUnfinished();
    bool IsEmpty() const { return bytes_.empty(); }
    // Bytes of the unfinished document.
    std::size_t Size() const { return bytes_.size(); }
    // Memory held for the unfinished document: about its size, whatever
    // the size of the documents before it.
    std::size_t Reserved() const { return bytes_.capacity(); }
    // When the unfinished document's first byte came.
    std::int64_t StartedAt() const { return firstArrival_; }

    // A whole document: its root element is closed at the end of the text
    // (blanks after it allowed).
    static bool IsWholeDocument(const std::string& bytes);
    // The start of a document cut short, made a whole one: up to the end of
    // its last complete piece of markup or text, with the elements still
    // open closed. A comment, text or attribute value that the cut goes
    // through is left out whole. Empty when no element was opened.
    static std::string ClosedStart(const std::string& start);

private:
    enum class TScan { Prolog, Content, Tag, EndTag, Quoted, Comment, Instruction, CData, Declaration };

    // Scans on from scanned_; sets end_ (one past the root's end) when the
    // document is whole; false when the text can be no document.
    bool Scan();
    void Reset();

    std::string bytes_;
    std::deque<std::string> complete_;
    std::int64_t firstArrival_ = 0;
    std::size_t droppedBytes_ = 0;
    std::string droppedStart_;
    // Scanner state over bytes_.
    std::size_t scanned_ = 0;
    std::size_t end_ = 0;
    TScan state_ = TScan::Prolog;
    TScan quotedIn_ = TScan::Tag;
    char quote_ = 0;
    long depth_ = 0;
    int brackets_ = 0;  // inside a document type's internal part
    bool rootStarted_ = false;
};
