#pragma once
// The layers of a serial command stack, written once for every printer family
// that speaks in commands with fields: data fields, request and response
// data, one command, one exchange (command talk) and the whole device work of
// one request (talk). A family instantiates the templates with a small traits
// struct that names its code and name tables, its log element names and its
// failure texts, and gets its own, unmixable classes (and exception).
//
// Family traits F provide:
//   static constexpr const char* RootElement, TalkElement, CommandElement;
//   static std::string CommandCode(std::uint8_t kind), CommandName(std::uint8_t kind);
//   static std::string BadSuccessText();
// and may provide:
//   static std::string FormatLogBytes(const std::string&)  (how the log shows
//     raw bytes; "#1B#6F" hex when absent);
//   static constexpr bool ResponseLoggedOnlyWhenAnswered = true;  (a command
//     whose answer never came has no `response` element in the log).
// The answer rules of a family (a leading ACK or NAK, an expected length, a
// result code inside the answer) belong to the family's own response data
// base; this layer knows only request texts, answer parsing and a return-code text.
#include "devices/common/StackTypes.h"
#include "devices/common/Talk.h"
#include "platform/XmlDom.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace devstack {

// Raw bytes as the family's log shows them.
template <class F>
std::string LogBytes(const std::string& bytes)
{
    if constexpr (requires { F::FormatLogBytes(bytes); })
        return F::FormatLogBytes(bytes);
    else
        return FormatLogBytes(bytes);
}

// The protocol failure of one family; a hardware instance catches exactly its own.
template <class F>
class TStackException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field of a request or an answer.
struct TCommandDataItem {
    std::string Text;        // as the log shows it
    std::string Terminator;  // bytes sent right after the value
    std::string Value;       // the raw bytes
    std::string Name;        // name in the log
};

class TCommandDataList {
public:
    int Add(const std::string& name, const std::string& value, const std::string& terminator = {},
            const std::string& text = {})
    {
        items_.push_back(std::make_unique<TCommandDataItem>(TCommandDataItem{text, terminator, value, name}));
        return static_cast<int>(items_.size()) - 1;
    }
    void Insert(int index, const std::string& name, const std::string& value, const std::string& terminator,
                const std::string& text)
    {
        items_.insert(items_.begin() + index,
                      std::make_unique<TCommandDataItem>(TCommandDataItem{text, terminator, value, name}));
    }
    const TCommandDataItem& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }

    // Value and terminator of every item in order: the bytes on the wire.
    std::string JoinedBytes() const
    {
        std::string out;
        for (const auto& item : items_)
            out += item->Value + item->Terminator;
        return out;
    }

private:
    std::vector<std::unique_ptr<TCommandDataItem>> items_;
};

using TParts = std::vector<std::string>;

template <class F>
class TCommandData {
public:
    virtual ~TCommandData() = default;
    virtual void GetFields(TCommandDataList& list) const = 0;
    // One `property` child per field.
    virtual void WriteXml(platform::XmlNode element) const
    {
        TCommandDataList list;
        GetFields(list);
        for (int i = 0; i < list.Count(); ++i) {
            const auto& item = list.Items(i);
            auto property = element.appendElement("property", DeviceBytesToUtf8(item.Text));
            property.setAttribute("name", DeviceBytesToUtf8(item.Name));
            property.setAttribute("raw", LogBytes<F>(item.Value));
        }
    }
    static std::string GetPart(const TParts& parts, std::size_t index)
    {
        return index < parts.size() ? parts[index] : std::string();
    }
};

template <class F>
class TCommandRqData : public TCommandData<F> {
public:
    void GetFields(TCommandDataList& list) const override { GetRqFields(list); }
    // The command's fields in wire order.
    virtual void GetRqFields(TCommandDataList& list) const = 0;
    virtual std::uint8_t GetCommandKind() const = 0;
    virtual std::string GetCodeSuffix() const { return {}; }
    std::string GetWireCode() const { return F::CommandCode(GetCommandKind()) + GetCodeSuffix(); }
    std::string GetCommandName() const { return F::CommandName(GetCommandKind()) + GetCodeSuffix(); }

    std::string GetRequestText() const
    {
        TCommandDataList list;
        GetRqFields(list);
        list.Insert(0, {}, GetWireCode(), {}, GetCommandName());
        return list.JoinedBytes();
    }
};

// Decides in place of IsSuccess whether an answer counts as success.
using TCheckHandler = std::function<void(bool& success)>;
using TCheckEventProvider = std::function<TCheckHandler()>;

