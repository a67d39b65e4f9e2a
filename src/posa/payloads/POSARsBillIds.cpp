/*
 * Fetches receipt and Z-report identifiers for the answer payloads; a null pointer skips that
 * identifier, so one helper serves answers that carry one or both.
 */
#include "posa/payloads/POSARsBillIds.h"

#include "posa/POSAXml.h"

namespace posa {
void ReadBillIds(platform::XmlNode data, std::string* billId, std::string* reportZId)
{
    if (billId) ReadChildLong(data, "billId", *billId);
    if (reportZId) ReadChildLong(data, "reportZId", *reportZId);
}
}  // namespace posa
