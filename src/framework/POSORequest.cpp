/*
 * Gives new operations and results their ids, finds payments by tender code, and creates and
 * numbers the result objects. A driver gets the result matching an operation kind from
 * CreatePOSOResponse and can then fill in its document numbers through SetResultIds.
 */
#include "framework/POSORequest.h"

#include "framework/POSOResponse.h"
#include "platform/Guid.h"

// This GUID is a starting value that SetId can replace.
TPOSORequest::TPOSORequest() : id(platform::NewGuidText()) {}

// With two payments of one code the later one is not seen. The list keeps ownership, so the
// pointer is valid only while the payment stays in it.
TPOSOSalePayment* TPOSOSalePayments::FindByPaymentId(std::uint8_t paymentId) const
{
    for (const auto& payment : items_)
        if (payment->paymentId == paymentId)
            return payment.get();
    return nullptr;
}

TPOSOResponse::TPOSOResponse() : id(platform::NewGuidText()) {}

std::unique_ptr<TPOSOResponse> CreatePOSOResponse(TPOSOOperationType kind)
{
    using K = TPOSOOperationType;
    // There is no default branch, so a compiler that checks enum switches can report a kind added
    // without a case here.
    switch (kind) {
    case K::Ping: return std::make_unique<TPOSORsPing>();
    case K::GetInfo: return std::make_unique<TPOSORsGetInfo>();
    case K::Sale: return std::make_unique<TPOSORsSale>();
    case K::Payment: return std::make_unique<TPOSORsPayment>();
    case K::CashIn: return std::make_unique<TPOSORsCashIn>();
    case K::CashOut: return std::make_unique<TPOSORsCashOut>();
    case K::ReportX: return std::make_unique<TPOSORsReportX>();
    case K::ReportZ: return std::make_unique<TPOSORsReportZ>();
    case K::ReportIDate: return std::make_unique<TPOSORsReportIDate>();
    case K::ReportINumber: return std::make_unique<TPOSORsReportINumber>();
    case K::DisplayText: return std::make_unique<TPOSORsDisplayText>();
    case K::OpenDrawer: return std::make_unique<TPOSORsOpenDrawer>();
    case K::LastBillCopy: return std::make_unique<TPOSORsLastBillCopy>();
    case K::BillCopy: return std::make_unique<TPOSORsBillCopy>();
    case K::ReportZCopy: return std::make_unique<TPOSORsReportZCopy>();
    case K::RegisterLocation: return std::make_unique<TPOSORsRegisterLocation>();
    }
    // Reached only by a value outside the enumeration, such as a cast 16.
    return nullptr;
}

void SetResultIds(TPOSOResponse& result, const std::string* billId, const std::string* reportZId)
{
    // Each result class decides through its field methods what it can take: a cash result has a
    // bill id but no Z report number, and a ping has neither, so those values are dropped
    // silently. An empty string is still written; only nullptr leaves the field alone.
    if (billId)
        if (std::string* field = result.BillIdField())
            *field = *billId;
    if (reportZId)
        if (std::string* field = result.ReportZIdField())
            *field = *reportZId;
}
