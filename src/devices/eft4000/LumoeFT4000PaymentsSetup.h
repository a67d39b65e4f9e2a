#pragma once
// The eFT4000's tenders (device payment ids 0 to 9) and its rounding settings.
#include "deviceedge/RoundCfg.h"
#include "devices/common/TenderSetup.h"

class TLumoeFT4000PaymentsSetupItem : public devcfg::TTenderItem {
public:
    using TTenderItem::TTenderItem;
};

class TLumoeFT4000PaymentsSetup : public devcfg::TTenderList<TLumoeFT4000PaymentsSetupItem> {};

class TLumoeFT4000RoundCfg : public devcfg::TRoundCfg {};
