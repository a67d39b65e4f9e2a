/*
 * Converts the fields of the EkET commands between positional texts and typed members. SetRqFields
 * and SetRsFields take a list of texts and pick each field by its index; GetRqFields and
 * GetRsFields add the members back as pairs of name and text. A coded field is kept as a table
 * index: Coded finds it on the way in, and the matching TEkETUtils function turns it back into its
 * code on the way out. The Add order follows the index order, so a field moved in one method has
 * to move in its partner too.
 */
#include "devices/euroek/eket/EkETCommands.h"

namespace {

using U = TEkETUtils;

// Serves quantities as well as money, since both are held as Currency. Passing '.' here keeps the
// separator the same in every field that goes through it.
std::string Amount(Currency value)
{
    return U::CurrencyToText(value, '.');
}

// A coded field read back from a request line: its index, or the failure of the field.
template <class Find>
int Coded(const std::string& code, Find find, int failureText)
{
    // find has to write the index through its second argument and return false for an unknown
    // code. The caller passes the failure text, so one lookup can report a bad tender type
    // differently from a bad currency.
    int index = 0;
    if (!find(code, index))
        U::Raise(failureText);
    return index;
}

// Indexed("Value", 2) gives "Value[2]". The callers count from 0 over the repeated fields alone,
// not over the fixed ones before them.
std::string Indexed(const char* pattern, int position)
{
    return std::string(pattern) + "[" + std::to_string(position) + "]";
}

}  // namespace

// --- GETDEVINFO ---

void TEkETGetDeviceInfoCommandRsData::SetRsFields(const TEkETValues& values)
{
    devType = FieldAt(values, 0);
    countryID = FieldAt(values, 1);
    swVersion = FieldAt(values, 2);
    protocolVersion = FieldAt(values, 3);
    fiscalType = FieldAt(values, 4);
    serialNum = FieldAt(values, 5);
}

void TEkETGetDeviceInfoCommandRsData::GetRsFields(TEkETCommandDataList& list) const
{
    list.Add("devType", devType);
    list.Add("countryID", countryID);
    list.Add("swVersion", swVersion);
    list.Add("protocolVersion", protocolVersion);
    list.Add("fiscalType", fiscalType);
    list.Add("serialNum", serialNum);
}

// --- MAKEREPORT ---

void TEkETMakeReportCommandRqData::SetRqFields(const TEkETValues& values)
{
    // Both names are checked against their tables here, so an unknown one is reported while the
    // line is read and not later when the list is built.
    reportName = Coded(FieldAt(values, 0), U::FindReportName, EkETText::ReportNameParse);
    reportPeriodicity = Coded(FieldAt(values, 1), U::FindReportPeriodicity, EkETText::PeriodicityParse);
}

void TEkETMakeReportCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("reportName", U::ReportNameCode(reportName));
    list.Add("reportPeriodicity", U::ReportPeriodicityCode(reportPeriodicity));
}

// --- GETFISCALINFO ---

void TEkETGetFiscalInfoCommandRsData::SetRsFields(const TEkETValues& values)
{
    // The values start after the return code, so index 0 is already the receipt status.
    receiptStatus = Coded(FieldAt(values, 0), U::FindReceiptStatus, EkETText::ReceiptStatusParse);
    receiptNumber = FieldAt(values, 1);
    receiptID = FieldAt(values, 2);
    // The error texts are an optional tail. An answer of three fields skips the block below, and
    // without this clearing a reused object would keep the error of an earlier answer.
    errorCode.clear();
    errorDescription.clear();
    if (values.size() >= 4) {
        errorCode = FieldAt(values, 3);
        errorDescription = FieldAt(values, 4);
    }
}

void TEkETGetFiscalInfoCommandRsData::GetRsFields(TEkETCommandDataList& list) const
{
    // Only the return code carries a description in the log; the status is its letter.
    list.Add("receiptStatus", U::ReceiptStatusCode(receiptStatus));
    list.Add("receiptNumber", receiptNumber);
    list.Add("receiptID", receiptID);
    // Added even when the answer had no error part, then as empty texts, so the list has five
    // entries either way.
    list.Add("errorCode", errorCode);
    list.Add("errorDescription", errorDescription);
}

// --- DUPLICATE ---

void TEkETDuplicateCommandRsData::SetRsFields(const TEkETValues& values)
{
    reportNum = FieldAt(values, 0);
    receiptNum = FieldAt(values, 1);
}

void TEkETDuplicateCommandRsData::GetRsFields(TEkETCommandDataList& list) const
{
    list.Add("reportNum", reportNum);
    list.Add("receiptNum", receiptNum);
}