template <class F>
class TCommandRsData : public TCommandData<F> {
public:
    explicit TCommandRsData(TCheckEventProvider provider = {}) : checkEventProvider_(std::move(provider)) {}

    void GetFields(TCommandDataList& list) const override
    {
        list.Clear();
        GetRsFields(list);
    }

    // False for a command the device does not answer: nothing is read after it.
    virtual bool ExpectsAnswer() const { return true; }
    // The answer's return code as the talk's result text names it (empty
    // when the family's answers carry none).
    virtual std::string GetReturnCodeText() const { return {}; }
    // Whether the answer read counts as success when no check event decides.
    virtual bool IsSuccess() const { return true; }
    virtual void SetRsFields(const TParts& parts) = 0;
    virtual void GetRsFields(TCommandDataList& list) const = 0;
    virtual void SplitResponse(const std::string& raw, TParts& parts, std::string& rest) const = 0;

    // Splits and checks an answer; a failed check raises the family's exception.
    virtual void ParseResponse(const std::string& raw)
    {
        TParts parts;
        std::string rest;
        SplitResponse(raw, parts, rest);
        CheckResponse(raw, parts);
    }
    // Takes the fields, then judges success.
    virtual void CheckResponse(const std::string& raw, const TParts& parts)
    {
        (void)raw;
        SetRsFields(TParts(parts));
        CheckSuccess();
    }
    // The attached check event decides, else IsSuccess; failure raises BadSuccessText.
    void CheckSuccess()
    {
        bool success;
        TCheckHandler handler = checkEventProvider_ ? checkEventProvider_() : TCheckHandler();
        if (handler) {
            success = false;
            handler(success);
        } else {
            success = IsSuccess();
        }
        if (!success)
            throw TStackException<F>(F::BadSuccessText());
    }

    // Positions count from 1. A text shorter than the position gives nothing;
    // a field running past the end takes what is there.
    static void CutField(const std::string& text, std::size_t position, std::size_t length, std::string& field,
                         std::string& rest)
    {
        field.clear();
        rest.clear();
        if (position < 1 || text.size() < position)
            return;
        if (text.size() > position + length - 1) {
            field = text.substr(position - 1, length);
            rest = text.substr(position - 1 + length);
        } else {
            field = text.substr(position - 1);
        }
    }
    std::string GetResponseText() const
    {
        TCommandDataList list;
        GetRsFields(list);
        return list.JoinedBytes();
    }
    static std::string TakeFirstPart(TParts& parts)
    {
        if (parts.empty())
            return {};
        std::string first = parts.front();
        parts.erase(parts.begin());
        return first;
    }
    void SetExtendedReturnInfo(const std::string& info) { ExtendedReturnInfo = info; }

    // What a check adds to the return code (shown in the talk's result text).
    std::string ExtendedReturnInfo;

private:
    TCheckEventProvider checkEventProvider_;
};

// A command the device does not answer: nothing is read after it.
template <class F>
class TNoneCommandRsData : public TCommandRsData<F> {
public:
    using TCommandRsData<F>::TCommandRsData;
    bool ExpectsAnswer() const override { return false; }
    void SetRsFields(const TParts&) override {}
    void GetRsFields(TCommandDataList&) const override {}
    void SplitResponse(const std::string& raw, TParts& parts, std::string& rest) const override
    {
        parts.clear();
        rest = raw;
    }
};

template <class F>
class TCommand {
public:
    using TCheckEvent = std::function<void(TCommand& command, bool& success)>;

    TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;
    virtual ~TCommand() = default;

    TCommandRqData<F>& RqData() const { return *rqData_; }
    TCommandRsData<F>& RsData() const { return *rsData_; }

    std::string GetName() const { return rqData_->GetCommandName(); }
    std::string GetRequestText() const { return rqData_->GetRequestText(); }
    std::string GetResponseText() const { return rsData_->GetResponseText(); }
    void ParseResponse(const std::string& received) { rsData_->ParseResponse(received); }

    void SetCheckEvent(TCheckEvent event) { checkEvent_ = std::move(event); }
    // A handler exactly when a check event is attached.
    TCheckHandler GetCheckEvent()
    {
        if (!checkEvent_)
            return {};
        return [this](bool& success) { checkEvent_(*this, success); };
    }

