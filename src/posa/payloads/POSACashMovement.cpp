/*
 * Carries a cash movement between its fields and the `data` element for both directions, which
 * differ only in the request kind their subclasses report. Identifiers travel as attributes, the
 * rest as child elements, and the list of payments is left to the object that holds it.
 */
#include "posa/payloads/POSACashMovement.h"

#include "posa/POSAXml.h"

using platform::XmlNode;

namespace posa {

// Created here because ReadData and WriteData use Payments without a null check.
TPOSACashMovement::TPOSACashMovement() : Payments(std::make_unique<TPOSASalePayments>()) {}
TPOSACashMovement::~TPOSACashMovement() = default;

XmlNode TPOSACashMovement::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    ReadAttrLong(data, "documentId", DocumentId);
    ReadAttrLong(data, "billId", BillId);
    ReadChildShort(data, "currencySymbol", CurrencySymbol);
    if (const XmlNode payments = data.firstChild("payments")) Payments->ReadXml(payments);
    return data;
}

XmlNode TPOSACashMovement::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    data.setAttribute("documentId", DocumentId);
    if (!BillId.empty()) data.setAttribute("billId", BillId);
    AppendText(data, "currencySymbol", CurrencySymbol);
    // Written also without payments, unlike the invoice payment.
    Payments->WriteXml(data.appendElement("payments"));
    return data;
}

}  // namespace posa
