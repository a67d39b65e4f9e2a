#pragma once
// The request kinds that carry nothing but their (empty) `data` element.
#include "posa/POSAData.h"

namespace posa {

template <int Kind>
class TPOSAEmptyRequestData : public TPOSARequestData {
public:
    TPOSARequestType GetRequestType() const override { return static_cast<TPOSARequestType>(Kind); }
    // Whatever `data` holds is not looked at.
    platform::XmlNode ReadData(platform::XmlNode requestElement) override { return FindDataElement(requestElement); }
    platform::XmlNode WriteData(platform::XmlNode requestElement) const override
    {
        return CreateDataElement(requestElement);
    }
};

}  // namespace posa