    // withResponse false: the log shows no `response` element (an answer that never came).
    platform::XmlNode WriteXml(platform::XmlDocument& document, bool withResponse = true) const
    {
        auto element = document.createElement(F::CommandElement);
        element.setAttribute("name", DeviceBytesToUtf8(GetName()));
        auto request = element.appendElement("request");
        request.setAttribute("raw", LogBytes<F>(GetRequestText()));
        rqData_->WriteXml(request);
        if (!withResponse)
            return element;
        auto response = element.appendElement("response");
        response.setAttribute("raw", LogBytes<F>(GetResponseText()));
        rsData_->WriteXml(response);
        return element;
    }

protected:
    void Init(std::unique_ptr<TCommandRqData<F>> rq, std::unique_ptr<TCommandRsData<F>> rs)
    {
        rqData_ = std::move(rq);
        rsData_ = std::move(rs);
    }
    TCheckEventProvider CheckEventProvider()
    {
        return [this]() { return GetCheckEvent(); };
    }

private:
    std::unique_ptr<TCommandRqData<F>> rqData_;
    std::unique_ptr<TCommandRsData<F>> rsData_;
    TCheckEvent checkEvent_;
};

// A command of one concrete request and response data class.
template <class F, class Rq, class Rs>
class TCommandOf : public TCommand<F> {
public:
    TCommandOf()
    {
        auto rq = std::make_unique<Rq>();
        auto rs = std::make_unique<Rs>(this->CheckEventProvider());
        rq_ = rq.get();
        rs_ = rs.get();
        this->Init(std::move(rq), std::move(rs));
    }
    Rq& Request() const { return *rq_; }
    Rs& Response() const { return *rs_; }

private:
    Rq* rq_ = nullptr;
    Rs* rs_ = nullptr;
};

template <class F>
class TBaseTalk {
public:
    using TResult = TTalkResult;
    TBaseTalk() : Id(GenerateGuidText()) {}
    TBaseTalk(const TBaseTalk&) = delete;
    TBaseTalk& operator=(const TBaseTalk&) = delete;
    virtual ~TBaseTalk() = default;

    virtual std::string GetTalkType() const = 0;
    virtual std::string GetTalkName() const = 0;
    virtual platform::XmlNode WriteXml(platform::XmlDocument& document) const = 0;

    platform::XmlNode WriteTalkElement(platform::XmlDocument& document) const
    {
        auto element = document.createElement(F::TalkElement);
        element.setAttribute("id", Id);
        element.setAttribute("type", GetTalkType());
        element.setAttribute("name", DeviceBytesToUtf8(GetTalkName()));
        element.setAttribute("result", GetTalkResultName(Result));
        if (!Report.empty())
            element.setAttribute("report", DeviceBytesToUtf8(Report));
        return element;
    }
    // The whole communication log of this node.
    bool SaveToFile(const std::string& fileName, std::string* error = nullptr) const
    {
        platform::XmlDocument document;
        auto root = document.createRoot(F::RootElement);
        root.appendChild(WriteXml(document));
        return document.saveToFile(fileName, error);
    }
    void SetReport(const std::string& report) { Report = report; }
    void SetResult(TTalkResult result) { Result = result; }
    void SetData(std::unique_ptr<TTalkData> data) { Data = std::move(data); }

    std::string Id;
    std::string Report;
    TTalkResult Result = TTalkResult::notSent;
    std::unique_ptr<TTalkData> Data;
};

template <class F>
class TCommandTalk : public TBaseTalk<F> {
public:
    using TCheckEvent = std::function<void(TCommandTalk& commandTalk, TCommand<F>& command, bool& success)>;
    using TExchangeEvent = std::function<void(TCommandTalk& commandTalk)>;
    using TAfterExchangeEvent = TExchangeEvent;

    // The command talk owns its command.
    explicit TCommandTalk(std::unique_ptr<TCommand<F>> command, TCheckEvent checkEvent = {})
        : command_(std::move(command)), checkEvent_(std::move(checkEvent))
    {
        if (command_ && checkEvent_)
            command_->SetCheckEvent([this](TCommand<F>& c, bool& success) { checkEvent_(*this, c, success); });
    }

    std::string GetTalkType() const override { return "command"; }
    std::string GetTalkName() const override { return command_ ? command_->GetName() : std::string(); }

    platform::XmlNode WriteXml(platform::XmlDocument& document) const override
    {
        auto element = this->WriteTalkElement(document);
        if (this->Result != TTalkResult::notSent) {
            element.setAttribute("sent", LogBytes<F>(GetSentText()));
            if (!received_.empty())
                element.setAttribute("received", LogBytes<F>(received_));
        }
        element.setAttribute("rqAt", FormatTimeStamp(rqAt_));
        if (!received_.empty())
            element.setAttribute("rsAt", FormatTimeStamp(rsAt_));
        if (command_)
            element.appendChild(command_->WriteXml(document, LogsResponse()));
        return element;
    }

