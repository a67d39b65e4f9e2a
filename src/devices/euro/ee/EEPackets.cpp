/*
 * Builds, checks and logs the frames exchanged with an EE register, together with the payloads
 * inside them. On the way out, BuildFrame asks the payload object for its bytes and wraps them; on
 * the way in, ParseFrame checks the wrapping and hands the inner bytes to ParseData, which calls
 * the payload's own SetData. Payload classes therefore deal with their field bytes alone and never
 * see lead byte, length or checksum. Logging re-encodes the current fields instead of keeping the
 * received bytes.
 */
#include "devices/euro/ee/EEPackets.h"

namespace {

// Payload and packet classes do not derive from TEECommand, so these two overloads let them write
// properties by the same unqualified call.
void AddProperty(platform::XmlNode parent, const std::string& name, const std::string& value)
{
    TEECommand::AddProperty(parent, name, value);
}

// The 8-bit and 16-bit fields widen to this overload and so are passed on as integers.
void AddProperty(platform::XmlNode parent, const std::string& name, std::int64_t value)
{
    TEECommand::AddProperty(parent, name, value);
}

}  // namespace

// --- payloads ---

platform::XmlNode TEEPacketData::WriteXml(platform::XmlDocument& document) const
{
    auto data = document.createElement("data");
    data.setAttribute("raw", TEEUtils::TextToLogText(GetData()));
    WriteProperties(document, data);
    return data;
}

// SetData may throw from its length test, a range test or a lookup; wrapping here gives callers
// one error whose text still names the cause.
void TEEPacketData::ParseData(const std::string& bytes)
{
    try {
        SetData(bytes);
    } catch (const std::exception& e) {
        throw TEEException::Of(EEMsg::PacketDataParse, e.what());
    }
}

void TEEPacketData::CheckLength(const std::string& bytes) const
{
    if (static_cast<int>(bytes.size()) != GetDataLength())
        throw TEEException::Of(EEMsg::PacketDataLength);
}

// The parameter is an int so that the range is tested before narrowing: 261 would otherwise become
// 5 and pass.
void TEERegnumPacketData::SetEENumber(int number)
{
    if (number < 1 || number > 99)
        throw TEEException::Of(EEMsg::NumberRange);
    eeNumber_ = static_cast<std::uint8_t>(number);
}

void TEERegnumPacketData::SetData(const std::string& bytes)
{
    CheckLength(bytes);
    // Going through the setter applies the range to received numbers too, so a byte of 0 or 100
    // fails.
    SetEENumber(static_cast<unsigned char>(bytes[0]));
}

void TEERegnumPacketData::WriteProperties(platform::XmlDocument&, platform::XmlNode data) const
{
    AddProperty(data, "eeNumber", eeNumber_);
}

void TEEInitPacketData::SetData(const std::string& bytes)
{
    CheckLength(bytes);
    TEEModel model = 0;
    if (!TEEUtils::FindModelByTypeByte(static_cast<unsigned char>(bytes[0]), model))
        throw TEEException::Of(EEMsg::TypeError);
    // Fields are assigned only after the type byte is recognised, so an unknown one leaves the
    // earlier values in place.
    eeType_ = model;
    eeCommandNumber_ = static_cast<unsigned char>(bytes[1]);
    firstRangeSelect_ = TEEUtils::DecodeU16(bytes.substr(2, 2));
    secondRangeSelect_ = TEEUtils::DecodeU16(bytes.substr(4, 2));
}

std::string TEEInitPacketData::GetData() const
{
    return TEEUtils::ByteToChar(TEEUtils::GetModelTypeByte(eeType_)) + TEEUtils::ByteToChar(eeCommandNumber_) +
           TEEUtils::EncodeU16(firstRangeSelect_) + TEEUtils::EncodeU16(secondRangeSelect_);
}

void TEEInitPacketData::WriteProperties(platform::XmlDocument&, platform::XmlNode data) const
{
    AddProperty(data, "eeType", TEEUtils::GetModelName(eeType_));
    AddProperty(data, "eeCommandNumber", eeCommandNumber_);
    AddProperty(data, "firstRangeSelect", firstRangeSelect_);
    AddProperty(data, "secondRangeSelect", secondRangeSelect_);
}

void TEEDataBlockPacketData::SetData(const std::string& bytes)
{
    CheckLength(bytes);
    command_.SetData(bytes);
}

void TEEDataBlockPacketData::WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const
{
    AddProperty(data, "commandType", command_.GetName());
    auto property = TEECommand::AddProperty(data, "command", std::string());
    property.appendChild(command_.WriteXml(document));
}

// Result and code are stored before Judge runs because a check reads them through the payload;
// they also stay stored when Judge throws.
void TEEAckPacketData::SetResult(TEEAckResult result)
{
    result_ = result;
    code_ = TEEUtils::GetAckCode(result);
    Judge();
}

