/*
 * Converts between the payment list and `unit` elements, with the tender's name in an attribute
 * and the amount as dotted decimal text. Neither direction merges units that share a name.
 */
#include "posa/payloads/POSASalePayment.h"

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

void TPOSASalePayments::ReadXml(XmlNode payments)
{
    for (const XmlNode& unit : payments.children("unit")) {
        // The payment joins the list before its values are read, so it remains there if the amount
        // fails to convert.
        TPOSASalePayment* payment = Add(std::make_unique<TPOSASalePayment>());
        posa::ReadAttrShort(unit, "name", payment->Name);
        payment->Amount = StrDotToCurr(posa::ShortStr(unit.text()));
    }
}

void TPOSASalePayments::WriteXml(XmlNode payments) const
{
    for (const auto& payment : *this) {
        XmlNode unit = payments.appendElement("unit");
        unit.setAttribute("name", payment->Name);
        unit.setText(CurrToStrDot(payment->Amount));
    }
}
