/*
 * Writes a response as XML and reads it back: id and type, author message, coded messages, request
 * association, timing stamps and payload. Both directions walk the same stamp table. When writing,
 * each stamp after the first also carries the time passed since an earlier step; reading ignores
 * that value and takes only the stamp itself. An exception from the codes, stamps or payload is
 * not caught here: it ends ReadContent, and TPOSAPack::LoadFromString records its text.
 */
#include "posa/POSAResponse.h"

#include <cmath>
#include <cstdio>

#include "library/POSAGlProcs.h"
#include "posa/POSARequest.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

namespace {

// Element of each stamp in written order, and the stamp its lastAction is measured from.
struct StampElement {
    const char* name;
    // A member pointer lets WriteSystemInfo read the stamps and ReadSystemInfo fill them through
    // the same table.
    double TPOSASystemInfo::*stamp;
};

// StampBase picks the base by the row's index, so a row moved or inserted here needs its cases
// changed as well.
constexpr StampElement kStampElements[] = {
    {"posaRequestProcessStart", &TPOSASystemInfo::PosaRequestProcessStart},
    {"possPingSend", &TPOSASystemInfo::PossPingSend},
    {"possRsPingReceive", &TPOSASystemInfo::PossRsPingReceive},
    {"possSend", &TPOSASystemInfo::PossSend},
    {"possRsReceive", &TPOSASystemInfo::PossRsReceive},
    {"posaRsSend", &TPOSASystemInfo::PosaRsSend},
};

double StampBase(const TPOSASystemInfo& info, int index)
{
    switch (index) {
    case 1: return info.PosaRequestProcessStart;
    case 2: return info.PossPingSend;
    case 3:
        // Without a readiness check the operation is measured from the start.
        return TPOSAResponse::IsStampSet(info.PossRsPingReceive) ? info.PossRsPingReceive
                                                                 : info.PosaRequestProcessStart;
    case 4: return info.PossSend;
    case 5: return info.PossRsReceive;
    // Not reached from WriteSystemInfo, which asks for no base at index 0 and ends with the table
    // at 5.
    default: return 0;
    }
}

}  // namespace

std::string POSAStampDiffText(double stamp, double base)
{
    // The sign is dropped, so a base later than the stamp, as after a clock set back, gives the
    // same text as the reverse order.
    const double diff = std::fabs(stamp - base);
    const double dayPart = diff - std::floor(diff);
    // A day has 86400000 ms: a difference of 0.0625 days gives 5400000 and the text
    // "01:30:00.000". Rounding keeps a fraction that a double holds slightly too low from losing a
    // millisecond.
    long long ms = std::llround(dayPart * 86400000.0);
    // Rounding can reach a full day. A day part of 0.999999999 is about 86399999.9 ms and rounds
    // to 86400000, which would print as hour 24; it wraps to "00:00:00.000" instead.
    if (ms >= 86400000LL) ms -= 86400000LL;
    const int hours = static_cast<int>(ms / 3600000);
    const int minutes = static_cast<int>(ms / 60000 % 60);
    const int seconds = static_cast<int>(ms / 1000 % 60);
    const int millis = static_cast<int>(ms % 1000);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", hours, minutes, seconds, millis);
    return buffer;
}

TPOSAResponse::TPOSAResponse() : Id(NewPOSAGuid()) {}

TPOSAResponse::~TPOSAResponse() = default;

TPOSARequestType TPOSAResponse::GetResponseType() const
{
    return Data ? Data->GetResponseType() : static_cast<TPOSARequestType>(0);
}

void TPOSAResponse::SetData(std::unique_ptr<TPOSAResponseData> data) { Data = std::move(data); }

XmlNode TPOSAResponse::WriteContent(XmlNode root) const
{
    XmlNode response = root.appendElement("response");
    response.setAttribute("id", Id);
    response.setAttribute("type", POSAWireName(GetResponseType()));
    // Without an author message the element keeps only its id and type; messages, association,
    // stamps and payload are left out even when they are set.
    if (!AuthorMessage) return response;

    AuthorMessage->WriteXml(response);
    WriteMessages(response);
    XmlNode association = response.appendElement("requestAssociation");
    association.setAttribute("id", RequestAssociation.Id);
    if (!RequestAssociation.DocumentId.empty()) association.setAttribute("documentId", RequestAssociation.DocumentId);
    if (HasSystemInfo()) WriteSystemInfo(response);
    if (Data) Data->WriteData(response);
    return response;
}

