#pragma once
// The author message block of every POSA document: who sent it, when, and
// where the answer is to be delivered.
#include <cstdint>
#include <string>

#include "library/PREVDtTm.h"
#include "platform/XmlDom.h"

class TPOSAAuthorMessage {
public:
    std::int32_t Time = 0;          // seconds of the day of the author's stamp
    std::string AuthorName;         // authorName
    std::string AuthorId;           // authorId: identifies the calling application
    std::string ResponseFileName;   // responseFileName: empty when none
    TDayNumber Date = 0;            // date of the author's stamp, 0 for none

    // Reads the `authorMessage` child of `parent`; gives that element, or a
    // null node when there is none (fields stay as they were). A `time` whose
    // fields are not numbers raises the conversion error, unless
    // `timeError` is given: then the error text goes there, the stamp stays
    // as it was and the other children are still read, so that the answer
    // can reach its caller.
    platform::XmlNode ReadXml(platform::XmlNode parent, std::string* timeError = nullptr);
    // Appends `authorMessage` to `parent` and gives it.
    platform::XmlNode WriteXml(platform::XmlNode parent) const;

    void SetNow();
    void SetAuthorId(const std::string& value);
    void SetAuthorName(const std::string& value);
    void SetResponseFileName(const std::string& value);
    void SetDate(TDayNumber value) { Date = value; }
    void SetTime(std::int32_t value) { Time = value; }
};
