/*
 * Reads and writes a block of company data, with a partner variant that adds two typed elements to
 * the common four. The caller finds the block for reading and chooses its element name for
 * writing, so one class can serve several places in a document.
 */
#include "posa/payloads/POSACompanyInfo.h"

#include "posa/POSAXml.h"

using platform::XmlNode;

void TPOSACompanyInfo::ReadXml(XmlNode block)
{
    posa::ReadChildShort(block, "name", Name);
    posa::ReadChildShort(block, "id", Id);
    posa::ReadChildShort(block, "vatId", VatId);
    posa::ReadChildShort(block, "taxId", TaxId);
}

XmlNode TPOSACompanyInfo::WriteXml(XmlNode parent, const char* name) const
{
    XmlNode block = parent.appendElement(name);
    posa::AppendText(block, "name", Name);
    posa::AppendText(block, "id", Id);
    posa::AppendText(block, "vatId", VatId);
    posa::AppendText(block, "taxId", TaxId);
    return block;
}

void TPOSAPartnerCompanyInfo::ReadXml(XmlNode block)
{
    TPOSACompanyInfo::ReadXml(block);
    if (const XmlNode registration = block.firstChild("registrationId")) {
        // Type and text are taken separately: an element without the attribute replaces the id but
        // keeps the earlier type.
        if (registration.hasAttribute("type"))
            RegistrationIdType = StrToPOSARegistrationIdType(registration.attribute("type"));
        RegistrationId = posa::ShortStr(registration.text());
    }
    if (const XmlNode receipt = block.firstChild("receiptRequest")) {
        if (receipt.hasAttribute("type"))
            ReceiptRequestType = StrToPOSAReceiptRequestType(receipt.attribute("type"));
        ReceiptRequest = posa::ShortStr(receipt.text());
    }
}

XmlNode TPOSAPartnerCompanyInfo::WriteXml(XmlNode parent, const char* name) const
{
    // The base call creates the block and returns it, so the partner's elements land in the same
    // block, after the common ones.
    XmlNode block = TPOSACompanyInfo::WriteXml(parent, name);
    XmlNode registration = posa::AppendText(block, "registrationId", RegistrationId);
    registration.setAttribute("type", POSAWireName(RegistrationIdType));
    XmlNode receipt = posa::AppendText(block, "receiptRequest", ReceiptRequest);
    receipt.setAttribute("type", POSAWireName(ReceiptRequestType));
    return block;
}
