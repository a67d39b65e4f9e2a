#pragma once
// A command talk is one ET command sent and its answer line; a talk is the
// ordered command talks of one request between its own CONNECT and
// DISCONNECT exchanges. Every node keeps a result and a report and writes
// itself into the communication log (root `etCommunication`).
#include "deviceedge/Talk.h"
#include "devices/euro/ee/EEConsts.h"
#include "devices/euro/et/ETCommands.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Anything the model driver attaches to a talk node; the node owns it.
using TETTalkData = devstack::TTalkData;

// The ET communication log: root `etCommunication`, `etTalk` nodes.
struct TETLog {
    static constexpr const char* TalkElement = "etTalk";
    static constexpr const char* RootElement = "etCommunication";
    static std::string ReportText(const std::string& report) { return devstack::XmlSafeText(report); }
    // TAB and LF made visible, read as windows-1250.
    static std::string BytesText(const std::string& bytes);
    static std::string StampText(const platform::LocalDateTime& at) { return TEEUtils::FormatDateTime(at); }
};

class TETBaseTalk : public devstack::TTalkNode<TETLog> {};

class TETCommandTalk : public devstack::TCommandTalkOf<TETBaseTalk, TETCommand, TETCommandTalk> {
public:
    using TEvent = TExchangeEvent;

    using TCommandTalkOf::TCommandTalkOf;

    TETCommand* command() const { return Command(); }
};

// The command talks of one request between CONNECT and DISCONNECT.
class TETTalk : public devstack::TTalkOf<TETBaseTalk, TETCommandTalk> {
public:
    TETTalk();

    const std::string& name() const { return Name; }
    TETCommandTalk& ConnectTalk() const { return *ConnectItem(); }
    TETCommandTalk& DisconnectTalk() const { return *DisconnectItem(); }

    // A command talk over a new command of the class, appended; the command for filling its fields.
    template <class Command>
    Command& AddCommand()
    {
        auto command = std::make_unique<Command>();
        auto& result = *command;
        Add(std::make_unique<TETCommandTalk>(std::move(command)));
        return result;
    }
};
