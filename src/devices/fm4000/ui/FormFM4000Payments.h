#pragma once
// The FM4000's tender list and tender dialogs.
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fm4000/ui/FT4000PaymentsForms.h"

class TFM4000PaymentForm : public ft4000ui::TPaymentForm<TLumoFM4000PaymentsSetupItem> {
public:
    TFM4000PaymentForm() : TPaymentForm("FM4000PaymentForm") {}
};

class TFM4000PaymentsForm : public ft4000ui::TPaymentsForm<TLumoFM4000HwInstance, TFM4000PaymentForm> {
public:
    TFM4000PaymentsForm() : TPaymentsForm("FM4000PaymentsForm") {}
};
