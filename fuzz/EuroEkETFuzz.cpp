// Answer lines of the EuroEk registers' EkET protocol: each is read by the
// command that asked for it and then written to the communication log. A
// garbled line is the register layer's exception (or the conversion error
// of a code that is no number), nothing worse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/euroek/eket/EkETCommands.h"
#include "devices/euroek/eket/EkETStack.h"
#include "platform/ConvertError.h"

namespace {

template <class Command>
void ParseAnswer(const std::string& line)
{
    // The command itself, where nothing but the family's failures are caught.
    Command command;
    try {
        command.ParseResponse(line);
    } catch (const TEkETException&) {
    } catch (const platform::EConvertError&) {
    }
    (void)command.GetResponseText();
    (void)command.RsData().ReturnCodeText();
    // The talk the program uses, which keeps any failure as its report, and its log.
    TEkETCommandTalk talk(std::make_unique<Command>());
    try {
        talk.SetReceived(line);
    } catch (const TEkETException&) {
    } catch (const platform::EConvertError&) {
    }
    platform::XmlDocument log;
    log.createRoot("eketCommunication").appendChild(talk.WriteXml(log));
    (void)log.saveToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    ParseAnswer<TEkETGetDeviceInfoCommand>(line);
    ParseAnswer<TEkETGetFiscalInfoCommand>(line);
    ParseAnswer<TEkETDuplicateCommand>(line);
    ParseAnswer<TEkETGetRecordCommand>(line);
    ParseAnswer<TEkETConnectCommand>(line);
    return 0;
}
