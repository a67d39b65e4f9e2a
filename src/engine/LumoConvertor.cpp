#include "engine/LumoConvertor.h"

#include <cstdlib>

#include "engine/LumoEngineTexts.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "library/POSAGlProcs.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"
#include "platform/XmlDom.h"
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSABillCopy.h"
#include "posa/payloads/POSACashIn.h"
#include "posa/payloads/POSACashOut.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/payloads/POSAPaymentRefund.h"
#include "posa/payloads/POSARegisterLocation.h"
#include "posa/payloads/POSAReportI.h"
#include "posa/payloads/POSAReportZCopy.h"
#include "posa/payloads/POSARsCashIn.h"
#include "posa/payloads/POSARsCashOut.h"
#include "posa/payloads/POSARsGetInfo.h"
#include "posa/payloads/POSARsPaymentRefund.h"
#include "posa/payloads/POSARsReportZ.h"
#include "posa/payloads/POSARsSaleRefund.h"
#include "posa/payloads/POSASale.h"

namespace {

using Kind = TPOSARequestType;

// Displays take at most this many lines of one request.
constexpr std::size_t DisplayLineLimit = 99;

const char* const TemplateVariables[] = {
    "AMAName", "autName", "autId",  "autVtId", "autTxId", "parName",  "parId",   "parVtId",
    "parTxId", "title",   "currSym", "itPrice", "itVatRt", "itUnPric", "itUnName", "itQuant",
    "itArt",   "itDesc",  "itShDesc", "itCatal", "itPLU",  "itEAN"};

Currency Abs(Currency value) { return value.raw() < 0 ? -value : value; }

long double Units(Currency value) { return static_cast<long double>(value.raw()) / Currency::Scale; }

// The printed kind of a receipt line and whether its amounts are negated.
struct LineKind {
    TPOSOItemKind kind;
    bool negated;
};

LineKind MainLineKind(TPOSASaleItemType type, bool refund)
{
    using T = TPOSASaleItemType;
    using K = TPOSOItemKind;
    switch (type) {
    case T::Positive: return {refund ? K::Refund : K::Sale, false};
    case T::Refund: return {refund ? K::Sale : K::Refund, false};
    case T::EmptyPackagesRefund: return {refund ? K::Sale : K::EmptyPackagesRefund, false};
    case T::EliminationCorrection: return {K::Correction, !refund};
    case T::ReplacementCorrection: return {K::Correction, refund};
    case T::AdvanceDeduction: return {refund ? K::Sale : K::AdvanceDeduction, false};
    }
    return {K::Sale, false};
}

// Only positive items carry a discount line.
TPOSOItemKind DiscountLineKind(bool refund) { return refund ? TPOSOItemKind::Sale : TPOSOItemKind::Discount; }

bool RefersToReceipt(TPOSOItemKind kind) { return kind == TPOSOItemKind::Refund || kind == TPOSOItemKind::Correction; }

bool IsEKasaItem(TPOSASaleItemType type)
{
    return type == TPOSASaleItemType::EliminationCorrection || type == TPOSASaleItemType::ReplacementCorrection ||
           type == TPOSASaleItemType::AdvanceDeduction;
}

// The discount of a positive item, when it has one above zero.
const TPOSADiscount* DiscountOf(const TPOSASaleItem& item)
{
    const auto* sale = dynamic_cast<const TPOSASaleItemSale*>(&item);
    if (!sale || !sale->Discount || sale->Discount->Price.raw() <= 0)
        return nullptr;
    return sale->Discount.get();
}

Currency VatRateOf(const TPOSASaleItem& item) { return item.Price ? item.Price->VatRate : Currency(); }
Currency PriceOf(const TPOSASaleItem& item) { return item.Price ? item.Price->Price : Currency(); }

std::uint8_t NullVatReasonOf(const TPOSASaleItem& item)
{
    if (!item.Price || item.Price->VatRate.raw() != 0)
        return 0;
    return static_cast<std::uint8_t>(item.Price->NullVatRateReason);
}

// Payments of one tender become one entry; refunds pay back.
void AddPayments(const TPOSASalePayments* source, TLumoHwInstance& instance, bool negate, bool absolute,
                 TPOSOSalePayments& payments)
{
    if (!source)
        return;
    for (const auto& payment : *source) {
        const std::uint8_t paymentId = instance.GetPaymentIdForSymbol(payment->Name);
        Currency amount = absolute ? Abs(payment->Amount) : payment->Amount;
        if (negate)
            amount = -amount;
        if (TPOSOSalePayment* existing = payments.FindByPaymentId(paymentId)) {
            existing->amount += amount;
        } else {
            auto entry = std::make_unique<TPOSOSalePayment>();
            entry->paymentId = paymentId;
            entry->amount = amount;
            payments.Add(std::move(entry));
        }
    }
}

template <class Operation>
void CopyPartner(const TPOSAPartnerCompanyInfo* partner, Operation& operation)
{
    if (!partner)
        return;
    operation.registrationId = partner->RegistrationId;
    operation.registrationIdType = static_cast<std::uint8_t>(partner->RegistrationIdType);
    operation.receiptRequest = partner->ReceiptRequest;
    operation.receiptRequestType = static_cast<std::uint8_t>(partner->ReceiptRequestType);
}

void CopyParagon(const TPOSAParagon* source, TPOSOParagon& paragon)
{
    if (!source)
        return;
    paragon.number = source->Number;
    paragon.issueDate = source->IssueDate;
    paragon.issueTime = source->IssueTime;
}

std::int32_t ReadReportNumber(const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        platform::RaiseInvalidInteger(text);
    return static_cast<std::int32_t>(value);
}

// A coordinate: digits, blanks and "." only; blanks are dropped.
bool ReadCoordinate(const std::string& text, long double& value)
{
    if (text.empty() || text.find_first_not_of(" 0123456789.") != std::string::npos)
        return false;
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += c;
    value = StrDotToFloat(digits);
    return true;
}

std::string ToCp1250(const std::string& text) { return platform::Utf8ToCp1250(text); }

}  // namespace

