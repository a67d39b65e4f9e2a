// Answer lines of the Euro-50T registers' ET protocol: each is read by the
// command that asked for it and then written to the communication log. A
// garbled line is the register layer's exception (or the conversion error
// of a code that is no number), nothing worse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/euro/et/ETCommands.h"
#include "devices/euro/et/ETTalks.h"
#include "platform/ConvertError.h"

namespace {

template <class Command>
void ParseAnswer(const std::string& line)
{
    // The command itself, where nothing but the family's failures are caught.
    Command command;
    try {
        command.ParseResponse(line);
    } catch (const TEEException&) {
    } catch (const platform::EConvertError&) {
    }
    (void)command.GetResponseText();
    (void)command.RsData().ReturnCodeText();
    // The talk the program uses, which keeps any failure as its report (and
    // raises it for the runner, like every protocol), and its log.
    TETCommandTalk talk(std::make_unique<Command>());
    try {
        talk.SetReceived(line);
    } catch (const TEEException&) {
    } catch (const platform::EConvertError&) {
    }
    (void)talk.SaveToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    ParseAnswer<TETGetDeviceInfoCommand>(line);
    ParseAnswer<TETGetFiscalInfoCommand>(line);
    ParseAnswer<TETDuplicateCommand>(line);
    ParseAnswer<TETGetRecordCommand>(line);
    ParseAnswer<TETConnectCommand>(line);
    return 0;
}
