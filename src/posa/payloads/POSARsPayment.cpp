/*
 * Moves the receipt and Z-report identifiers between the payload and the `data` element;
 * TPOSARsPaymentRefund inherits both methods, so a change of the form here changes the refund
 * answer as well.
 */
#include "posa/payloads/POSARsPayment.h"

#include "posa/POSAXml.h"
#include "posa/payloads/POSARsBillIds.h"

using platform::XmlNode;

XmlNode TPOSARsPayment::ReadData(XmlNode responseElement)
{
    const XmlNode data = FindDataElement(responseElement);
    if (data) posa::ReadBillIds(data, &BillId, &ReportZId);
    return data;
}

XmlNode TPOSARsPayment::WriteData(XmlNode responseElement) const
{
    XmlNode data = CreateDataElement(responseElement);
    posa::AppendText(data, "billId", BillId);
    posa::AppendText(data, "reportZId", ReportZId);
    return data;
}
