/*
 * Moves the Z-report identifier between the payload and the `data` element; reading passes null in
 * place of the receipt identifier, since this answer has no field for it.
 */
#include "posa/payloads/POSARsReportZ.h"

#include "posa/POSAXml.h"
#include "posa/payloads/POSARsBillIds.h"

using platform::XmlNode;

XmlNode TPOSARsReportZ::ReadData(XmlNode responseElement)
{
    const XmlNode data = FindDataElement(responseElement);
    if (data) posa::ReadBillIds(data, nullptr, &ReportZId);
    return data;
}

XmlNode TPOSARsReportZ::WriteData(XmlNode responseElement) const
{
    XmlNode data = CreateDataElement(responseElement);
    posa::AppendText(data, "reportZId", ReportZId);
    return data;
}
