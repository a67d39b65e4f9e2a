/*
 * Turns command data into frames and frames back into command data, judges the answers and writes
 * the log. Outgoing, BuildFrame lists and joins the fields and adds length and check byte.
 * Incoming, ParseFrame checks the envelope, splits the body and passes the fields to the response
 * data, whose SetFields stores them and then decides success by result code or check handler.
 * Failures are raised as TFiPException with the parsed data left in place, so the log can still
 * show it.
 */
#include "devices/fiskalpro/fip/FiPStack.h"

#include "deviceedge/DeviceText.h"
#include "deviceedge/StackTypes.h"

int TFiPCommandDataList::Add(const std::string& name, const std::string& value, const std::string& text)
{
    items_.push_back({name, value, text});
    return Count() - 1;
}

void TFiPCommandData::WriteXml(platform::XmlNode parent) const
{
    TFiPCommandDataList list;
    GetFields(list);
    for (int i = 0; i < list.Count(); ++i) {
        const auto& item = list.Items(i);
        // Value is in the register's code page and has to be converted, while Text is already
        // UTF-8 and is only made fit for XML.
        std::string text = devstack::DeviceBytesToUtf8(item.Value);
        if (!item.Text.empty())
            text += " (" + devstack::XmlSafeText(item.Text) + ")";
        auto property = parent.appendElement("property", text);
        property.setAttribute("name", item.Name);
    }
}

