/*
 * Turns the data of each ProFis command into a list of named text fields, and the fields of an
 * answer back into values. The Add helpers fix how a type is written, so a GetRqFields method only
 * chooses the helper and the order. No field is skipped for being empty or zero, which keeps the
 * later ones at their position. Answers come as bare strings and are assigned by position alone.
 */
#include "devices/efox/profis/PfCommands.h"

#include "deviceedge/DeviceText.h"

namespace {

void AddInt(TPfCommandDataList& list, const char* name, std::int32_t value)
{
    list.push_back({name, std::to_string(value), {}});
}
void AddText(TPfCommandDataList& list, const char* name, const std::string& value)
{
    list.push_back({name, TPfUtils::TextField(value), {}});
}
// The cut comes after TextField, so the limit applies to the text in its final form, counted by
// the rules of the given code page.
void AddLimitedText(TPfCommandDataList& list, const char* name, const std::string& value, std::size_t limit,
                    std::uint8_t codePage)
{
    list.push_back({name, devcommon::FirstChars(TPfUtils::TextField(value), limit, codePage), {}});
}
void AddPrice(TPfCommandDataList& list, const char* name, Currency value)
{
    list.push_back({name, TPfUtils::FormatPrice(value), {}});
}
// Prices and quantities share the Currency type, so the compiler does not notice if the two
// helpers are swapped; only the text format would differ.
void AddQuantity(TPfCommandDataList& list, const char* name, Currency value)
{
    list.push_back({name, TPfUtils::FormatQuantity(value), {}});
}
void AddBool(TPfCommandDataList& list, const char* name, bool value)
{
    // PfBoolTexts must hold the text for false at index 0 and for true at index 1.
    list.push_back({name, PfBoolTexts[value ? 1 : 0], {}});
}

}  // namespace

void TPfPropertyRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "propertyID", propertyID);
}

void TPfSetPropertyRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "propertyID", propertyID);
    AddText(list, "data", data);
}

void TPfDisplayTextAtRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "Row", Row);
    AddInt(list, "Column", Column);
    AddText(list, "Data", Data);
}

void TPfOpenDrawerRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "Drawer", Drawer);
}

// The points travel as text: a ddmmyyyy0000 date as FormatReportDate makes it, such as
// 010320240000, would lose its leading zero as a number and would not fit an int32.
void TPfPrintReportRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "ReportType", ReportType);
    AddInt(list, "PrintoutType", PrintoutType);
    AddText(list, "StartPoint", StartPoint);
    AddText(list, "EndPoint", EndPoint);
}

void TPfExportJournalRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "JournalType", JournalType);
    AddInt(list, "ExportType", ExportType);
}

void TPfClearJournalRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "JournalType", JournalType);
}

// OptArg is listed even when it is 0, so the command has two fields whatever the data item.
void TPfGetDataRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "DataItem", DataItem);
    AddInt(list, "OptArg", OptArg);
}

void TPfSetPaymentTypeRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "PaymentID", PaymentID);
    AddText(list, "PaymentName", PaymentName);
}

void TPfBeginFiscalReceiptRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "FiscalReceiptType", FiscalReceiptType);
    AddText(list, "TransactionID", TransactionID);
}

void TPfEndFiscalReceiptRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddBool(list, "Separation", Separation);
}

void TPfPrintRecCashRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddPrice(list, "Amount", Amount);
    AddInt(list, "PaymentID", PaymentID);
}

// Description and UnitName are each cut to their own limit, both in the code page set on this
// object, so CodePage and the limits must be filled before the fields are read. PreLine and
// PostLine are not cut.
void TPfPrintRecItemRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddLimitedText(list, "Description", Description, DescriptionLimit, CodePage);
    AddPrice(list, "Price", Price);
    AddQuantity(list, "Quantity", Quantity);
    AddInt(list, "VatID", VatID);
    AddPrice(list, "UnitPrice", UnitPrice);
    AddLimitedText(list, "UnitName", UnitName, UnitNameLimit, CodePage);
    AddText(list, "PreLine", PreLine);
    AddText(list, "PostLine", PostLine);
}

void TPfPrintRecItemAdjustmentRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "AdjustmentType", AdjustmentType);
    AddText(list, "Description", Description);
    AddPrice(list, "Amount", Amount);
    AddInt(list, "VatID", VatID);
    AddText(list, "PreLine", PreLine);
    AddText(list, "PostLine", PostLine);
}

void TPfPrintRecTotalRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddPrice(list, "Total", Total);
    AddPrice(list, "Payment", Payment);
    AddText(list, "Description", Description);
    AddText(list, "PreLine", PreLine);
    AddText(list, "PostLine", PostLine);
}

// Nothing here shortens Message; a line length has to be applied beforehand, as AddNoteLines does
// for notes.
void TPfPrintRecMessageRqData::GetRqFields(TPfCommandDataList& list) const
{
    AddInt(list, "MessageType", MessageType);
    AddText(list, "Message", Message);
}

// Field 0 is the id and field 1 the data, so the caller must pass the answer's fields without
// anything in front of them.
void TPfGetPropertyRsData::SetRsFields(const std::vector<std::string>& fields)
{
    propertyID = TPfUtils::ParseInt(PfGetPart(fields, 0));
    data = PfGetPart(fields, 1);
}

// Lists the answer's data as it was received, without the TextField step that request texts go
// through.
void TPfGetPropertyRsData::GetRsFields(TPfCommandDataList& list) const
{
    list.push_back({"propertyID", std::to_string(propertyID), {}});
    list.push_back({"data", data, {}});
}

// This answer has no id in front, so the data is field 0 here, not field 1 as in the property
// answer.
void TPfGetDataRsData::SetRsFields(const std::vector<std::string>& fields)
{
    data = PfGetPart(fields, 0);
}

void TPfGetDataRsData::GetRsFields(TPfCommandDataList& list) const
{
    list.push_back({"data", data, {}});
}
