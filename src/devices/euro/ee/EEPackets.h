#pragma once
// The frames of the EE protocol: lead byte 0xFE, the packet kind, the payload
// length (16 bits), the payload and the payload's 16-bit byte sum. Five
// packet kinds, each with its payload object; a packet builds its frame,
// checks and parses a received frame into its payload, and writes its log.
#include "devices/euro/ee/EECommand.h"
#include "devices/euro/ee/EEUtils.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>

class TEEPacketData {
public:
    TEEPacketData() = default;
    TEEPacketData(const TEEPacketData&) = delete;
    TEEPacketData& operator=(const TEEPacketData&) = delete;
    virtual ~TEEPacketData() = default;

    virtual int GetDataLength() const = 0;
    virtual void SetData(const std::string& bytes) = 0;
    virtual std::string GetData() const = 0;
    // `data` with the payload as `raw` and one `property` per field.
    platform::XmlNode WriteXml(platform::XmlDocument& document) const;
    // SetData; any failure becomes 65236 with the failure's text.
    void ParseData(const std::string& bytes);

protected:
    virtual void WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const = 0;
    // A payload of another length than GetDataLength fails (65240).
    void CheckLength(const std::string& bytes) const;
};

class TEERegnumPacketData : public TEEPacketData {
public:
    std::uint8_t eeNumber() const { return eeNumber_; }
    // 1 to 99, else 65238.
    void SetEENumber(int number);
    int GetDataLength() const override { return 1; }
    void SetData(const std::string& bytes) override;
    std::string GetData() const override { return TEEUtils::ByteToChar(eeNumber_); }

protected:
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const override;

private:
    std::uint8_t eeNumber_ = 0;
};

class TEEInitPacketData : public TEEPacketData {
public:
    TEEModel eeType() const { return eeType_; }
    std::uint8_t eeCommandNumber() const { return eeCommandNumber_; }
    std::uint16_t firstRangeSelect() const { return firstRangeSelect_; }
    std::uint16_t secondRangeSelect() const { return secondRangeSelect_; }
    void SetEEType(TEEModel model) { eeType_ = model; }
    void SetEECommandNumber(std::uint8_t number) { eeCommandNumber_ = number; }
    void SetFirstRangeSelect(std::uint16_t value) { firstRangeSelect_ = value; }
    void SetSecondRangeSelect(std::uint16_t value) { secondRangeSelect_ = value; }
    int GetDataLength() const override { return 6; }
    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const override;

private:
    TEEModel eeType_ = 0;
    std::uint8_t eeCommandNumber_ = 0;
    std::uint16_t firstRangeSelect_ = 0;
    std::uint16_t secondRangeSelect_ = 0;
};

// Carries the data block of a command (referred to, not owned).
class TEEDataBlockPacketData : public TEEPacketData {
public:
    explicit TEEDataBlockPacketData(TEECommand& command) : command_(command) {}
    TEECommand& command() const { return command_; }
    TEECommandKind GetCommandKind() const { return command_.GetCommandKind(); }
    int GetDataLength() const override { return command_.GetDataLength(); }
    void SetData(const std::string& bytes) override;
    std::string GetData() const override { return command_.GetData(); }

protected:
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const override;

private:
    TEECommand& command_;
};

class TEEAckPacketData : public TEEPacketData {
public:
    // Judges a received result in place of "only code 0 is OK".
    using TCheck = std::function<void(TEEAckPacketData& payload, bool& ok)>;

    explicit TEEAckPacketData(TCheck check = {}) : check_(std::move(check)) {}
    TEEAckResult result() const { return result_; }
    // The code as the register sent it (also one missing from the table).
    std::uint8_t code() const { return code_; }
    // Stores and judges the result; a result that is not OK fails (65221).
    void SetResult(TEEAckResult result);
    // Stores the result to send, without judging it.
    void SetResultToSend(TEEAckResult result)
    {
        result_ = result;
        code_ = TEEUtils::GetAckCode(result);
    }
    int GetDataLength() const override { return 1; }
    void SetData(const std::string& bytes) override;
    std::string GetData() const override { return TEEUtils::ByteToChar(code()); }

protected:
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const override;

private:
    // The check event, or only code 0; a result that is not OK fails (65221).
    void Judge();

