#pragma once
// The object model of one FiP exchange: the fields of a command's request
// and answer, the command with its frames, the command talk (one command
// sent and its answer taken, with an optional check handler that decides
// success instead of the result code alone), and the talk (one document or
// query) whose list of command talks may grow while it runs. Every node can
// write itself into the XML communication log.
#include "deviceedge/StackTypes.h"
#include "deviceedge/Talk.h"
#include "devices/fiskalpro/fip/FiPUtils.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using TFiPFields = std::vector<std::string>;

// One field: name in the log, value on the line, optional description in the log.
struct TFiPCommandDataItem {
    std::string Name;
    std::string Value;  // bytes in the register's code page
    std::string Text;   // the program's own text (UTF-8)
};

class TFiPCommandDataList {
public:
    int Add(const std::string& name, const std::string& value, const std::string& text = {});
    const TFiPCommandDataItem& Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TFiPCommandDataItem> items_;
};

class TFiPCommandData {
public:
    virtual ~TFiPCommandData() = default;
    // Nothing from the line is held.
    virtual bool IsEmpty() const = 0;
    virtual void SetFields(const TFiPFields& fields) = 0;
    virtual void GetFields(TFiPCommandDataList& list) const = 0;
    // One `property` element per field.
    virtual void WriteXml(platform::XmlNode parent) const;
    // The text at the index, empty when the list is shorter.
    static std::string GetField(const TFiPFields& fields, std::size_t index);
};

class TFiPCommandRqData : public TFiPCommandData {
public:
    bool IsEmpty() const override { return false; }
    void SetFields(const TFiPFields& fields) override { SetRqFields(fields); }
    void GetFields(TFiPCommandDataList& list) const override { GetRqFields(list); }
    virtual void SetRqFields(const TFiPFields& fields) = 0;
    virtual void GetRqFields(TFiPCommandDataList& list) const = 0;
};

// A request without fields.
class TFiPNoFieldsRqData : public TFiPCommandRqData {
public:
    void SetRqFields(const TFiPFields&) override {}
    void GetRqFields(TFiPCommandDataList&) const override {}
};

// What the response data asks of its command's check handler: false when
// the command has none.
using TFiPCheckLink = std::function<bool(bool& success, int& code, std::string& message)>;

class TFiPCommandRsData : public TFiPCommandData {
public:
    explicit TFiPCommandRsData(TFiPCheckLink checkLink) : checkLink_(std::move(checkLink)) {}

    bool IsEmpty() const override { return empty_; }
    // Takes the answer's fields: the result code where the command has one,
    // the rest to SetRsFields, then the check. Raises TFiPException.
    void SetFields(const TFiPFields& fields) override;
    // "returnCode" first for a command with a result code, then the answer fields.
    void GetFields(TFiPCommandDataList& list) const override;

    virtual void SetRsFields(const TFiPFields& fields) = 0;
    virtual void GetRsFields(TFiPCommandDataList& list) const = 0;
    // 0 no result code, 1 the first field, 2 the last field.
    virtual int GetResultCodePosition() const = 0;

    // The code's text, with the check handler's message as "%s (%s)".
    std::string GetResultCodeText() const;

    int Code = 0;
    std::string Message;

private:
    void TakeResultCode(const std::string& field);

    TFiPCheckLink checkLink_;
    bool empty_ = true;
};

// An answer without result code.
class TFiPNoneResultCommandRsData : public TFiPCommandRsData {
public:
    using TFiPCommandRsData::TFiPCommandRsData;
    int GetResultCodePosition() const override { return 0; }
};

// An answer that starts with the result code.
class TFiPResultedCommandRsData : public TFiPCommandRsData {
public:
    using TFiPCommandRsData::TFiPCommandRsData;
    int GetResultCodePosition() const override { return 1; }
    void SetRsFields(const TFiPFields&) override {}
    void GetRsFields(TFiPCommandDataList&) const override {}
};

class TFiPCommand {
public:
    // The command's check handler: (command, success, code, message).
    using TCheckHandler = std::function<void(TFiPCommand& command, bool& success, int& code, std::string& message)>;

    TFiPCommand() = default;
    TFiPCommand(const TFiPCommand&) = delete;
    TFiPCommand& operator=(const TFiPCommand&) = delete;
    virtual ~TFiPCommand() = default;

    virtual TFiPCommandKind GetCommandKind() const = 0;
    std::string GetName() const { return TFiPUtils::GetCommandWord(GetCommandKind()); }
    virtual std::string GetRqSeparator() const { return "\\"; }
    virtual std::string GetRsSeparator() const { return "\\"; }

    TFiPCommandRqData& RqData() const { return *rqData_; }
    TFiPCommandRsData& RsData() const { return *rsData_; }

    static std::string GetFramePrefix() { return std::string("\x01\x01", 2); }
    static std::string GetLengthField(const std::string& body);
    static std::uint8_t ComputeLrc(const std::string& body);
    std::string BuildFrame(bool isRequest) const;
    std::string GetRequestText() const { return BuildFrame(true); }
    std::string GetResponseText() const { return BuildFrame(false); }
    static void SplitFields(const std::string& body, const std::string& separator, TFiPFields& fields);
    void ParseFrame(const std::string& text, bool isRequest);
    void ParseResponse(const std::string& text) { ParseFrame(text, false); }

