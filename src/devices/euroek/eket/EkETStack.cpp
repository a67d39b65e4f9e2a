/*
 * Turns EkET commands into text lines and back, and writes the exchanges as XML nodes for the log.
 * A line holds the command word, REQ or RSP and the field values, parted by tabs and closed by a
 * line feed. BuildLine collects the values from the data objects through GetFields; ParseLine
 * checks the frame and passes the values to SetFields. The log is built from the same stored
 * fields, so it shows what the data objects kept.
 */
#include "devices/euroek/eket/EkETStack.h"

#include "deviceedge/DeviceText.h"
#include "devices/euroek/eket/EkETCommands.h"

#include <cstdio>

// --- data ---

namespace {

// The lead byte gives the length of a character, and the bytes after it must match 10xxxxxx. C3 A1
// passes as one character of two bytes; a lone E1, the windows-1250 á, announces three bytes and
// fails.
bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > text.size())
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

}  // namespace

std::string EkETLogText(const std::string& deviceBytes)
{
    return devstack::DeviceBytesToUtf8(devstack::EscapeControlBytes(deviceBytes));
}

// Text that is already UTF-8 must not go through the device conversion a second time, so only
// other bytes take that way.
std::string EkETLogProgramText(const std::string& text)
{
    return IsUtf8(text) ? devstack::EscapeControlBytes(text) : EkETLogText(text);
}

void TEkETCommandData::WriteXml(platform::XmlNode parent) const
{
    TEkETCommandDataList list;
    GetFields(list);
    for (int i = 0; i < list.Count(); ++i) {
        const auto& item = list.Items(i);
        const std::string value = EkETLogText(item.Value);
        // The description is the program's own text (a return code's message).
        const std::string text = item.Text.empty() ? value : value + " (" + item.Text + ")";
        auto property = parent.appendElement("property", text);
        property.setAttribute("name", item.Name);
    }
}

std::string TEkETCommandData::FieldAt(const TEkETValues& values, std::size_t position)
{
    return position < values.size() ? values[position] : std::string();
}

// The first value is the return code, the rest go to the command's own fields. A code sent
// unsigned as 2147942405 is kept as -2147024891, the form the table of return codes uses.
void TEkETCommandRsData::SetFields(const TEkETValues& values)
{
    if (values.empty())
        TEkETUtils::Raise(EkETText::DataStructure);
    // Set before the conversions that may raise, so an answer that fails further down still counts
    // as present and reaches the log.
    isEmpty_ = false;
    // Read as 64 bits, kept as the low 32 bits.
    ReturnCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(TEkETUtils::TextToInt64(values[0])));
    SetRsFields(TEkETValues(values.begin() + 1, values.end()));
    if (ReturnCode != 0)
        TEkETUtils::Raise(EkETText::BadSuccess);
}

void TEkETCommandRsData::GetFields(TEkETCommandDataList& list) const
{
    list.Add("returnCode", std::to_string(ReturnCode), {}, ReturnCodeText());
    GetRsFields(list);
}

// --- command ---

void TEkETCommand::Init(std::unique_ptr<TEkETCommandRqData> rq, std::unique_ptr<TEkETCommandRsData> rs)
{
    rqData_ = std::move(rq);
    rsData_ = std::move(rs);
}

std::string TEkETCommand::BuildLine(bool isRequest) const
{
    TEkETCommandDataList list;
    if (isRequest)
        rqData_->GetFields(list);
    else
        rsData_->GetFields(list);
    // Both inserts go to position 0, so the word inserted last ends up in front of the marker.
    list.Insert(0, {}, isRequest ? "REQ" : "RSP", {}, {});
    list.Insert(0, {}, GetName(), {}, {});
    std::string line;
    for (int i = 0; i < list.Count(); ++i) {
        // The command word already stands in the line when fields follow, so an empty field still
        // gets its tab: A, empty, B gives two tabs between A and B.
        if (!line.empty())
            line += '\t';
        line += list.Items(i).Value;
    }
    return line + '\n';
}

