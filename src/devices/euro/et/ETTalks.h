#pragma once
// A command talk is one ET command sent and its answer line; a talk is the
// ordered command talks of one request between its own CONNECT and
// DISCONNECT exchanges. Every node keeps a result and a report and writes
// itself into the communication log (root `etCommunication`).
#include "devices/euro/ee/EuroBaseTalk.h"
#include "devices/euro/et/ETCommands.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Anything the model driver attaches to a talk node; the node owns it.
class TETTalkData {
public:
    virtual ~TETTalkData() = default;
};

struct TETLog {
    static constexpr const char* TalkElement = "etTalk";
    static constexpr const char* RootElement = "etCommunication";
    static std::string ResultName(TTalkResult result) { return TETUtils::GetTalkResultName(result); }
    static std::string ReportText(const std::string& report) { return devstack::XmlSafeText(report); }
};

class TETBaseTalk : public TEuroBaseTalk<TETTalkData, TETLog> {};

class TETCommandTalk : public TETBaseTalk {
public:
    using TEvent = std::function<void(TETCommandTalk&)>;

    explicit TETCommandTalk(std::unique_ptr<TETCommand> command) : command_(std::move(command)) {}

    TETCommand* command() const { return command_.get(); }
    std::string GetRequestText() const { return command_ ? command_->GetRequestText() : std::string(); }
    const std::string& GetReceived() const { return received_; }
    const platform::LocalDateTime& rqAt() const { return rqAt_; }
    const platform::LocalDateTime& rsAt() const { return rsAt_; }
    void SetRqAt(const platform::LocalDateTime& at) { rqAt_ = at; }
    void SetRsAt(const platform::LocalDateTime& at) { rsAt_ = at; }
    void SetOnBeforeExchange(TEvent handler) { onBefore_ = std::move(handler); }
    void SetOnAfterExchange(TEvent handler) { onAfter_ = std::move(handler); }
    const TEvent& OnBeforeExchange() const { return onBefore_; }
    const TEvent& OnAfterExchange() const { return onAfter_; }
    // Stores the answer and parses it; a failed check makes the result an
    // error with the check's message as report (never raised from here).
    void SetReceived(const std::string& text);

    std::string GetTalkType() const override { return "command"; }
    std::string GetTalkName() const override { return command_ ? command_->GetName() : std::string(); }
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override;

private:
    std::unique_ptr<TETCommand> command_;
    std::string received_;
    bool answered_ = false;
    platform::LocalDateTime rqAt_;
    platform::LocalDateTime rsAt_;
    TEvent onBefore_;
    TEvent onAfter_;
};

class TETTalk : public TETBaseTalk {
public:
    TETTalk();

    const std::string& name() const { return name_; }
    void SetName(const std::string& value) { name_ = value; }
    TETCommandTalk* Add(std::unique_ptr<TETCommandTalk> item);
    // Puts the command talk before the one at index (at the end for index Count()).
    TETCommandTalk* Insert(int index, std::unique_ptr<TETCommandTalk> item);
    TETCommandTalk& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    int IndexOf(const TETCommandTalk* item) const;
    TETCommandTalk& ConnectTalk() const { return *connect_; }
    TETCommandTalk& DisconnectTalk() const { return *disconnect_; }

    // A command talk over a new command of the class, appended; the command for filling its fields.
    template <class Command>
    Command& AddCommand()
    {
        auto command = std::make_unique<Command>();
        auto& result = *command;
        Add(std::make_unique<TETCommandTalk>(std::move(command)));
        return result;
    }

    std::string GetTalkType() const override { return "talk"; }
    std::string GetTalkName() const override { return name_; }
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override;

private:
    std::string name_;
    std::unique_ptr<TETCommandTalk> connect_;
    std::unique_ptr<TETCommandTalk> disconnect_;
    std::vector<std::unique_ptr<TETCommandTalk>> items_;
};
