/*
 * Pairs the command ids with the data a request carries and the data its answer brings. A request
 * type is filled through its setters or public members, or by SetRqFields from a list of texts,
 * and GetRqFields lists it by field name; an answer type is filled by SetRsFields and then read
 * through its public members. TEkETCommandOf binds both to the id, with TEkETNoRqData or
 * TEkETNoRsData where a side has no fields. Members that stand for a code hold a table index, so
 * they are set by index and not by the code's text.
 */
#pragma once
// The EkET commands the EuroEk registers understand: each with its request
// fields in line order and the answer fields after the return code.
#include "devices/euroek/eket/EkETStack.h"
#include "library/PREVDtTm.h"
#include "platform/Currency.h"

#include <cstdint>
#include <string>
#include <vector>

// --- commands without fields ---

using TEkETConnectCommand = TEkETCommandOf<eketConnect, TEkETNoRqData, TEkETNoRsData>;
using TEkETDisconnectCommand = TEkETCommandOf<eketDisconnect, TEkETNoRqData, TEkETNoRsData>;
using TEkETGetDeviceStateCommand = TEkETCommandOf<eketGetDevState, TEkETNoRqData, TEkETNoRsData>;
using TEkETPaymentAlt2Command = TEkETCommandOf<eketPaymentAlt2, TEkETNoRqData, TEkETNoRsData>;

// --- GETDEVINFO ---

class TEkETGetDeviceInfoCommandRsData : public TEkETCommandRsData {
public:
    void SetRsFields(const TEkETValues& values) override;
    void GetRsFields(TEkETCommandDataList& list) const override;

    // Declared in the order of the answer, indexes 0 to 5. All six stay text, so no number format
    // or table can reject an unfamiliar version or country.
    std::string devType, countryID, swVersion, protocolVersion, fiscalType, serialNum;
};
using TEkETGetDeviceInfoCommand = TEkETCommandOf<eketGetDevInfo, TEkETNoRqData, TEkETGetDeviceInfoCommandRsData>;

// --- MAKEREPORT ---

class TEkETMakeReportCommandRqData : public TEkETCommandRqData {
public:
    // There are no setters: the default index 0 of both members already stands for the codes noted
    // beside them, so a fresh object needs no filling.
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;

    int reportName = 0;         // "FISCAL_Z"
    int reportPeriodicity = 0;  // "DAILY"
};
using TEkETMakeReportCommand = TEkETCommandOf<eketMakeReport, TEkETMakeReportCommandRqData, TEkETNoRsData>;

// --- GETFISCALINFO ---

class TEkETGetFiscalInfoCommandRsData : public TEkETCommandRsData {
public:
    void SetRsFields(const TEkETValues& values) override;
    void GetRsFields(TEkETCommandDataList& list) const override;

    int receiptStatus = 0;  // index of the receipt status table
    // The two error texts stay empty when the answer has fewer than four fields, so an empty
    // errorCode means that the answer brought none.
    std::string receiptNumber, receiptID, errorCode, errorDescription;
};
using TEkETGetFiscalInfoCommand = TEkETCommandOf<eketGetFiscalInfo, TEkETNoRqData, TEkETGetFiscalInfoCommandRsData>;

// --- DUPLICATE ---

class TEkETDuplicateCommandRsData : public TEkETCommandRsData {
public:
    void SetRsFields(const TEkETValues& values) override;
    void GetRsFields(TEkETCommandDataList& list) const override;

    // Both are empty until SetRsFields has read an answer.
    std::string reportNum, receiptNum;
};
using TEkETDuplicateCommand = TEkETCommandOf<eketDuplicate, TEkETNoRqData, TEkETDuplicateCommandRsData>;

// --- SETHEAD, GETREC, SETREC: the register's tables ---

class TEkETSetHeaderCommandRqData : public TEkETCommandRqData {
public:
    // Replaces the table name and the whole column list; columns from an earlier call do not
    // remain.
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetTableName(const std::string& value) { tableName = value; }

    // Members has no setter and is filled directly. Its order counts, as GetRqFields numbers the
    // columns memberName[0], memberName[1] and so on.
    std::string tableName;
    std::vector<std::string> Members;  // the columns that follow, in order
};
using TEkETSetHeaderCommand = TEkETCommandOf<eketSetHead, TEkETSetHeaderCommandRqData, TEkETNoRsData>;

