// Answers of the FM4000 printers as they come off the serial line: split
// and checked; a garbled answer is the family's exception, nothing worse.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "devices/fm4000/FT4000Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    try {
        TFT4000StavovaInfoICommandRsData status{devstack::TCheckEventProvider()};
        status.ParseResponse(raw);
    } catch (const std::exception&) {
    }
    try {
        TFT4000InfoFileICommandRsData info{devstack::TCheckEventProvider()};
        info.ExpectedLength = static_cast<std::int32_t>(size);
        info.ParseResponse(raw);
    } catch (const std::exception&) {
    }
    return 0;
}
