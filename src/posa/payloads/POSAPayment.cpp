/*
 * Maps an invoice payment and its refund to and from the `data` element. The refund reuses the
 * whole sequence of the payment and adds its own element through the two RefundPart hooks, which
 * do nothing in the base class. The nested objects read and write their own parts and are created
 * in the constructor, so they are used here without null checks.
 */
#include "posa/payloads/POSAPayment.h"

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"
#include "posa/payloads/POSAPaymentRefund.h"

using platform::XmlNode;

TPOSAPayment::TPOSAPayment()
    : AuthorInfo(std::make_unique<TPOSACompanyInfo>()),
      PartnerInfo(std::make_unique<TPOSAPartnerCompanyInfo>()),
      Payments(std::make_unique<TPOSASalePayments>()),
      Paragon(std::make_unique<TPOSAParagon>())
{
}

TPOSAPayment::~TPOSAPayment() = default;

TPOSARequestType TPOSAPayment::GetRequestType() const { return static_cast<TPOSARequestType>(5); }
TPOSARequestType TPOSAPaymentRefund::GetRequestType() const { return static_cast<TPOSARequestType>(6); }

XmlNode TPOSAPayment::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    posa::ReadAttrLong(data, "documentId", DocumentId);
    posa::ReadAttrLong(data, "billId", BillId);
    posa::ReadChildShort(data, "number", Number);
    Paragon->ReadXml(data);
    ReadRefundPart(data);
    if (const XmlNode author = data.firstChild("authorInfo")) AuthorInfo->ReadXml(author);
    if (const XmlNode partner = data.firstChild("partnerInfo")) PartnerInfo->ReadXml(partner);
    posa::ReadChildShort(data, "description", Description);
    posa::ReadChildShort(data, "currencySymbol", CurrencySymbol);
    // An unreadable amount raises at this point, when the fields above have already taken their
    // new values and the payments have not been read.
    posa::ReadChildCurr(data, "price", Price);
    if (const XmlNode payments = data.firstChild("payments")) Payments->ReadXml(payments);
    return data;
}

XmlNode TPOSAPayment::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    data.setAttribute("documentId", DocumentId);
    // An empty bill id leaves the attribute out, while `documentId` is written even when empty.
    if (!BillId.empty()) data.setAttribute("billId", BillId);
    posa::AppendText(data, "number", Number);
    Paragon->WriteXml(data);
    // The place of this call fixes where the refund's element stands: right after the paragon and
    // before the author.
    WriteRefundPart(data);
    AuthorInfo->WriteXml(data, "authorInfo");
    PartnerInfo->WriteXml(data, "partnerInfo");
    posa::AppendText(data, "description", Description);
    posa::AppendText(data, "currencySymbol", CurrencySymbol);
    posa::AppendCurr(data, "price", Price);
    if (Payments->Count() > 0) Payments->WriteXml(data.appendElement("payments"));
    return data;
}

void TPOSAPaymentRefund::ReadRefundPart(XmlNode data)
{
    // A refund without this element keeps the reference it had.
    posa::ReadChildShort(data, "referenceReceiptId", ReferenceReceiptId);
}

void TPOSAPaymentRefund::WriteRefundPart(XmlNode data) const
{
    posa::AppendText(data, "referenceReceiptId", ReferenceReceiptId);
}
