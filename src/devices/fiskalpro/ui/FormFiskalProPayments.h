#pragma once
// The tenders of a FiskalPro register: the shared tender list with the
// register's lines ("2: Karta", tender 1 marked primary), and the shared
// tender dialog in which only the Ledra payment symbols change (the number
// and the name come from the register).
#include "devices/fiskalpro/LumoFiskalProSettings.h"
#include "framework/ui/LumoTenderForms.h"

class TFiskalProPaymentForm : public TTenderForm<TLumoFiskalProPaymentsSetupItem> {
public:
    TFiskalProPaymentForm();
};

class TFiskalProPaymentsForm : public TTenderListForm<TLumoFiskalProPaymentsSetup, TFiskalProPaymentForm> {
public:
    TFiskalProPaymentsForm();
};