TLumoConvertor::TLumoConvertor(TLumoCfg& cfg) : cfg_(cfg), names_(std::begin(TemplateVariables), std::end(TemplateVariables))
{
}

// ---------------------------------------------------------------------------
// POSA request to device request

namespace {

class OperationBuilder {
public:
    OperationBuilder(const TLumoConvertor& convertor, const TPOSARequest& request, TLumoHwInstance& instance,
                     const TLumoCaller& caller, std::string& error)
        : convertor_(convertor), request_(request), instance_(instance), caller_(caller), error_(error)
    {
    }

    std::unique_ptr<TPOSORequest> Build()
    {
        const TPOSARequestData* data = request_.Data.get();
        switch (request_.GetRequestType()) {
        case Kind::Ping: return std::make_unique<TPOSOPing>();
        case Kind::GetInfo: return std::make_unique<TPOSOGetInfo>();
        case Kind::Sale: return Sale(static_cast<const TPOSASale&>(*data), false);
        case Kind::SaleRefund: return Sale(static_cast<const TPOSASale&>(*data), true);
        case Kind::Payment: return Payment(static_cast<const TPOSAPayment&>(*data), nullptr);
        case Kind::PaymentRefund:
            return Payment(static_cast<const TPOSAPayment&>(*data), static_cast<const TPOSAPaymentRefund*>(data));
        case Kind::CashIn: return Cash<TPOSOCashIn>(static_cast<const posa::TPOSACashMovement&>(*data));
        case Kind::CashOut: return Cash<TPOSOCashOut>(static_cast<const posa::TPOSACashMovement&>(*data));
        case Kind::ReportX: return std::make_unique<TPOSOReportX>();
        case Kind::ReportZ: return std::make_unique<TPOSOReportZ>();
        case Kind::ReportI: return ReportI(static_cast<const TPOSAReportI&>(*data));
        case Kind::DisplayText: return DisplayText(static_cast<const TPOSADisplayText&>(*data));
        case Kind::OpenDrawer: return std::make_unique<TPOSOOpenDrawer>();
        case Kind::LastBillCopy: return std::make_unique<TPOSOLastBillCopy>();
        case Kind::BillCopy: return BillCopy(static_cast<const TPOSABillCopy&>(*data));
        case Kind::ReportZCopy: {
            auto operation = std::make_unique<TPOSOReportZCopy>();
            operation->reportZId = static_cast<const TPOSAReportZCopy&>(*data).ReportZId;
            return operation;
        }
        case Kind::RegisterLocation: return RegisterLocation(static_cast<const TPOSARegisterLocation&>(*data));
        case Kind::Empty: break;
        }
        return nullptr;
    }

private:
    std::string Device(const std::string& text) const { return devcommon::ToDeviceCodePage(text, instance_.codePage()); }
    // The document's currency as the device would print it, held again in the
    // page the tender symbols of the configuration are compared in: "Kč" of a
    // windows-1250 register finds the tender "Kč".
    std::uint8_t CurrencyPaymentId(const std::string& symbol) const
    {
        const std::string device = Device(symbol);
        return instance_.GetPaymentIdForSymbol(
            instance_.codePage() == LumoCodePage::UTF8 ? device : platform::Cp1250ToUtf8(device));
    }

