/*
 * Cuts raw printer answers into parts, stores the parts in typed fields and lists those fields
 * with a readable text beside the raw value. Parts carry no names, so SetRsFields must take them
 * in the order in which SplitResponse pushed them.
 */
#include "devices/fm4000/FT4000Commands.h"

void TFT4000StavovaInfoICommandRsData::SplitResponse(const std::string& raw, devstack::TParts& parts,
                                                     std::string& rest) const
{
    std::string field, remainder;
    CutField(raw, 1, 2, field, remainder);
    if (!field.empty())
        parts.push_back(field);
    CutField(remainder, 1, 4, field, rest);
    if (!field.empty())
        parts.push_back(field);
    // An answer of 10 bytes gives parts of 2, 4 and 4 bytes; a shorter one gives fewer parts.
    if (!rest.empty())
        parts.push_back(rest);
    // The tail already went out as the last part, so it must not be reported as left over too.
    rest.clear();
}

void TFT4000StavovaInfoICommandRsData::SetRsFields(const devstack::TParts& parts)
{
    devstack::TParts p = parts;
    // Has to be read before the takes below use up the copy; IsSuccess depends on it.
    NoParts = p.empty();
    LengthField = TakeFirstPart(p);
    FiskalMemorySerial = devstack::SerialFromBytes(TakeFirstPart(p));
    Unparsed = TakeFirstPart(p);
}

void TFT4000StavovaInfoICommandRsData::GetRsFields(TFT4000CommandDataList& list) const
{
    list.Add("dataLength", LengthField, {}, std::to_string(GetDataLength()));
    list.Add("fiskalMemorySerial", devstack::SerialBytes(FiskalMemorySerial), {}, FiskalMemorySerial);
    list.Add("unparsed", Unparsed, {}, Unparsed);
}

void TFT4000InfoFileICommandRsData::SplitResponse(const std::string& raw, devstack::TParts& parts,
                                                  std::string& rest) const
{
    devstack::SplitInfoLines(raw, LineCount, 3, parts, rest);
}

void TFT4000InfoFileICommandRsData::SetRsFields(const devstack::TParts& parts)
{
    devstack::TParts p = parts;
    // Measured while all parts are still in the copy.
    ExpectedLength = devstack::JoinedLength(p);
    IdFiskTlaciarne = TakeFirstPart(p);
    PoradoveCisloPoklDokl = TFT4000Utils::TryStrToInt(TakeFirstPart(p));
    PoradoveCisloReportZ = TFT4000Utils::TryStrToInt(TakeFirstPart(p));
    // Lines after the third are joined without a separator. IsSuccess asks for a non-empty result,
    // so an answer with only three parts does not count as success.
    Unparsed.clear();
    for (const auto& part : p)
        Unparsed += part;
}

void TFT4000InfoFileICommandRsData::GetRsFields(TFT4000CommandDataList& list) const
{
    list.Add("IdFiskTlaciarne", IdFiskTlaciarne, {}, IdFiskTlaciarne);
    list.Add("PoradoveCisloPoklDokl", std::to_string(PoradoveCisloPoklDokl), {},
             std::to_string(PoradoveCisloPoklDokl));
    list.Add("PoradoveCisloReportZ", std::to_string(PoradoveCisloReportZ), {},
             std::to_string(PoradoveCisloReportZ));
    list.Add("Unparsed", Unparsed, {}, Unparsed);
}
