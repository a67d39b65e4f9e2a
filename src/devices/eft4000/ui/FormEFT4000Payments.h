#pragma once
// The eFT4000's tender list and tender dialogs.
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/fm4000/ui/FT4000PaymentsForms.h"

class TEFT4000PaymentForm : public ft4000ui::TPaymentForm<TLumoeFT4000PaymentsSetupItem> {
public:
    TEFT4000PaymentForm() : TPaymentForm("EFT4000PaymentForm") {}
};

class TEFT4000PaymentsForm : public ft4000ui::TPaymentsForm<TLumoeFT4000HwInstance, TEFT4000PaymentForm> {
public:
    TEFT4000PaymentsForm() : TPaymentsForm("EFT4000PaymentsForm") {}
};