// The address of a record, shared by GETREC and SETREC. The field methods are left to the derived
// types because GETREC ends after these two fields, while SETREC goes on with the values.
class TEkETRecordCommandRqData : public TEkETCommandRqData {
public:
    void SetTableName(const std::string& value) { tableName = value; }
    void SetRecordID(const std::string& value) { recordID = value; }

    std::string tableName, recordID;
};

class TEkETGetRecordCommandRqData : public TEkETRecordCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
};

class TEkETGetRecordCommandRsData : public TEkETCommandRsData {
public:
    // Takes over the complete list, so Values has as many entries as the answer had fields and an
    // earlier record is dropped.
    void SetRsFields(const TEkETValues& values) override { Values = values; }
    void GetRsFields(TEkETCommandDataList& list) const override;
    // Worth checking before Values is indexed: the answer decides the length, and it is 0 until an
    // answer has been read.
    int Count() const { return static_cast<int>(Values.size()); }

    std::vector<std::string> Values;
};
using TEkETGetRecordCommand = TEkETCommandOf<eketGetRec, TEkETGetRecordCommandRqData, TEkETGetRecordCommandRsData>;

class TEkETSetRecordCommandRqData : public TEkETRecordCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;

    // Filled directly, as there is no setter; the entries follow the record id in this order. The
    // caller of BuildSetTaxPrintModeTalk adds its value here before the talk runs.
    std::vector<std::string> Values;
};
using TEkETSetRecordCommand = TEkETCommandOf<eketSetRec, TEkETSetRecordCommandRqData, TEkETNoRsData>;

// --- SALEITEM, RETURNITEM ---

class TEkETItemCommandRqData : public TEkETCommandRqData {
public:
    // One layout of nine fields for sale and return, so a change here alters both commands.
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;

    void SetDescription(const std::string& value) { description = value; }
    void SetUnitPrice(Currency value) { unitPrice = value; }
    void SetVatID(std::uint8_t value) { vatID = value; }
    // Expects the table index, not the regulation's number, which GetRqFields obtains through
    // SpecialRegulationValue.
    void SetSpecialRegulation(std::uint8_t value) { specialRegulation = value; }
    void SetItemType(int value) { itemType = value; }
    void SetQuantity(Currency value) { quantity = value; }
    void SetQOperator(int value) { qOperator = value; }
    void SetQuantity2(Currency value) { quantity2 = value; }
    void SetUnitName(const std::string& value) { unitName = value; }

    std::string description;
    Currency unitPrice;
    // Listed as the number it is, unlike specialRegulation below, which is translated through a
    // table first.
    std::uint8_t vatID = 0;
    std::uint8_t specialRegulation = 0;  // index of the special regulation table
    int itemType = 0;
    Currency quantity;
    // An index as well, placed between the two quantities in the field order.
    int qOperator = 0;
    Currency quantity2;
    std::string unitName;
};
// Adds nothing to the shared fields but is a type of its own, so code written for sale data does
// not accept return data, while code taking the base class accepts both.
class TEkETSaleItemCommandRqData : public TEkETItemCommandRqData {};
class TEkETReturnItemCommandRqData : public TEkETItemCommandRqData {};
using TEkETSaleItemCommand = TEkETCommandOf<eketSaleItem, TEkETSaleItemCommandRqData, TEkETNoRsData>;
using TEkETReturnItemCommand = TEkETCommandOf<eketReturnItem, TEkETReturnItemCommandRqData, TEkETNoRsData>;

// --- PRICEADJUST ---

class TEkETPriceAdjustCommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetAdjustType(int value) { adjustType = value; }
    void SetAdjustStyle(int value) { adjustStyle = value; }
    void SetAmount(Currency value) { amount = value; }

    // Type and style are indexes of two separate tables, so the same number stands for different
    // things in each.
    int adjustType = 0;
    int adjustStyle = 0;
    Currency amount;
};
using TEkETPriceAdjustCommand = TEkETCommandOf<eketPriceAdjust, TEkETPriceAdjustCommandRqData, TEkETNoRsData>;

// --- PAYMENT with fields ---

class TEkETPaymentAlt1CommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetAmount(Currency value) { amount = value; }
    void SetTenderType(int value) { tenderType = value; }
    void SetCurrency(int value) { currency = value; }
    void SetCardNumber(const std::string& value) { cardNumber = value; }

    Currency amount;
    // The index belongs to the tender table MEDIUMOUT also uses, so the same number names the same
    // tender in both commands.
    int tenderType = 0;
    int currency = 0;
    // Optional for the caller: left unset it is still listed as an empty fourth field.
    std::string cardNumber;
};
using TEkETPaymentAlt1Command = TEkETCommandOf<eketPaymentAlt1, TEkETPaymentAlt1CommandRqData, TEkETNoRsData>;

