#pragma once
// Between the POSA documents and the device-neutral model: a validated
// request becomes one operation (with the caller's print templates, the
// instance's VAT levels, tenders and code page), which the instance's model
// driver turns into the device request; on the way back the driver's result
// fills the POSA response.
#include <memory>
#include <string>
#include <vector>

#include "engine/LumoFormatPrintTextProcs.h"
#include "framework/POSORequest.h"
#include "framework/POSOResponse.h"

class TLumoCfg;
class TLumoHwInstance;
struct TLumoTransformation;
struct TLumoItemTransformation;
class TPOSARequest;
class TPOSAResponse;
class TPOSAAuthorMessage;
class TPOSASale;
class TPOSASaleItem;
class TPOSSRequest;
class TPOSSResponse;

class TLumoConvertor {
public:
    explicit TLumoConvertor(TLumoCfg& cfg);

    // Builds the device request; when it stays empty the error text (or, when
    // that is empty, "command not supported") is the reason.
    void Convert(const TPOSARequest& request, TPOSSRequest& deviceRequest, std::string& error);
    // The operation of the request, or nothing with the reason.
    std::unique_ptr<TPOSORequest> ToPOSO(const TPOSARequest& request, std::string& error);
    void BuildDeviceRequest(TPOSSRequest& deviceRequest, const TPOSARequest& request, const TPOSORequest& operation,
                            std::string& error);

    // The device's answer into the response: messages, payload, id, association.
    // Returns the result's notice (what went wrong beside it), which the
    // answer's detail holds; empty when there is none. `noted` is what the
    // family told of the request beside its answer (VeriFi stopped with the
    // receipt, which the printer may have printed): the notice of a result
    // that has none of its own.
    std::string FillResponse(TPOSSResponse& deviceResponse, const TPOSARequest& request, TPOSAResponse& response,
                             const std::string& noted = {});
    std::unique_ptr<TPOSOResponse> ToPOSOResult(TPOSSResponse& deviceResponse, const TPOSARequest& request);
    void FillResponseFromResult(const TPOSARequest& request, const TPOSOResponse* result, TPOSAResponse& response);

    // --- print templates ---
    const std::vector<std::string>& variableNames() const { return names_; }
    // The expanded template in the instance's code page.
    std::string ApplyTemplate(const std::string& templateText, const TLumoTemplateValues& values,
                              const TLumoHwInstance& instance) const;
    // Lines of a text cut at CR LF, CR and LF; no line after a final break.
    static void SplitLines(const std::string& text, std::vector<std::string>& lines);
    // The 22 template values (windows-1250 texts, amounts as units).
    TLumoTemplateValues FillScriptValues(const TPOSAAuthorMessage* authorMessage, const TPOSASale& document,
                                         TLumoHwInstance& instance, bool discount, const TPOSASaleItem* item) const;
    void BuildSaleDescription(const TLumoTransformation& transformation, const TPOSAAuthorMessage* authorMessage,
                              TPOSOSaleDescription& description, TLumoHwInstance& instance,
                              const TPOSASale& document) const;
    void BuildItemDescription(const TLumoItemTransformation& templates, const TPOSAAuthorMessage* authorMessage,
                              TPOSOItemDescription& description, TLumoHwInstance& instance,
                              const TPOSASaleItem& item, const TPOSASale& document) const;
    void BuildDiscountItemDescription(const TLumoItemTransformation& templates,
                                      const TPOSAAuthorMessage* authorMessage, TPOSOItemDescription& description,
                                      TLumoHwInstance& instance, const TPOSASaleItem& item,
                                      const TPOSASale& document) const;

private:
    void BuildItemLines(const TLumoItemTransformation& templates, const TLumoTemplateValues& values,
                        TPOSOItemDescription& description, const TLumoHwInstance& instance) const;

    TLumoCfg& cfg_;
    std::vector<std::string> names_;
};