    std::unique_ptr<TPOSORequest> Refuse(int textId)
    {
        error_ = LumoEngineResText(textId);
        return nullptr;
    }

    // Every line needs a VAT level of the device before anything is printed.
    bool VatLevelsFit(const TPOSASale& sale, bool refund)
    {
        for (const auto& item : *sale.Items) {
            const LineKind line = MainLineKind(item->ItemType, refund);
            Currency amount = Abs(PriceOf(*item));
            if (line.negated)
                amount = -amount;
            std::uint8_t level = 0;
            if (!instance_.GetVatLevelForRate(line.kind, level, VatRateOf(*item), amount))
                return false;
            if (DiscountOf(*item) &&
                !instance_.GetVatLevelForRate(TPOSOItemKind::Discount, level, VatRateOf(*item), amount))
                return false;
        }
        return true;
    }

    std::unique_ptr<TPOSORequest> Sale(const TPOSASale& sale, bool refund)
    {
        if (instance_.IsPreEKasa()) {
            for (const auto& item : *sale.Items)
                if (IsEKasaItem(item->ItemType))
                    return Refuse(LumoEngineText::EKasaDataNotSupported);
        }
        if (!VatLevelsFit(sale, refund))
            return Refuse(LumoEngineText::VatRateMismatch);

        auto operation = std::make_unique<TPOSOSale>();
        operation->documentId = sale.DocumentId;
        operation->billId = sale.BillId;
        CopyParagon(sale.Paragon.get(), operation->paragon);
        CopyPartner(sale.PartnerInfo.get(), *operation);
        operation->title = Device(sale.Title);
        convertor_.BuildSaleDescription(caller_.transformation(), request_.AuthorMessage.get(),
                                        operation->description, instance_, sale);
        operation->currencyPaymentId = CurrencyPaymentId(sale.CurrencySymbol);
        if (sale.Prices) {
            for (int code = 0; code < 5; ++code)
                operation->total += sale.Prices->Price(code).Price;
        }
        for (const auto& item : *sale.Items)
            AddItemLines(sale, *item, refund, *operation);
        AddPayments(sale.Payments.get(), instance_, refund, false, operation->payments);
        operation->notes = sale.Notes;
        return operation;
    }

    void AddItemLines(const TPOSASale& sale, const TPOSASaleItem& item, bool refund, TPOSOSale& operation)
    {
        const LineKind line = MainLineKind(item.ItemType, refund);
        const Currency lineAmount = Abs(PriceOf(item));
        const bool mainAdded = lineAmount.raw() != 0;
        if (mainAdded) {
            auto entry = std::make_unique<TPOSOSaleItem>();
            entry->kind = line.kind;
            entry->price = line.negated ? -lineAmount : lineAmount;
            entry->unitPrice = line.negated ? -Abs(item.UnitPrice) : Abs(item.UnitPrice);
            if (RefersToReceipt(line.kind))
                entry->referenceReceiptId = item.ReferenceReceiptId;
            instance_.GetVatLevelForRate(line.kind, entry->vatLevel, VatRateOf(item), entry->price);
            entry->nullVatRateReason = NullVatReasonOf(item);
            entry->unitName = Device(item.UnitName);
            entry->quantity = item.Quantity;
            convertor_.BuildItemDescription(caller_.transformation().item, request_.AuthorMessage.get(),
                                            entry->description, instance_, item, sale);
            entry->notes = item.Notes;
            operation.items.Add(std::move(entry));
        }
        const TPOSADiscount* discount = DiscountOf(item);
        if (!discount)
            return;
        auto entry = std::make_unique<TPOSOSaleItem>();
        entry->kind = DiscountLineKind(refund);
        entry->price = Abs(discount->Price);
        entry->unitPrice = Abs(discount->Price);
        entry->quantity = Currency::fromInt(1);
        if (RefersToReceipt(line.kind))
            entry->referenceReceiptId = item.ReferenceReceiptId;
        instance_.GetVatLevelForRate(entry->kind, entry->vatLevel, VatRateOf(item), entry->price);
        entry->nullVatRateReason = NullVatReasonOf(item);
        convertor_.BuildDiscountItemDescription(caller_.transformation().item, request_.AuthorMessage.get(),
                                                entry->description, instance_, item, sale);
        if (!mainAdded)
            entry->notes = item.Notes;
        operation.items.Add(std::move(entry));
    }

