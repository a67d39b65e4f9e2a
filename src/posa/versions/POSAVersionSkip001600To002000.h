/*
 * Declares the skips for the step between 1.6 and 2.0, one for each request kind. Sixteen kinds
 * share a class template whose four operations reduce to a single conversion function, steered by
 * the payload group and two flags. The stamp conversion lives in a small convertor class that each
 * skip holds and passes along. Location registration has its own class, since it has to refuse
 * instead of convert.
 */
#pragma once
// Interface 1.6 <-> 2.0: the author's stamp `when` (dd.mm.yyyy hh:nn:ss)
// became `time` (yyyy-mm-ddThh:nn:ss.000); 2.0 added paragons, partner
// registration, reference receipts, more item types and the receipt id of
// cash answers; the location registration does not exist in 1.6.
#include "posa/versions/POSAVersionSkip.h"

// Holds no data, so one instance can serve any number of documents. Both methods take the content
// element, request or response, and edit the document behind it; a document with no author message
// or stamp is left as it is.
class TPOSAAuthorMessageConvertor001600To002000 {
public:
    // `when` of the author message becomes `time` at the same place.
    void Upgrade(platform::XmlNode content) const;
    // `time` becomes `when`; milliseconds and zone are lost.
    void Downgrade(platform::XmlNode content) const;
};

namespace posa {

// What a kind changes in its payload besides the author message.
enum class TPOSAPayload001600To002000 { None, Sale, Payment, PaymentRefund, Cash };

// Kind is cast to TPOSARequestType and must match its value, as the step looks skips up by it.
// Payload decides what changes besides the stamp: None changes nothing more, Cash touches both
// requests and answers, and the other groups touch only requests being lowered.
template <int Kind, TPOSAPayload001600To002000 Payload>
class TPOSAKindVersionSkip001600To002000 : public TPOSAPackVersionSkip {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(Kind); }
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(Kind); }
    // The flags are isRequest and then up. Swapping them would compile and quietly turn a request
    // being lowered into an answer being raised.
    std::string UpgradeRequest(const std::string& text) const override { return Convert(text, true, true); }
    std::string DowngradeRequest(const std::string& text) const override { return Convert(text, true, false); }
    std::string UpgradeResponse(const std::string& text) const override { return Convert(text, false, true); }
    std::string DowngradeResponse(const std::string& text) const override { return Convert(text, false, false); }

protected:
    TPOSAAuthorMessageConvertor001600To002000 AuthorMessageConvertor;

private:
    // Hands the template's constants to a function that is not a template, so the conversion code
    // exists once and not once for each kind.
    std::string Convert(const std::string& text, bool isRequest, bool up) const;
};

// With isRequest true and up false the payload is stripped for 1.6. With isRequest false only Cash
// changes its payload, gaining an empty billId when up is true and losing it otherwise. The stamp
// is converted in all four combinations.
std::string Convert001600To002000(const TPOSAAuthorMessageConvertor001600To002000& convertor,
                                  TPOSAPayload001600To002000 payload, const std::string& text, bool isRequest, bool up);

template <int Kind, TPOSAPayload001600To002000 Payload>
std::string TPOSAKindVersionSkip001600To002000<Kind, Payload>::Convert(const std::string& text, bool isRequest,
                                                                        bool up) const
{
    return Convert001600To002000(AuthorMessageConvertor, Payload, text, isRequest, up);
}

}  // namespace posa

using posa::TPOSAPayload001600To002000;
using TPOSAPingVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<1, TPOSAPayload001600To002000::None>;
using TPOSAGetInfoVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<2, TPOSAPayload001600To002000::None>;
using TPOSASaleVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<3, TPOSAPayload001600To002000::Sale>;
using TPOSASaleRefundVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<4, TPOSAPayload001600To002000::Sale>;
using TPOSAPaymentVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<5, TPOSAPayload001600To002000::Payment>;
using TPOSAPaymentRefundVersionSkip001600To002000 =
    posa::TPOSAKindVersionSkip001600To002000<6, TPOSAPayload001600To002000::PaymentRefund>;
using TPOSACashInVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<7, TPOSAPayload001600To002000::Cash>;
using TPOSACashOutVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<8, TPOSAPayload001600To002000::Cash>;
using TPOSAReportXVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<9, TPOSAPayload001600To002000::None>;
using TPOSAReportZVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<10, TPOSAPayload001600To002000::None>;
using TPOSAReportIVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<11, TPOSAPayload001600To002000::None>;
using TPOSADisplayTextVersionSkip001600To002000 =
    posa::TPOSAKindVersionSkip001600To002000<12, TPOSAPayload001600To002000::None>;
using TPOSAOpenDrawerVersionSkip001600To002000 =
    posa::TPOSAKindVersionSkip001600To002000<13, TPOSAPayload001600To002000::None>;
using TPOSALastBillCopyVersionSkip001600To002000 =
    posa::TPOSAKindVersionSkip001600To002000<14, TPOSAPayload001600To002000::None>;
using TPOSABillCopyVersionSkip001600To002000 = posa::TPOSAKindVersionSkip001600To002000<15, TPOSAPayload001600To002000::None>;
using TPOSAReportZCopyVersionSkip001600To002000 =
    posa::TPOSAKindVersionSkip001600To002000<16, TPOSAPayload001600To002000::None>;

// 1.6 has no location registration: none of its documents can cross this step.
class TPOSARegisterLocationVersionSkip001600To002000 : public TPOSAPackVersionSkip {
public:
    // Kind 17 must be found by both lookups. If either missed it, the step would treat the
    // document as unchanged and pass it on with just a new version.
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(17); }
    TPOSARequestType GetResponseType() const override { return static_cast<TPOSARequestType>(17); }
    // None of the four returns a text; each raises TPOSAVersionTransformException, whatever the
    // document holds.
    std::string UpgradeRequest(const std::string& text) const override;
    std::string DowngradeRequest(const std::string& text) const override;
    std::string UpgradeResponse(const std::string& text) const override;
    std::string DowngradeResponse(const std::string& text) const override;
};

// Takes its version names through the inherited constructor; MakeStep or another caller must run
// Init before the step is used, or location registrations would not be refused.
class TPOSAVersionSkip001600To002000 : public TPOSAVersionSkip {
public:
    using TPOSAVersionSkip::TPOSAVersionSkip;

protected:
    void RegisterPackSkips() override;
};
