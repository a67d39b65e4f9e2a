#pragma once
// The object model of an EkET exchange: the fields of a command, its request
// and answer data, the command that builds its request line and reads its
// answer line, one exchange (command talk) and the whole device work of one
// request (talk) framed by CONNECT and DISCONNECT, with its XML
// communication log.
#include "deviceedge/CommandStack.h"
#include "deviceedge/Talk.h"
#include "devices/euroek/eket/EkETUtils.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TEkETValues = std::vector<std::string>;

// The fields of a command in line order: name, value exactly as on the line
// and, as its log text, an explanation shown in brackets behind the value
// (only the return code has one).
using TEkETCommandDataList = devstack::TCommandDataList;

class TEkETCommandData {
public:
    virtual ~TEkETCommandData() = default;
    // Response data: true until an answer with a value was read into it.
    virtual bool IsEmpty() const { return true; }
    virtual void SetFields(const TEkETValues& values) = 0;
    virtual void GetFields(TEkETCommandDataList& list) const = 0;
    // One `property` child per field.
    virtual void WriteXml(platform::XmlNode parent) const;

    // The value at the position, empty beyond the end.
    static std::string FieldAt(const TEkETValues& values, std::size_t position);
};

class TEkETCommandRqData : public TEkETCommandData {
public:
    void SetFields(const TEkETValues& values) override { SetRqFields(values); }
    void GetFields(TEkETCommandDataList& list) const override { GetRqFields(list); }
    virtual void SetRqFields(const TEkETValues& values) = 0;
    virtual void GetRqFields(TEkETCommandDataList& list) const = 0;
};

// A request without fields.
class TEkETNoRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues&) override {}
    void GetRqFields(TEkETCommandDataList&) const override {}
};

class TEkETCommandRsData : public TEkETCommandData {
public:
    bool IsEmpty() const override { return isEmpty_; }
    // Return code first, then the command's fields; a code other than 0
    // fails only after the fields were stored.
    void SetFields(const TEkETValues& values) override;
    void GetFields(TEkETCommandDataList& list) const override;
    virtual void SetRsFields(const TEkETValues& values) = 0;
    virtual void GetRsFields(TEkETCommandDataList& list) const = 0;

    std::string ReturnCodeText() const { return TEkETUtils::ReturnCodeText(ReturnCode); }

    std::int32_t ReturnCode = 0;

private:
    bool isEmpty_ = true;
};

// An answer without fields: values after the return code are ignored.
class TEkETNoRsData : public TEkETCommandRsData {
public:
    void SetRsFields(const TEkETValues&) override {}
    void GetRsFields(TEkETCommandDataList&) const override {}
};

class TEkETCommand {
public:
    TEkETCommand() = default;
    TEkETCommand(const TEkETCommand&) = delete;
    TEkETCommand& operator=(const TEkETCommand&) = delete;
    virtual ~TEkETCommand() = default;

    std::string GetName() const { return TEkETUtils::CommandWord(GetCommandKind()); }
    virtual std::uint8_t GetCommandKind() const = 0;

    TEkETCommandRqData& RqData() const { return *rqData_; }
    TEkETCommandRsData& RsData() const { return *rsData_; }

    std::string BuildLine(bool isRequest) const;
    std::string GetRequestText() const { return BuildLine(true); }
    std::string GetResponseText() const { return BuildLine(false); }
    // Reads a line into the request or the response data; failures raise TEkETException.
    void ParseLine(const std::string& line, bool isRequest);
    void ParseResponse(const std::string& line) { ParseLine(line, false); }

    platform::XmlNode WriteXml(platform::XmlDocument& document) const;

protected:
    void Init(std::unique_ptr<TEkETCommandRqData> rq, std::unique_ptr<TEkETCommandRsData> rs);

private:
    std::unique_ptr<TEkETCommandRqData> rqData_;
    std::unique_ptr<TEkETCommandRsData> rsData_;
};

// A command of one concrete request and response data class.
template <std::uint8_t Kind, class Rq, class Rs>
class TEkETCommandOf : public TEkETCommand {
public:
    TEkETCommandOf()
    {
        auto rq = std::make_unique<Rq>();
        auto rs = std::make_unique<Rs>();
        rq_ = rq.get();
        rs_ = rs.get();
        Init(std::move(rq), std::move(rs));
    }
    std::uint8_t GetCommandKind() const override { return Kind; }
    Rq& Request() const { return *rq_; }
    Rs& Response() const { return *rs_; }

private:
    Rq* rq_ = nullptr;
    Rs* rs_ = nullptr;
};

// Texts of the device in the log: windows-1250 bytes as the program's text,
// with every byte that an XML document cannot carry shown as "\xNN".
std::string EkETLogText(const std::string& deviceBytes);
// A text of the program (UTF-8) that may carry device bytes, made safe for the log.
std::string EkETLogProgramText(const std::string& text);

// The EkET communication log: root `etCommunication`, `etTalk` nodes.
struct TEkETLog {
    static constexpr const char* RootElement = "etCommunication";
    static constexpr const char* TalkElement = "etTalk";
    static std::string NameText(const std::string& name) { return EkETLogProgramText(name); }
    static std::string ReportText(const std::string& report) { return EkETLogProgramText(report); }
    static std::string BytesText(const std::string& bytes) { return EkETLogText(TEkETUtils::EscapeForLog(bytes)); }
    static std::string StampText(const platform::LocalDateTime& at) { return devstack::FormatTimeStamp(at); }
};

class TEkETBaseTalk : public devstack::TTalkNode<TEkETLog> {
public:
    // The communication log of this node and everything below it.
    bool SaveToXml(const std::string& fileName, std::string* error = nullptr) const
    {
        return SaveToFile(fileName, error);
    }
};

class TEkETCommandTalk : public devstack::TCommandTalkOf<TEkETBaseTalk, TEkETCommand, TEkETCommandTalk> {
public:
    using TCommandTalkOf::TCommandTalkOf;
};

// The device work of one request, framed by CONNECT and DISCONNECT; the
// optional GETFISCALINFO command talks run right after CONNECT and right
// before DISCONNECT.
class TEkETTalk : public devstack::TTalkOf<TEkETBaseTalk, TEkETCommandTalk> {
public:
    TEkETTalk(bool leadingFiscalInfo, bool trailingFiscalInfo);

    // Wraps the command into a command talk that owns it and appends it.
    template <class C>
    C& AddCommand(std::unique_ptr<C> command)
    {
        C& ref = *command;
        Add(std::make_unique<TEkETCommandTalk>(std::move(command)));
        return ref;
    }

    TEkETCommandTalk* ConnectTalk = nullptr;
    TEkETCommandTalk* DisconnectTalk = nullptr;
    TEkETCommandTalk* LeadingFiscalInfoTalk = nullptr;
    TEkETCommandTalk* TrailingFiscalInfoTalk = nullptr;

protected:
    void WriteBeforeItems(platform::XmlNode element, platform::XmlDocument& document) const override;
    void WriteAfterItems(platform::XmlNode element, platform::XmlDocument& document) const override;

private:
    std::unique_ptr<TEkETCommandTalk> leadingFiscalInfo_;
    std::unique_ptr<TEkETCommandTalk> trailingFiscalInfo_;
};
