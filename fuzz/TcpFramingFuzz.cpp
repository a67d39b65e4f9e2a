// The TCP intake's framing: bytes arriving in pieces of any size are cut
// into whole documents; each byte is taken once, the pieces handed on add
// up to what arrived.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/LumoTCPIPDocumentBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the size of the pieces.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TLumoTCPIPDocumentBuffer buffer;
    std::size_t handedOn = 0;
    bool dropped = false;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::string document;
        const auto state = buffer.Append(bytes.substr(at, piece), 0, document);
        if (state == TLumoTCPIPDocumentBuffer::TState::Dropped)
            dropped = true;
        if (state == TLumoTCPIPDocumentBuffer::TState::Complete) {
            do {
                if (!TLumoTCPIPDocumentBuffer::IsWholeDocument(document))
                    std::abort();  // what is handed on is a whole document by the same rule
                handedOn += document.size();
            } while (buffer.TakeComplete(document));
        }
    }
    if (!dropped && handedOn + buffer.Size() > bytes.size())
        std::abort();  // never more than arrived
    TLumoTCPIPDocumentBuffer::IsWholeDocument(bytes);
    return 0;
}