// --- SETHEAD, GETREC, SETREC ---

void TEkETSetHeaderCommandRqData::SetRqFields(const TEkETValues& values)
{
    tableName = FieldAt(values, 0);
    // Everything after the table name is a column. The size test is needed because begin() + 1 on
    // an empty list would step past its end; without columns the range is empty and so is Members.
    // Example: "T", "A", "B" gives tableName "T" and Members "A", "B".
    Members.assign(values.size() > 1 ? values.begin() + 1 : values.end(), values.end());
}

void TEkETSetHeaderCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("tableName", tableName);
    for (std::size_t i = 0; i < Members.size(); ++i)
        list.Add(Indexed("memberName", static_cast<int>(i)), Members[i]);
}

void TEkETGetRecordCommandRqData::SetRqFields(const TEkETValues& values)
{
    tableName = FieldAt(values, 0);
    recordID = FieldAt(values, 1);
}

void TEkETGetRecordCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("tableName", tableName);
    list.Add("recordID", recordID);
}

// The answer has no fixed fields, so the names come from the position alone; an empty record adds
// nothing.
void TEkETGetRecordCommandRsData::GetRsFields(TEkETCommandDataList& list) const
{
    for (std::size_t i = 0; i < Values.size(); ++i)
        list.Add(Indexed("Value", static_cast<int>(i)), Values[i]);
}

void TEkETSetRecordCommandRqData::SetRqFields(const TEkETValues& values)
{
    tableName = FieldAt(values, 0);
    recordID = FieldAt(values, 1);
    // Two fixed fields come first here, against one in SETHEAD, and begin() + 2 would be out of
    // range for a list of zero or one. Example: "T", "5", "a", "b" leaves "a" and "b", which
    // GetRqFields lists as Value[0] and Value[1].
    Values.assign(values.size() > 2 ? values.begin() + 2 : values.end(), values.end());
}

void TEkETSetRecordCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("tableName", tableName);
    list.Add("recordID", recordID);
    for (std::size_t i = 0; i < Values.size(); ++i)
        list.Add(Indexed("Value", static_cast<int>(i)), Values[i]);
}

// --- SALEITEM, RETURNITEM ---

void TEkETItemCommandRqData::SetRqFields(const TEkETValues& values)
{
    description = FieldAt(values, 0);
    unitPrice = U::TextToCurrency(FieldAt(values, 1));
    vatID = static_cast<std::uint8_t>(U::TextToInt64(FieldAt(values, 2)));
    // This lookup takes a number and not a code text, so Coded cannot serve and its steps are
    // spelled out. The member keeps the table index, not the number read from the line.
    int regulation = 0;
    if (!U::FindSpecialRegulation(static_cast<int>(U::TextToInt64(FieldAt(values, 3))), regulation))
        U::Raise(EkETText::SpecialRegulationParse);
    specialRegulation = static_cast<std::uint8_t>(regulation);
    itemType = Coded(FieldAt(values, 4), U::FindItemType, EkETText::ItemTypeParse);
    quantity = U::TextToCurrency(FieldAt(values, 5));
    qOperator = Coded(FieldAt(values, 6), U::FindQOperator, EkETText::QOperatorParse);
    quantity2 = U::TextToCurrency(FieldAt(values, 7));
    unitName = FieldAt(values, 8);
}

void TEkETItemCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("description", description);
    list.Add("unitPrice", Amount(unitPrice));
    // std::to_string promotes the std::uint8_t to int, so vatID 3 becomes "3" and not the
    // character with that code.
    list.Add("vatID", std::to_string(vatID));
    // Turns the index back into the number SetRqFields looked up; adding the member itself would
    // list the table position instead.
    list.Add("specialRegulation", std::to_string(U::SpecialRegulationValue(specialRegulation)));
    list.Add("itemType", U::ItemTypeCode(itemType));
    list.Add("quantity", Amount(quantity));
    list.Add("qOperator", U::QOperatorCode(qOperator));
    list.Add("quantity2", Amount(quantity2));
    list.Add("unitName", unitName);
}

// --- PRICEADJUST ---

void TEkETPriceAdjustCommandRqData::SetRqFields(const TEkETValues& values)
{
    adjustType = Coded(FieldAt(values, 0), U::FindAdjustType, EkETText::AdjustTypeParse);
    adjustStyle = Coded(FieldAt(values, 1), U::FindAdjustStyle, EkETText::AdjustStyleParse);
    amount = U::TextToCurrency(FieldAt(values, 2));
}

void TEkETPriceAdjustCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("adjustType", U::AdjustTypeCode(adjustType));
    list.Add("adjustStyle", U::AdjustStyleCode(adjustStyle));
    list.Add("amount", Amount(amount));
}

// --- PAYMENT ---

void TEkETPaymentAlt1CommandRqData::SetRqFields(const TEkETValues& values)
{
    // The amount comes before tender and currency here, while MEDIUMOUT has its value after them.
    amount = U::TextToCurrency(FieldAt(values, 0));
    tenderType = Coded(FieldAt(values, 1), U::FindTenderType, EkETText::TenderTypeParse);
    currency = Coded(FieldAt(values, 2), U::FindCurrency, EkETText::CurrencyParse);
    cardNumber = FieldAt(values, 3);
}

void TEkETPaymentAlt1CommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("amount", Amount(amount));
    list.Add("tenderType", U::TenderTypeCode(tenderType));
    list.Add("currency", U::CurrencyCode(currency));
    list.Add("cardNumber", cardNumber);
}

// --- REGISTERINVOICE, RETURNINVOICE ---

void TEkETInvoiceCommandRqData::SetRqFields(const TEkETValues& values)
{
    invoiceNum = FieldAt(values, 0);
    invoicePrice = U::TextToCurrency(FieldAt(values, 1));
}

void TEkETInvoiceCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("invoiceNum", invoiceNum);
    list.Add("invoicePrice", Amount(invoicePrice));
}

// --- SETCUSTOMER ---

void TEkETSetCustomerCommandRqData::SetRqFields(const TEkETValues& values)
{
    // The type is looked up in a table; the id itself stays text and is not converted to a number.
    customerIdType = Coded(FieldAt(values, 0), U::FindCustomerIdType, EkETText::CustomerIdTypeParse);
    customerId = FieldAt(values, 1);
}

void TEkETSetCustomerCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("customerIdType", U::CustomerIdTypeCode(customerIdType));
    list.Add("customerId", customerId);
}

// --- SETPARAGON ---

void TEkETSetParagonCommandRqData::SetRqFields(const TEkETValues& values)
{
    paragonNumber = FieldAt(values, 0);
    // Date and time are two separate fields with a converter pair each, so a change to one format
    // has to be made in both its TextTo function and its ToText function.
    paragonDate = U::TextToParagonDate(FieldAt(values, 1));
    paragonTime = U::TextToParagonTime(FieldAt(values, 2));
}

void TEkETSetParagonCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("paragonNumber", paragonNumber);
    list.Add("paragonDate", U::ParagonDateToText(paragonDate));
    list.Add("paragonTime", U::ParagonTimeToText(paragonTime));
}

// --- MEDIUMIN, MEDIUMOUT ---

void TEkETMediumInCommandRqData::SetRqFields(const TEkETValues& values)
{
    value = U::TextToCurrency(FieldAt(values, 0));
    name = FieldAt(values, 1);
    reason = FieldAt(values, 2);
}

void TEkETMediumInCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("value", Amount(value));
    list.Add("name", name);
    list.Add("reason", reason);
}

void TEkETMediumOutCommandRqData::SetRqFields(const TEkETValues& values)
{
    // The tender and currency tables are the ones PAYMENT uses, so a new entry there affects both
    // commands.
    tenderType = Coded(FieldAt(values, 0), U::FindTenderType, EkETText::TenderTypeParse);
    currency = Coded(FieldAt(values, 1), U::FindCurrency, EkETText::CurrencyParse);
    value = U::TextToCurrency(FieldAt(values, 2));
    name = FieldAt(values, 3);
    reason = FieldAt(values, 4);
}

void TEkETMediumOutCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("tenderType", U::TenderTypeCode(tenderType));
    list.Add("currency", U::CurrencyCode(currency));
    list.Add("value", Amount(value));
    list.Add("name", name);
    list.Add("reason", reason);
}

// --- BEGINRECEIPT ---

void TEkETBeginReceiptCommandRqData::SetRqFields(const TEkETValues& values)
{
    ecrMode = Coded(FieldAt(values, 0), U::FindEcrMode, EkETText::EcrModeParse);
    receiptType = Coded(FieldAt(values, 1), U::FindReceiptType, EkETText::ReceiptTypeParse);
    originalRefID = FieldAt(values, 2);
}

void TEkETBeginReceiptCommandRqData::GetRqFields(TEkETCommandDataList& list) const
{
    list.Add("ecrMode", U::EcrModeCode(ecrMode));
    list.Add("receiptType", U::ReceiptTypeCode(receiptType));
    list.Add("originalRefID", originalRefID);
}
