/*
 * Builds and reads the ProFis lines, and writes commands to the communication log. An answer
 * passes through ParseResponse, which splits the line, checks mnemonic and direction, and hands
 * the fields to TPfCommandRsData::SetFields; that stores the code before it raises for a refusal.
 * The log is written from the same request and answer objects, so it shows the stored values. A
 * talk keeps one device code page for its framing and command talks, and that page decides how
 * device texts are read for the log.
 */
#include "devices/efox/profis/PfStack.h"

#include "deviceedge/AmountText.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/StackTypes.h"
#include "devices/efox/profis/PfCommands.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Works in two steps: separators are marked while the text is still in device bytes, then the
// result is converted to UTF-8 from the given page.
std::string LogText(const std::string& deviceBytes, std::uint8_t codePage)
{
    return devcommon::DeviceTextToUtf8(TPfUtils::EscapeForLog(deviceBytes), codePage);
}

}  // namespace

// ---------------------------------------------------------------- TPfUtils

std::string TPfUtils::EscapeForLog(const std::string& text)
{
    return devstack::MarkSeparatorsForLog(text, '/');
}

int TPfUtils::FindErrorIndex(std::int32_t code)
{
    // Code 106 gives index 1. An unlisted 999 gives 44, the same index as a genuine 297, so the
    // index alone cannot tell them apart; ErrorMessage compares the code as well.
    for (int i = 0; i < PfErrorCount; ++i)
        if (PfErrorCodes[static_cast<std::size_t>(i)] == code)
            return i;
    return PfUnknownErrorIndex;
}

std::int32_t TPfUtils::GetErrorCode(int index)
{
    // An index outside the table gives 0, which is also the success code, so the result does not
    // show that the index was wrong.
    return index >= 0 && index < PfErrorCount ? PfErrorCodes[static_cast<std::size_t>(index)] : 0;
}

std::string TPfUtils::GetErrorMessage(int index)
{
    return index >= 0 && index < PfErrorCount ? PfErrorMessages[static_cast<std::size_t>(index)] : "";
}

std::string TPfUtils::GetCommandMnemonic(TPfCommandKind kind)
{
    // The enum value is the position in PfCommandMnemonics, so both lists must keep the same
    // order: pRT is 23 in both. An inserted kind without its mnemonic in the same place would send
    // the wrong command names.
    const auto index = static_cast<std::size_t>(kind);
    return index < PfCommandMnemonics.size() ? PfCommandMnemonics[index] : "";
}

std::string TPfUtils::FormatTimeStamp(const platform::LocalDateTime& at)
{
    return devstack::FormatTimeStamp(at);
}

std::string TPfUtils::FormatPrice(Currency value)
{
    return devstack::FormatFixedAmount(4, value, '.');
}

std::string TPfUtils::FormatQuantity(Currency value)
{
    return devstack::FormatFixedAmount(3, value, '.');
}

std::string TPfUtils::Truncate(const std::string& text, std::size_t n)
{
    // Here n counts bytes, not letters.
    return text.size() <= n ? text : text.substr(0, n);
}

std::string TPfUtils::TextField(const std::string& text)
{
    return devstack::BlankControlBytes(text);
}

