#pragma once
// The eFT4000's tender list and tender dialogs: the ten tenders 1 to 10.
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "framework/ui/LumoTenderForms.h"

class TEFT4000PaymentForm : public TTenderForm<TLumoeFT4000PaymentsSetupItem> {
public:
    TEFT4000PaymentForm() : TTenderForm("EFT4000PaymentForm", NumberedTenderIdCaptions(10)) {}
};

class TEFT4000PaymentsForm : public TTenderListForm<TLumoeFT4000PaymentsSetup, TEFT4000PaymentForm> {
public:
    TEFT4000PaymentsForm() : TTenderListForm("EFT4000PaymentsForm") {}
};
