#pragma once
// The talk layer every serial protocol shares (the framed line protocols and
// the FT4000 pair's command stack, which has no framing): the node of every
// level of a talk (an id, a result, a report, what the model driver hangs on it
// and its element in the communication log), the command talk (one command
// sent and its answer taken, with the events around the exchange and its two
// stamps), and the talk (the owned command talks of one request, optionally
// framed by a CONNECT and a DISCONNECT command talk).
//
// A protocol names its log in a small traits struct L:
//   static constexpr const char* RootElement, TalkElement;
//   static std::string BytesText(const std::string& bytes);    // sent and received bytes in the log
//   static std::string StampText(const platform::LocalDateTime& at);  // rqAt and rsAt; a stamp never
//     set shows the protocol's zero (30.12.1899 00:00:00.000, ET and EE 00.00.0000 00:00:00.000)
// and where it differs from the usual
//   using TResult = <an enum with notSent, ok, error, missingResponse>;  (TTalkResult)
//   static std::string ResultName(TResult);                    ("notSent", "ok", "error", "missingResponse")
//   using TData = <what a driver hangs on a node>;             (TTalkData)
//   static std::string NameText(const std::string& name);      (a talk name as it stands)
//   static std::string ReportText(const std::string& report);  (a report as it stands)
//   static constexpr bool StampsAwaitedAnswers = true;        (rsAt shows for every command
//     that expects an answer, also when none came; else only when one came)
#include "deviceedge/StackTypes.h"
#include "platform/Clock.h"
#include "platform/Guid.h"
#include "platform/XmlDom.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace devstack {

// What a model driver hangs on a talk node (the expected document state of a check).
class TTalkData {
public:
    virtual ~TTalkData() = default;
};

// The parts of a log's traits a protocol may leave out.
template <class L>
struct TLogTraits {
    static auto Result()
    {
        if constexpr (requires { typename L::TResult; })
            return typename L::TResult{};
        else
            return TTalkResult{};
    }
    static auto* Data()
    {
        if constexpr (requires { typename L::TData; })
            return static_cast<typename L::TData*>(nullptr);
        else
            return static_cast<TTalkData*>(nullptr);
    }
    using TResult = decltype(Result());
    using TData = std::remove_pointer_t<decltype(Data())>;

    static std::string ResultName(TResult result)
    {
        if constexpr (requires { L::ResultName(result); })
            return L::ResultName(result);
        else
            return GetTalkResultName(result);
    }
    static std::string NameText(const std::string& name)
    {
        if constexpr (requires { L::NameText(name); })
            return L::NameText(name);
        else
            return name;
    }
    static std::string ReportText(const std::string& report)
    {
        if constexpr (requires { L::ReportText(report); })
            return L::ReportText(report);
        else
            return report;
    }
    static constexpr bool StampsAwaitedAnswers()
    {
        if constexpr (requires { L::StampsAwaitedAnswers; })
            return L::StampsAwaitedAnswers;
        else
            return false;
    }
};

template <class L>
class TTalkNode {
public:
    using TLog = L;
    using TResult = typename TLogTraits<L>::TResult;
    using TData = typename TLogTraits<L>::TData;

    TTalkNode() : Id(platform::NewGuidText()) {}
    TTalkNode(const TTalkNode&) = delete;
    TTalkNode& operator=(const TTalkNode&) = delete;
    virtual ~TTalkNode() = default;

    virtual std::string GetTalkType() const = 0;
    virtual std::string GetTalkName() const = 0;
    virtual platform::XmlNode WriteXml(platform::XmlDocument& document) const = 0;

    const std::string& id() const { return Id; }
    const std::string& report() const { return Report; }
    TResult result() const { return Result; }
    TData* data() const { return Data.get(); }
    // A report may quote what a device sent: its control bytes go in as
    // "\xNN", so that a message or log made from it is always XML text.
    void SetReport(const std::string& report) { Report = EscapeControlBytes(report); }
    void SetResult(TResult result) { Result = result; }
    void SetData(std::unique_ptr<TData> data) { Data = std::move(data); }

