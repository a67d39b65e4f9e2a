#pragma once
// Device-neutral operations: what the convertor makes of one POSA request
// and what a model driver turns into the device's own commands. Plain data;
// the drivers read the fields directly. Printed texts (titles, unit names,
// template lines, display lines) are already in the device's code page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/LumoOwningList.h"
#include "platform/Currency.h"

enum class TPOSOOperationType : std::uint8_t {
    Ping = 0,
    GetInfo = 1,
    Sale = 2,
    Payment = 3,
    CashIn = 4,
    CashOut = 5,
    ReportX = 6,
    ReportZ = 7,
    ReportIDate = 8,
    ReportINumber = 9,
    DisplayText = 10,
    OpenDrawer = 11,
    LastBillCopy = 12,
    BillCopy = 13,
    ReportZCopy = 14,
    RegisterLocation = 15,
};

enum class TPOSOItemKind : std::uint8_t {
    Sale = 0,
    Refund = 1,
    EmptyPackagesRefund = 2,
    Discount = 3,
    Correction = 4,
    AdvanceDeduction = 5,
};

using TPOSOStrings = std::vector<std::string>;
using TPOSODayNumber = std::uint16_t;  // 1 = 1 January 1900, 0 no date

// Base of all operations; id is the POSA request's id after conversion.
class TPOSORequest {
public:
    TPOSORequest();
    virtual ~TPOSORequest() = default;
    TPOSORequest(const TPOSORequest&) = delete;
    TPOSORequest& operator=(const TPOSORequest&) = delete;

    virtual TPOSOOperationType GetOperationType() const = 0;
    void SetId(const std::string& value) { id = value; }

    std::string id;
};

// The printed text of one line item, made from the caller's item templates.
struct TPOSOItemDescription {
    std::string mainLine;
    TPOSOStrings preLines;
    TPOSOStrings postLines;
};

// Printed header and footer of a document.
struct TPOSOSaleDescription {
    TPOSOStrings headerLines;
    TPOSOStrings footerLines;
};

// A paper receipt written while the register was unavailable.
struct TPOSOParagon {
    std::string number;
    std::int32_t issueTime = 0;  // seconds of the day
    TPOSODayNumber issueDate = 0;
};

struct TPOSOSalePayment {
    Currency amount;
    std::uint8_t paymentId = 0;  // the device's tender code
};

class TPOSOSalePayments : public TLumoOwningList<TPOSOSalePayment> {
public:
    // First payment of that tender code, searched from the start.
    TPOSOSalePayment* FindByPaymentId(std::uint8_t paymentId) const;
};

struct TPOSOSaleItem {
    Currency unitPrice;
    Currency price;  // line amount
    Currency quantity;
    TPOSOItemDescription description;
    std::string unitName;
    TPOSOItemKind kind = TPOSOItemKind::Sale;
    std::uint8_t vatLevel = 0;  // the device's VAT level
    TPOSOStrings notes;
    std::string referenceReceiptId;
    std::uint8_t nullVatRateReason = 0;
};
using TPOSOSaleItems = TLumoOwningList<TPOSOSaleItem>;

// The paid invoice of an invoice payment.
struct TPOSOPaymentItem {
    Currency amount;
    TPOSOItemDescription description;  // only mainLine is used
    bool isRefund = false;
    std::string referenceReceiptId;
};
using TPOSOPaymentItems = TLumoOwningList<TPOSOPaymentItem>;

struct TPOSORegisterAddressStreet {
    std::string localNum;
    std::string globalNum;
    std::string name;
};

struct TPOSORegisterAddressGps {
    long double longitude = 0;
    long double latitude = 0;
    bool present = false;
};

struct TPOSORegisterAddress {
    std::string postalCode;
    std::string city;
    std::string name;
    TPOSORegisterAddressGps gps;
    TPOSORegisterAddressStreet street;
};

template <TPOSOOperationType Kind>
class TPOSOPlainRequest : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return Kind; }
};

using TPOSOPing = TPOSOPlainRequest<TPOSOOperationType::Ping>;
using TPOSOGetInfo = TPOSOPlainRequest<TPOSOOperationType::GetInfo>;
using TPOSOReportX = TPOSOPlainRequest<TPOSOOperationType::ReportX>;
using TPOSOReportZ = TPOSOPlainRequest<TPOSOOperationType::ReportZ>;
using TPOSOOpenDrawer = TPOSOPlainRequest<TPOSOOperationType::OpenDrawer>;
using TPOSOLastBillCopy = TPOSOPlainRequest<TPOSOOperationType::LastBillCopy>;

class TPOSOSale : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::Sale; }

    Currency total;
    std::uint8_t currencyPaymentId = 0;
    TPOSOSaleItems items;
    TPOSOSalePayments payments;
    TPOSOSaleDescription description;
    std::string title;
    TPOSOStrings notes;
    TPOSOParagon paragon;
    std::string registrationId;
    std::uint8_t registrationIdType = 0;  // 0 none, 1 id, 2 vatId, 3 taxId
    std::string receiptRequest;
    std::uint8_t receiptRequestType = 0;  // 0 bill, 1 email
    std::string documentId;
    std::string billId;
};

class TPOSOPayment : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::Payment; }

    Currency amount;
    std::uint8_t currencyPaymentId = 0;
    TPOSOSalePayments payments;
    std::string title;
    TPOSOPaymentItems items;
    TPOSOSaleDescription description;
    std::string registrationId;
    std::string receiptRequest;
    std::string referenceReceiptId;
    TPOSOParagon paragon;
    std::uint8_t registrationIdType = 0;
    std::uint8_t receiptRequestType = 0;
    std::string number;  // invoice number
    std::string documentId;
    std::string billId;
};

template <TPOSOOperationType Kind>
class TPOSOCashRequest : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return Kind; }

    std::uint8_t currencyPaymentId = 0;
    TPOSOSalePayments payments;
    std::string documentId;
    std::string billId;
};
using TPOSOCashIn = TPOSOCashRequest<TPOSOOperationType::CashIn>;
using TPOSOCashOut = TPOSOCashRequest<TPOSOOperationType::CashOut>;

// Interval report; one class for each filter.
class TPOSOReportI : public TPOSORequest {
public:
    std::uint8_t reportType = 0;  // 0 summary, 1 detail
};

class TPOSOReportIDate : public TPOSOReportI {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::ReportIDate; }
    TPOSODayNumber dateTo = 0;
    TPOSODayNumber dateFrom = 0;
};

class TPOSOReportINumber : public TPOSOReportI {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::ReportINumber; }
    std::int32_t numberTo = 0;
    std::int32_t numberFrom = 0;
};

class TPOSODisplayText : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::DisplayText; }
    TPOSOStrings lines;
};

class TPOSOBillCopy : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::BillCopy; }
    std::string reportZId;
    std::string billId;
    std::uint8_t billType = 0;  // 0 sale, 1 payment, 2 cash
};

class TPOSOReportZCopy : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::ReportZCopy; }
    std::string reportZId;
};

class TPOSORegisterLocation : public TPOSORequest {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::RegisterLocation; }
    std::string register_;  // the cash register's code
    TPOSORegisterAddress address;
    std::uint8_t registerType = 0;  // 0 static, 1 mobile
    std::string misc;
    std::string documentId;
};
