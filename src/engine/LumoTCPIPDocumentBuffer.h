#pragma once
// Collects the bytes of one TCP connection until they hold a whole
// document. A client's request may arrive in several pieces, seconds apart
// on a slow line; taking only what came first would drop it as garbage.
#include <cstddef>
#include <cstdint>
#include <string>

class TLumoTCPIPDocumentBuffer {
public:
    // A client that sends this much without ever closing its document is
    // not sending Lumo a request.
    static constexpr std::size_t MaxBytes = 10 * 1024 * 1024;
    // Silence after which a started document is given up.
    static constexpr std::int64_t SilenceMs = 30000;

    enum class TState { Incomplete, Complete, Dropped };

    // Adds bytes that arrived at nowMs. Complete: document holds the whole
    // text and the buffer is empty again. Dropped: the buffer grew past
    // MaxBytes without a whole document, or holds text that is no markup at
    // all, and was emptied.
    TState Append(const std::string& bytes, std::int64_t nowMs, std::string& document);
    // Empties a buffer whose last bytes came at least SilenceMs ago; true
    // when something was dropped.
    bool DropIfSilent(std::int64_t nowMs);
    bool IsEmpty() const { return bytes_.empty(); }
    std::size_t Size() const { return bytes_.size(); }

    // A whole document: its root element is closed at the end of the text
    // (the closing tag of the root, or an empty root element), or the text
    // parses as XML.
    static bool IsWholeDocument(const std::string& bytes);

private:
    std::string bytes_;
    std::int64_t lastArrival_ = 0;
};
