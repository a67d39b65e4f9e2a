#pragma once
#include <string_view>

namespace platform {

// True when the bytes are well-formed UTF-8 through and through: no stray
// continuation byte, no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8Text(std::string_view bytes);

}  // namespace platform
