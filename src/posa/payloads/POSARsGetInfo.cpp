/*
 * Converts the device description between typed fields and child elements of `data`. Reading goes
 * field by field, and the numbers and the ready flag travel as integer text. Both directions must
 * keep the same element names.
 */
#include "posa/payloads/POSARsGetInfo.h"

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

namespace {
// An absent child leaves the field as it was, so the zero set in the class remains for a number
// the device did not send.
void ReadInt(XmlNode data, const char* name, std::int32_t& field)
{
    if (const XmlNode child = data.firstChild(name)) field = posa::StrToInt32(child.text());
}
}  // namespace

XmlNode TPOSARsGetInfo::ReadData(XmlNode responseElement)
{
    const XmlNode data = FindDataElement(responseElement);
    if (!data) return {};
    // The flag is an integer on the wire, not a word, so it passes through StrToInt32 before
    // IntToBool; WriteData reverses this with BoolToInt.
    if (const XmlNode ready = data.firstChild("ready")) Ready = IntToBool(posa::StrToInt32(ready.text()));
    ReadInt(data, "hwTypeCode", HwTypeCode);
    posa::ReadChildShort(data, "hwManufacturer", HwManufacturer);
    posa::ReadChildShort(data, "hwName", HwName);
    posa::ReadChildShort(data, "hwSerialNumber", HwSerialNumber);
    ReadInt(data, "hwDisplayLinesCount", HwDisplayLinesCount);
    ReadInt(data, "hwDisplayLineCharsCount", HwDisplayLineCharsCount);
    return data;
}

XmlNode TPOSARsGetInfo::WriteData(XmlNode responseElement) const
{
    // The order of the calls below fixes the order of the elements; it differs from the order of
    // the fields in the class.
    XmlNode data = CreateDataElement(responseElement);
    posa::AppendText(data, "ready", std::to_string(BoolToInt(Ready)));
    posa::AppendText(data, "hwTypeCode", std::to_string(HwTypeCode));
    posa::AppendText(data, "hwManufacturer", HwManufacturer);
    posa::AppendText(data, "hwName", HwName);
    posa::AppendText(data, "hwSerialNumber", HwSerialNumber);
    posa::AppendText(data, "hwDisplayLinesCount", std::to_string(HwDisplayLinesCount));
    posa::AppendText(data, "hwDisplayLineCharsCount", std::to_string(HwDisplayLineCharsCount));
    return data;
}