    void SetCheckHandler(TCheckHandler handler) { checkHandler_ = std::move(handler); }
    bool HasCheckHandler() const { return static_cast<bool>(checkHandler_); }

    platform::XmlNode WriteXml(platform::XmlDocument& document) const;

protected:
    void Init(std::unique_ptr<TFiPCommandRqData> rq, std::unique_ptr<TFiPCommandRsData> rs);
    // The link the response data is created with.
    TFiPCheckLink CheckLink();

private:
    std::unique_ptr<TFiPCommandRqData> rqData_;
    std::unique_ptr<TFiPCommandRsData> rsData_;
    TCheckHandler checkHandler_;
};

// A command of one kind with its request and response data classes.
template <TFiPCommandKind Kind, class Rq, class Rs, bool LineFeedAnswer = false>
class TFiPCommandOf : public TFiPCommand {
public:
    TFiPCommandOf()
    {
        auto rq = std::make_unique<Rq>();
        auto rs = std::make_unique<Rs>(CheckLink());
        rq_ = rq.get();
        rs_ = rs.get();
        Init(std::move(rq), std::move(rs));
    }
    TFiPCommandKind GetCommandKind() const override { return Kind; }
    std::string GetRsSeparator() const override { return LineFeedAnswer ? "\n" : "\\"; }
    Rq& Request() const { return *rq_; }
    Rs& Response() const { return *rs_; }

private:
    Rq* rq_ = nullptr;
    Rs* rs_ = nullptr;
};

// The FiP communication log: root `Communication`, `etTalk` nodes.
struct TFiPLog {
    using TResult = TFiPTalkState;
    static constexpr const char* RootElement = "Communication";
    static constexpr const char* TalkElement = "etTalk";
    static std::string ResultName(TResult state) { return TFiPUtils::GetTalkStateName(state); }
    static std::string NameText(const std::string& name) { return devstack::DeviceBytesToUtf8(name); }
    static std::string ReportText(const std::string& report) { return devstack::XmlSafeText(report); }
    static std::string BytesText(const std::string& bytes) { return TFiPUtils::FormatLogBytes(bytes); }
    static std::string StampText(const platform::LocalDateTime& at) { return TFiPUtils::FormatTimeStamp(at); }
};

// The node's result is its State, its report its Message.
class TFiPBaseTalk : public devstack::TTalkNode<TFiPLog> {
public:
    void SetMessage(const std::string& message) { SetReport(message); }
    void SetState(TFiPTalkState state) { Result = state; }

    TFiPTalkState& State{Result};
    std::string& Message{Report};
};

class TFiPCommandTalk : public devstack::TCommandTalkOf<TFiPBaseTalk, TFiPCommand, TFiPCommandTalk> {
public:
    // (sender, command, success, code, stop, message)
    using TCheckEvent = std::function<void(TFiPCommandTalk& sender, TFiPCommand& command, bool& success, int& code,
                                           bool& stop, std::string& message)>;

    // The command talk owns its command; the check event, when given,
    // decides the success of its answer.
    explicit TFiPCommandTalk(std::unique_ptr<TFiPCommand> command, TCheckEvent checkEvent = {});

    TFiPCommandKind GetCommandKind() const { return Command->GetCommandKind(); }

    // The command as its concrete class, or nothing.
    template <class C>
    C* CommandAs() const
    {
        return dynamic_cast<C*>(Command);
    }

    TFiPCommand* const Command;
    // Set by the check event: the talk ends after this command talk.
    bool Stop = false;

private:
    TCheckEvent checkEvent_;
};

// Base of the objects a talk keeps for its callbacks; freed with the talk.
class TFiPTalkHolder {
public:
    virtual ~TFiPTalkHolder() = default;
};

class TFiPTalk : public devstack::TTalkOf<TFiPBaseTalk, TFiPCommandTalk> {
public:
    ~TFiPTalk() override;

    void SetUidTalk(TFiPCommandTalk* value) { UidTalk = value; }
    void SetTotalTalk(TFiPCommandTalk* value) { TotalTalk = value; }
    void SetCloseTalk(TFiPCommandTalk* value) { CloseTalk = value; }
    void SetDocInfoTalk(TFiPCommandTalk* value) { DocInfoTalk = value; }
    template <class H>
    H& AddHolder(std::unique_ptr<H> holder)
    {
        H& ref = *holder;
        Holders.push_back(std::move(holder));
        return ref;
    }

    std::vector<std::unique_ptr<TFiPTalkHolder>> Holders;
    TFiPCommandTalk* UidTalk = nullptr;
    TFiPCommandTalk* TotalTalk = nullptr;
    TFiPCommandTalk* CloseTalk = nullptr;
    TFiPCommandTalk* DocInfoTalk = nullptr;
};

// notSent without command talks; error when one failed or got no answer; ok otherwise.
TFiPTalkState GetFiPTalkResult(const TFiPTalk& talk);
