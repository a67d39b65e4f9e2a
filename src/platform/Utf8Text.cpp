/*
 * Checks a byte string for well-formed UTF-8 by decoding each sequence and testing the resulting
 * code point.
 */
#include "platform/Utf8Text.h"

#include <cstdint>

namespace platform {

bool IsUtf8Text(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int follow = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { follow = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { follow = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { follow = 3; cp = c & 0x07; }
        else return false;
        // The last continuation byte sits at i + follow, so a sequence cut off by the end is
        // refused here.
        if (i + follow >= text.size())
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (n & 0x3F);
        }
        // Indexed by the number of continuation bytes: C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static constexpr std::uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[follow] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

}  // namespace platform
