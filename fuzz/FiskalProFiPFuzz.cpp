// Answer frames of the FiskalPro registers' FiP protocol (length, body,
// check byte) and the data answers they carry, read by the command that
// asked and written to the communication log. The first byte picks the
// command; the rest is the frame, then the same bytes once more as the body
// of a well-formed frame so the answer readers are reached. A garbled
// answer is the register layer's exception (or the conversion error of a
// number field), nothing worse.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/fiskalpro/fip/FiPCommands.h"
#include "platform/ConvertError.h"

namespace {

template <class Command>
void ParseAnswer(const std::string& frame)
{
    // The command itself, where nothing but the family's failures are caught.
    Command command;
    try {
        command.ParseResponse(frame);
    } catch (const TFiPException&) {
    } catch (const platform::EConvertError&) {
    }
    (void)command.GetResponseText();
    (void)command.RsData().GetResultCodeText();
    // The talk the program uses, which keeps any failure as its message, and its log.
    TFiPCommandTalk talk(std::make_unique<Command>());
    try {
        talk.SetReceived(frame);
    } catch (const TFiPException&) {
    } catch (const platform::EConvertError&) {
    }
    platform::XmlDocument log;
    log.createRoot("fipCommunication").appendChild(talk.WriteXml(log));
    (void)log.saveToBytes();
}

void Parse(int which, const std::string& frame)
{
    switch (which) {
    case 0: ParseAnswer<TFiPFRDPKCommand>(frame); break;
    case 1: ParseAnswer<TFiPFRINFOCommand>(frame); break;
    case 2: ParseAnswer<TFiPFRPAYINFOCommand>(frame); break;
    case 3: ParseAnswer<TFiPFTDOCINFOCommand>(frame); break;
    case 4: ParseAnswer<TFiPFTVATINFOCommand>(frame); break;
    case 5: ParseAnswer<TFiPFTERRUIDCommand>(frame); break;
    case 6: ParseAnswer<TFiPFTEKASASTATECommand>(frame); break;
    case 7: ParseAnswer<TFiPFTREFNRCommand>(frame); break;
    default: ParseAnswer<TFiPFTCLOSECommand>(frame); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int which = data[0] % 9;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    Parse(which, bytes);
    if (bytes.size() <= 0xFFFF)
        Parse(which, TFiPCommand::GetLengthField(bytes) + bytes + static_cast<char>(TFiPCommand::ComputeLrc(bytes)));
    return 0;
}