// Line feed, first tab, command word and marker are checked in this order, and no data object is
// touched until all of them pass.
void TEkETCommand::ParseLine(const std::string& line, bool isRequest)
{
    if (line.empty() || line.back() != '\n')
        TEkETUtils::Raise(EkETText::ParseError);
    const std::string rest = line.substr(0, line.size() - 1);
    const std::size_t firstTab = rest.find('\t');
    if (firstTab == std::string::npos)
        TEkETUtils::Raise(EkETText::ParseError);
    const std::string word = rest.substr(0, firstTab);
    const std::size_t secondTab = rest.find('\t', firstTab + 1);
    const std::string marker = rest.substr(firstTab + 1, secondTab == std::string::npos ? std::string::npos
                                                                                         : secondTab - firstTab - 1);
    const std::string tail = secondTab == std::string::npos ? std::string() : rest.substr(secondTab + 1);
    if (word != GetName())
        TEkETUtils::Raise(EkETText::NameMismatch);
    if (marker != (isRequest ? "REQ" : "RSP"))
        TEkETUtils::Raise(EkETText::ReqResMismatch);
    TEkETValues values;
    std::size_t start = 0;
    // An empty piece between two tabs becomes an empty value, but a tab at the very end adds none:
    // "0", tab, "5", tab gives two values.
    while (start < tail.size()) {
        const std::size_t tab = tail.find('\t', start);
        if (tab == std::string::npos) {
            values.push_back(tail.substr(start));
            break;
        }
        values.push_back(tail.substr(start, tab - start));
        start = tab + 1;
    }
    if (isRequest)
        rqData_->SetFields(values);
    else
        rsData_->SetFields(values);
}

platform::XmlNode TEkETCommand::WriteXml(platform::XmlDocument& document) const
{
    auto element = document.createElement("EkETCommand");
    element.setAttribute("name", GetName());
    auto request = element.appendElement("request");
    request.setAttribute("raw", EkETLogText(TEkETUtils::EscapeForLog(GetRequestText())));
    rqData_->WriteXml(request);
    if (!rsData_->IsEmpty()) {
        auto response = element.appendElement("response");
        // The raw text is rebuilt from the stored fields, so values that the response class
        // ignores do not show up in it.
        response.setAttribute("raw", EkETLogText(TEkETUtils::EscapeForLog(GetResponseText())));
        rsData_->WriteXml(response);
    }
    return element;
}

// --- talks ---

namespace {

std::unique_ptr<TEkETCommandTalk> FramingTalk(std::unique_ptr<TEkETCommand> command)
{
    return std::make_unique<TEkETCommandTalk>(std::move(command));
}

}  // namespace

// The framing must be set before ConnectItem and DisconnectItem are asked for their talks. The
// public fiscal info pointers do not own anything; they stay null when the query was not
// requested, which the runner's hooks test.
TEkETTalk::TEkETTalk(bool leadingFiscalInfo, bool trailingFiscalInfo)
{
    SetFraming(FramingTalk(std::make_unique<TEkETConnectCommand>()),
               FramingTalk(std::make_unique<TEkETDisconnectCommand>()));
    ConnectTalk = ConnectItem();
    DisconnectTalk = DisconnectItem();
    if (leadingFiscalInfo) {
        leadingFiscalInfo_ = FramingTalk(std::make_unique<TEkETGetFiscalInfoCommand>());
        LeadingFiscalInfoTalk = leadingFiscalInfo_.get();
    }
    if (trailingFiscalInfo) {
        trailingFiscalInfo_ = FramingTalk(std::make_unique<TEkETGetFiscalInfoCommand>());
        TrailingFiscalInfoTalk = trailingFiscalInfo_.get();
    }
}

// The query is written whenever the talk has one, whether or not it was run.
void TEkETTalk::WriteBeforeItems(platform::XmlNode element, platform::XmlDocument& document) const
{
    if (leadingFiscalInfo_)
        element.appendChild(leadingFiscalInfo_->WriteXml(document));
}

void TEkETTalk::WriteAfterItems(platform::XmlNode element, platform::XmlDocument& document) const
{
    if (trailingFiscalInfo_)
        element.appendChild(trailingFiscalInfo_->WriteXml(document));
}
