/*
 * Reads and writes the `paragon` element, whose single `issueDate` text is split into a day number
 * and a time on reading and joined again on writing.
 */
#include "posa/payloads/POSAParagon.h"

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

XmlNode TPOSAParagon::ReadXml(XmlNode parent)
{
    const XmlNode paragon = parent.firstChild("paragon");
    if (!paragon) return {};
    posa::ReadChildShort(paragon, "number", Number);
    if (const XmlNode issue = paragon.firstChild("issueDate")) {
        // The library call fills both halves through references, and the fields are set only after
        // it returns; the cast brings the time to the field's 32-bit type.
        TDayNumber date = 0;
        TTimeValue time = 0;
        XMLStrToDayTime(posa::ShortStr(issue.text()), date, time);
        IssueDate = date;
        IssueTime = static_cast<std::int32_t>(time);
    }
    return paragon;
}

XmlNode TPOSAParagon::WriteXml(XmlNode parent) const
{
    if (!parent) return {};
    XmlNode paragon = parent.appendElement("paragon");
    posa::AppendText(paragon, "number", Number);
    posa::AppendText(paragon, "issueDate", DayTimeToXMLStr(IssueDate, IssueTime));
    return paragon;
}