std::string TFiPCommandData::GetField(const TFiPFields& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

void TFiPCommandRsData::TakeResultCode(const std::string& field)
{
    int index = 0;
    // Only the first byte counts, and it is taken by its number: a field "A" is looked up as 65.
    if (field.empty() || !TFiPUtils::FindResultCode(static_cast<unsigned char>(field[0]), index)) {
        // An unknown code is kept as it came, so that it is reported with
        // its own number rather than as the success the answer started from.
        if (!field.empty())
            Code = static_cast<unsigned char>(field[0]);
        throw TFiPException(TFiPUtils::Text(FiPText::ResultCodeParse));
    }
    Code = TFiPUtils::GetResultCode(index);
}

void TFiPCommandRsData::SetFields(const TFiPFields& fields)
{
    if (fields.empty()) {
        empty_ = true;
        throw TFiPException(TFiPUtils::Text(FiPText::NoAnswerData));
    }
    // Set before anything below can raise, so an answer with a failing result code still appears
    // in the log.
    empty_ = false;
    Code = TFiPUtils::GetResultCode(5);
    Message.clear();
    const int position = GetResultCodePosition();
    std::size_t first = 0;
    std::size_t end = fields.size();
    if (position == 1) {
        TakeResultCode(fields.front());
        first = 1;
    } else if (position == 2) {
        end = fields.size() - 1;
    }
    // Of three fields, position 1 passes on the second and third, position 2 the first and second,
    // position 0 all three.
    SetRsFields(TFiPFields(fields.begin() + static_cast<std::ptrdiff_t>(first),
                           fields.begin() + static_cast<std::ptrdiff_t>(end)));
    // Taken after the answer fields, so those are already stored if the code is unknown and
    // raises.
    if (position == 2)
        TakeResultCode(fields.back());

    bool success = false;
    int code = Code;
    std::string message;
    // success goes in as false, so a check handler must set it to accept the answer; its code and
    // message then replace those held here. Without a handler, a command that has a result code
    // needs OkResultCode. An unknown code has raised earlier and never reaches the handler.
    if (checkLink_ && checkLink_(success, code, message)) {
        Code = code;
        Message = message;
    } else {
        success = position == 0 || Code == TFiPUtils::OkResultCode;
    }
    if (!success)
        throw TFiPException(TFiPUtils::Text(FiPText::CommandFailed));
}

void TFiPCommandRsData::GetFields(TFiPCommandDataList& list) const
{
    const int position = GetResultCodePosition();
    if (position == 1)
        list.Add("returnCode", std::to_string(Code), GetResultCodeText());
    GetRsFields(list);
    if (position == 2)
        list.Add("returnCode", std::to_string(Code), GetResultCodeText());
}

std::string TFiPCommandRsData::GetResultCodeText() const
{
    const std::string text = TFiPUtils::GetResultTextOfCode(Code);
    return Message.empty() ? text : text + " (" + Message + ")";
}

std::string TFiPCommand::GetLengthField(const std::string& body)
{
    const std::size_t length = body.size();
    // High byte first: 300 becomes 1 and 44. Higher bits are cut off, which is why BuildFrame
    // refuses a body over 65535 bytes before calling this.
    return {static_cast<char>((length >> 8) & 0xFF), static_cast<char>(length & 0xFF)};
}

// XOR of the body bytes alone, without prefix and length: "AB" gives 0x41 ^ 0x42 = 0x03, and an
// empty body gives 0.
std::uint8_t TFiPCommand::ComputeLrc(const std::string& body)
{
    std::uint8_t lrc = 0;
    for (unsigned char c : body)
        lrc ^= c;
    return lrc;
}

std::string TFiPCommand::BuildFrame(bool isRequest) const
{
    TFiPCommandDataList list;
    std::string word;
    if (isRequest) {
        rqData_->GetFields(list);
        word = GetName();
    } else {
        rsData_->GetFields(list);
    }
    const std::string separator = isRequest ? GetRqSeparator() : GetRsSeparator();
    std::string body;
    for (int i = 0; i < list.Count(); ++i) {
        if (!body.empty())
            body += separator;
        body += list.Items(i).Value;
    }
    // No separator stands between the word and the first value, and ParseFrame relies on that when
    // it cuts the word off. A request body of 7 bytes makes a frame of 12: prefix 2, length 2,
    // body 7, check byte 1.
    body = word + body;
    // The length field holds two bytes: a longer body cannot be framed.
    if (body.size() > 0xFFFF)
        throw TFiPException(TFiPUtils::Text(FiPText::FrameStructure));
    std::string frame = isRequest ? GetFramePrefix() : std::string();
    frame += GetLengthField(body);
    frame += body;
    frame += static_cast<char>(ComputeLrc(body));
    return frame;
}

void TFiPCommand::SplitFields(const std::string& body, const std::string& separator, TFiPFields& fields)
{
    devstack::SplitText(body, separator, fields);
}

void TFiPCommand::ParseFrame(const std::string& text, bool isRequest)
{
    std::string rest = text;
    if (isRequest) {
        if (rest.size() < 2)
            throw TFiPException(TFiPUtils::Text(FiPText::FrameStructure));
        rest.erase(0, 2);
    }
    if (rest.size() < 3)
        throw TFiPException(TFiPUtils::Text(FiPText::FrameStructure));
    const std::size_t length =
        static_cast<std::size_t>(static_cast<unsigned char>(rest[0])) * 256 + static_cast<unsigned char>(rest[1]);
    rest.erase(0, 2);
    if (rest.size() < length + 1)
        throw TFiPException(TFiPUtils::Text(FiPText::FrameStructure));
    const std::string body = rest.substr(0, length);
    const auto received = static_cast<std::uint8_t>(rest[length]);
    if (ComputeLrc(body) != received)
        throw TFiPException(TFiPUtils::Text(FiPText::FrameCheckByte));
    // Tested before splitting, so a refusal never reaches the response data and no check handler
    // runs for it.
    if (body.size() == 1 && static_cast<std::uint8_t>(body[0]) == TFiPUtils::RefusalByte)
        throw TFiPException(TFiPUtils::Text(FiPText::ParameterRefused));
    TFiPFields fields;
    if (isRequest) {
        // A request body starts with the command word.
        const std::string word = GetName();
        const std::string values = body.compare(0, word.size(), word) == 0 ? body.substr(word.size()) : body;
        SplitFields(values, GetRqSeparator(), fields);
        rqData_->SetFields(fields);
    } else {
        SplitFields(body, GetRsSeparator(), fields);
        rsData_->SetFields(fields);
    }
}

platform::XmlNode TFiPCommand::WriteXml(platform::XmlDocument& document) const
{
    auto element = document.createElement("Command");
    element.setAttribute("name", GetName());
    auto request = element.appendElement("request");
    request.setAttribute("raw", TFiPUtils::FormatLogBytes(GetRequestText()));
    rqData_->WriteXml(request);
    if (!rsData_->IsEmpty()) {
        auto response = element.appendElement("response");
        response.setAttribute("raw", TFiPUtils::FormatLogBytes(GetResponseText()));
        rsData_->WriteXml(response);
    }
    return element;
}

void TFiPCommand::Init(std::unique_ptr<TFiPCommandRqData> rq, std::unique_ptr<TFiPCommandRsData> rs)
{
    rqData_ = std::move(rq);
    rsData_ = std::move(rs);
}

TFiPCheckLink TFiPCommand::CheckLink()
{
    // The handler is looked up at each call, because this link is made in the TFiPCommandOf
    // constructor, before SetCheckHandler can run. The link holds a bare pointer to the command,
    // which in turn owns the response data that keeps the link.
    return [this](bool& success, int& code, std::string& message) {
        if (!checkHandler_)
            return false;
        message.clear();
        checkHandler_(*this, success, code, message);
        return true;
    };
}

TFiPCommandTalk::TFiPCommandTalk(std::unique_ptr<TFiPCommand> command, TCheckEvent checkEvent)
    : TCommandTalkOf(std::move(command)), Command(TCommandTalkOf::Command()), checkEvent_(std::move(checkEvent))
{
    if (Command && checkEvent_)
        Command->SetCheckHandler([this](TFiPCommand& c, bool& success, int& code, std::string& message) {
            // The event works on a copy, so Stop changes only when the event returns without
            // raising.
            bool stop = Stop;
            checkEvent_(*this, c, success, code, stop, message);
            Stop = stop;
        });
}

TFiPTalk::~TFiPTalk()
{
    // The command talks go before the holders their callbacks use.
    Clear();
}

TFiPTalkState GetFiPTalkResult(const TFiPTalk& talk)
{
    return devstack::ResultOfItems(talk);
}
