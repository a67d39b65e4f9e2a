#pragma once
// One EE command is a fixed sequence of packets, each answered by the
// register. A packet talk is one packet sent and its expected answer; a
// command talk holds the packet talks of one command (the read or the write
// sequence); a talk orders the command talks of one request. Every level
// keeps a result and a report and writes itself into the communication log
// (root `eeCommunication`).
#include "devices/euro/ee/EECommand.h"
#include "devices/euro/ee/EEPackets.h"
#include "devices/common/Talk.h"
#include "devices/euro/ee/EEConsts.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Anything the model driver attaches to a talk node; the node owns it.
using TEETalkData = devstack::TTalkData;

// The EE communication log: root `eeCommunication`, `eeTalk` nodes.
struct TEELog {
    static constexpr const char* TalkElement = "eeTalk";
    static constexpr const char* RootElement = "eeCommunication";
};

class TEEBaseTalk : public devstack::TTalkNode<TEELog> {};

class TEEPacketTalk : public TEEBaseTalk {
public:
    // The packets belong to the command talk; response is null when nothing is expected.
    TEEPacketTalk(TEEPacket& request, TEEPacket* response) : request_(request), response_(response) {}

    TEEPacket& request() const { return request_; }
    TEEPacket* response() const { return response_; }
    const std::string& GetReceived() const { return received_; }
    std::string GetSentFrame() const { return request_.BuildFrame(); }
    const platform::LocalDateTime& rqAt() const { return rqAt_; }
    const platform::LocalDateTime& rsAt() const { return rsAt_; }
    void SetRqAt(const platform::LocalDateTime& at) { rqAt_ = at; }
    void SetRsAt(const platform::LocalDateTime& at) { rsAt_ = at; }
    // May look at or change a received text before it is stored and parsed.
    void SetOnReceived(std::function<void(std::string& text)> handler) { onReceived_ = std::move(handler); }
    // Stores the answer and parses it into the expected packet; a fault
    // marks the talk as failed and travels on as TEEException.
    void SetReceived(const std::string& text);

    std::string GetTalkType() const override { return "packet"; }
    std::string GetTalkName() const override;
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override;

private:
    TEEPacket& request_;
    TEEPacket* response_;
    std::string received_;
    platform::LocalDateTime rqAt_;
    platform::LocalDateTime rsAt_;
    std::function<void(std::string&)> onReceived_;
};

class TEECommandTalk : public TEEBaseTalk {
public:
    // Judges every acknowledgement received in place of "only code 0"; may stop the command talk.
    using TAckCheck = std::function<void(TEECommandTalk& talk, TEEAckPacket& packet, TEEAckPacketData& payload,
                                         bool& ok, bool& stop)>;

    TEEModel eeModel() const { return eeModel_; }
    std::uint8_t eeNumber() const { return eeNumber_; }
    TEECommand& command() const { return *command_; }
    bool stop() const { return stop_; }
    void SetStop(bool value) { stop_ = value; }
    void SetOnAfterExchange(std::function<void(TEECommandTalk&)> handler) { onAfterExchange_ = std::move(handler); }
    const std::function<void(TEECommandTalk&)>& OnAfterExchange() const { return onAfterExchange_; }

    // Index 0 to count - 1, else 65247.
    TEEPacketTalk& GetPacketTalk(int index) const;
    int GetPacketTalkCount() const { return static_cast<int>(packetTalks_.size()); }

    std::string GetTalkType() const override { return "command"; }
    std::string GetTalkName() const override { return command_->GetName(); }
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override;

protected:
    // The number must be 1 to 99 (65238).
    TEECommandTalk(TEEModel model, int eeNumber, std::unique_ptr<TEECommand> command, TAckCheck ackCheck);

    std::unique_ptr<TEERegnumPacket> NewRegnum() const;
    std::unique_ptr<TEEInitPacket> NewInit() const;
    std::unique_ptr<TEEAckPacket> NewAck();
    // Keeps the packets and adds the packet talk of the pair.
    void AddStep(std::unique_ptr<TEEPacket> request, std::unique_ptr<TEEPacket> response);

private:
    TEEModel eeModel_;
    std::uint8_t eeNumber_;
    std::unique_ptr<TEECommand> command_;
    TAckCheck ackCheck_;
    bool stop_ = false;
    std::function<void(TEECommandTalk&)> onAfterExchange_;
    std::vector<std::unique_ptr<TEEPacket>> packets_;
    std::vector<std::unique_ptr<TEEPacketTalk>> packetTalks_;
};

// regnum/ack, init/ack, regnum/datablock, ack/eoc, eoc: the register sends the block.
class TEEReadCommandTalk : public TEECommandTalk {
public:
    // Only a read command (65246).
    TEEReadCommandTalk(TEEModel model, int eeNumber, std::unique_ptr<TEECommand> command, TAckCheck ackCheck = {});
};

// regnum/ack, init/ack, datablock/ack, eoc/eoc: the PC sends the block.
class TEEWriteCommandTalk : public TEECommandTalk {
public:
    // Only a write command (65245).
    TEEWriteCommandTalk(TEEModel model, int eeNumber, std::unique_ptr<TEECommand> command, TAckCheck ackCheck = {});
};

// The command talks of one request, in the order they run.
class TEETalk : public devstack::TTalkOf<TEEBaseTalk, TEECommandTalk> {
public:
    const std::string& name() const { return Name; }
};
