/*
 * Maps the members of each command's field sets to positions on the line. Request sets turn
 * amounts and ordinals into text while the list is built, and pass free texts through Text. Answer
 * sets keep the received text unchanged. Where an answer set reads fixed indexes, its SetRsFields
 * and GetRsFields must keep the same order, or the logged line would differ from the answer.
 */
#include "devices/euro/et/ETCommands.h"

namespace {

// A text the system puts into a request line: never a TAB, CR or LF of its own.
std::string Text(const std::string& text)
{
    // A TAB inside a value would shift the fields after it, and an LF would end the line early.
    return TETUtils::FieldText(text);
}

}  // namespace

void TETGetDeviceInfoCommandRsData::SetRsFields(const TETFieldTexts& fields)
{
    // Index 0 is the field after the return code. Fields that a shorter answer lacks are
    // overwritten with empty text, so nothing stays from an earlier answer.
    devType = GetFieldText(fields, 0);
    countryID = GetFieldText(fields, 1);
    swVersion = GetFieldText(fields, 2);
    protocolVersion = GetFieldText(fields, 3);
    fiscalType = GetFieldText(fields, 4);
    serialNum = GetFieldText(fields, 5);
}

void TETGetDeviceInfoCommandRsData::GetRsFields(TETCommandDataList& list) const
{
    list.Add("devType", devType);
    list.Add("countryID", countryID);
    list.Add("swVersion", swVersion);
    list.Add("protocolVersion", protocolVersion);
    list.Add("fiscalType", fiscalType);
    list.Add("serialNum", serialNum);
}

void TETMakeReportCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    list.Add("reportName", TETUtils::GetReportNameLetter(reportName));
    list.Add("reportPeriodicity", TETUtils::GetReportPeriodicityLetter(reportPeriodicity));
}

void TETFiscalNumbersRsData::SetRsFields(const TETFieldTexts& fields)
{
    reportNum = GetFieldText(fields, 0);
    receiptNum = GetFieldText(fields, 1);
}

void TETFiscalNumbersRsData::GetRsFields(TETCommandDataList& list) const
{
    list.Add("reportNum", reportNum);
    list.Add("receiptNum", receiptNum);
}

void TETSetHeaderCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    list.Add("tableName", Text(tableName));
    // The numbered names such as "memberName[0]" appear in the log only; the line carries the bare
    // member texts.
    for (std::size_t i = 0; i < Members.size(); ++i)
        list.Add("memberName[" + std::to_string(i) + "]", Text(Members[i]));
}

void TETRecordCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    list.Add("tableName", Text(tableName));
    list.Add("recordID", Text(recordID));
}

std::string TETGetRecordCommandRsData::GetValue(int index) const
{
    return GetFieldText(Values, index);
}

void TETGetRecordCommandRsData::GetRsFields(TETCommandDataList& list) const
{
    // These values came from a line already split at its TABs, so they are listed as received,
    // without Text.
    for (std::size_t i = 0; i < Values.size(); ++i)
        list.Add("Value[" + std::to_string(i) + "]", Values[i]);
}

void TETSetRecordCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    // The base fields must come first: table T, record 1 and values A and B go out in the order T,
    // 1, A, B.
    TETRecordCommandRqData::GetRqFields(list);
    for (std::size_t i = 0; i < Values.size(); ++i)
        list.Add("Value[" + std::to_string(i) + "]", Text(Values[i]));
}

void TETItemCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    // All eight fields are sent even when zero or empty, since a skipped one would move those
    // behind it.
    list.Add("description", Text(description));
    list.Add("unitPrice", TETUtils::FormatAmount(unitPrice));
    // The uint8_t is promoted to int here, so 2 is written as the digit "2" and not as a control
    // character.
    list.Add("vatID", std::to_string(vatID));
    list.Add("itemType", TETUtils::GetItemTypeLetter(itemType));
    list.Add("quantity", TETUtils::FormatAmount(quantity));
    list.Add("qOperator", TETUtils::GetQuantityOperatorLetter(qOperator));
    list.Add("quantity2", TETUtils::FormatAmount(quantity2));
    list.Add("unitName", Text(unitName));
}

void TETPriceAdjustCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    list.Add("adjustType", TETUtils::GetAdjustTypeLetter(adjustType));
    list.Add("adjustStyle", TETUtils::GetAdjustStyleLetter(adjustStyle));
    list.Add("amount", TETUtils::FormatAmount(amount));
}

void TETPaymentAlt1CommandRqData::GetRqFields(TETCommandDataList& list) const
{
    list.Add("amount", TETUtils::FormatAmount(amount));
    list.Add("tenderType", TETUtils::GetTenderTypeLetter(tenderType));
    list.Add("currency", TETUtils::GetCurrencyLetter(currency));
    // An empty card number still takes its place, and the line then ends with a TAB before the LF.
    list.Add("cardNumber", Text(cardNumber));
}

void TETInvoiceCommandRqData::GetRqFields(TETCommandDataList& list) const
{
    list.Add("invoiceNum", Text(invoiceNum));
    list.Add("invoicePrice", TETUtils::FormatAmount(invoicePrice));
}
