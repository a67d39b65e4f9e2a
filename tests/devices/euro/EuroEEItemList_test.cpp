// The item list of an EE receipt: discounts folded into the sale item before
// them for the models without a discount step, zero-priced items, and a
// quantity of 0 that has nothing to share a discount out over.
#include "devices/euro/EuroEEItemList.h"

#include <gtest/gtest.h>

namespace {

// Raw values carry four decimals: 33333 is 3.3333, and a quantity of 30000 is 3.
Currency C(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

// Every item gets VAT level 2, so the fold test can see that the level survives on the merged
// sale. The list takes ownership of the item.
void Add(TPOSOSaleItems& items, TPOSOItemKind kind, std::int64_t price, std::int64_t unitPrice, std::int64_t quantity,
         const std::string& name = "x")
{
    auto item = std::make_unique<TPOSOSaleItem>();
    item->kind = kind;
    item->price = C(price);
    item->unitPrice = C(unitPrice);
    item->quantity = C(quantity);
    item->description.mainLine = name;
    item->vatLevel = 2;
    items.Add(std::move(item));
}

TEST(EuroEEItemList, OlderModelsKeepTheirDiscountSteps)
{
    TPOSOSaleItems items;
    Add(items, TPOSOItemKind::Sale, 100000, 50000, 20000);
    Add(items, TPOSOItemKind::Discount, 10000, 10000, 10000);
    // This sale costs nothing and the last argument of the builder is false, yet models 0 to 3
    // still return three entries: for them neither folding nor the zero-price filter applies.
    Add(items, TPOSOItemKind::Sale, 0, 0, 10000);
    for (TEEModel model : {0, 1, 2, 3}) {
        const auto list = BuildEuroEEItemList(items, model, false);
        // The size is asserted, not just expected, because the next lines index into the list and
        // would read past its end if it came back shorter.
        ASSERT_EQ(list.size(), 3u) << int(model);
        EXPECT_EQ(list[1].kind, TPOSOItemKind::Discount);
        EXPECT_EQ(list[0].price, C(100000));
    }
}

TEST(EuroEEItemList, ADiscountIsFoldedIntoTheSaleBeforeIt)
{
    TPOSOSaleItems items;
    Add(items, TPOSOItemKind::Sale, 100000, 33333, 30000, "Chlieb");
    Add(items, TPOSOItemKind::Discount, 10000, 10000, 10000);
    Add(items, TPOSOItemKind::Refund, 20000, 20000, 10000);
    Add(items, TPOSOItemKind::Discount, 5000, 5000, 10000);  // after a refund: dropped
    for (TEEModel model : {4, 5, 6, 7, 8, 9}) {
        const auto list = BuildEuroEEItemList(items, model, false);
        // Four items go in and two come out: the first discount lives on in the sale's price (10 -
        // 1 = 9), the second leaves no trace, so the refund below still costs 2.
        ASSERT_EQ(list.size(), 2u) << int(model);
        EXPECT_EQ(list[0].price, C(90000));
        EXPECT_EQ(list[0].unitPrice, C(30000));  // 3.3333 - 1 / 3 = 3.0000
        EXPECT_EQ(list[0].description.mainLine, "Chlieb");
        EXPECT_EQ(list[0].vatLevel, 2);
        EXPECT_EQ(list[1].kind, TPOSOItemKind::Refund);
        EXPECT_EQ(list[1].price, C(20000));
    }
}

TEST(EuroEEItemList, AZeroQuantityKeepsTheUnitPriceAndTakesTheDiscountFromThePrice)
{
    TPOSOSaleItems items;
    Add(items, TPOSOItemKind::Sale, 100000, 50000, 0);
    Add(items, TPOSOItemKind::Discount, 10000, 10000, 10000);
    // With a quantity of 0 the discount cannot be divided into the unit price, which stays at 5,
    // while the total still drops from 10 to 9.
    const auto list = BuildEuroEEItemList(items, 6, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].price, C(90000));
    EXPECT_EQ(list[0].unitPrice, C(50000));
}

TEST(EuroEEItemList, ZeroPricedItemsOnlyWhenAccepted)
{
    TPOSOSaleItems items;
    Add(items, TPOSOItemKind::Sale, 0, 0, 10000, "free");
    Add(items, TPOSOItemKind::Sale, 10000, 10000, 10000, "paid");
    // The same two items go in twice and only the flag differs: false leaves just the paid item,
    // true keeps both in their original order.
    EXPECT_EQ(BuildEuroEEItemList(items, 4, false).size(), 1u);
    const auto accepted = BuildEuroEEItemList(items, 4, true);
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(accepted[0].description.mainLine, "free");
}

// All four numbers are raw four-decimal values. The name becomes the suffix of the generated test,
// so it may hold only letters, digits and underscores and must be unique in the table.
struct FoldCase {
    const char* name;
    std::int64_t unitPrice, quantity, discount, expected;
};

class EuroFoldedUnitPriceTable : public testing::TestWithParam<FoldCase> {};

TEST_P(EuroFoldedUnitPriceTable, SharesTheDiscountOverTheQuantity)
{
    const auto& c = GetParam();
    EXPECT_EQ(EuroFoldedUnitPrice(C(c.unitPrice), C(c.quantity), C(c.discount)), C(c.expected));
}

// The expected value is the unit price minus discount / quantity, rounded to four decimals.
// RoundsDown: 1 / 3 gives 0.3333, leaving 0.6667. HalfAwayFromZero: 0.0001 / 2 is 0.00005, which
// rounds to 0.0001 and leaves 0.9999. FractionalQuantity: 1 / 0.5 takes off 2, so 10 becomes 8.
// NegativeQuantity: 1 / -2 is -0.5, so the price rises to 1.5. A quantity of 0 returns the unit
// price unchanged.
INSTANTIATE_TEST_SUITE_P(Table, EuroFoldedUnitPriceTable,
                         testing::Values(FoldCase{"Whole", 50000, 20000, 10000, 45000},
                                         FoldCase{"RoundsDown", 10000, 30000, 10000, 6667},
                                         FoldCase{"HalfAwayFromZero", 10000, 20000, 1, 9999},
                                         FoldCase{"FractionalQuantity", 100000, 5000, 10000, 80000},
                                         FoldCase{"NegativeQuantity", 10000, -20000, 10000, 15000},
                                         FoldCase{"ZeroQuantity", 12345, 0, 10000, 12345},
                                         FoldCase{"LargeAmounts", 90000000000000, 10000, 90000000000000, 0}),
                         [](const testing::TestParamInfo<FoldCase>& info) { return std::string(info.param.name); });

}  // namespace