    std::unique_ptr<TPOSORequest> Payment(const TPOSAPayment& payment, const TPOSAPaymentRefund* refund)
    {
        if (!instance_.IsVatSetupValid())
            return nullptr;
        auto operation = std::make_unique<TPOSOPayment>();
        operation->documentId = payment.DocumentId;
        operation->billId = payment.BillId;
        operation->number = payment.Number;
        CopyParagon(payment.Paragon.get(), operation->paragon);
        CopyPartner(payment.PartnerInfo.get(), *operation);
        if (refund)
            operation->referenceReceiptId = refund->ReferenceReceiptId;
        operation->currencyPaymentId = CurrencyPaymentId(payment.CurrencySymbol);
        operation->amount = Abs(payment.Price);
        auto item = std::make_unique<TPOSOPaymentItem>();
        item->isRefund = refund != nullptr;
        item->referenceReceiptId = operation->referenceReceiptId;
        item->amount = payment.Price;
        item->description.mainLine = Device(payment.Description);
        operation->items.Add(std::move(item));
        AddPayments(payment.Payments.get(), instance_, refund != nullptr, false, operation->payments);
        return operation;
    }

    template <class Operation>
    std::unique_ptr<TPOSORequest> Cash(const posa::TPOSACashMovement& cash)
    {
        auto operation = std::make_unique<Operation>();
        operation->documentId = cash.DocumentId;
        operation->billId = cash.BillId;
        operation->currencyPaymentId = instance_.GetPaymentIdForSymbol(cash.CurrencySymbol);
        AddPayments(cash.Payments.get(), instance_, false, true, operation->payments);
        return operation;
    }

    std::unique_ptr<TPOSORequest> ReportI(const TPOSAReportI& report)
    {
        const std::uint8_t reportType = report.ReportType == TPOSAReportIType::Detail ? 1 : 0;
        if (report.FilterType == TPOSAReportIFilterType::Date) {
            auto operation = std::make_unique<TPOSOReportIDate>();
            operation->reportType = reportType;
            operation->dateFrom = StrToDayNumber(report.From);
            operation->dateTo = StrToDayNumber(report.To);
            return operation;
        }
        auto operation = std::make_unique<TPOSOReportINumber>();
        operation->reportType = reportType;
        operation->numberFrom = ReadReportNumber(report.From);
        operation->numberTo = ReadReportNumber(report.To);
        return operation;
    }

    std::unique_ptr<TPOSORequest> DisplayText(const TPOSADisplayText& display)
    {
        auto operation = std::make_unique<TPOSODisplayText>();
        for (std::size_t i = 0; i < display.Lines.size() && i < DisplayLineLimit; ++i)
            operation->lines.push_back(devcommon::ToDeviceCodePage(display.Lines[i], instance_.dspCodePage()));
        return operation;
    }

    std::unique_ptr<TPOSORequest> BillCopy(const TPOSABillCopy& copy)
    {
        auto operation = std::make_unique<TPOSOBillCopy>();
        operation->reportZId = copy.ReportZId;
        operation->billId = copy.BillId;
        operation->billType = static_cast<std::uint8_t>(copy.BillType);
        return operation;
    }

