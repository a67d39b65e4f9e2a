// Answer lines of the EFox printers' ProFis protocol: each is read by the
// command that asked for it and then written to the communication log. A
// garbled line is the line layer's exception, nothing worse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/efox/profis/PfCommands.h"

namespace {

template <class Command>
void ParseAnswer(const std::string& line)
{
    auto talk = std::make_unique<TPfCommandTalk>(std::make_unique<Command>());
    try {
        talk->SetReceived(line);
    } catch (const TPfException&) {
    }
    // The log holds the answer whether it was taken or not.
    (void)talk->LogBytes();
    (void)talk->Command()->GetResponseText();
    (void)talk->Command()->RsData().ErrorMessage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    ParseAnswer<TPfGetPropertyCommand>(line);
    ParseAnswer<TPfGetDataCommand>(line);
    ParseAnswer<TPfPrintReportZCommand>(line);
    ParseAnswer<TPfConnectCommand>(line);
    return 0;
}
