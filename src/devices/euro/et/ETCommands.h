/*
 * Ties each command kind to a request set and an answer set through TETCommandOf. A caller fills
 * Request(), the base class builds the line from it, and after parsing the results are read from
 * Response(). Several commands share a set where their layouts are equal, so a change to such a
 * set alters the line of each command that uses it. The protected overrides are reached through
 * the public GetFields and SetFields of the base classes.
 */
#pragma once
// The commands of the ET line protocol: device information and state,
// fiscal information, the Z report, the copy of the last receipt, the
// register's tables (SETHEAD names the members, GETREC reads a record,
// SETREC writes one), sale and return items, price adjustments, payments
// and invoice payments. Amounts carry four implied decimals.
#include "devices/euro/et/ETCommand.h"

#include <cstdint>
#include <string>
#include <vector>

// Adds no fields, so the request is only the command word and its mark.
struct TETNoRqData : public TETCommandRqData {};
// The base still demands a return code; further fields in the answer are ignored.
struct TETNoRsData : public TETCommandRsData {};

using TETConnectCommand = TETCommandOf<ETCmd::Connect, TETNoRqData, TETNoRsData>;
using TETDisconnectCommand = TETCommandOf<ETCmd::Disconnect, TETNoRqData, TETNoRsData>;
using TETGetDeviceStateCommand = TETCommandOf<ETCmd::GetDevState, TETNoRqData, TETNoRsData>;
using TETPaymentAlt2Command = TETCommandOf<ETCmd::PaymentAlt2, TETNoRqData, TETNoRsData>;

class TETGetDeviceInfoCommandRsData : public TETCommandRsData {
public:
    // Kept as text without conversion, so an unexpected value does not make parsing fail.
    std::string devType, countryID, swVersion, protocolVersion, fiscalType, serialNum;

protected:
    void SetRsFields(const TETFieldTexts& fields) override;
    void GetRsFields(TETCommandDataList& list) const override;
};
using TETGetDeviceInfoCommand = TETCommandOf<ETCmd::GetDevInfo, TETNoRqData, TETGetDeviceInfoCommandRsData>;

class TETMakeReportCommandRqData : public TETCommandRqData {
public:
    // Held as an ordinal; its letter is looked up when the line is built, so a change takes effect
    // up to that moment.
    TETReportName reportName = 0;
    TETReportPeriodicity reportPeriodicity = 0;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETMakeReportCommand = TETCommandOf<ETCmd::MakeReport, TETMakeReportCommandRqData, TETNoRsData>;

// Number of the last Z report and of the last receipt, as the register writes them.
class TETFiscalNumbersRsData : public TETCommandRsData {
public:
    // Text rather than numbers, so leading zeros survive into the log.
    std::string reportNum, receiptNum;

protected:
    void SetRsFields(const TETFieldTexts& fields) override;
    void GetRsFields(TETCommandDataList& list) const override;
};
using TETGetFiscalInfoCommand = TETCommandOf<ETCmd::GetFiscalInfo, TETNoRqData, TETFiscalNumbersRsData>;
using TETDuplicateCommand = TETCommandOf<ETCmd::Duplicate, TETNoRqData, TETFiscalNumbersRsData>;

class TETSetHeaderCommandRqData : public TETCommandRqData {
public:
    std::string tableName;
    // Each member becomes one field after the table name; with an empty vector only the table name
    // is sent.
    std::vector<std::string> Members;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETSetHeaderCommand = TETCommandOf<ETCmd::SetHead, TETSetHeaderCommandRqData, TETNoRsData>;

// Used as it is to read a record, and as the base of the set that writes one, so both address a
// record by the same two leading fields.
class TETRecordCommandRqData : public TETCommandRqData {
public:
    std::string tableName;
    std::string recordID;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};

class TETGetRecordCommandRsData : public TETCommandRsData {
public:
    // Holds the answer's fields without the return code; their number follows the answer and is
    // not checked against the table's members.
    std::vector<std::string> Values;
    int GetValueCount() const { return static_cast<int>(Values.size()); }
    // The value at the index, empty beyond the end.
    std::string GetValue(int index) const;

protected:
    // Replaces the earlier values as a whole. SplitFields drops an empty last field, so data "0",
    // TAB, "A", TAB gives a count of 1, and GetValue(1) then reads as empty.
    void SetRsFields(const TETFieldTexts& fields) override { Values = fields; }
    void GetRsFields(TETCommandDataList& list) const override;
};
using TETGetRecordCommand = TETCommandOf<ETCmd::GetRec, TETRecordCommandRqData, TETGetRecordCommandRsData>;

class TETSetRecordCommandRqData : public TETRecordCommandRqData {
public:
    // Sent after the inherited table name and record id, in vector order.
    std::vector<std::string> Values;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETSetRecordCommand = TETCommandOf<ETCmd::SetRec, TETSetRecordCommandRqData, TETNoRsData>;

// Sale item and return item share their eight fields.
class TETItemCommandRqData : public TETCommandRqData {
public:
    std::string description;
    // An integer with four implied decimals: a price of 1.25 is held as 12500.
    std::int64_t unitPrice = 0;
    std::uint8_t vatID = 0;
    TETItemType itemType = 0;
    std::int64_t quantity = 0;
    // Stands between the two quantities on the line as well, as a letter.
    TETQuantityOperator qOperator = 0;
    std::int64_t quantity2 = 0;
    std::string unitName;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETSaleItemCommand = TETCommandOf<ETCmd::SaleItem, TETItemCommandRqData, TETNoRsData>;
using TETReturnItemCommand = TETCommandOf<ETCmd::ReturnItem, TETItemCommandRqData, TETNoRsData>;

class TETPriceAdjustCommandRqData : public TETCommandRqData {
public:
    TETAdjustType adjustType = 0;
    TETAdjustStyle adjustStyle = 0;
    // Goes out in the same amount format whatever the adjust style is; the style letter before it
    // travels as a separate field.
    std::int64_t amount = 0;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETPriceAdjustCommand = TETCommandOf<ETCmd::PriceAdjust, TETPriceAdjustCommandRqData, TETNoRsData>;

class TETPaymentAlt1CommandRqData : public TETCommandRqData {
public:
    std::int64_t amount = 0;
    TETTenderType tenderType = 0;
    TETCurrency currency = 0;
    // Free text, cleaned of separators only when the line is built; the member itself keeps what
    // the caller stored.
    std::string cardNumber;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETPaymentAlt1Command = TETCommandOf<ETCmd::PaymentAlt1, TETPaymentAlt1CommandRqData, TETNoRsData>;

// Registering and returning an invoice send the same two fields; only the command word tells them
// apart.
class TETInvoiceCommandRqData : public TETCommandRqData {
public:
    std::string invoiceNum;
    std::int64_t invoicePrice = 0;

protected:
    void GetRqFields(TETCommandDataList& list) const override;
};
using TETRegisterInvoiceCommand = TETCommandOf<ETCmd::RegisterInvoice, TETInvoiceCommandRqData, TETNoRsData>;
using TETReturnInvoiceCommand = TETCommandOf<ETCmd::ReturnInvoice, TETInvoiceCommandRqData, TETNoRsData>;
