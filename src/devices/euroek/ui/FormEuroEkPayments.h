#pragma once
// The tender list of a EuroEk device dialog and the dialog of one tender:
// the same dialogs as the Euro family's, under the EuroEk form names.
#include "devices/euro/ui/FormEuroTenders.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"

class TEuroEkPaymentForm : public TEuroTenderForm {
public:
    TEuroEkPaymentForm();
};

class TEuroEkPaymentsForm : public TEuroTenderListFormOf<TLumoEuroEkHwInstance, TEuroEkPaymentForm> {
public:
    TEuroEkPaymentsForm();
};
