#pragma once
// The ProFis line protocol of the EFox printers: every command is one line
// of tab-separated fields ("mnemonic TAB REQ TAB field ... LF"), answered by
// one line ("mnemonic TAB RSP TAB code TAB field ... LF"). A talk is the
// ordered list of command talks a request runs between CONNECT and
// DISCONNECT; each command talk keeps what was sent and received for the
// communication log.
#include "deviceedge/DeviceCodePage.h"
#include "deviceedge/StackTypes.h"
#include "deviceedge/Talk.h"
#include "devices/efox/profis/PfConsts.h"
#include "platform/Clock.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using devstack::TTalkResult;

// A failure of the line layer (a garbled or refused answer, a device error).
class TPfException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPfUtils {
public:
    // TAB as "/t" and LF as "/n" in the communication log.
    static std::string EscapeForLog(const std::string& text);
    // The index of the code in the result code table; the last entry for an unknown code.
    static int FindErrorIndex(std::int32_t code);
    static std::int32_t GetErrorCode(int index);
    static std::string GetErrorMessage(int index);
    static std::string GetCommandMnemonic(TPfCommandKind kind);
    // day.month.year hour:minute:second.milliseconds; a zero stamp is 30.12.1899 00:00:00.000.
    static std::string FormatTimeStamp(const platform::LocalDateTime& at);
    // Four decimals, "." whatever the locale: 12.5000, -3.0000.
    static std::string FormatPrice(Currency value);
    // Three decimals: 1.000.
    static std::string FormatQuantity(Currency value);
    static std::string Truncate(const std::string& text, std::size_t n);
    // A text field as the line may carry it: a TAB or a line end inside a
    // value would split the line, so every byte below 0x20 becomes a blank.
    static std::string TextField(const std::string& text);
    // A decimal integer field of an answer; raises TPfException for anything else.
    static std::int32_t ParseInt(const std::string& text);
    // Message of an answer code that is not in the table.
    static std::string UnknownErrorMessage(std::int32_t code);
};

struct TPfCommandDataItem {
    std::string Name;
    std::string Value;
    std::string Text;  // shown beside the value in the log
};
using TPfCommandDataList = std::vector<TPfCommandDataItem>;

// The text at the index, empty past the end.
std::string PfGetPart(const std::vector<std::string>& parts, std::size_t index);

// Request fields of a command.
class TPfCommandRqData {
public:
    virtual ~TPfCommandRqData() = default;
    virtual void GetRqFields(TPfCommandDataList& list) const { (void)list; }
    void GetFields(TPfCommandDataList& list) const
    {
        list.clear();
        GetRqFields(list);
    }
};

// Answer fields of a command: the result code and what follows it.
class TPfCommandRsData {
public:
    virtual ~TPfCommandRsData() = default;
    virtual void SetRsFields(const std::vector<std::string>& fields) { (void)fields; }
    virtual void GetRsFields(TPfCommandDataList& list) const { (void)list; }
    // "Exc.Code" first, then the command's own answer fields.
    void GetFields(TPfCommandDataList& list) const;
    // Takes the fields of an answer line; raises for a missing code and,
    // after taking the fields, for any result code but 0.
    void SetFields(const std::vector<std::string>& fields);

    int ErrorIndex = 0;
    // The code as the printer sent it (an unknown code keeps its own number).
    std::int32_t ResultCode = 0;
    // The printer's message for the code; an unknown code is named by its number.
    std::string ErrorMessage() const;
};

class TPfCommand {
public:
    TPfCommand(std::unique_ptr<TPfCommandRqData> rq, std::unique_ptr<TPfCommandRsData> rs)
        : rqData_(std::move(rq)), rsData_(std::move(rs))
    {
    }
    virtual ~TPfCommand() = default;
    TPfCommand(const TPfCommand&) = delete;
    TPfCommand& operator=(const TPfCommand&) = delete;

    virtual TPfCommandKind GetCommandKind() const = 0;
    std::string GetName() const { return TPfUtils::GetCommandMnemonic(GetCommandKind()); }

    TPfCommandRqData& RqData() { return *rqData_; }
    const TPfCommandRqData& RqData() const { return *rqData_; }
    TPfCommandRsData& RsData() { return *rsData_; }
    const TPfCommandRsData& RsData() const { return *rsData_; }