    std::unique_ptr<TPOSORequest> RegisterLocation(const TPOSARegisterLocation& location)
    {
        if (instance_.IsPreEKasa())
            return Refuse(LumoEngineText::EKasaDataNotSupported);
        auto operation = std::make_unique<TPOSORegisterLocation>();
        const TPOSARegisterAddress& address = *location.Address;
        TPOSORegisterAddressGps& gps = operation->address.gps;
        gps.present = !address.Gps->Latitude.empty() || !address.Gps->Longitude.empty();
        if (gps.present && (!ReadCoordinate(address.Gps->Latitude, gps.latitude) ||
                            !ReadCoordinate(address.Gps->Longitude, gps.longitude)))
            return Refuse(LumoEngineText::BadGpsFormat);
        operation->register_ = location.Register;
        operation->registerType = static_cast<std::uint8_t>(location.RegisterType);
        operation->misc = location.Misc;
        operation->documentId = location.DocumentId;
        operation->address.name = address.Name;
        operation->address.city = address.City;
        operation->address.postalCode = address.PostalCode;
        operation->address.street.localNum = address.Street->LocalNum;
        operation->address.street.globalNum = address.Street->GlobalNum;
        operation->address.street.name = address.Street->Name.empty() ? address.City : address.Street->Name;
        return operation;
    }

    const TLumoConvertor& convertor_;
    const TPOSARequest& request_;
    TLumoHwInstance& instance_;
    const TLumoCaller& caller_;
    std::string& error_;
};

}  // namespace

std::unique_ptr<TPOSORequest> TLumoConvertor::ToPOSO(const TPOSARequest& request, std::string& error)
{
    const std::string authorId = request.AuthorMessage ? request.AuthorMessage->AuthorId : std::string();
    const TLumoCaller* caller = cfg_.FindCaller(authorId, true);
    TLumoHwInstance* instance = cfg_.FindHwInstanceOfCaller(authorId, true);
    std::unique_ptr<TPOSORequest> operation;
    if (caller && instance && request.Data)
        operation = OperationBuilder(*this, request, *instance, *caller, error).Build();
    if (operation)
        operation->SetId(request.Id);
    else if (error.empty())
        error = LumoEngineResText(LumoEngineText::CommandNotSupported);
    return operation;
}

void TLumoConvertor::BuildDeviceRequest(TPOSSRequest& deviceRequest, const TPOSARequest& request,
                                        const TPOSORequest& operation, std::string& error)
{
    const std::string authorId = request.AuthorMessage ? request.AuthorMessage->AuthorId : std::string();
    TLumoSupportedHw* driver = cfg_.FindSupportedHwOfCaller(authorId, true);
    error.clear();
    if (driver)
        driver->BuildRequest(request, operation, deviceRequest, error);
}

void TLumoConvertor::Convert(const TPOSARequest& request, TPOSSRequest& deviceRequest, std::string& error)
{
    error.clear();
    const std::unique_ptr<TPOSORequest> operation = ToPOSO(request, error);
    if (operation)
        BuildDeviceRequest(deviceRequest, request, *operation, error);
}

// ---------------------------------------------------------------------------
// Device result to POSA response

std::unique_ptr<TPOSOResponse> TLumoConvertor::ToPOSOResult(TPOSSResponse& deviceResponse, const TPOSARequest& request)
{
    const std::string authorId = request.AuthorMessage ? request.AuthorMessage->AuthorId : std::string();
    TLumoSupportedHw* driver = cfg_.FindSupportedHwOfCaller(authorId, true);
    if (!driver)
        return nullptr;
    using O = TPOSOOperationType;
    O kind;
    switch (request.GetRequestType()) {
    case Kind::Ping: kind = O::Ping; break;
    case Kind::GetInfo: kind = O::GetInfo; break;
    case Kind::Sale:
    case Kind::SaleRefund: kind = O::Sale; break;
    case Kind::Payment:
    case Kind::PaymentRefund: kind = O::Payment; break;
    case Kind::CashIn: kind = O::CashIn; break;
    case Kind::CashOut: kind = O::CashOut; break;
    case Kind::ReportX: kind = O::ReportX; break;
    case Kind::ReportZ: kind = O::ReportZ; break;
    case Kind::ReportI: {
        const auto& report = static_cast<const TPOSAReportI&>(*request.Data);
        kind = report.FilterType == TPOSAReportIFilterType::Date ? O::ReportIDate : O::ReportINumber;
        break;
    }
    case Kind::DisplayText: kind = O::DisplayText; break;
    case Kind::OpenDrawer: kind = O::OpenDrawer; break;
    case Kind::LastBillCopy: kind = O::LastBillCopy; break;
    case Kind::BillCopy: kind = O::BillCopy; break;
    case Kind::ReportZCopy: kind = O::ReportZCopy; break;
    case Kind::RegisterLocation: kind = O::RegisterLocation; break;
    default: return nullptr;
    }
    return driver->BuildResponse(request, deviceResponse, kind, request.Id);
}

