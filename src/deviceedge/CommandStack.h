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
//     raw bytes; "#1B#6F" hex when absent).
// The answer rules of a family (a leading ACK or NAK, an expected length, a
// result code inside the answer) belong to the family's own response data
// base; this layer knows only request texts, answer parsing and a return-code text.
#include "deviceedge/DeviceCodePage.h"
#include "deviceedge/StackTypes.h"
#include "deviceedge/Talk.h"
#include "platform/XmlDom.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace devstack {

// The printers' texts in a log are read in windows-1250 unless the talk
// names the printer's own code page.
inline constexpr std::uint8_t DefaultLogCodePage = devcommon::CodePage::CP1250;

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
    // One `property` child per field; its text read in the printer's code page.
    virtual void WriteXml(platform::XmlNode element, std::uint8_t codePage) const
    {
        TCommandDataList list;
        GetFields(list);
        for (int i = 0; i < list.Count(); ++i) {
            const auto& item = list.Items(i);
            auto property = element.appendElement("property", devcommon::DeviceTextToUtf8(item.Text, codePage));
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
    bool ExpectsAnswer() const { return rsData_->ExpectsAnswer(); }
    void ParseResponse(const std::string& received) { rsData_->ParseResponse(received); }

    void SetCheckEvent(TCheckEvent event) { checkEvent_ = std::move(event); }
    // A handler exactly when a check event is attached.
    TCheckHandler GetCheckEvent()
    {
        if (!checkEvent_)
            return {};
        return [this](bool& success) { checkEvent_(*this, success); };
    }

    // The fields' texts are read in `codePage`, the printer's.
    platform::XmlNode WriteXml(platform::XmlDocument& document, std::uint8_t codePage = DefaultLogCodePage) const
    {
        auto element = document.createElement(F::CommandElement);
        element.setAttribute("name", DeviceBytesToUtf8(GetName()));
        auto request = element.appendElement("request");
        request.setAttribute("raw", LogBytes<F>(GetRequestText()));
        rqData_->WriteXml(request, codePage);
        auto response = element.appendElement("response");
        response.setAttribute("raw", LogBytes<F>(GetResponseText()));
        rsData_->WriteXml(response, codePage);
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

// The communication log of a family on these templates.
template <class F>
struct TStackLog {
    static constexpr const char* RootElement = F::RootElement;
    static constexpr const char* TalkElement = F::TalkElement;
    static std::string NameText(const std::string& name) { return DeviceBytesToUtf8(name); }
    static std::string ReportText(const std::string& report) { return DeviceBytesToUtf8(report); }
    static std::string BytesText(const std::string& bytes) { return LogBytes<F>(bytes); }
    static std::string StampText(const platform::LocalDateTime& at) { return FormatTimeStamp(at); }
};

template <class F>
class TBaseTalk : public TTalkNode<TStackLog<F>> {};

template <class F>
class TCommandTalk : public TCommandTalkOf<TBaseTalk<F>, TCommand<F>, TCommandTalk<F>> {
public:
    using TCheckEvent = std::function<void(TCommandTalk& commandTalk, TCommand<F>& command, bool& success)>;
    using TAfterExchangeEvent = typename TCommandTalk::TExchangeEvent;

    // The command talk owns its command.
    explicit TCommandTalk(std::unique_ptr<TCommand<F>> command, TCheckEvent checkEvent = {})
        : TCommandTalk::TCommandTalkOf(std::move(command)), checkEvent_(std::move(checkEvent))
    {
        if (this->Command() && checkEvent_)
            this->Command()->SetCheckEvent([this](TCommand<F>& c, bool& success) { checkEvent_(*this, c, success); });
    }

    std::string GetSentText() const { return this->GetRequestText(); }

    // The printer's code page, in which the log reads the command's texts.
    void SetLogCodePage(std::uint8_t codePage) { logCodePage_ = codePage; }

protected:
    platform::XmlNode WriteCommandXml(platform::XmlDocument& document) const override
    {
        return this->Command()->WriteXml(document, logCodePage_);
    }

private:
    TCheckEvent checkEvent_;
    std::uint8_t logCodePage_ = DefaultLogCodePage;
};

// The device work of one request: command talks in the order they run.
template <class F>
class TTalk : public TTalkOf<TBaseTalk<F>, TCommandTalk<F>> {
public:
    // The printer's code page: the log reads the texts of every command in
    // it, also of command talks added while the talk runs.
    void SetCodePage(std::uint8_t codePage)
    {
        codePage_ = codePage;
        for (int i = 0; i < this->Count(); ++i)
            this->Items(i).SetLogCodePage(codePage_);
    }

    void SetPreCheckCommandTalk(TCommandTalk<F>* commandTalk) { PreCheckCommandTalk = commandTalk; }
    void SetPostCheckCommandTalk(TCommandTalk<F>* commandTalk) { PostCheckCommandTalk = commandTalk; }

    // Command talks of the list the response readers look at (not owned here twice).
    TCommandTalk<F>* PostCheckCommandTalk = nullptr;
    TCommandTalk<F>* PreCheckCommandTalk = nullptr;

protected:
    void Adopt(TCommandTalk<F>& commandTalk, int) override { commandTalk.SetLogCodePage(codePage_); }

private:
    std::uint8_t codePage_ = DefaultLogCodePage;
};

}  // namespace devstack
