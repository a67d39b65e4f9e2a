#pragma once
// The items an EE receipt sends. The models 0 to 3 take discounts as their
// own receipt step, so they get the items as they stand; the other models
// have no discount step: a discount that directly follows a sale item is
// folded into that item's price and unit price, every other discount is
// dropped, and items with a zero price are left out unless the register
// should print them.
#include "devices/euro/ee/EEConsts.h"
#include "framework/POSORequest.h"

#include <vector>

std::vector<TPOSOSaleItem> BuildEuroEEItemList(const TPOSOSaleItems& items, TEEModel model, bool acceptZeroPricedItem);

// The unit price of an item after a discount on the whole line: the
// discount shared out over the quantity, to the nearest ten-thousandth. A
// quantity of 0 has nothing to share it out over: the unit price stays.
Currency EuroFoldedUnitPrice(Currency unitPrice, Currency quantity, Currency discount);