std::int32_t TPfUtils::ParseInt(const std::string& text)
{
    std::size_t used = 0;
    long long value = 0;
    try {
        // stoll stops at the first character that is no digit and reports how far it got. "12a"
        // gives 12 with used at 2 of 3 characters, which the check below refuses. Leading blanks
        // and a sign are accepted.
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        // Empty text, text without a number and numbers too large for long long all end here and
        // fail the check below, so callers see one exception type.
        used = 0;
    }
    // The range check comes before the cast: 3000000000 fits long long but not int32_t.
    if (used == 0 || used != text.size() || value < INT32_MIN || value > INT32_MAX)
        throw TPfException("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(value);
}

std::string TPfUtils::UnknownErrorMessage(std::int32_t code)
{
    return "Neznámy kód chyby " + std::to_string(code);
}

std::string PfGetPart(const std::vector<std::string>& parts, std::size_t index)
{
    return index < parts.size() ? parts[index] : std::string();
}

// ---------------------------------------------------------------- answer data

void TPfCommandRsData::GetFields(TPfCommandDataList& list) const
{
    list.clear();
    list.push_back({"Exc.Code", std::to_string(ResultCode), ErrorMessage()});
    // The command's fields are gathered in a list of their own, so an override cannot disturb the
    // result code entry that must come first.
    TPfCommandDataList own;
    GetRsFields(own);
    list.insert(list.end(), own.begin(), own.end());
}

std::string TPfCommandRsData::ErrorMessage() const
{
    // Index 44 stands for 297 and for unlisted codes. With 297 the table message is returned; with
    // 999 the codes differ and the text becomes "Neznámy kód chyby 999".
    if (ErrorIndex == PfUnknownErrorIndex && ResultCode != TPfUtils::GetErrorCode(PfUnknownErrorIndex))
        return TPfUtils::UnknownErrorMessage(ResultCode);
    return TPfUtils::GetErrorMessage(ErrorIndex);
}

void TPfCommandRsData::SetFields(const std::vector<std::string>& fields)
{
    if (fields.empty())
        throw TPfException(SPfResponseDataStructureError);
    // Code and index are stored before the command's own fields are read, so they remain readable
    // from the answer data after an exception for a refusal or a bad data field.
    ResultCode = TPfUtils::ParseInt(fields[0]);
    ErrorIndex = TPfUtils::FindErrorIndex(ResultCode);
    const std::vector<std::string> own(fields.begin() + 1, fields.end());
    if (ErrorIndex == 0) {
        SetRsFields(own);
        return;
    }
    // A refused command usually answers without its data fields: the
    // printer's refusal is what counts, not the fields it left out.
    try {
        SetRsFields(own);
    } catch (const TPfException&) {
    }
    throw TPfException(SPfResultBadSuccess);
}

// ---------------------------------------------------------------- TPfCommand

std::string TPfCommand::BuildLine(bool isRequest) const
{
    TPfCommandDataList fields;
    if (isRequest)
        rqData_->GetFields(fields);
    else
        rsData_->GetFields(fields);
    // Values go in as they are, so a TAB inside one would become an extra field; TextField exists
    // to prevent that. Without fields the line is just "CONNECT TAB REQ LF". An answer line is
    // rebuilt from the parsed data, and before any answer was read it carries the initial code 0.
    std::string line = GetName() + '\t' + GetDirectionMark(isRequest);
    for (const auto& field : fields)
        line += '\t' + field.Value;
    return line + '\n';
}

void TPfCommand::SplitLine(const std::string& text, std::string& mnemonic, std::string& mark, std::string& rest)
{
    if (text.empty() || text.back() != '\n')
        throw TPfException(SPfCommandParseError);
    const std::string line = text.substr(0, text.size() - 1);
    const auto tab = line.find('\t');
    // There must be a TAB with something behind it. "oD TAB RSP TAB 0 LF" splits into oD, RSP and
    // 0; "oD TAB LF" is refused.
    if (tab == std::string::npos || tab + 1 >= line.size())
        throw TPfException(SPfCommandParseError);
    mnemonic = line.substr(0, tab);
    const auto second = line.find('\t', tab + 1);
    if (second == std::string::npos) {
        mark = line.substr(tab + 1);
        // An answer that ends after the mark is accepted here; the missing result code is reported
        // later by SetFields.
        rest.clear();
    } else {
        mark = line.substr(tab + 1, second - tab - 1);
        rest = line.substr(second + 1);
    }
}

void TPfCommand::SplitFields(const std::string& rest, std::vector<std::string>& fields)
{
    fields.clear();
    if (rest.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const auto tab = rest.find('\t', start);
        if (tab == std::string::npos) {
            // An empty field between two tabs is kept, but nothing is added after a final tab: "0
            // TAB TAB 5" gives three fields with an empty middle one, while "0 TAB" gives one.
            if (start < rest.size())
                fields.push_back(rest.substr(start));
            return;
        }
        fields.push_back(rest.substr(start, tab - start));
        start = tab + 1;
    }
}

void TPfCommand::ParseResponse(const std::string& text)
{
    std::string mnemonic, mark, rest;
    SplitLine(text, mnemonic, mark, rest);
    // Both checks run before the answer data is touched, so a line belonging to another command,
    // or an echoed request marked REQ, leaves the earlier values in place.
    if (mnemonic != GetName())
        throw TPfException(SPfCommandNameMismatch);
    if (mark != GetDirectionMark(false))
        throw TPfException(SPfReqResSequenceMismatch);
    std::vector<std::string> fields;
    SplitFields(rest, fields);
    rsData_->SetFields(fields);
}

platform::XmlNode TPfCommand::WriteXml(platform::XmlDocument& document, std::uint8_t logCodePage) const
{
    auto element = document.createElement("pfCommand");
    element.setAttribute("name", GetName());
    const auto writePart = [&](const char* name, bool isRequest) {
        auto part = element.appendElement(name);
        // The raw attribute is the line rebuilt by BuildLine, not the bytes received; answer
        // fields that the command does not keep do not appear in it.
        part.setAttribute("raw", LogText(BuildLine(isRequest), logCodePage));
        TPfCommandDataList fields;
        if (isRequest)
            rqData_->GetFields(fields);
        else
            rsData_->GetFields(fields);
        for (const auto& field : fields) {
            auto property = part.appendElement("property");
            property.setAttribute("name", field.Name);
            const std::string value = LogText(field.Value, logCodePage);
            // For the result code the text is the program's own message, so it is not converted
            // from the device page. Success has an empty message and is logged as a plain 0.
            property.setText(field.Text.empty() ? value : value + " (" + field.Text + ")");
        }
    };
    writePart("request", true);
    writePart("response", false);
    return element;
}

// ---------------------------------------------------------------- talks

void TPfBaseTalk::SaveToFile(const std::string& fileName) const
{
    std::string error;
    // Turns the false result into a plain runtime_error, which a handler for TPfException does not
    // catch.
    if (!TTalkNode::SaveToFile(fileName, &error))
        throw std::runtime_error("The communication log " + fileName + " cannot be written: " + error);
}

std::string TPfLog::BytesText(const std::string& bytes)
{
    return LogText(bytes, TPfCommand::DefaultCodePage);
}

std::string TPfCommandTalk::BytesLogText(const std::string& bytes) const
{
    // Uses the page of this talk, unlike TPfLog::BytesText, which is static and has to fall back
    // on the default page.
    return LogText(bytes, DeviceCodePage());
}

TPfTalk::TPfTalk()
{
    // Set in the constructor because ConnectTalk() and DisconnectTalk() dereference these items
    // without a check.
    SetFraming(std::make_unique<TPfCommandTalk>(std::make_unique<TPfConnectCommand>()),
               std::make_unique<TPfCommandTalk>(std::make_unique<TPfDisconnectCommand>()));
}

void TPfTalk::SetDeviceCodePage(std::uint8_t value)
{
    TPfBaseTalk::SetDeviceCodePage(value);
    // The framing talks are updated separately from the loop over the items. Talks added later get
    // the page in Adopt.
    ConnectTalk().SetDeviceCodePage(value);
    DisconnectTalk().SetDeviceCodePage(value);
    for (int i = 0; i < Count(); ++i)
        Items(i).SetDeviceCodePage(value);
}

TPfCommandTalk& TPfTalk::Add(std::unique_ptr<TPfCommand> command)
{
    return *Add(std::make_unique<TPfCommandTalk>(std::move(command)));
}

void TPfTalk::Adopt(TPfCommandTalk& commandTalk, int index)
{
    // An index equal to Count() is allowed and means the end of the list. The check comes first,
    // so a refused talk keeps its own code page.
    if (index < 0 || index > Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    commandTalk.SetDeviceCodePage(DeviceCodePage());
}
