/*
 * Converts between the fields of the eFT4000 commands and their bytes. For an answer,
 * SplitResponse cuts the raw text into parts, SetRsFields takes them in that same order, and
 * GetRsFields lists the result by name; the cutting and taking orders must therefore change
 * together. Requests go the other way, from typed values to text fields and a code suffix.
 */
#include "devices/eft4000/EFT4000Commands.h"

#include "library/PREVDtTm.h"

#include <cstdio>

namespace {

// Indexed by the numeric value of OdberatelIdType, so the order follows that type and not the
// digits.
constexpr const char* OdberatelSuffixes[] = {"^c4", "^c1", "^c3", "^c2"};

}  // namespace

void TEFT4000StavovaInfoICommandRsData::SplitResponse(const std::string& raw, devstack::TParts& parts,
                                                      std::string& rest) const
{
    std::string field, remainder = raw;
    // Return code, length and serial number take 1, 2 and 4 bytes; what follows stays together as
    // the unparsed part. Empty fields are not added, so a short answer gives fewer parts.
    for (std::size_t length : {std::size_t(1), std::size_t(2), std::size_t(4)}) {
        std::string next;
        CutField(remainder, 1, length, field, next);
        if (!field.empty())
            parts.push_back(field);
        remainder = next;
    }
    if (!remainder.empty())
        parts.push_back(remainder);
    rest.clear();
}

void TEFT4000StavovaInfoICommandRsData::SetRsFields(const devstack::TParts& parts)
{
    devstack::TParts p = parts;
    NoParts = p.empty();
    ReturnCode = TakeFirstPart(p);
    LengthField = TakeFirstPart(p);
    FiskalMemorySerial = devstack::SerialFromBytes(TakeFirstPart(p));
    Unparsed = TakeFirstPart(p);
}

void TEFT4000StavovaInfoICommandRsData::GetRsFields(TEFT4000CommandDataList& list) const
{
    list.Add("ReturnCode", ReturnCode, {}, {});
    // The readable value is the whole answer: return code and length field add 3 bytes, so a
    // length of 10 shows 13.
    list.Add("dataLength", LengthField, {}, std::to_string(GetDataLength() + 3));
    list.Add("fiskalMemorySerial", devstack::SerialBytes(FiskalMemorySerial), {}, FiskalMemorySerial);
    list.Add("unparsed", Unparsed, {}, Unparsed);
}

void TEFT4000InfoFileICommandRsData::SplitResponse(const std::string& raw, devstack::TParts& parts,
                                                   std::string& rest) const
{
    devstack::SplitInfoLines(raw, LineCount, 4, parts, rest);
}

void TEFT4000InfoFileICommandRsData::SetRsFields(const devstack::TParts& parts)
{
    devstack::TParts p = parts;
    // Measured before the parts are taken out below, otherwise the first four would be missing.
    ExpectedLength = devstack::JoinedLength(p);
    StavDokladu = TakeFirstPart(p);
    UID = TakeFirstPart(p);
    OKP = TakeFirstPart(p);
    BillNumber = TakeFirstPart(p);
    Unparsed.clear();
    // IsSuccess depends on this text: an answer with nothing after the four named lines is not a
    // success.
    for (const auto& part : p)
        Unparsed += part;
}

void TEFT4000InfoFileICommandRsData::GetRsFields(TEFT4000CommandDataList& list) const
{
    list.Add("StavDokladu", StavDokladu, {}, StavDokladu);
    list.Add("UID", UID, {}, UID);
    list.Add("OKP", OKP, {}, OKP);
    list.Add("BillNumber", BillNumber, {}, BillNumber);
}

std::string TEFT4000InfoFileICommandRsData::GetDocumentId() const
{
    if (UID.empty() || UID == "OFFLINE" || UID == "NONE")
        return OKP;
    return UID;
}

void TEFT4000ParagonCommandRqData::GetRqFields(TEFT4000CommandDataList& list) const
{
    std::uint16_t day = 0, month = 0, year = 0;
    DecodeDayNumber(IssueDate, day, month, year);
    char date[16];
    std::snprintf(date, sizeof date, "%04u%02u%02u", unsigned(year), unsigned(month), unsigned(day));
    std::uint16_t hours = 0, minutes = 0, seconds = 0;
    DecodeTimeValue(IssueTime, tuSeconds, hours, minutes, seconds, false);
    char time[16];
    // An hour of 24 is written as 00, keeping six digits: 9:05:07 gives 090507.
    std::snprintf(time, sizeof time, "%02u%02u%02u", unsigned(hours % 24), unsigned(minutes), unsigned(seconds));
    const std::string number = EFT4000Family::RequestText(Number);
    list.Add("dateOfIssueDate", date, {}, date);
    list.Add("timeOfIssueDate", time, {}, time);
    list.Add("number", number, {}, number);
}

std::string TEFT4000SaleOdberatelCommandRqData::GetCodeSuffix() const
{
    // The unsigned cast turns a negative value into a large one, so one comparison sends anything
    // outside the table to the first suffix.
    const auto i = static_cast<unsigned>(OdberatelIdType);
    return i < std::size(OdberatelSuffixes) ? OdberatelSuffixes[i] : OdberatelSuffixes[0];
}
