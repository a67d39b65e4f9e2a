/*
 * Lays down the fixed packet sequences of read and write commands and keeps their packets alive.
 * Each concrete talk first has its command's direction checked, then adds its exchanges in wire
 * order through AddStep. The packet talks only refer to the packets, which packets_ owns.
 * Acknowledgements all come from NewAck, so one optional check covers the whole sequence and can
 * raise the stop flag they share.
 */
#include "devices/euro/ee/EETalks.h"

// --- packet talk ---

std::string TEEPacketExchange::GetName() const
{
    std::string name = TEEUtils::GetPacketTypeName(request_.GetPacketType());
    if (response_)
        name += "/" + TEEUtils::GetPacketTypeName(response_->GetPacketType());
    return name;
}

void TEEPacketTalk::AppendCommandXml(platform::XmlNode element, platform::XmlDocument& document) const
{
    element.appendElement("request").appendChild(request().WriteXml(document));
    // Tests whether an answer is expected, not whether one has arrived; the closing eoc of a read
    // gets no response element.
    if (response())
        element.appendElement("response").appendChild(response()->WriteXml(document));
}

// --- command talks ---

TEECommandTalk::TEECommandTalk(TEEModel model, int eeNumber, std::unique_ptr<TEECommand> command, TAckCheck ackCheck)
    : eeModel_(model), eeNumber_(0), command_(std::move(command)), ackCheck_(std::move(ackCheck))
{
    // Checked while still an int: narrowed first, 257 would become 1 and pass as a valid number.
    if (eeNumber < 1 || eeNumber > 99)
        throw TEEException::Of(EEMsg::NumberRange);
    eeNumber_ = static_cast<std::uint8_t>(eeNumber);
}

TEEPacketTalk& TEECommandTalk::GetPacketTalk(int index) const
{
    if (index < 0 || index >= GetPacketTalkCount())
        throw TEEException::Of(EEMsg::TalkItemRange);
    return Items(index);
}

std::unique_ptr<TEERegnumPacket> TEECommandTalk::NewRegnum() const
{
    auto packet = std::make_unique<TEERegnumPacket>();
    packet->Payload().SetEENumber(eeNumber_);
    return packet;
}

std::unique_ptr<TEEInitPacket> TEECommandTalk::NewInit() const
{
    auto packet = std::make_unique<TEEInitPacket>();
    packet->Payload().SetEEType(eeModel_);
    packet->Payload().SetEECommandNumber(TEEUtils::GetCommandNumber(command_->GetCommandKind()));
    return packet;
}

std::unique_ptr<TEEAckPacket> TEECommandTalk::NewAck()
{
    if (!ackCheck_)
        return std::make_unique<TEEAckPacket>();
    // The lambda keeps this, so the command talk must stay at its address as long as its packets
    // are in use.
    return std::make_unique<TEEAckPacket>([this](TEEAckPacket& packet, TEEAckPacketData& payload, bool& ok) {
        ackCheck_(*this, packet, payload, ok, stop_);
    });
}

void TEECommandTalk::AddStep(std::unique_ptr<TEEPacket> request, std::unique_ptr<TEEPacket> response)
{
    // The talk must be built before the moves below, which leave both pointers null. The packets
    // themselves stay put on the heap, so its references hold even when packets_ grows.
    Add(std::make_unique<TEEPacketTalk>(*request, response.get(), this));
    packets_.push_back(std::move(request));
    if (response)
        packets_.push_back(std::move(response));
}

namespace {

std::unique_ptr<TEECommand> Checked(std::unique_ptr<TEECommand> command, TEECommandDirection direction, int message)
{
    // Runs while the base's arguments are evaluated, so a null or wrong command throws before any
    // member is set up.
    if (!command || TEEUtils::GetCommandDirection(command->GetCommandKind()) != direction)
        throw TEEException::Of(message);
    return command;
}

}  // namespace

TEEReadCommandTalk::TEEReadCommandTalk(TEEModel model, int eeNumber, std::unique_ptr<TEECommand> command,
                                       TAckCheck ackCheck)
    : TEECommandTalk(model, eeNumber, Checked(std::move(command), TEECommandDirection::read, EEMsg::WrongReadCommand),
                     std::move(ackCheck))
{
    AddStep(NewRegnum(), NewAck());
    AddStep(NewInit(), NewAck());
    // The parameter of the same name was already moved from; this->command() reaches the command
    // the base now owns.
    AddStep(NewRegnum(), std::make_unique<TEEDataBlockPacket>(this->command()));
    auto ack = NewAck();
    // Here the PC itself sends the acknowledgement, so its result code has to be set: 0 accepts
    // the block.
    ack->Payload().SetResultToSend(0);
    AddStep(std::move(ack), std::make_unique<TEEEocPacket>());
    AddStep(std::make_unique<TEEEocPacket>(), nullptr);
}

TEEWriteCommandTalk::TEEWriteCommandTalk(TEEModel model, int eeNumber, std::unique_ptr<TEECommand> command,
                                         TAckCheck ackCheck)
    : TEECommandTalk(model, eeNumber,
                     Checked(std::move(command), TEECommandDirection::write, EEMsg::WrongWriteCommand),
                     std::move(ackCheck))
{
    AddStep(NewRegnum(), NewAck());
    AddStep(NewInit(), NewAck());
    AddStep(std::make_unique<TEEDataBlockPacket>(this->command()), NewAck());
    AddStep(std::make_unique<TEEEocPacket>(), std::make_unique<TEEEocPacket>());
}
