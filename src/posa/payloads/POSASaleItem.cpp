/*
 * Creates the owned price and discount objects of sale items and orders items by numeric id.
 * SortById relies on CompareSaleItemsById, which takes its numbers from IdValue.
 */
#include "posa/payloads/POSASaleItem.h"

#include <algorithm>

#include "posa/POSAXml.h"

// Price exists from construction on, so the sale payload can read and write it without a null
// test.
TPOSASaleItem::TPOSASaleItem() : Price(std::make_unique<TPOSASaleItemPrice>()) {}
TPOSASaleItem::~TPOSASaleItem() = default;

TPOSASaleItemSale::TPOSASaleItemSale() : Discount(std::make_unique<TPOSADiscount>()) {}
TPOSASaleItemSale::~TPOSASaleItemSale() = default;

namespace {
int IdValue(const TPOSASaleItem* item)
{
    int value = 0;
    // The reset makes a failed conversion count as 0 whatever it left in `value`; a null item
    // counts as 0 too.
    if (item && !posa::TryStrToInt32(item->Id, value)) value = 0;
    return value;
}
}  // namespace

int CompareSaleItemsById(const TPOSASaleItem* a, const TPOSASaleItem* b)
{
    const int va = IdValue(a);
    const int vb = IdValue(b);
    // Compares instead of subtracting, because the difference of two distant ints, such as
    // -2147483648 and 1, would overflow.
    return va < vb ? -1 : (va > vb ? 1 : 0);
}

void TPOSASaleItems::SortById()
{
    std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
        return CompareSaleItemsById(a.get(), b.get()) < 0;
    });
}
