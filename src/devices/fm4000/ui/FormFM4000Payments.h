#pragma once
// The FM4000's tender list and tender dialogs: the ten tenders 1 to 10.
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "framework/ui/LumoTenderForms.h"

class TFM4000PaymentForm : public TTenderForm<TLumoFM4000PaymentsSetupItem> {
public:
    TFM4000PaymentForm() : TTenderForm("FM4000PaymentForm", NumberedTenderIdCaptions(10)) {}
};

class TFM4000PaymentsForm : public TTenderListForm<TLumoFM4000PaymentsSetup, TFM4000PaymentForm> {
public:
    TFM4000PaymentsForm() : TTenderListForm("FM4000PaymentsForm") {}
};