    TEEAckResult result_ = 0;
    std::uint8_t code_ = 0;
    TCheck check_;
};

class TEEEocPacketData : public TEEPacketData {
public:
    std::uint8_t dummy() const { return dummy_; }
    void SetDummy(std::uint8_t value) { dummy_ = value; }
    int GetDataLength() const override { return 1; }
    // No length test: the first byte is taken (an empty payload fails).
    void SetData(const std::string& bytes) override;
    std::string GetData() const override { return TEEUtils::ByteToChar(dummy_); }

protected:
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode data) const override;

private:
    std::uint8_t dummy_ = 0;
};

class TEEPacket {
public:
    TEEPacket(const TEEPacket&) = delete;
    TEEPacket& operator=(const TEEPacket&) = delete;
    virtual ~TEEPacket() = default;

    virtual TEEPacketType GetPacketType() const = 0;
    TEEPacketData& Data() const { return *data_; }
    int GetDataLength() const { return static_cast<int>(data_->GetData().size()); }
    std::uint16_t GetChecksum() const { return TEEUtils::Checksum(data_->GetData()); }
    std::string BuildFrame() const;
    // Checks a received frame of this packet's kind and fills the payload;
    // the first fault raises TEEException.
    void ParseFrame(const std::string& frame);
    // `eePacket` with name, raw frame and the five frame fields.
    platform::XmlNode WriteXml(platform::XmlDocument& document) const;

protected:
    explicit TEEPacket(std::unique_ptr<TEEPacketData> data) : data_(std::move(data)) {}

private:
    std::unique_ptr<TEEPacketData> data_;
};

class TEERegnumPacket : public TEEPacket {
public:
    TEERegnumPacket() : TEEPacket(std::make_unique<TEERegnumPacketData>()) {}
    TEEPacketType GetPacketType() const override { return TEEPacketType::regnum; }
    TEERegnumPacketData& Payload() const { return static_cast<TEERegnumPacketData&>(Data()); }
};

class TEEInitPacket : public TEEPacket {
public:
    TEEInitPacket() : TEEPacket(std::make_unique<TEEInitPacketData>()) {}
    TEEPacketType GetPacketType() const override { return TEEPacketType::init; }
    TEEInitPacketData& Payload() const { return static_cast<TEEInitPacketData&>(Data()); }
};

class TEEDataBlockPacket : public TEEPacket {
public:
    explicit TEEDataBlockPacket(TEECommand& command) : TEEPacket(std::make_unique<TEEDataBlockPacketData>(command)) {}
    TEEPacketType GetPacketType() const override { return TEEPacketType::datablock; }
    TEEDataBlockPacketData& Payload() const { return static_cast<TEEDataBlockPacketData&>(Data()); }
};

class TEEAckPacket : public TEEPacket {
public:
    using TCheck = std::function<void(TEEAckPacket& packet, TEEAckPacketData& payload, bool& ok)>;
    explicit TEEAckPacket(TCheck check = {});
    TEEPacketType GetPacketType() const override { return TEEPacketType::ack; }
    TEEAckPacketData& Payload() const { return static_cast<TEEAckPacketData&>(Data()); }
};

class TEEEocPacket : public TEEPacket {
public:
    TEEEocPacket() : TEEPacket(std::make_unique<TEEEocPacketData>()) {}
    TEEPacketType GetPacketType() const override { return TEEPacketType::eoc; }
    TEEEocPacketData& Payload() const { return static_cast<TEEEocPacketData&>(Data()); }
};