std::string TLumoConvertor::FillResponse(TPOSSResponse& deviceResponse, const TPOSARequest& request,
                                         TPOSAResponse& response, const std::string& noted)
{
    const std::unique_ptr<TPOSOResponse> result = ToPOSOResult(deviceResponse, request);
    if (result && result->noticeMessage.empty())
        result->noticeMessage = noted;
    FillResponseFromResult(request, result.get(), response);
    return result && response.Data ? result->noticeMessage : std::string();
}

namespace {

// The result's detail with its notice after it.
std::string DetailWithNotice(const TPOSOResponse& result)
{
    if (result.noticeMessage.empty())
        return result.detailMessage;
    if (result.detailMessage.empty())
        return result.noticeMessage;
    return result.detailMessage + " " + result.noticeMessage;
}

std::string RequestDocumentId(const TPOSARequest& request)
{
    const TPOSARequestData* data = request.Data.get();
    switch (request.GetRequestType()) {
    case Kind::Sale:
    case Kind::SaleRefund: return static_cast<const TPOSASale*>(data)->DocumentId;
    case Kind::Payment:
    case Kind::PaymentRefund: return static_cast<const TPOSAPayment*>(data)->DocumentId;
    case Kind::CashIn:
    case Kind::CashOut: return static_cast<const posa::TPOSACashMovement*>(data)->DocumentId;
    case Kind::RegisterLocation: return static_cast<const TPOSARegisterLocation*>(data)->DocumentId;
    default: return {};
    }
}

template <class Payload>
void SetBillIds(TPOSAResponseData& data, const TPOSOResponse& result)
{
    auto* payload = dynamic_cast<Payload*>(&data);
    const auto* document = dynamic_cast<const TPOSORsSale*>(&result);
    const auto* payment = dynamic_cast<const TPOSORsPayment*>(&result);
    if (!payload)
        return;
    if (document) {
        payload->SetBillId(document->billId);
        payload->SetReportZId(document->reportZId);
    } else if (payment) {
        payload->SetBillId(payment->billId);
        payload->SetReportZId(payment->reportZId);
    }
}

template <class Payload, class Result>
void SetCashBillId(TPOSAResponseData& data, const TPOSOResponse& result)
{
    auto* payload = dynamic_cast<Payload*>(&data);
    const auto* cash = dynamic_cast<const Result*>(&result);
    if (payload && cash)
        payload->SetBillId(cash->billId);
}

}  // namespace