// --- REGISTERINVOICE, RETURNINVOICE ---

class TEkETInvoiceCommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetInvoiceNum(const std::string& value) { invoiceNum = value; }
    void SetInvoicePrice(Currency value) { invoicePrice = value; }

    std::string invoiceNum;
    Currency invoicePrice;
};
// Registration and return differ in the command id of their aliases, not in their fields; the
// separate types keep one from being passed for the other.
class TEkETRegisterInvoiceCommandRqData : public TEkETInvoiceCommandRqData {};
class TEkETReturnInvoiceCommandRqData : public TEkETInvoiceCommandRqData {};
using TEkETRegisterInvoiceCommand =
    TEkETCommandOf<eketRegisterInvoice, TEkETRegisterInvoiceCommandRqData, TEkETNoRsData>;
using TEkETReturnInvoiceCommand = TEkETCommandOf<eketReturnInvoice, TEkETReturnInvoiceCommandRqData, TEkETNoRsData>;

// --- SETCUSTOMER ---

class TEkETSetCustomerCommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetCustomerIdType(int value) { customerIdType = value; }
    void SetCustomerId(const std::string& value) { customerId = value; }

    // Tells which kind of id customerId holds. The setters are independent, so a caller changing
    // one has to see that the other still fits.
    int customerIdType = 0;
    std::string customerId;
};
using TEkETSetCustomerCommand = TEkETCommandOf<eketSetCustomer, TEkETSetCustomerCommandRqData, TEkETNoRsData>;

// --- SETPARAGON ---

class TEkETSetParagonCommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetParagonNumber(const std::string& value) { paragonNumber = value; }
    // Date and time are set apart, and a value left at its default 0 is still converted and
    // listed, so the caller has to supply both.
    void SetParagonDate(TDayNumber value) { paragonDate = value; }
    void SetParagonTime(TTimeValue value) { paragonTime = value; }

    std::string paragonNumber;
    TDayNumber paragonDate = 0;
    TTimeValue paragonTime = 0;
};
using TEkETSetParagonCommand = TEkETCommandOf<eketSetParagon, TEkETSetParagonCommandRqData, TEkETNoRsData>;

// --- MEDIUMIN, MEDIUMOUT ---

class TEkETMediumInCommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetValue(Currency v) { value = v; }

    Currency value;
    // No setter exists for these two, but GetRqFields lists them all the same, which keeps the
    // field count at three. SetRqFields copies whatever the line holds in their places.
    std::string name, reason;  // always empty
};
using TEkETMediumInCommand = TEkETCommandOf<eketMediumIn, TEkETMediumInCommandRqData, TEkETNoRsData>;

class TEkETMediumOutCommandRqData : public TEkETCommandRqData {
public:
    // Tender and currency come first, which MEDIUMIN does not have, so the value is at index 2
    // here and at index 0 there. The two layouts therefore cannot share one reader.
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetTenderType(int v) { tenderType = v; }
    void SetCurrency(int v) { currency = v; }
    void SetValue(Currency v) { value = v; }

    int tenderType = 0;
    int currency = 0;
    Currency value;
    std::string name, reason;  // always empty
};
using TEkETMediumOutCommand = TEkETCommandOf<eketMediumOut, TEkETMediumOutCommandRqData, TEkETNoRsData>;

// --- BEGINRECEIPT ---

class TEkETBeginReceiptCommandRqData : public TEkETCommandRqData {
public:
    void SetRqFields(const TEkETValues& values) override;
    void GetRqFields(TEkETCommandDataList& list) const override;
    void SetEcrMode(int value) { ecrMode = value; }
    void SetReceiptType(int value) { receiptType = value; }
    void SetOriginalRefID(const std::string& value) { originalRefID = value; }

    int ecrMode = 0;
    int receiptType = 0;
    // Empty unless set, and still listed as the third field, so a receipt without a reference has
    // the same layout as one with it.
    std::string originalRefID;
};
using TEkETBeginReceiptCommand = TEkETCommandOf<eketBeginReceipt, TEkETBeginReceiptCommandRqData, TEkETNoRsData>;
