#pragma once
// Tenders of the EuroEk registers: the Euro registers' tender item and list
// (the same device payment numbers 0, 1 and 2, the same configuration form)
// under the EuroEk names.
#include "devices/euro/LumoEuroPaymentsSetup.h"

class TLumoEuroEkPaymentsSetupItem : public TLumoEuroTenderItem {
public:
    using TLumoEuroTenderItem::TLumoEuroTenderItem;
};
class TLumoEuroEkPaymentsSetup : public TLumoEuroTenderList<TLumoEuroEkPaymentsSetupItem> {};