void TLumoConvertor::FillResponseFromResult(const TPOSARequest& request, const TPOSOResponse* result,
                                            TPOSAResponse& response)
{
    if (!result || !response.Data)
        return;
    if (result->result == TPOSOResult::Blocked) {
        TPOSAMessage* message = response.Messages.Add(prcBlockedByEKasaDocument);
        message->DetailMessage.SetMessage(DetailWithNotice(*result));
        auto addKeyed = [message](const char* key, const std::string& value) {
            if (value.empty())
                return;
            auto keyed = std::make_unique<TPOSAKeyedString>();
            keyed->SetKey(key);
            keyed->SetValue(value);
            message->DetailMessage.Items.Add(std::move(keyed));
        };
        addKeyed("blockingDocumentId", result->blockingDocumentId);
        addKeyed("blockingDocumentBillId", result->blockingDocumentBillId);
        message->SetDeviceMessage(result->deviceMessage);
    } else if (result->result == TPOSOResult::DeviceError) {
        TPOSAMessage* message = response.Messages.Add(prcHwInstanceError);
        message->DetailMessage.SetMessage(DetailWithNotice(*result));
        message->SetDeviceMessage(result->deviceMessage);
    } else if (!result->noticeMessage.empty()) {
        // A success all the same: the device did what was asked, and what
        // failed beside it stands in the detail.
        response.Messages.Add(prcOK)->DetailMessage.SetMessage(result->noticeMessage);
    }

    TPOSAResponseData& data = *response.Data;
    std::string documentId;
    std::string responseId = result->id;
    switch (response.GetResponseType()) {
    case Kind::GetInfo:
        if (auto* info = dynamic_cast<TPOSARsGetInfo*>(&data)) {
            const std::string authorId = request.AuthorMessage ? request.AuthorMessage->AuthorId : std::string();
            if (const auto* device = dynamic_cast<const TPOSORsGetInfo*>(result)) {
                info->SetReady(device->ready);
                info->SetHwSerialNumber(device->serialNumber);
            }
            if (const TLumoSupportedHw* driver = cfg_.FindSupportedHwOfCaller(authorId, true)) {
                info->SetHwTypeCode(driver->GetHwTypeCode());
                info->SetHwManufacturer(driver->GetManufacturer());
                info->SetHwName(driver->GetTypeName());
            }
            if (const TLumoHwInstance* instance = cfg_.FindHwInstanceOfCaller(authorId, true)) {
                info->SetHwDisplayLinesCount(instance->displayLinesCount());
                info->SetHwDisplayLineCharsCount(instance->displayLineCharsCount());
            }
        }
        break;
    case Kind::Sale:
    case Kind::SaleRefund:
        SetBillIds<TPOSARsSale>(data, *result);
        documentId = RequestDocumentId(request);
        break;
    case Kind::Payment:
    case Kind::PaymentRefund:
        SetBillIds<TPOSARsPayment>(data, *result);
        documentId = RequestDocumentId(request);
        break;
    case Kind::CashIn:
        SetCashBillId<TPOSARsCashIn, TPOSORsCashIn>(data, *result);
        documentId = RequestDocumentId(request);
        break;
    case Kind::CashOut:
        SetCashBillId<TPOSARsCashOut, TPOSORsCashOut>(data, *result);
        documentId = RequestDocumentId(request);
        break;
    case Kind::ReportZ:
        if (auto* payload = dynamic_cast<TPOSARsReportZ*>(&data))
            if (const auto* z = dynamic_cast<const TPOSORsReportZ*>(result))
                payload->SetReportZId(z->reportZId);
        break;
    case Kind::ReportI:
        if (result->GetOperationType() != TPOSOOperationType::ReportIDate &&
            result->GetOperationType() != TPOSOOperationType::ReportINumber)
            responseId.clear();
        break;
    case Kind::RegisterLocation: documentId = RequestDocumentId(request); break;
    default: break;
    }
    response.SetId(responseId);
    response.RequestAssociation.SetId(request.Id);
    response.RequestAssociation.SetDocumentId(documentId);
}

// ---------------------------------------------------------------------------
// Print templates

std::string TLumoConvertor::ApplyTemplate(const std::string& templateText, const TLumoTemplateValues& values,
                                          const TLumoHwInstance& instance) const
{
    const TLumoCodePage codePage = instance.codePage();
    const int formatterPage = codePage == LumoCodePage::UTF8 ? LumoCodePage::CP1250
                                                              : (codePage <= LumoCodePage::CP1250 ? codePage : 0);
    std::string text;
    try {
        int errorCode = 0;
        int errorPosition = 0;
        // A faulty template prints what it produced up to the fault.
        FormatPrintText(names_, values, ToCp1250(templateText), formatterPage, true, text, errorCode, errorPosition);
    } catch (const std::exception&) {
        return {};
    }
    if (codePage == LumoCodePage::UTF8)
        return platform::Cp1250ToUtf8(text);
    return text;
}

void TLumoConvertor::SplitLines(const std::string& text, std::vector<std::string>& lines)
{
    lines.clear();
    std::string line;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        lines.push_back(line);
}

