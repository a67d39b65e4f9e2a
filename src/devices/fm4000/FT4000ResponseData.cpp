/*
 * Names an answer's first byte for the log; a kind outside the table yields an empty text.
 */
#include "devices/fm4000/FT4000ResponseData.h"

#include <iterator>

namespace ft4000cmd {

const char* GetAckNakName(TAckNakKind kind)
{
    static constexpr const char* names[] = {"None", "ACK", "NAK"};
    const auto i = static_cast<unsigned>(kind);
    return i < std::size(names) ? names[i] : "";
}

}  // namespace ft4000cmd
