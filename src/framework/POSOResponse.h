#pragma once
// Device-neutral results: what a model driver makes of the device's answer
// and the convertor copies into the POSA response.
#include <cstdint>
#include <string>

#include "framework/POSORequest.h"

enum class TPOSOResult : std::uint8_t {
    Ok = 0,
    // The eKasa system refuses documents until an earlier erroneous one is settled.
    Blocked = 1,
    DeviceError = 2,
};

// A new result is a success with a fresh GUID id: a driver that only creates
// the object reports success.
class TPOSOResponse {
public:
    TPOSOResponse();
    virtual ~TPOSOResponse() = default;
    TPOSOResponse(const TPOSOResponse&) = delete;
    TPOSOResponse& operator=(const TPOSOResponse&) = delete;

    virtual TPOSOOperationType GetOperationType() const = 0;

    // The number fields of the document results: none on a result that has no such field.
    virtual std::string* BillIdField() { return nullptr; }
    virtual std::string* ReportZIdField() { return nullptr; }

    TPOSOResult result = TPOSOResult::Ok;
    std::string id;
    std::string deviceMessage;
    std::string detailMessage;
    // What went wrong beside the result without deciding it: a document that
    // was to follow a printed receipt (its drawer opening) and did not run.
    // The answer keeps its code and says it in the detail; the engine says
    // it on the error output too. Empty when nothing did.
    std::string noticeMessage;
    std::string blockingDocumentBillId;
    std::string blockingDocumentId;
};

template <TPOSOOperationType Kind>
class TPOSORsPlain : public TPOSOResponse {
public:
    TPOSOOperationType GetOperationType() const override { return Kind; }
};

template <TPOSOOperationType Kind>
class TPOSORsDocument : public TPOSOResponse {
public:
    TPOSOOperationType GetOperationType() const override { return Kind; }
    std::string* BillIdField() override { return &billId; }
    std::string* ReportZIdField() override { return &reportZId; }
    std::string billId;     // number of the printed document
    std::string reportZId;  // number of the current Z report
};

template <TPOSOOperationType Kind>
class TPOSORsCash : public TPOSOResponse {
public:
    TPOSOOperationType GetOperationType() const override { return Kind; }
    std::string* BillIdField() override { return &billId; }
    std::string billId;
};

class TPOSORsReportZ : public TPOSOResponse {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::ReportZ; }
    std::string* ReportZIdField() override { return &reportZId; }
    std::string reportZId;
};

class TPOSORsGetInfo : public TPOSOResponse {
public:
    TPOSOOperationType GetOperationType() const override { return TPOSOOperationType::GetInfo; }
    bool ready = false;
    std::string serialNumber;
};

using TPOSORsPing = TPOSORsPlain<TPOSOOperationType::Ping>;
using TPOSORsSale = TPOSORsDocument<TPOSOOperationType::Sale>;
using TPOSORsPayment = TPOSORsDocument<TPOSOOperationType::Payment>;
using TPOSORsCashIn = TPOSORsCash<TPOSOOperationType::CashIn>;
using TPOSORsCashOut = TPOSORsCash<TPOSOOperationType::CashOut>;
using TPOSORsReportX = TPOSORsPlain<TPOSOOperationType::ReportX>;
using TPOSORsReportIDate = TPOSORsPlain<TPOSOOperationType::ReportIDate>;
using TPOSORsReportINumber = TPOSORsPlain<TPOSOOperationType::ReportINumber>;
using TPOSORsDisplayText = TPOSORsPlain<TPOSOOperationType::DisplayText>;
using TPOSORsOpenDrawer = TPOSORsPlain<TPOSOOperationType::OpenDrawer>;
using TPOSORsLastBillCopy = TPOSORsPlain<TPOSOOperationType::LastBillCopy>;
using TPOSORsBillCopy = TPOSORsPlain<TPOSOOperationType::BillCopy>;
using TPOSORsReportZCopy = TPOSORsPlain<TPOSOOperationType::ReportZCopy>;
using TPOSORsRegisterLocation = TPOSORsPlain<TPOSOOperationType::RegisterLocation>;

// Sets the document number and the Z report number on whichever of the two
// fields the result has; an absent value (nullptr) is left alone. Which kinds
// get which numbers is each driver's own rule: the caller decides by kind (the
// FM4000, for one, gives its cash documents no bill id although the result has
// the field).
void SetResultIds(TPOSOResponse& result, const std::string* billId, const std::string* reportZId);
inline void SetResultBillId(TPOSOResponse& result, const std::string& billId)
{
    SetResultIds(result, &billId, nullptr);
}
inline void SetResultReportZId(TPOSOResponse& result, const std::string& reportZId)
{
    SetResultIds(result, nullptr, &reportZId);
}

// The result object of an operation kind, as a driver's BuildResponse creates it.
std::unique_ptr<TPOSOResponse> CreatePOSOResponse(TPOSOOperationType kind);
