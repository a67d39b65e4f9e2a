/*
 * Moves the receipt and Z-report identifiers between the payload and the `data` element;
 * TPOSARsSaleRefund inherits both methods, so the two answers keep one form.
 */
#include "posa/payloads/POSARsSale.h"

#include "posa/POSAXml.h"
#include "posa/payloads/POSARsBillIds.h"

using platform::XmlNode;

XmlNode TPOSARsSale::ReadData(XmlNode responseElement)
{
    const XmlNode data = FindDataElement(responseElement);
    if (data) posa::ReadBillIds(data, &BillId, &ReportZId);
    return data;
}

XmlNode TPOSARsSale::WriteData(XmlNode responseElement) const
{
    XmlNode data = CreateDataElement(responseElement);
    posa::AppendText(data, "billId", BillId);
    posa::AppendText(data, "reportZId", ReportZId);
    return data;
}
