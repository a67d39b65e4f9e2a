#include "devices/fm4000/FT4000Commands.h"

namespace {

// Four big-endian bytes of a ten-digit serial text; empty for an empty text.
std::string SerialBytes(const std::string& decimal)
{
    if (decimal.empty())
        return {};
    const auto v = static_cast<std::uint32_t>(std::stoull(decimal));
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Parts' lengths plus CR LF between them; 1 without parts, so that nothing fits.
std::int32_t JoinedLength(const devstack::TParts& parts)
{
    if (parts.empty())
        return 1;
    std::size_t length = 2 * (parts.size() - 1);
    for (const auto& part : parts)
        length += part.size();
    return static_cast<std::int32_t>(length);
}

}  // namespace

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
    if (!rest.empty())
        parts.push_back(rest);
    rest.clear();
}

void TFT4000StavovaInfoICommandRsData::SetRsFields(const devstack::TParts& parts)
{
    devstack::TParts p = parts;
    NoParts = p.empty();
    LengthField = TakeFirstPart(p);
    FiskalMemorySerial = devstack::SerialFromBytes(TakeFirstPart(p));
    Unparsed = TakeFirstPart(p);
}

void TFT4000StavovaInfoICommandRsData::GetRsFields(TFT4000CommandDataList& list) const
{
    list.Add("dataLength", LengthField, {}, std::to_string(GetDataLength()));
    list.Add("fiskalMemorySerial", SerialBytes(FiskalMemorySerial), {}, FiskalMemorySerial);
    list.Add("unparsed", Unparsed, {}, Unparsed);
}

void TFT4000InfoFileICommandRsData::SplitResponse(const std::string& raw, devstack::TParts& parts,
                                                  std::string& rest) const
{
    devstack::TParts lines;
    devstack::SplitText(raw, "\r\n", lines);
    if (lines.size() != LineCount) {
        rest = raw;
        return;
    }
    std::string tail;
    for (std::size_t i = 3; i < lines.size(); ++i)
        tail += (i > 3 ? "\r\n" : "") + lines[i];
    parts = {lines[0], lines[1], lines[2], tail};
    rest.clear();
}

void TFT4000InfoFileICommandRsData::SetRsFields(const devstack::TParts& parts)
{
    devstack::TParts p = parts;
    ExpectedLength = JoinedLength(p);
    IdFiskTlaciarne = TakeFirstPart(p);
    PoradoveCisloPoklDokl = TFT4000Utils::TryStrToInt(TakeFirstPart(p));
    PoradoveCisloReportZ = TFT4000Utils::TryStrToInt(TakeFirstPart(p));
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
