#pragma once
// The one paid line of an invoice payment, as the convertor builds it.
#include <string>

#include "platform/Currency.h"

class TPOSAPaymentItem {
public:
    std::string Description;
    std::string Id;
    Currency Price;

    void SetDescription(const std::string& v) { Description = v; }
    void SetId(const std::string& v) { Id = v; }
    void SetPrice(Currency v) { Price = v; }
};
