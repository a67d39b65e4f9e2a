/*
 * Builds test inputs in two halves that meet through ids. AddCaller puts a fake instance and a
 * caller into the configuration, and NewRequest signs a request with an author id that by default
 * equals that caller's. Payloads are filled first with AddItem and AddPayment and then moved into
 * NewRequest. The configuration, the request and the sale take ownership of what they are given.
 */
#pragma once
// A configuration with one caller served by one instance of the fake family,
// and helpers that build POSA requests the way Ledra fills them.
#include <memory>
#include <string>

#include "framework/FakeModelFamily.h"
#include "framework/LumoCfg.h"
#include "posa/POSARequest.h"
#include "posa/payloads/POSACashIn.h"
#include "posa/payloads/POSACashOut.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/payloads/POSAPaymentRefund.h"
#include "posa/payloads/POSARegisterLocation.h"
#include "posa/payloads/POSAReportI.h"
#include "posa/payloads/POSASale.h"

namespace enginetest {

// C(-30, 5000) is -30.5.
inline Currency C(long long units, long long tenThousandths = 0)
{
    // The fraction moves away from zero: C(-30, 5000) is -300000 - 5000 = -305000 raw, where
    // adding it would give -29.5.
    return Currency::fromRaw(units < 0 ? units * 10000 - tenThousandths : units * 10000 + tenThousandths);
}

inline const char* const CallerId = "LEDRA01";
inline const char* const InstanceId = "FM1";

// The caller is tied to the instance by id text, so both must get the same instanceId.
inline void AddCaller(TLumoCfg& cfg, const std::string& callerId = CallerId, const std::string& instanceId = InstanceId)
{
    auto instance = std::make_unique<fake::Instance>(&cfg);
    instance->SetId(instanceId);
    instance->SetActive(true);
    instance->SetCodePage(LumoCodePage::CP1250);
    instance->SetDspCodePage(LumoCodePage::None);
    instance->SetDisplayLinesCount(2);
    instance->SetDisplayLineCharsCount(20);
    cfg.hwInstances().Add(std::move(instance));
    auto caller = std::make_unique<TLumoCaller>(&cfg);
    caller->SetId(callerId);
    caller->SetHwInstance(instanceId);
    cfg.callers().Add(std::move(caller));
}

inline std::unique_ptr<TPOSARequest> NewRequest(std::unique_ptr<TPOSARequestData> data,
                                                const std::string& authorId = CallerId)
{
    auto request = std::make_unique<TPOSARequest>();
    auto author = std::make_unique<TPOSAAuthorMessage>();
    author->SetAuthorId(authorId);
    author->SetAuthorName("Pokladňa 1");
    request->SetAuthorMessage(std::move(author));
    request->SetData(std::move(data));
    request->SetId("{REQUEST-ID}");
    return request;
}

template <class Item = TPOSASaleItemSale>
Item* AddItem(TPOSASale& sale, TPOSASaleItemType type, Currency price, Currency vatRate = C(20))
{
    auto item = std::make_unique<Item>();
    item->SetItemType(type);
    item->Price->SetPrice(price);
    item->Price->SetVatRate(vatRate);
    item->SetUnitPrice(price);
    item->SetQuantity(C(1));
    item->SetUnitName("ks");
    item->SetDescription("Čaj");
    // Set on each item, so a test can tell which converted lines keep the reference and which drop
    // it.
    item->SetReferenceReceiptId("R-1");
    // Taken before the move empties item; it stays valid for as long as the sale keeps the item.
    Item* raw = item.get();
    sale.Items->Add(std::move(item));
    return raw;
}

inline void AddPayment(TPOSASalePayments& payments, const std::string& name, Currency amount)
{
    auto payment = std::make_unique<TPOSASalePayment>();
    payment->SetName(name);
    payment->SetAmount(amount);
    payments.Add(std::move(payment));
}

}  // namespace enginetest
