#pragma once
// Base of every ET command: the request field set, the answer field set
// (return code first, then the command's own fields), the line that each
// of them makes on the wire, the parsing and judging of an answer line and
// the command's element in the communication log.
#include "devices/euro/et/ETUtils.h"
#include "platform/XmlDom.h"

#include <memory>
#include <string>
#include <vector>

// One field: its name in the log, its value on the wire, an explanation for the log.
struct TETCommandDataItem {
    std::string Name;
    std::string Value;
    std::string Text;
};

class TETCommandDataList {
public:
    void Add(const std::string& name, const std::string& value, const std::string& text = {})
    {
        items_.push_back({name, value, text});
    }
    void Insert(int index, const std::string& name, const std::string& value, const std::string& text = {});
    const TETCommandDataItem& Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    void Delete(int index);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TETCommandDataItem> items_;
};

using TETFieldTexts = std::vector<std::string>;

class TETCommandData {
public:
    virtual ~TETCommandData() = default;
    virtual void SetFields(const TETFieldTexts& fields) = 0;
    virtual void GetFields(TETCommandDataList& list) const = 0;
    // The text at the index; a missing answer field reads as empty.
    static std::string GetFieldText(const TETFieldTexts& fields, int index);
};

class TETCommandRqData : public TETCommandData {
public:
    // Request lines are never read back.
    void SetFields(const TETFieldTexts&) override {}
    void GetFields(TETCommandDataList& list) const override { GetRqFields(list); }

protected:
    virtual void GetRqFields(TETCommandDataList&) const {}
};

class TETCommandRsData : public TETCommandData {
public:
    // Stores the return code (the first field) and hands the rest to the
    // command's own fields. No field at all fails; a code that is not a
    // number raises the conversion error.
    void SetFields(const TETFieldTexts& fields) override;
    // "returnCode" with the code and its text, then the command's fields.
    void GetFields(TETCommandDataList& list) const override;

    // Row of the return-code table; -1 for a code the table does not hold.
    int ReturnCodeIndex() const { return returnCodeIndex_; }
    // The code as the register sent it (also one the table does not hold).
    std::int64_t ReturnCode() const { return returnCode_; }
    bool IsSuccess() const { return returnCodeIndex_ == ETReturnCodeOk; }
    // The row's text, or for an unknown code a text that names the code itself.
    std::string ReturnCodeText() const;
    void SetReturnCode(std::int64_t code);

protected:
    virtual void SetRsFields(const TETFieldTexts&) {}
    virtual void GetRsFields(TETCommandDataList&) const {}

private:
    std::int64_t returnCode_ = 0;
    int returnCodeIndex_ = ETReturnCodeOk;
};

class TETCommand {
public:
    TETCommand(std::unique_ptr<TETCommandRqData> rq, std::unique_ptr<TETCommandRsData> rs)
        : rq_(std::move(rq)), rs_(std::move(rs))
    {
    }
    TETCommand(const TETCommand&) = delete;
    TETCommand& operator=(const TETCommand&) = delete;
    virtual ~TETCommand() = default;

    virtual TETCommandType GetCommandKind() const = 0;
    std::string GetName() const { return TETUtils::GetCommandName(GetCommandKind()); }
    TETCommandRqData& RqData() const { return *rq_; }
    TETCommandRsData& RsData() const { return *rs_; }

    // Word, TAB, "REQ" or "RSP", each value after a TAB, LF.
    std::string BuildLine(bool isRequest) const;
    std::string GetRequestText() const { return BuildLine(true); }
    std::string GetResponseText() const { return BuildLine(false); }
    static std::string GetDirectionMark(bool isRequest) { return isRequest ? "REQ" : "RSP"; }
    // Checks and stores an answer line; a failing check raises TEEException
    // (a return code other than success after the fields were stored).
    void ParseResponse(const std::string& text);
    // `etCommand` with its `request` and `response`.
    platform::XmlNode WriteXml(platform::XmlDocument& document) const;

    // Cuts a line into word, direction mark and data part ("ET command parse error").
    static void SplitLine(const std::string& text, std::string& word, std::string& mark, std::string& data);
    // Fields of the data part: an empty part gives none, a trailing TAB adds none.
    static TETFieldTexts SplitFields(const std::string& data);

private:
    std::unique_ptr<TETCommandRqData> rq_;
    std::unique_ptr<TETCommandRsData> rs_;
};

// A command with its typed field sets.
template <TETCommandType Kind, class Rq, class Rs>
class TETCommandOf : public TETCommand {
public:
    TETCommandOf() : TETCommand(std::make_unique<Rq>(), std::make_unique<Rs>()) {}
    TETCommandType GetCommandKind() const override { return Kind; }
    Rq& Request() const { return static_cast<Rq&>(RqData()); }
    Rs& Response() const { return static_cast<Rs&>(RsData()); }
};

// The messages of the answer checks.
namespace ETMsg {
inline const char* const ParseError = "ET command parse error";
inline const char* const NameMismatch = "ET command name mismatch";
inline const char* const SequenceMismatch = "ET command reqres sequence mismatch";
inline const char* const DataStructure = "ET response command data structure error";
inline const char* const BadSuccess = "ET command result bad success";
}  // namespace ETMsg
