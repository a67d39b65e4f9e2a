/*
 * Moves the receipt identifier between BillId and the answer's `data` element; a null second
 * pointer tells the shared reader to skip the Z-report identifier, and a null node comes back when
 * `data` is absent.
 */
#include "posa/payloads/POSARsCashOut.h"

#include "posa/POSAXml.h"
#include "posa/payloads/POSARsBillIds.h"

using platform::XmlNode;

XmlNode TPOSARsCashOut::ReadData(XmlNode responseElement)
{
    const XmlNode data = FindDataElement(responseElement);
    if (data) posa::ReadBillIds(data, &BillId, nullptr);
    return data;
}

XmlNode TPOSARsCashOut::WriteData(XmlNode responseElement) const
{
    XmlNode data = CreateDataElement(responseElement);
    posa::AppendText(data, "billId", BillId);
    return data;
}
