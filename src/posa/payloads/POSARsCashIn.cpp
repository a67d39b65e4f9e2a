/*
 * Moves the receipt identifier between BillId and the answer's `data` element; reading passes null
 * for the Z-report identifier, which this payload has no field for, and without a `data` element
 * BillId keeps its value.
 */
#include "posa/payloads/POSARsCashIn.h"

#include "posa/POSAXml.h"
#include "posa/payloads/POSARsBillIds.h"

using platform::XmlNode;

XmlNode TPOSARsCashIn::ReadData(XmlNode responseElement)
{
    const XmlNode data = FindDataElement(responseElement);
    if (data) posa::ReadBillIds(data, &BillId, nullptr);
    return data;
}

XmlNode TPOSARsCashIn::WriteData(XmlNode responseElement) const
{
    XmlNode data = CreateDataElement(responseElement);
    posa::AppendText(data, "billId", BillId);
    return data;
}
