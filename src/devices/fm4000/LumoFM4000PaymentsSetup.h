#pragma once
// The FM4000's tenders (device payment ids 0 to 9) and its rounding settings.
#include "deviceedge/RoundCfg.h"
#include "devices/common/TenderSetup.h"

class TLumoFM4000PaymentsSetupItem : public devcfg::TTenderItem {
public:
    using TTenderItem::TTenderItem;
};

class TLumoFM4000PaymentsSetup : public devcfg::TTenderList<TLumoFM4000PaymentsSetupItem> {};

class TLumoFM4000RoundCfg : public devcfg::TRoundCfg {};
