/*
 * Builds the TAB-separated lines of a command from its field sets and reads an answer line back
 * into the answer set. One field list feeds both the wire line and the log element, so the order
 * in which a set adds its items is the wire order. An answer passes through SplitLine, the name
 * and mark checks, SplitFields and SetFields, and its return code is judged last.
 */
#include "devices/euro/et/ETCommand.h"

#include "deviceedge/DeviceText.h"

#include <cerrno>
#include <cstdlib>

void TETCommandDataList::Insert(int index, const std::string& name, const std::string& value, const std::string& text)
{
    // An index outside 0..Count() becomes an append: with three items, -1 and 7 both insert at
    // position 3.
    if (index < 0 || index > Count())
        index = Count();
    items_.insert(items_.begin() + index, {name, value, text});
}

void TETCommandDataList::Delete(int index)
{
    // Count() itself is a valid place to insert but holds no item to erase, so it is ignored here
    // like other bad indexes.
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

std::string TETCommandData::GetFieldText(const TETFieldTexts& fields, int index)
{
    return index >= 0 && index < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(index)]
                                                                 : std::string();
}

namespace {

std::int64_t ParseReturnCode(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno only on failure, so a stale ERANGE would otherwise reject a good number.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // The whole text must be the number: "12x" stops at the x and fails. strtoll would skip a
    // leading blank and accept a plus sign, so the first character is tested separately.
    if (text.empty() || end == begin || *end != '\0' || errno == ERANGE || text[0] == ' ' || text[0] == '+')
        throw TEEException("'" + text + "' is not a valid integer value");
    return value;
}

}  // namespace

void TETCommandRsData::SetReturnCode(std::int64_t code)
{
    returnCode_ = code;
    int index = -1;
    // A miss is stored as -1 whatever the lookup left in index; IsSuccess compares this row, not
    // the code itself.
    returnCodeIndex_ = TETUtils::FindReturnCode(code, index) ? index : -1;
}

std::string TETCommandRsData::ReturnCodeText() const
{
    if (returnCodeIndex_ >= 0)
        return TETUtils::GetReturnCodeText(returnCodeIndex_);
    return "neznámy návratový kód " + std::to_string(returnCode_);
}

void TETCommandRsData::SetFields(const TETFieldTexts& fields)
{
    // An answer that ends after its direction mark gives no fields and must fail before fields[0]
    // is read.
    if (fields.empty())
        throw TEEException(ETMsg::DataStructure);
    // Parsing comes before any store, so a code that is not a number leaves the previous code and
    // fields untouched.
    SetReturnCode(ParseReturnCode(fields[0]));
    // The return code is cut off, so the command's own fields count from 0.
    SetRsFields(TETFieldTexts(fields.begin() + 1, fields.end()));
}

void TETCommandRsData::GetFields(TETCommandDataList& list) const
{
    // The code is written from the parsed number, so a received "007" comes back as "7".
    list.Add("returnCode", std::to_string(returnCode_), ReturnCodeText());
    GetRsFields(list);
}

std::string TETCommand::BuildLine(bool isRequest) const
{
    TETCommandDataList list;
    if (isRequest)
        rq_->GetFields(list);
    else
        rs_->GetFields(list);
    std::string line = GetName() + "\t" + GetDirectionMark(isRequest);
    // Only values go on the wire; a command without fields gives just its word, TAB, mark and LF.
    for (int i = 0; i < list.Count(); ++i)
        line += "\t" + list.Items(i).Value;
    return line + "\n";
}

void TETCommand::SplitLine(const std::string& text, std::string& word, std::string& mark, std::string& data)
{
    if (text.empty() || text.back() != '\n')
        throw TEEException(ETMsg::ParseError);
    const std::string line = text.substr(0, text.size() - 1);
    const auto first = line.find('\t');
    if (first == std::string::npos)
        throw TEEException(ETMsg::ParseError);
    word = line.substr(0, first);
    // For the data "0", TAB, "A" after the mark RSP, rest has its first TAB at 3: mark becomes
    // "RSP" and data keeps its inner TAB. Without a second TAB, substr up to npos takes all of
    // rest as the mark.
    const std::string rest = line.substr(first + 1);
    const auto second = rest.find('\t');
    mark = rest.substr(0, second);
    data = second == std::string::npos ? std::string() : rest.substr(second + 1);
}

TETFieldTexts TETCommand::SplitFields(const std::string& data)
{
    TETFieldTexts fields;
    if (data.empty())
        return fields;
    std::size_t start = 0;
    while (true) {
        const auto tab = data.find('\t', start);
        if (tab == std::string::npos) {
            if (start < data.size())
                fields.push_back(data.substr(start));
            break;
        }
        // An empty field between two TABs is kept, because later fields are found by position:
        // "a", TAB, TAB, "b" gives "a", "" and "b".
        fields.push_back(data.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

void TETCommand::ParseResponse(const std::string& text)
{
    std::string word, mark, data;
    SplitLine(text, word, mark, data);
    if (word != GetName())
        throw TEEException(ETMsg::NameMismatch);
    if (mark != GetDirectionMark(false))
        throw TEEException(ETMsg::SequenceMismatch);
    // Fields are stored before the code is judged, so a refused answer can still be logged with
    // its code.
    rs_->SetFields(SplitFields(data));
    if (!rs_->IsSuccess())
        throw TEEException(ETMsg::BadSuccess);
}

namespace {

void AddProperties(platform::XmlNode parent, const TETCommandDataList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        const auto& item = list.Items(i);
        auto property = parent.appendElement("property");
        property.setAttribute("name", item.Name);
        // Field values are device bytes; the return code's text is our own (UTF-8).
        const std::string value = devstack::DeviceBytesToUtf8(item.Value);
        property.setText(item.Text.empty() ? value : value + " (" + item.Text + ")");
    }
}

}  // namespace

platform::XmlNode TETCommand::WriteXml(platform::XmlDocument& document) const
{
    auto element = document.createElement("etCommand");
    element.setAttribute("name", GetName());
    auto request = element.appendElement("request");
    request.setAttribute("raw", devstack::DeviceBytesToUtf8(TETUtils::EscapeForLog(GetRequestText())));
    TETCommandDataList rqList;
    rq_->GetFields(rqList);
    AddProperties(request, rqList);
    auto response = element.appendElement("response");
    // This is the line rebuilt from the stored fields, not the received bytes; fields the answer
    // set does not keep are missing from it.
    response.setAttribute("raw", devstack::DeviceBytesToUtf8(TETUtils::EscapeForLog(GetResponseText())));
    TETCommandDataList rsList;
    rs_->GetFields(rsList);
    AddProperties(response, rsList);
    return element;
}
