/*
 * Moves the author stamp, the author's identity and the response file name between this object's
 * fields and an `authorMessage` element. The time is one text in the XML but two fields here, a
 * day number and seconds of the day, converted by XMLStrToDayTime and DayTimeToXMLStr.
 */
#include "posa/POSAAuthorMessage.h"

#include <exception>

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

XmlNode TPOSAAuthorMessage::ReadXml(XmlNode parent, std::string* timeError)
{
    const XmlNode author = parent.firstChild("authorMessage");
    if (!author) return {};
    if (const XmlNode time = author.firstChild("time")) {
        TDayNumber date = 0;
        TTimeValue seconds = 0;
        if (timeError) {
            try {
                // Converted into locals first, so an error midway leaves both Date and Time
                // untouched.
                XMLStrToDayTime(posa::ShortStr(time.text()), date, seconds);
                Date = date;
                Time = static_cast<std::int32_t>(seconds);
            } catch (const std::exception& e) {
                *timeError = e.what();
            }
        } else {
            // An error raised here leaves ReadXml at once, so the children below are not read.
            XMLStrToDayTime(posa::ShortStr(time.text()), date, seconds);
            Date = date;
            Time = static_cast<std::int32_t>(seconds);
        }
    }
    posa::ReadChildShort(author, "authorId", AuthorId);
    posa::ReadChildShort(author, "authorName", AuthorName);
    posa::ReadChildShort(author, "responseFileName", ResponseFileName);
    return author;
}

XmlNode TPOSAAuthorMessage::WriteXml(XmlNode parent) const
{
    if (!parent) return {};
    XmlNode author = parent.appendElement("authorMessage");
    posa::AppendText(author, "time", DayTimeToXMLStr(Date, Time));
    posa::AppendText(author, "authorId", AuthorId);
    posa::AppendText(author, "authorName", AuthorName);
    // The element is left out when there is no name, while the time, id and name are passed on
    // even when empty.
    if (!ResponseFileName.empty()) posa::AppendText(author, "responseFileName", ResponseFileName);
    return author;
}

void TPOSAAuthorMessage::SetNow()
{
    Date = TodayDayNumber();
    Time = static_cast<std::int32_t>(CurrentTimeValue(tuSeconds));
}

void TPOSAAuthorMessage::SetAuthorId(const std::string& value) { AuthorId = value; }
void TPOSAAuthorMessage::SetAuthorName(const std::string& value) { AuthorName = value; }
void TPOSAAuthorMessage::SetResponseFileName(const std::string& value) { ResponseFileName = value; }