TLumoTemplateValues TLumoConvertor::FillScriptValues(const TPOSAAuthorMessage* authorMessage,
                                                     const TPOSASale& document, TLumoHwInstance& instance,
                                                     bool discount, const TPOSASaleItem* item) const
{
    using V = TLumoTemplateValue;
    const TPOSACompanyInfo* author = document.AuthorInfo.get();
    const TPOSAPartnerCompanyInfo* partner = document.PartnerInfo.get();
    std::string currency;
    instance.GetPaymentName(instance.GetPaymentIdForSymbol(document.CurrencySymbol), currency);
    auto text = [](const std::string& value) { return V::Text(ToCp1250(value)); };
    TLumoTemplateValues values = {
        text(authorMessage ? authorMessage->AuthorName : std::string()),
        text(author ? author->Name : std::string()),
        text(author ? author->Id : std::string()),
        text(author ? author->VatId : std::string()),
        text(author ? author->TaxId : std::string()),
        text(partner ? partner->Name : std::string()),
        text(partner ? partner->Id : std::string()),
        text(partner ? partner->VatId : std::string()),
        text(partner ? partner->TaxId : std::string()),
        text(document.Title),
        text(currency),
    };
    const TPOSADiscount* itemDiscount = item ? DiscountOf(*item) : nullptr;
    if (!item) {
        values.insert(values.end(), {V::Number(0), V::Number(0), V::Number(0), V::Text({}), V::Number(0), V::Text({}),
                                     V::Text({}), V::Text({}), V::Text({}), V::Text({}), V::Text({})});
    } else if (discount) {
        const Currency amount = itemDiscount ? itemDiscount->Price : Currency();
        values.insert(values.end(),
                      {V::Number(Units(amount)), V::Number(Units(VatRateOf(*item))), V::Number(Units(amount)),
                       V::Text({}), V::Number(1), text(item->Article),
                       text(itemDiscount ? itemDiscount->Description : std::string()), V::Text({}), V::Text({}),
                       V::Text({}), V::Text({})});
    } else {
        values.insert(values.end(),
                      {V::Number(Units(PriceOf(*item))), V::Number(Units(VatRateOf(*item))),
                       V::Number(Units(item->UnitPrice)), text(item->UnitName), V::Number(Units(item->Quantity)),
                       text(item->Article), text(item->Description), text(item->ShortDescription),
                       text(item->Catalog), text(item->PLU), text(item->EAN)});
    }
    return values;
}

void TLumoConvertor::BuildSaleDescription(const TLumoTransformation& transformation,
                                          const TPOSAAuthorMessage* authorMessage, TPOSOSaleDescription& description,
                                          TLumoHwInstance& instance, const TPOSASale& document) const
{
    description.headerLines.clear();
    description.footerLines.clear();
    const TLumoTemplateValues values = FillScriptValues(authorMessage, document, instance, false, nullptr);
    SplitLines(ApplyTemplate(transformation.header, values, instance), description.headerLines);
    SplitLines(ApplyTemplate(transformation.footer, values, instance), description.footerLines);
}

void TLumoConvertor::BuildItemLines(const TLumoItemTransformation& templates, const TLumoTemplateValues& values,
                                    TPOSOItemDescription& description, const TLumoHwInstance& instance) const
{
    description.preLines.clear();
    description.mainLine.clear();
    description.postLines.clear();
    SplitLines(ApplyTemplate(templates.preLines, values, instance), description.preLines);
    description.mainLine = ApplyTemplate(templates.mainLine, values, instance);
    SplitLines(ApplyTemplate(templates.postLines, values, instance), description.postLines);
}

void TLumoConvertor::BuildItemDescription(const TLumoItemTransformation& templates,
                                          const TPOSAAuthorMessage* authorMessage, TPOSOItemDescription& description,
                                          TLumoHwInstance& instance, const TPOSASaleItem& item,
                                          const TPOSASale& document) const
{
    BuildItemLines(templates, FillScriptValues(authorMessage, document, instance, false, &item), description,
                   instance);
}

void TLumoConvertor::BuildDiscountItemDescription(const TLumoItemTransformation& templates,
                                                  const TPOSAAuthorMessage* authorMessage,
                                                  TPOSOItemDescription& description, TLumoHwInstance& instance,
                                                  const TPOSASaleItem& item, const TPOSASale& document) const
{
    BuildItemLines(templates, FillScriptValues(authorMessage, document, instance, true, &item), description,
                   instance);
}