    // The talk element with id, type, name, result and, when there is one, the report.
    platform::XmlNode WriteTalkElement(platform::XmlDocument& document) const
    {
        auto element = document.createElement(L::TalkElement);
        element.setAttribute("id", Id);
        element.setAttribute("type", GetTalkType());
        element.setAttribute("name", TLogTraits<L>::NameText(GetTalkName()));
        element.setAttribute("result", TLogTraits<L>::ResultName(Result));
        if (!Report.empty())
            element.setAttribute("report", TLogTraits<L>::ReportText(Report));
        return element;
    }
    // The communication log of this node and everything below it.
    bool SaveToFile(const std::string& fileName, std::string* error = nullptr) const
    {
        platform::XmlDocument document;
        FillLog(document);
        return document.saveToFile(fileName, error);
    }
    // The same document as bytes.
    std::string SaveToBytes() const
    {
        platform::XmlDocument document;
        FillLog(document);
        return document.saveToBytes();
    }

    std::string Id;
    std::string Report;
    TResult Result = TResult::notSent;
    std::unique_ptr<TData> Data;

private:
    void FillLog(platform::XmlDocument& document) const
    {
        auto root = document.createRoot(L::RootElement);
        root.appendChild(WriteXml(document));
    }
};

// One exchange: the command talk owns its command (GetName, GetRequestText,
// ParseResponse, WriteXml(document)). Self is the protocol's own command
// talk class, the one the exchange events get.
template <class Node, class C, class Self>
class TCommandTalkOf : public Node {
public:
    using TCommandType = C;
    using TExchangeEvent = std::function<void(Self& commandTalk)>;
    using TResult = typename Node::TResult;

    explicit TCommandTalkOf(std::unique_ptr<C> command) : command_(std::move(command)) {}

    std::string GetTalkType() const override { return "command"; }
    std::string GetTalkName() const override { return command_ ? command_->GetName() : std::string(); }

    C* Command() const { return command_.get(); }
    std::string GetRequestText() const { return command_ ? command_->GetRequestText() : std::string(); }
    const std::string& GetReceived() const { return Received; }
    // Whether the command gets an answer; a command that does not say is answered.
    bool ExpectsAnswer() const
    {
        if constexpr (requires(const C& c) { c.ExpectsAnswer(); })
            return command_ && command_->ExpectsAnswer();
        else
            return true;
    }

    // The answer arrived: ok, OnReceived may look at or change it, then it is
    // kept and the command reads it; a failed reading is error with its text
    // as report, and the failure travels on.
    void SetReceived(const std::string& text)
    {
        this->Result = TResult::ok;
        Received = text;
        if (OnReceived)
            OnReceived(Received);
        if (!command_)
            return;
        try {
            command_->ParseResponse(Received);
        } catch (const std::exception& e) {
            this->Result = TResult::error;
            this->SetReport(e.what());
            throw;
        }
    }
    // No byte of an answer came.
    void SetMissing(const std::string& report)
    {
        this->Result = TResult::missingResponse;
        this->SetReport(report);
    }
    // The exchange itself failed (the port, not the answer).
    void SetFailed(const std::string& report)
    {
        this->Result = TResult::error;
        this->SetReport(report);
    }

    void SetRqAt(const platform::LocalDateTime& at) { RqAt = at; }
    void SetRsAt(const platform::LocalDateTime& at) { RsAt = at; }
    const platform::LocalDateTime& rqAt() const { return RqAt; }
    const platform::LocalDateTime& rsAt() const { return RsAt; }
    void SetOnBeforeExchange(TExchangeEvent event) { OnBeforeExchange = std::move(event); }
    void SetOnAfterExchange(TExchangeEvent event) { OnAfterExchange = std::move(event); }
    void SetOnReceived(std::function<void(std::string& text)> event) { OnReceived = std::move(event); }

    // What was sent once it was, what came back and when, then the command.
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override
    {
        using L = typename Node::TLog;
        auto element = this->WriteTalkElement(document);
        if (this->Result != TResult::notSent) {
            element.setAttribute("sent", BytesLogText(GetRequestText()));
            if (!Received.empty())
                element.setAttribute("received", BytesLogText(Received));
        }
        element.setAttribute("rqAt", L::StampText(RqAt));
        if (!Received.empty() || (TLogTraits<L>::StampsAwaitedAnswers() && ExpectsAnswer()))
            element.setAttribute("rsAt", L::StampText(RsAt));
        if (command_)
            AppendCommandXml(element, document);
        return element;
    }

