#pragma once
// One EE command is a fixed sequence of packets, each answered by the
// register. A packet talk is one packet sent and its expected answer (the
// shared command talk); a command talk holds the packet talks of one command
// (the read or the write sequence); a talk orders the command talks of one
// request. Every level keeps a result and a report and writes itself into the
// communication log (root `eeCommunication`).
#include "devices/euro/ee/EECommand.h"
#include "devices/euro/ee/EEPackets.h"
#include "deviceedge/Talk.h"
#include "devices/euro/ee/EEConsts.h"
#include "devices/euro/ee/EEUtils.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Anything the model driver attaches to a talk node; the node owns it.
using TEETalkData = devstack::TTalkData;

// The EE communication log: root `eeCommunication`, `eeTalk` nodes; bytes as
// "#254#0#1", stamps with a zero date for an exchange never made, and the
// answer stamp of every packet that expects an answer.
struct TEELog {
    static constexpr const char* TalkElement = "eeTalk";
    static constexpr const char* RootElement = "eeCommunication";
    static constexpr bool StampsAwaitedAnswers = true;
    static std::string BytesText(const std::string& bytes) { return TEEUtils::TextToLogText(bytes); }
    static std::string StampText(const platform::LocalDateTime& at) { return TEEUtils::FormatDateTime(at); }
};

class TEEBaseTalk : public devstack::TTalkNode<TEELog> {};

class TEECommandTalk;

// The two packets of one exchange: the one sent and the one expected back
// (none for the closing eoc of a read sequence). Both belong to the command
// talk (or to whoever made the packet talk).
class TEEPacketExchange {
public:
    TEEPacketExchange(TEEPacket& request, TEEPacket* response) : request_(request), response_(response) {}

    TEEPacket& Request() const { return request_; }
    TEEPacket* Response() const { return response_; }
    // "regnum/ack": the request's packet kind, a "/" and the answer's; the request's alone without an answer.
    std::string GetName() const;
    std::string GetRequestText() const { return request_.BuildFrame(); }
    bool ExpectsAnswer() const { return response_ != nullptr; }
    // The answer parsed into the expected packet.
    void ParseResponse(const std::string& text)
    {
        if (response_)
            response_->ParseFrame(text);
    }

private:
    TEEPacket& request_;
    TEEPacket* response_;
};

// One packet sent and its expected answer, on the shared command talk: the
// answer taken through SetReceived (OnReceived may look at or change the text
// first), parsed into the expected packet; a fault marks the talk as failed
// and travels on.
class TEEPacketTalk : public devstack::TCommandTalkOf<TEEBaseTalk, TEEPacketExchange, TEEPacketTalk> {
public:
    // The packets are not owned; response is null when nothing is expected.
    TEEPacketTalk(TEEPacket& request, TEEPacket* response, const TEECommandTalk* commandTalk = nullptr)
        : TCommandTalkOf(std::make_unique<TEEPacketExchange>(request, response)), commandTalk_(commandTalk)
    {
    }

    TEEPacket& request() const { return Command()->Request(); }
    TEEPacket* response() const { return Command()->Response(); }
    std::string GetSentFrame() const { return GetRequestText(); }
    // The command talk whose packet sequence this is (null for a packet talk on its own).
    const TEECommandTalk* CommandTalk() const { return commandTalk_; }

    std::string GetTalkType() const override { return "packet"; }

protected:
    // `request` with the request packet, `response` with the expected one.
    void AppendCommandXml(platform::XmlNode element, platform::XmlDocument& document) const override;

private:
    const TEECommandTalk* commandTalk_;
};

// The packet talks of one command (its fixed packet sequence) as a group of
// exchanges of the runner: its result follows its packet talks, the
// acknowledgement check may stop it after a packet, and OnAfterExchange runs
// once its packets were exchanged without failure.
class TEECommandTalk : public devstack::TTalkOf<TEEBaseTalk, TEEPacketTalk> {
public:
    // Judges every acknowledgement received in place of "only code 0"; may stop the command talk.
    using TAckCheck = std::function<void(TEECommandTalk& talk, TEEAckPacket& packet, TEEAckPacketData& payload,
                                         bool& ok, bool& stop)>;
    using TExchangeEvent = std::function<void(TEECommandTalk&)>;

    TEEModel eeModel() const { return eeModel_; }
    std::uint8_t eeNumber() const { return eeNumber_; }
    TEECommand& command() const { return *command_; }
    bool stop() const { return stop_; }
    void SetStop(bool value) { stop_ = value; }
    void SetOnAfterExchange(TExchangeEvent handler) { OnAfterExchange = std::move(handler); }
    // Whether the packet talk opens the sequence (the register models that want a BREAK get it before).
    bool IsFirstPacketTalk(const TEEPacketTalk& packetTalk) const { return Count() > 0 && &Items(0) == &packetTalk; }

    // Index 0 to count - 1, else 65247.
    TEEPacketTalk& GetPacketTalk(int index) const;
    int GetPacketTalkCount() const { return Count(); }

    std::string GetTalkType() const override { return "command"; }
    std::string GetTalkName() const override { return command_->GetName(); }

    TExchangeEvent OnAfterExchange;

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
    std::vector<std::unique_ptr<TEEPacket>> packets_;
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
