// The payload classes by kind, for the request and response readers and the
// request engine.
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSABillCopy.h"
#include "posa/payloads/POSACashIn.h"
#include "posa/payloads/POSACashOut.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/payloads/POSAGetInfo.h"
#include "posa/payloads/POSALastBillCopy.h"
#include "posa/payloads/POSAOpenDrawer.h"
#include "posa/payloads/POSAPaymentRefund.h"
#include "posa/payloads/POSAPing.h"
#include "posa/payloads/POSARegisterLocation.h"
#include "posa/payloads/POSAReportI.h"
#include "posa/payloads/POSAReportX.h"
#include "posa/payloads/POSAReportZ.h"
#include "posa/payloads/POSAReportZCopy.h"
#include "posa/payloads/POSARsBillCopy.h"
#include "posa/payloads/POSARsCashIn.h"
#include "posa/payloads/POSARsCashOut.h"
#include "posa/payloads/POSARsDisplayText.h"
#include "posa/payloads/POSARsGetInfo.h"
#include "posa/payloads/POSARsLastBillCopy.h"
#include "posa/payloads/POSARsOpenDrawer.h"
#include "posa/payloads/POSARsPaymentRefund.h"
#include "posa/payloads/POSARsPing.h"
#include "posa/payloads/POSARsRegisterLocation.h"
#include "posa/payloads/POSARsReportI.h"
#include "posa/payloads/POSARsReportX.h"
#include "posa/payloads/POSARsReportZ.h"
#include "posa/payloads/POSARsReportZCopy.h"
#include "posa/payloads/POSARsSaleRefund.h"
#include "posa/payloads/POSASale.h"

namespace {
// The new object is returned as its base, so the makers of different classes share one function
// type and fit into one table. T must derive from Base and have a constructor without arguments,
// or the table row does not compile. Each call makes a separate object owned by the caller.
template <typename T, typename Base>
std::unique_ptr<Base> Make()
{
    return std::make_unique<T>();
}

using RequestMaker = std::unique_ptr<TPOSARequestData> (*)();
using ResponseMaker = std::unique_ptr<TPOSAResponseData> (*)();

// Row k serves kind k; row 0 (empty) has no payload.
constexpr RequestMaker kRequestMakers[] = {
    nullptr,
    Make<TPOSAPing, TPOSARequestData>,
    Make<TPOSAGetInfo, TPOSARequestData>,
    Make<TPOSASale, TPOSARequestData>,
    Make<TPOSASaleRefund, TPOSARequestData>,
    Make<TPOSAPayment, TPOSARequestData>,
    Make<TPOSAPaymentRefund, TPOSARequestData>,
    Make<TPOSACashIn, TPOSARequestData>,
    Make<TPOSACashOut, TPOSARequestData>,
    Make<TPOSAReportX, TPOSARequestData>,
    Make<TPOSAReportZ, TPOSARequestData>,
    Make<TPOSAReportI, TPOSARequestData>,
    Make<TPOSADisplayText, TPOSARequestData>,
    Make<TPOSAOpenDrawer, TPOSARequestData>,
    Make<TPOSALastBillCopy, TPOSARequestData>,
    Make<TPOSABillCopy, TPOSARequestData>,
    Make<TPOSAReportZCopy, TPOSARequestData>,
    Make<TPOSARegisterLocation, TPOSARequestData>,
};

// The rows follow the same kinds in the same order as kRequestMakers. The position is the only
// link between a kind and its class, so a row inserted in the middle shifts the later ones: one
// put before TPOSARsPayment would move that class from kind 5 to kind 6.
constexpr ResponseMaker kResponseMakers[] = {
    nullptr,
    Make<TPOSARsPing, TPOSAResponseData>,
    Make<TPOSARsGetInfo, TPOSAResponseData>,
    Make<TPOSARsSale, TPOSAResponseData>,
    Make<TPOSARsSaleRefund, TPOSAResponseData>,
    Make<TPOSARsPayment, TPOSAResponseData>,
    Make<TPOSARsPaymentRefund, TPOSAResponseData>,
    Make<TPOSARsCashIn, TPOSAResponseData>,
    Make<TPOSARsCashOut, TPOSAResponseData>,
    Make<TPOSARsReportX, TPOSAResponseData>,
    Make<TPOSARsReportZ, TPOSAResponseData>,
    Make<TPOSARsReportI, TPOSAResponseData>,
    Make<TPOSARsDisplayText, TPOSAResponseData>,
    Make<TPOSARsOpenDrawer, TPOSAResponseData>,
    Make<TPOSARsLastBillCopy, TPOSAResponseData>,
    Make<TPOSARsBillCopy, TPOSAResponseData>,
    Make<TPOSARsReportZCopy, TPOSAResponseData>,
    Make<TPOSARsRegisterLocation, TPOSAResponseData>,
};
}  // namespace

// Finds the maker by position and calls it. The object comes back unfilled;
// TPOSARequest::ReadContent then calls its ReadData. Null is an ordinary result for a kind without
// a class, so the caller has to test for it.
std::unique_ptr<TPOSARequestData> CreatePOSARequestData(TPOSARequestType kind)
{
    // The unsigned type lets one upper bound refuse negative values too: -1 turns into the largest
    // unsigned number, far beyond the last row.
    const auto index = static_cast<unsigned>(kind);
    // The bound has to be tested before the row is read. Kind 0 passes it and stops at the null
    // row, kind 17 is the last one served, and 18 is refused.
    if (index >= std::size(kRequestMakers) || !kRequestMakers[index]) return nullptr;
    return kRequestMakers[index]();
}

// The same lookup in the response table. The response reader passes the kind named by the
// response's own `type` attribute.
std::unique_ptr<TPOSAResponseData> CreatePOSAResponseData(TPOSARequestType kind)
{
    const auto index = static_cast<unsigned>(kind);
    if (index >= std::size(kResponseMakers) || !kResponseMakers[index]) return nullptr;
    return kResponseMakers[index]();
}
