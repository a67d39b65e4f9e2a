/*
 * Maps a report request with its type and filter range to and from the `data` element. The bounds
 * are kept as text and go through setters that test them against the current filter type, so the
 * type has to be set before them.
 */
#include "posa/payloads/POSAReportI.h"

#include "posa/POSAXml.h"

using platform::XmlNode;

// Refuses by raising, not by returning false: with filter type 1 the bound "12a" raises and the
// setter never assigns it, while other types accept the text as it is.
bool TPOSAReportI::CheckFilterValue(const std::string& v) const
{
    // A date bound is never refused here: the convertor turns an impossible
    // date into day number 0.
    if (static_cast<int>(FilterType) == 1) posa::StrToInt32(v);
    return true;
}

void TPOSAReportI::SetFrom(const std::string& v)
{
    if (CheckFilterValue(v)) From = v;
}

void TPOSAReportI::SetTo(const std::string& v)
{
    if (CheckFilterValue(v)) To = v;
}

XmlNode TPOSAReportI::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    if (const XmlNode report = data.firstChild("report"); report && report.hasAttribute("type"))
        ReportType = StrToPOSAReportIType(posa::ShortStr(report.attribute("type")));
    if (const XmlNode filter = data.firstChild("filter"); filter && filter.hasAttribute("type")) {
        // Must come before the bounds, or they would be tested against the previous type. A filter
        // without a `type` attribute is skipped together with its bounds.
        FilterType = StrToPOSAReportIFilterType(posa::ShortStr(filter.attribute("type")));
        if (const XmlNode from = filter.firstChild("from")) SetFrom(posa::ShortStr(from.text()));
        if (const XmlNode to = filter.firstChild("to")) SetTo(posa::ShortStr(to.text()));
    }
    return data;
}

XmlNode TPOSAReportI::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    data.appendElement("report").setAttribute("type", POSAWireName(ReportType));
    XmlNode filter = data.appendElement("filter");
    filter.setAttribute("type", POSAWireName(FilterType));
    posa::AppendText(filter, "from", From);
    posa::AppendText(filter, "to", To);
    return data;
}
