#include "posa/POSARsData.h"

using platform::XmlNode;

// Kinds without fields only look up their `data`, and write it empty.
XmlNode TPOSAResponseData::ReadData(XmlNode responseElement) { return FindDataElement(responseElement); }

XmlNode TPOSAResponseData::WriteData(XmlNode responseElement) const { return CreateDataElement(responseElement); }
