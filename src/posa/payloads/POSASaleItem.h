#pragma once
// One item of a sale document with its price and, for a positive item, its
// discount; and the owning list of items.
#include <memory>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "posa/POSAList.h"
#include "posa/vocab/POSAGlTypes.h"

class TPOSASaleItemPrice {
public:
    Currency VatRate;  // rate of the item in percent
    Currency Price;    // the item's line amount
    TPOSANullVatRateReason NullVatRateReason{};

    void SetVatRate(Currency v) { VatRate = v; }
    void SetPrice(Currency v) { Price = v; }
    void SetNullVatRateReason(TPOSANullVatRateReason v) { NullVatRateReason = v; }
};

class TPOSADiscount {
public:
    Currency Price;           // discount amount of the item
    std::string Description;  // text of the discount

    void SetPrice(Currency v) { Price = v; }
    void SetDescription(const std::string& v) { Description = v; }
};

class TPOSASaleItem {
public:
    TPOSASaleItem();
    virtual ~TPOSASaleItem();

    Currency UnitPrice;
    Currency Quantity;
    std::string Article;
    std::string Description;
    std::string Id;  // its integer value orders the items of a document
    std::string UnitName;
    std::unique_ptr<TPOSASaleItemPrice> Price;
    std::string PLU;
    std::string Catalog;
    std::string ShortDescription;
    TPOSASaleItemType ItemType{};
    std::string EAN;
    std::vector<std::string> Notes;
    std::string ReferenceReceiptId;

    void SetUnitPrice(Currency v) { UnitPrice = v; }
    void SetQuantity(Currency v) { Quantity = v; }
    void SetArticle(const std::string& v) { Article = v; }
    void SetDescription(const std::string& v) { Description = v; }
    void SetId(const std::string& v) { Id = v; }
    void SetUnitName(const std::string& v) { UnitName = v; }
    void SetPLU(const std::string& v) { PLU = v; }
    void SetCatalog(const std::string& v) { Catalog = v; }
    void SetShortDescription(const std::string& v) { ShortDescription = v; }
    void SetItemType(TPOSASaleItemType v) { ItemType = v; }
    void SetEAN(const std::string& v) { EAN = v; }
    void SetReferenceReceiptId(const std::string& v) { ReferenceReceiptId = v; }
};

// An item of type positive: the only kind that carries a discount.
class TPOSASaleItemSale : public TPOSASaleItem {
public:
    TPOSASaleItemSale();
    ~TPOSASaleItemSale() override;

    std::unique_ptr<TPOSADiscount> Discount;
};

class TPOSASaleItems : public TPOSAOwningList<TPOSASaleItem> {
public:
    // Orders the items by the integer value of their ids; items of equal
    // value (ids that are no integer count as 0) keep their order.
    void SortById();
};

// Order of two items by the integer value of their ids: -1, 0 or 1.
int CompareSaleItemsById(const TPOSASaleItem* a, const TPOSASaleItem* b);