void TPOSAResponse::WriteMessages(XmlNode response) const
{
    XmlNode messages = response.appendElement("messages");
    for (const auto& message : Messages) {
        XmlNode element = messages.appendElement("message");
        element.setAttribute("type", POSAWireName(message->GetMessageType()));
        element.setAttribute("code", std::to_string(message->Code));
        element.setAttribute("text", message->Text);
        XmlNode detail = element.appendElement("detailMessage");
        detail.setAttribute("message", message->DetailMessage.Message);
        for (const auto& item : message->DetailMessage.Items) {
            XmlNode itemElement = detail.appendElement("item");
            itemElement.setAttribute("key", item->Key);
            itemElement.setText(item->Value);
        }
        posa::AppendText(element, "deviceMessage", message->DeviceMessage);
    }
}

void TPOSAResponse::WriteSystemInfo(XmlNode response) const
{
    XmlNode systemInfo = response.appendElement("systemInfo");
    for (int i = 0; i < static_cast<int>(std::size(kStampElements)); ++i) {
        const double stamp = SystemInfo.*kStampElements[i].stamp;
        // An unset stamp gets no element, but the index still moves on, so the later stamps keep
        // their own bases.
        if (!IsStampSet(stamp)) continue;
        XmlNode element = systemInfo.appendElement(kStampElements[i].name);
        if (i > 0) element.setAttribute("lastAction", POSAStampDiffText(stamp, StampBase(SystemInfo, i)));
        element.setText(DateTimeToStrMs(false, stamp));
    }
}

XmlNode TPOSAResponse::ReadContent(XmlNode root)
{
    AuthorMessage.reset();
    Data.reset();
    // ReadMessages appends, so without this a second load would add to the messages of the first.
    Messages.Clear();
    SystemInfo.Clear();
    const XmlNode response = root.firstChild("response");
    if (!response) return {};

    auto author = std::make_unique<TPOSAAuthorMessage>();
    std::string authorError;
    if (author->ReadXml(response, &authorError)) AuthorMessage = std::move(author);
    if (!authorError.empty()) SetInvalidData(authorError);

    if (const XmlNode messages = response.firstChild("messages")) ReadMessages(messages);
    if (const XmlNode association = response.firstChild("requestAssociation")) {
        posa::ReadAttrLong(association, "id", RequestAssociation.Id);
        posa::ReadAttrLong(association, "documentId", RequestAssociation.DocumentId);
    }
    if (const XmlNode systemInfo = response.firstChild("systemInfo")) ReadSystemInfo(systemInfo);
    if (response.hasAttribute("id")) Id = posa::ShortStr(response.attribute("id"));

    if (response.hasAttribute("type")) {
        if (auto data = CreatePOSAResponseData(StrToPOSAResponseType(response.attribute("type")))) {
            // The result is not looked at, so a known kind sets Data even when the response has no
            // `data` element, unlike in TPOSARequest::ReadContent.
            data->ReadData(response);
            Data = std::move(data);
        }
    }
    return response;
}

void TPOSAResponse::ReadMessages(XmlNode messages)
{
    for (const XmlNode& element : messages.children("message")) {
        if (!element.hasAttribute("code")) continue;
        // The code is enough to rebuild the message: its text and type follow from it, so the
        // `text` and `type` attributes are not read.
        TPOSAMessage* message = Messages.Add(static_cast<TPOSAResultCode>(posa::StrToInt32(element.attribute("code"))));
        if (const XmlNode detail = element.firstChild("detailMessage"))
            posa::ReadAttrLong(detail, "message", message->DetailMessage.Message);
        if (const XmlNode device = element.firstChild("deviceMessage")) message->DeviceMessage = device.text();
    }
}

void TPOSAResponse::ReadSystemInfo(XmlNode systemInfo)
{
    // A missing element leaves its stamp at 0, not set, because ReadContent cleared SystemInfo
    // beforehand.
    for (const StampElement& entry : kStampElements)
        if (const XmlNode element = systemInfo.firstChild(entry.name))
            SystemInfo.*entry.stamp = StrMsToDateTime(element.text());
}
