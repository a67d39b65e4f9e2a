/*
 * Prepares the item list of an EE receipt: models that take discounts get a plain copy, for the
 * others a discount is folded into the preceding sale item or left out.
 */
#include "devices/euro/EuroEEItemList.h"

#include "devices/euro/ee/EEUtils.h"

Currency EuroFoldedUnitPrice(Currency unitPrice, Currency quantity, Currency discount)
{
    if (quantity.raw() == 0)
        return unitPrice;
    // discount / quantity in ten-thousandths, half away from zero.
    const __int128 numerator = static_cast<__int128>(discount.raw()) * Currency::Scale;
    const __int128 denominator = quantity.raw();
    // The division truncates toward zero, so the remainder decides the rounding: 1.00 over 3 stays
    // 0.3333, while 2.00 over 3 goes from 0.6666 to 0.6667.
    __int128 share = numerator / denominator;
    const __int128 rest = numerator % denominator;
    const __int128 absRest = rest < 0 ? -rest : rest;
    const __int128 absDen = denominator < 0 ? -denominator : denominator;
    if (2 * absRest >= absDen)
        share += (numerator < 0) != (denominator < 0) ? -1 : 1;
    return unitPrice - Currency::fromRaw(static_cast<std::int64_t>(share));
}

std::vector<TPOSOSaleItem> BuildEuroEEItemList(const TPOSOSaleItems& items, TEEModel model, bool acceptZeroPricedItem)
{
    std::vector<TPOSOSaleItem> list;
    bool withFlag = false;
    if (TEEUtils::SupportsAdjustSubCommand(model, withFlag) && withFlag) {
        for (const auto& item : items)
            list.push_back(*item);
        return list;
    }
    for (int i = 0; i < items.Count(); ++i) {
        const TPOSOSaleItem& item = *items.Items(i);
        if (item.price.raw() == 0 && !acceptZeroPricedItem)
            continue;
        if (item.kind == TPOSOItemKind::Discount)
            continue;
        TPOSOSaleItem copy = item;
        // The neighbour comes from the source list, so only the first of several discounts in a
        // row is folded. A line of 10.00, 4 at 2.50, less 1.00 becomes 9.00 at 2.25.
        const TPOSOSaleItem* next = items.Items(i + 1);
        if (item.kind == TPOSOItemKind::Sale && next && next->kind == TPOSOItemKind::Discount) {
            copy.price = item.price - next->price;
            copy.unitPrice = EuroFoldedUnitPrice(item.unitPrice, item.quantity, next->price);
        }
        list.push_back(std::move(copy));
    }
    return list;
}