    static const char* GetDirectionMark(bool isRequest) { return isRequest ? "REQ" : "RSP"; }
    std::string BuildLine(bool isRequest) const;
    std::string GetRequestText() const { return BuildLine(true); }
    std::string GetResponseText() const { return BuildLine(false); }
    // Reads an answer line into the answer data; raises TPfException.
    void ParseResponse(const std::string& text);
    static void SplitLine(const std::string& text, std::string& mnemonic, std::string& mark, std::string& rest);
    static void SplitFields(const std::string& rest, std::vector<std::string>& fields);

    // The command in the log; its device texts read in the given code page.
    platform::XmlNode WriteXml(platform::XmlDocument& document, std::uint8_t logCodePage = DefaultCodePage) const;

    // windows-1250, the printer's page unless its instance says otherwise.
    static constexpr std::uint8_t DefaultCodePage = devcommon::CodePage::CP1250;

private:
    std::unique_ptr<TPfCommandRqData> rqData_;
    std::unique_ptr<TPfCommandRsData> rsData_;
};

// Something a talk node keeps and frees with itself (the drawer check object).
using TPfTalkData = devstack::TTalkData;

// The ProFis communication log: root `pfCommunication`, `pfTalk` nodes.
struct TPfLog {
    static constexpr const char* RootElement = "pfCommunication";
    static constexpr const char* TalkElement = "pfTalk";
    static std::string NameText(const std::string& name) { return devstack::DeviceBytesToUtf8(name); }
    static std::string ReportText(const std::string& report) { return devstack::XmlSafeText(report); }
    // TAB and LF made visible, then read as windows-1250 (a command talk reads
    // them in its printer's code page).
    static std::string BytesText(const std::string& bytes);
    static std::string StampText(const platform::LocalDateTime& at) { return TPfUtils::FormatTimeStamp(at); }
};

class TPfBaseTalk : public devstack::TTalkNode<TPfLog> {
public:
    // The printer's code page (its instance's): the log and the result
    // readers read the printer's texts in it.
    std::uint8_t DeviceCodePage() const { return deviceCodePage_; }
    virtual void SetDeviceCodePage(std::uint8_t value) { deviceCodePage_ = value; }

    // The communication log ("pfCommunication") of this node.
    std::string LogBytes() const { return SaveToBytes(); }
    // Raises when the log cannot be written.
    void SaveToFile(const std::string& fileName) const;

private:
    std::uint8_t deviceCodePage_ = TPfCommand::DefaultCodePage;
};

class TPfCommandTalk : public devstack::TCommandTalkOf<TPfBaseTalk, TPfCommand, TPfCommandTalk> {
public:
    using Event = TExchangeEvent;

    using TCommandTalkOf::TCommandTalkOf;

    template <class C>
    C* CommandAs() const
    {
        return dynamic_cast<C*>(Command());
    }

protected:
    // The printer's bytes read in its code page.
    std::string BytesLogText(const std::string& bytes) const override;
    platform::XmlNode WriteCommandXml(platform::XmlDocument& document) const override
    {
        return Command()->WriteXml(document, DeviceCodePage());
    }
};

// The command talks of one request between CONNECT and DISCONNECT.
class TPfTalk : public devstack::TTalkOf<TPfBaseTalk, TPfCommandTalk> {
public:
    TPfTalk();

    // Also every command talk's, those added later included.
    void SetDeviceCodePage(std::uint8_t value) override;

    using TTalkOf::Add;
    // A command talk over the command, appended.
    TPfCommandTalk& Add(std::unique_ptr<TPfCommand> command);

    TPfCommandTalk& ConnectTalk() const { return *ConnectItem(); }
    TPfCommandTalk& DisconnectTalk() const { return *DisconnectItem(); }
    TPfCommandTalk* ResultCommandTalk() const { return resultCommandTalk_; }
    void SetResultCommandTalk(TPfCommandTalk* value) { resultCommandTalk_ = value; }

protected:
    // Every command talk reads the printer's texts in its code page; Insert
    // raises std::out_of_range for an index outside 0..Count().
    void Adopt(TPfCommandTalk& commandTalk, int index) override;

private:
    TPfCommandTalk* resultCommandTalk_ = nullptr;
};