    // The answer arrived: ok, then parsed and checked; a failure is recorded
    // and travels on.
    void SetReceived(const std::string& text)
    {
        this->Result = TTalkResult::ok;
        received_ = text;
        if (!command_)
            return;
        try {
            command_->ParseResponse(text);
        } catch (const std::exception& e) {
            this->Result = TTalkResult::error;
            this->Report = e.what();
            throw;
        }
    }
    // No byte of an answer came.
    void SetMissing(const std::string& report)
    {
        this->Result = TTalkResult::missingResponse;
        this->Report = report;
    }
    const std::string& GetReceived() const { return received_; }
    std::string GetSentText() const { return command_ ? command_->GetRequestText() : std::string(); }
    void SetRqAt(const QDateTime& at) { rqAt_ = at; }
    void SetRsAt(const QDateTime& at) { rsAt_ = at; }
    const QDateTime& RqAt() const { return rqAt_; }
    const QDateTime& RsAt() const { return rsAt_; }
    void SetOnBeforeExchange(TExchangeEvent event) { onBeforeExchange_ = std::move(event); }
    const TExchangeEvent& OnBeforeExchange() const { return onBeforeExchange_; }
    void SetOnAfterExchange(TExchangeEvent event) { onAfterExchange_ = std::move(event); }
    const TExchangeEvent& OnAfterExchange() const { return onAfterExchange_; }
    TCommand<F>* Command() const { return command_.get(); }

    // The command's log shows its answer: always, or with the family's
    // ResponseLoggedOnlyWhenAnswered only when an answer came.
    bool LogsResponse() const
    {
        if constexpr (requires { F::ResponseLoggedOnlyWhenAnswered; })
            return !F::ResponseLoggedOnlyWhenAnswered || !received_.empty();
        else
            return true;
    }

private:
    std::unique_ptr<TCommand<F>> command_;
    TCheckEvent checkEvent_;
    TExchangeEvent onBeforeExchange_;
    TExchangeEvent onAfterExchange_;
    QDateTime rqAt_;
    QDateTime rsAt_;
    std::string received_;
};

// The device work of one request: command talks in the order they run. The
// list may grow while the talk runs (an event adds a command talk behind
// the running one); the talk owns its command talks.
template <class F>
class TTalk : public TBaseTalk<F> {
public:
    TTalk() = default;

    std::string GetTalkType() const override { return "talk"; }
    std::string GetTalkName() const override { return Name; }
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override
    {
        auto element = this->WriteTalkElement(document);
        for (const auto& item : items_)
            element.appendChild(item->WriteXml(document));
        return element;
    }

    TCommandTalk<F>* Add(std::unique_ptr<TCommandTalk<F>> commandTalk)
    {
        items_.push_back(std::move(commandTalk));
        return items_.back().get();
    }
    TCommandTalk<F>* Insert(int index, std::unique_ptr<TCommandTalk<F>> commandTalk)
    {
        auto at = items_.insert(items_.begin() + index, std::move(commandTalk));
        return at->get();
    }
    // -1 when the command talk is not in the list.
    int IndexOf(const TCommandTalk<F>* commandTalk) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == commandTalk)
                return static_cast<int>(i);
        return -1;
    }
    TCommandTalk<F>& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void SetName(const std::string& name) { Name = name; }
    void SetPreCheckCommandTalk(TCommandTalk<F>* commandTalk) { PreCheckCommandTalk = commandTalk; }
    void SetPostCheckCommandTalk(TCommandTalk<F>* commandTalk) { PostCheckCommandTalk = commandTalk; }

    std::string Name;
    // Command talks of the list the response readers look at (not owned here twice).
    TCommandTalk<F>* PostCheckCommandTalk = nullptr;
    TCommandTalk<F>* PreCheckCommandTalk = nullptr;

private:
    std::vector<std::unique_ptr<TCommandTalk<F>>> items_;
};

// notSent without command talks, error when one failed or got no answer, else ok.
template <class F>
TTalkResult GetTalkResult(const TTalk<F>& talk)
{
    if (talk.Count() == 0)
        return TTalkResult::notSent;
    for (int i = 0; i < talk.Count(); ++i)
        if (talk.Items(i).Result == TTalkResult::error || talk.Items(i).Result == TTalkResult::missingResponse)
            return TTalkResult::error;
    return TTalkResult::ok;
}

}  // namespace devstack