void TEEAckPacketData::Judge()
{
    // Starts as false, so a check that returns without setting it rejects the result.
    bool ok = false;
    if (check_)
        check_(*this, ok);
    else
        ok = result_ == 0;
    if (!ok)
        throw TEEException::Of(EEMsg::AckBadSuccess);
}

void TEEAckPacketData::SetData(const std::string& bytes)
{
    CheckLength(bytes);
    const auto code = static_cast<unsigned char>(bytes[0]);
    TEEAckResult result = 0;
    TEEUtils::FindAckResult(code, result);
    result_ = result;
    code_ = code;
    Judge();
}

void TEEAckPacketData::WriteProperties(platform::XmlDocument&, platform::XmlNode data) const
{
    AddProperty(data, "response", TEEUtils::GetAckCodeText(code_));
}

void TEEEocPacketData::SetData(const std::string& bytes)
{
    if (bytes.empty())
        throw TEEException::Of(EEMsg::PacketDataLength);
    dummy_ = static_cast<unsigned char>(bytes[0]);
}

void TEEEocPacketData::WriteProperties(platform::XmlDocument&, platform::XmlNode data) const
{
    AddProperty(data, "dummy", dummy_);
}

// --- packets ---

TEEAckPacket::TEEAckPacket(TCheck check)
    : TEEPacket(std::make_unique<TEEAckPacketData>(
          check ? TEEAckPacketData::TCheck([this, check](TEEAckPacketData& payload, bool& ok) {
              // Adds the packet to the payload's callback. Capturing this holds because packets
              // cannot be copied and the payload lives inside its packet. Without a check an empty
              // function is passed, which leaves Judge on its default rule.
              check(*this, payload, ok);
          })
                : TEEAckPacketData::TCheck()))
{
}

std::string TEEPacket::BuildFrame() const
{
    // The payload is encoded once, so length, bytes and checksum describe the same data. A
    // one-byte payload of 5 gives length 1, checksum 5 and a frame of 7 bytes.
    const std::string payload = data_->GetData();
    return TEEUtils::ByteToChar(TEEUtils::GetLeadByte()) +
           TEEUtils::ByteToChar(TEEUtils::GetPacketTypeByte(GetPacketType())) +
           TEEUtils::EncodeU16(static_cast<std::uint16_t>(payload.size())) + payload +
           TEEUtils::EncodeU16(TEEUtils::Checksum(payload));
}

void TEEPacket::ParseFrame(const std::string& frame)
{
    if (frame.empty())
        throw TEEException::Of(EEMsg::PacketNullData);
    // Six is the frame of an empty payload: lead byte, kind, two length bytes and two checksum
    // bytes. The fixed offsets below rely on it.
    if (frame.size() < 6)
        throw TEEException::Of(EEMsg::PacketBaseLength);
    TEEPacketType type = TEEPacketType::regnum;
    if (!TEEUtils::FindPacketType(static_cast<unsigned char>(frame[1]), type) || type != GetPacketType())
        throw TEEException::Of(EEMsg::PacketType);
    const std::size_t length = TEEUtils::DecodeU16(frame.substr(2, 2));
    // Must match exactly: a cut-off frame and one with trailing bytes both fail, and the checksum
    // is sure to have its two bytes at offset 4 + length.
    if (frame.size() != length + 6)
        throw TEEException::Of(EEMsg::PacketLength);
    if (static_cast<unsigned char>(frame[0]) != TEEUtils::GetLeadByte())
        throw TEEException::Of(EEMsg::PacketLeadingByte);
    const std::string payload = frame.substr(4, length);
    if (TEEUtils::Checksum(payload) != TEEUtils::DecodeU16(frame.substr(4 + length, 2)))
        throw TEEException::Of(EEMsg::PacketChecksum);
    // Reached only after all frame checks, so a damaged frame leaves the payload fields untouched.
    data_->ParseData(payload);
}

platform::XmlNode TEEPacket::WriteXml(platform::XmlDocument& document) const
{
    auto packet = document.createElement("eePacket");
    packet.setAttribute("name", TEEUtils::GetPacketTypeName(GetPacketType()));
    packet.setAttribute("raw", TEEUtils::TextToLogText(BuildFrame()));
    AddProperty(packet, "leadingByte", TEEUtils::GetLeadByte());
    AddProperty(packet, "packetType", TEEUtils::GetPacketTypeName(GetPacketType()));
    AddProperty(packet, "dataLength", GetDataLength());
    // The property named data stays without text and serves as the parent of the payload's own
    // element.
    auto data = TEECommand::AddProperty(packet, "data", std::string());
    data.appendChild(data_->WriteXml(document));
    AddProperty(packet, "checkSum", GetChecksum());
    return packet;
}
