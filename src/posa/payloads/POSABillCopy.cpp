/*
 * Maps two copy requests, one for a single document and one for a Z report, to and from their
 * `data` element. Reading returns a null node when there is no such element and otherwise changes
 * only the fields it finds; writing emits each element even when its field is empty. The Z report
 * number stays text on both ways, and only ValidateData asks whether it is a number.
 */
#include "posa/payloads/POSABillCopy.h"

#include "platform/ConvertError.h"
#include "posa/POSAXml.h"
#include "posa/payloads/POSAReportZCopy.h"

using platform::XmlNode;

XmlNode TPOSABillCopy::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    posa::ReadChildLong(data, "reportZId", ReportZId);
    posa::ReadChildLong(data, "billId", BillId);
    if (const XmlNode type = data.firstChild("billType")) BillType = StrToPOSABillType(posa::ShortStr(type.text()));
    return data;
}

XmlNode TPOSABillCopy::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    posa::AppendText(data, "reportZId", ReportZId);
    posa::AppendText(data, "billId", BillId);
    posa::AppendText(data, "billType", POSAWireName(BillType));
    return data;
}

XmlNode TPOSAReportZCopy::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (data) posa::ReadChildLong(data, "reportZId", ReportZId);
    return data;
}

bool TPOSAReportZCopy::ValidateData(std::string& text) const
{
    // The register finds the Z report by its number: anything else could
    // only fail on the device side.
    int number = 0;
    // The parsed number is only a test and is dropped: "12" passes and clears the message, "12a"
    // fails and is quoted in it.
    if (posa::TryStrToInt32(ReportZId, number)) {
        text.clear();
        return true;
    }
    text = platform::FormatConvertMessage(platform::SInvalidInteger, ReportZId) + " (reportZId)";
    return false;
}

XmlNode TPOSAReportZCopy::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    posa::AppendText(data, "reportZId", ReportZId);
    return data;
}
