/*
 * Gathers a whole sale document in one object that owns its parts: VAT rates, items, payments,
 * totals, company data and the paragon. Callers fill the public members or let ReadData do it, and
 * WriteData turns them into XML. The refund derives from the sale, so both keep one form and one
 * set of checks.
 */
#pragma once
// Payload of the sale request (kind 3) and of the sale refund (kind 4): one
// document form with items, VAT rates, totals, payments and company data.
#include <memory>
#include <string>
#include <vector>

#include "posa/POSAData.h"
#include "posa/payloads/POSACompanyInfo.h"
#include "posa/payloads/POSAParagon.h"
#include "posa/payloads/POSASaleItem.h"
#include "posa/payloads/POSASalePayment.h"
#include "posa/payloads/POSAVats.h"

class TPOSASale : public TPOSARequestData {
public:
    TPOSASale();
    ~TPOSASale() override;

    // Rates by VAT level; the totals for the same level codes are kept apart in Prices.
    std::unique_ptr<TPOSAVats> Vats;
    std::string CurrencySymbol;
    // Owns the items; pointers obtained from the list stay borrowed.
    std::unique_ptr<TPOSASaleItems> Items;
    std::unique_ptr<TPOSASalePayments> Payments;
    std::unique_ptr<TPOSASalePrices> Prices;
    std::unique_ptr<TPOSACompanyInfo> AuthorInfo;
    std::unique_ptr<TPOSAPartnerCompanyInfo> PartnerInfo;
    std::string Title;
    std::vector<std::string> Notes;
    std::unique_ptr<TPOSAParagon> Paragon;
    std::string DocumentId;
    // Optional: WriteData omits the attribute when this is empty.
    std::string BillId;

    void SetDocumentId(const std::string& v) { DocumentId = v; }
    void SetBillId(const std::string& v) { BillId = v; }
    void SetCurrencySymbol(const std::string& v) { CurrencySymbol = v; }
    void SetTitle(const std::string& v) { Title = v; }

    TPOSARequestType GetRequestType() const override;
    platform::XmlNode ReadData(platform::XmlNode requestElement) override;
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override;

protected:
    // Checks the items alone; rates, totals and payments are not compared with them.
    bool ValidateData(std::string& text) const override;

private:
    // Appends to Items and then sorts the whole list, including items that were there before.
    void ReadItems(platform::XmlNode items);
    void WriteItems(platform::XmlNode data) const;
};

class TPOSASaleRefund : public TPOSASale {
public:
    TPOSARequestType GetRequestType() const override;
};

// Texts of the sale validation.
extern const char* const kPOSASaleItemPriceOutOfRange;
extern const char* const kPOSASaleItemDiscountOutOfRange;
