/*
 * Gives sales and sale refunds one shared skip for the step between 1.5 and 1.6, with the kind
 * number as the only difference between the two instances.
 */
#pragma once
// Interface 1.5 <-> 1.6: sale items gained their `article` text.
#include "posa/versions/POSAVersionSkip.h"

namespace posa {

std::string UpgradeSaleRequest001500To001600(const std::string& text);
std::string DowngradeSaleRequest001500To001600(const std::string& text);

// Kind must equal the TPOSARequestType value it is cast to, because the step finds its skip by
// that value.
template <int Kind>
class TPOSASaleKindVersionSkip001500To001600 : public TPOSAPackVersionSkip {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(Kind); }
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(Kind); }
    std::string UpgradeRequest(const std::string& text) const override { return UpgradeSaleRequest001500To001600(text); }
    std::string DowngradeRequest(const std::string& text) const override
    {
        return DowngradeSaleRequest001500To001600(text);
    }
    // Only requests differ between the two versions, so an answer goes through unparsed in both
    // directions; its version attribute was already rewritten by the step.
    std::string UpgradeResponse(const std::string& text) const override { return text; }
    std::string DowngradeResponse(const std::string& text) const override { return text; }
};

}  // namespace posa

using TPOSASaleVersionSkip001500To001600 = posa::TPOSASaleKindVersionSkip001500To001600<3>;
using TPOSASaleRefundVersionSkip001500To001600 = posa::TPOSASaleKindVersionSkip001500To001600<4>;

class TPOSAVersionSkip001500To001600 : public TPOSAVersionSkip {
public:
    using TPOSAVersionSkip::TPOSAVersionSkip;

protected:
    void RegisterPackSkips() override;
};
