#pragma once
// Interface 2.0 <-> 2.1: document requests carry `documentId` on their data
// in 2.1; responses carry a request association and keyed detail messages.
#include <memory>

#include "posa/versions/POSAVersionSkip.h"

class TPOSARequestConvertor002000To002100 {
public:
    // Gives the request's data the request's `id` as its `documentId`.
    void Upgrade(platform::XmlNode root) const;
};

class TPOSAResponseConvertor002000To002100 {
public:
    // Drops the request association and turns detail messages into plain text.
    void Downgrade(platform::XmlNode root) const;
};

namespace posa {

// Kinds whose requests only change their version here; their responses are lowered.
template <int Kind>
class TPOSAPlainVersionSkip002000To002100 : public TPOSAPackVersionSkip {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(Kind); }
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(Kind); }
    std::string UpgradeRequest(const std::string& text) const override { return text; }
    std::string DowngradeRequest(const std::string& text) const override { return text; }
    std::string UpgradeResponse(const std::string& text) const override { return text; }
    std::string DowngradeResponse(const std::string& text) const override;

protected:
    TPOSAResponseConvertor002000To002100 ResponseConvertor;
};

// Kinds whose requests are documents: raising one gives its data a `documentId`.
template <int Kind>
class TPOSADocumentVersionSkip002000To002100 : public TPOSAPlainVersionSkip002000To002100<Kind> {
public:
    std::string UpgradeRequest(const std::string& text) const override;

protected:
    TPOSARequestConvertor002000To002100 RequestConvertor;
};

std::string DowngradeResponse002000To002100(const TPOSAResponseConvertor002000To002100& convertor, const std::string& text);
std::string UpgradeRequest002000To002100(const TPOSARequestConvertor002000To002100& convertor, const std::string& text);

template <int Kind>
std::string TPOSAPlainVersionSkip002000To002100<Kind>::DowngradeResponse(const std::string& text) const
{
    return DowngradeResponse002000To002100(ResponseConvertor, text);
}

template <int Kind>
std::string TPOSADocumentVersionSkip002000To002100<Kind>::UpgradeRequest(const std::string& text) const
{
    return UpgradeRequest002000To002100(RequestConvertor, text);
}

}  // namespace posa

using TPOSAPingVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<1>;
using TPOSAGetInfoVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<2>;
using TPOSASaleVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<3>;
using TPOSASaleRefundVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<4>;
using TPOSAPaymentVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<5>;
using TPOSAPaymentRefundVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<6>;
using TPOSACashInVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<7>;
using TPOSACashOutVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<8>;
using TPOSAReportXVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<9>;
using TPOSAReportZVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<10>;
using TPOSAReportIVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<11>;
using TPOSADisplayTextVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<12>;
using TPOSAOpenDrawerVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<13>;
using TPOSALastBillCopyVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<14>;
using TPOSABillCopyVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<15>;
using TPOSAReportZCopyVersionSkip002000To002100 = posa::TPOSAPlainVersionSkip002000To002100<16>;
using TPOSARegisterLocationVersionSkip002000To002100 = posa::TPOSADocumentVersionSkip002000To002100<17>;

class TPOSAVersionSkip002000To002100 : public TPOSAVersionSkip {
public:
    using TPOSAVersionSkip::TPOSAVersionSkip;

protected:
    void RegisterPackSkips() override;
};
