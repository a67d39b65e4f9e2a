#pragma once
#include <cstdint>

namespace platform {

// Sets the input and output speed of the terminal `fd` to `baud`, a fixed
// rate or any other; false when the driver refuses it.
bool SetLineSpeed(int fd, std::int32_t baud);

}  // namespace platform
