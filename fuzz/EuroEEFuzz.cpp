// Packets of the older Euro registers' EE protocol as they come off the
// serial line: the acknowledgement, the end of communication and the data
// block of every read command, each checked, parsed and logged. The first
// byte picks the packet, the second the register model and the amount
// decimals; the rest is the frame, then the same bytes once more as the
// payload of a well-formed frame so the payload readers are reached.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/euro/ee/EECommands.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "devices/euro/ee/EEOnlineCommands.h"
#include "devices/euro/ee/EEPackets.h"
#include "devices/euro/ee/EESystemFlags.h"

namespace {

std::string Framed(TEEPacketType type, const std::string& payload)
{
    std::string frame(1, static_cast<char>(TEEUtils::GetLeadByte()));
    frame += static_cast<char>(TEEUtils::GetPacketTypeByte(type));
    frame += TEEUtils::EncodeU16(static_cast<std::uint16_t>(payload.size()));
    frame += payload;
    frame += TEEUtils::EncodeU16(TEEUtils::Checksum(payload));
    return frame;
}

std::unique_ptr<TEECommand> ReadCommand(int which, TEEModel model, std::uint8_t decimals)
{
    switch (which) {
    // The flags layout is the model's: the program never reads the other one.
    case 0:
    case 1:
        if (TEEUtils::UsesFlagsLayoutA(model))
            return std::make_unique<TEEReadSystemFlagsAltACommand>(model);
        return std::make_unique<TEEReadSystemFlagsAltBCommand>(model);
    case 2: return std::make_unique<TEEReadVATSettingsCommand>(decimals);
    case 3: return std::make_unique<TEEPCOnlineCurrentSaleInfoCommand>(model, decimals);
    case 4: return std::make_unique<TEEReadFiscalSaleDataCommand>();
    default: return std::make_unique<TEEReadIdentificationDataCommand>();
    }
}

void ParseAndLog(TEEPacket& packet, const std::string& frame)
{
    try {
        packet.ParseFrame(frame);
    } catch (const TEEException&) {
    }
    platform::XmlDocument document;
    document.createRoot("eeCommunication").appendChild(packet.WriteXml(document));
    (void)document.saveToBytes();
}

void Parse(int which, TEEModel model, std::uint8_t decimals, const std::string& frame)
{
    if (which == 0) {
        TEEAckPacket ack;
        ParseAndLog(ack, frame);
        return;
    }
    if (which == 1) {
        TEEEocPacket eoc;
        ParseAndLog(eoc, frame);
        return;
    }
    const auto command = ReadCommand(which - 2, model, decimals);
    TEEDataBlockPacket block(*command);
    ParseAndLog(block, frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0] % 8;
    const auto model = static_cast<TEEModel>(data[1] % EEModelCount);
    const auto decimals = static_cast<std::uint8_t>(data[1] / EEModelCount % 4);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const TEEPacketType type =
        which == 0 ? TEEPacketType::ack : which == 1 ? TEEPacketType::eoc : TEEPacketType::datablock;
    Parse(which, model, decimals, bytes);
    if (bytes.size() <= 0xFFFF)
        Parse(which, model, decimals, Framed(type, bytes));
    return 0;
}
