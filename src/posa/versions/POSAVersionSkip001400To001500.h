/*
 * Binds request kinds to the 1.4 and 1.5 conversions at compile time. One class template takes the
 * numeric kind and a payload group; its overrides choose by group and forward to plain functions,
 * so the editing code is not repeated for each kind. The aliases at the end name the instances
 * that the step registers in RegisterPackSkips.
 */
#pragma once
// Interface 1.4 <-> 1.5: sales gained free-text notes; document answers
// replaced the integer `number` by `billId` and `reportZId`.
#include "posa/versions/POSAVersionSkip.h"

namespace posa {

// Groups kinds whose answers change alike: a sale and its refund share Sale, a payment and its
// refund share Payment. Sale is also the one group whose requests change. A new value needs its
// own case in both response functions, whose switches have no default.
enum class TPOSAPayload001400To001500 { Sale, Payment, Cash, ReportZ };

// Kind is a plain int that is cast to TPOSARequestType, so the numbers in the aliases must match
// that enum's values. Request and response report the same kind, and either lookup therefore finds
// the same skip.
template <int Kind, TPOSAPayload001400To001500 Payload>
class TPOSAKindVersionSkip001400To001500 : public TPOSAPackVersionSkip {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(Kind); }
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(Kind); }
    std::string UpgradeRequest(const std::string& text) const override;
    std::string DowngradeRequest(const std::string& text) const override;
    std::string UpgradeResponse(const std::string& text) const override;
    std::string DowngradeResponse(const std::string& text) const override;
};

std::string UpgradeSaleRequest001400To001500(const std::string& text);
std::string DowngradeSaleRequest001400To001500(const std::string& text);
std::string UpgradeResponse001400To001500(TPOSAPayload001400To001500 payload, const std::string& text);
std::string DowngradeResponse001400To001500(TPOSAPayload001400To001500 payload, const std::string& text);

template <int Kind, TPOSAPayload001400To001500 Payload>
std::string TPOSAKindVersionSkip001400To001500<Kind, Payload>::UpgradeRequest(const std::string& text) const
{
    // Payload is a template constant, so the choice is fixed for each instance. For payments, cash
    // movements and Z reports the request comes back as it was given, without being parsed.
    return Payload == TPOSAPayload001400To001500::Sale ? UpgradeSaleRequest001400To001500(text) : text;
}

template <int Kind, TPOSAPayload001400To001500 Payload>
std::string TPOSAKindVersionSkip001400To001500<Kind, Payload>::DowngradeRequest(const std::string& text) const
{
    return Payload == TPOSAPayload001400To001500::Sale ? DowngradeSaleRequest001400To001500(text) : text;
}

template <int Kind, TPOSAPayload001400To001500 Payload>
std::string TPOSAKindVersionSkip001400To001500<Kind, Payload>::UpgradeResponse(const std::string& text) const
{
    // Answers are not filtered here as requests are: every group has its own change, and the
    // switch in the called function picks it.
    return UpgradeResponse001400To001500(Payload, text);
}

template <int Kind, TPOSAPayload001400To001500 Payload>
std::string TPOSAKindVersionSkip001400To001500<Kind, Payload>::DowngradeResponse(const std::string& text) const
{
    return DowngradeResponse001400To001500(Payload, text);
}

}  // namespace posa

using posa::TPOSAPayload001400To001500;
using TPOSASaleVersionSkip001400To001500 = posa::TPOSAKindVersionSkip001400To001500<3, TPOSAPayload001400To001500::Sale>;
using TPOSASaleRefundVersionSkip001400To001500 =
    posa::TPOSAKindVersionSkip001400To001500<4, TPOSAPayload001400To001500::Sale>;
using TPOSAPaymentVersionSkip001400To001500 =
    posa::TPOSAKindVersionSkip001400To001500<5, TPOSAPayload001400To001500::Payment>;
using TPOSAPaymentRefundVersionSkip001400To001500 =
    posa::TPOSAKindVersionSkip001400To001500<6, TPOSAPayload001400To001500::Payment>;
using TPOSACashInVersionSkip001400To001500 = posa::TPOSAKindVersionSkip001400To001500<7, TPOSAPayload001400To001500::Cash>;
using TPOSACashOutVersionSkip001400To001500 = posa::TPOSAKindVersionSkip001400To001500<8, TPOSAPayload001400To001500::Cash>;
using TPOSAReportZVersionSkip001400To001500 =
    posa::TPOSAKindVersionSkip001400To001500<10, TPOSAPayload001400To001500::ReportZ>;

// Adds no state of its own. The inherited constructor takes the two version names from the caller,
// and the skips exist only after Init has called RegisterPackSkips.
class TPOSAVersionSkip001400To001500 : public TPOSAVersionSkip {
public:
    using TPOSAVersionSkip::TPOSAVersionSkip;

protected:
    void RegisterPackSkips() override;
};