    // Called by the runner around the exchange when set; the one after only
    // when the answer was taken without failure.
    TExchangeEvent OnBeforeExchange;
    TExchangeEvent OnAfterExchange;
    std::function<void(std::string& text)> OnReceived;
    platform::LocalDateTime RqAt;  // year 0 until set (the protocol's stamp text shows its own zero)
    platform::LocalDateTime RsAt;
    std::string Received;

protected:
    // Sent and received bytes as the log shows them.
    virtual std::string BytesLogText(const std::string& bytes) const { return Node::TLog::BytesText(bytes); }
    virtual platform::XmlNode WriteCommandXml(platform::XmlDocument& document) const
    {
        if constexpr (requires { command_->WriteXml(document); })
            return command_->WriteXml(document);
        else
            return {};
    }
    // The command's elements inside the command talk's: its one element, unless the protocol logs more.
    virtual void AppendCommandXml(platform::XmlNode element, platform::XmlDocument& document) const
    {
        if (auto node = WriteCommandXml(document))
            element.appendChild(node);
    }

private:
    std::unique_ptr<C> command_;
};

// The command talks of one request in the order they run, owned by the talk.
// The list may grow while the talk runs (an event adds a command talk behind
// the running one). A protocol whose talks are framed gives the talk its
// CONNECT and DISCONNECT command talks; they are logged around the list and
// are not counted in it.
template <class Node, class Item>
class TTalkOf : public Node {
public:
    using TItem = Item;

    std::string GetTalkType() const override { return "talk"; }
    std::string GetTalkName() const override { return Name; }
    platform::XmlNode WriteXml(platform::XmlDocument& document) const override
    {
        auto element = this->WriteTalkElement(document);
        if (connect_)
            element.appendChild(connect_->WriteXml(document));
        WriteBeforeItems(element, document);
        for (const auto& item : items_)
            element.appendChild(item->WriteXml(document));
        WriteAfterItems(element, document);
        if (disconnect_)
            element.appendChild(disconnect_->WriteXml(document));
        return element;
    }

    Item* Add(std::unique_ptr<Item> item)
    {
        Adopt(*item, Count());
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // Puts the command talk before the one at index; an index outside the
    // list puts it at the end (unless the protocol's Adopt refuses it).
    Item* Insert(int index, std::unique_ptr<Item> item)
    {
        Adopt(*item, index);
        if (index < 0 || index > Count())
            index = Count();
        return items_.insert(items_.begin() + index, std::move(item))->get();
    }
    Item& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    // The listed command talks only; the framing ones do not count.
    int Count() const { return static_cast<int>(items_.size()); }
    // -1 when the command talk is not in the list.
    int IndexOf(const Item* item) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }
    // Frees the listed command talks.
    void Clear() { items_.clear(); }
    void SetName(const std::string& name) { Name = name; }
    // The framing command talks; null when the protocol has none.
    Item* ConnectItem() const { return connect_.get(); }
    Item* DisconnectItem() const { return disconnect_.get(); }

    std::string Name;

protected:
    void SetFraming(std::unique_ptr<Item> connect, std::unique_ptr<Item> disconnect)
    {
        connect_ = std::move(connect);
        disconnect_ = std::move(disconnect);
    }
    // Every command talk the list takes, before it is in the list at index
    // (Count() when added): what the protocol's talk gives each of its
    // command talks, also those added while the talk runs. A protocol may
    // refuse an index outside the list here by raising.
    virtual void Adopt(Item&, int) {}
    // Command talks of the protocol's own between CONNECT and the list, and
    // between the list and DISCONNECT.
    virtual void WriteBeforeItems(platform::XmlNode, platform::XmlDocument&) const {}
    virtual void WriteAfterItems(platform::XmlNode, platform::XmlDocument&) const {}

private:
    std::unique_ptr<Item> connect_;
    std::unique_ptr<Item> disconnect_;
    std::vector<std::unique_ptr<Item>> items_;
};

// The talk one use of a communicator holder runs.
template <class T>
struct TTalkUseTicket {
    void SetTalk(T* talk) { Talk = talk; }
    T* Talk = nullptr;  // not owned
};

// notSent without listed command talks; error when one of them failed or got
// no answer (with countConnect also when CONNECT did); ok otherwise.
template <class Talk>
typename Talk::TResult ResultOfItems(const Talk& talk, bool countConnect = false)
{
    using R = typename Talk::TResult;
    if (talk.Count() == 0)
        return R::notSent;
    const auto failed = [](const auto* item) {
        return item && (item->Result == R::error || item->Result == R::missingResponse);
    };
    if (countConnect && failed(talk.ConnectItem()))
        return R::error;
    for (int i = 0; i < talk.Count(); ++i)
        if (failed(&talk.Items(i)))
            return R::error;
    return R::ok;
}

}  // namespace devstack
