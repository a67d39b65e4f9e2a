#pragma once
// The payments of a document: one amount per tender, in list order.
#include <string>

#include "platform/Currency.h"
#include "platform/XmlDom.h"
#include "posa/POSAList.h"

class TPOSASalePayment {
public:
    Currency Amount;   // paid with this tender
    std::string Name;  // the tender's name as the caller calls it

    void SetAmount(Currency v) { Amount = v; }
    void SetName(const std::string& v) { Name = v; }
};

class TPOSASalePayments : public TPOSAOwningList<TPOSASalePayment> {
public:
    // Appends a payment for every `unit` child of `payments`, in document order.
    void ReadXml(platform::XmlNode payments);
    // Appends one `unit` per payment to `payments`.
    void WriteXml(platform::XmlNode payments) const;
};
