#pragma once
// The FM4000 device request and device response.
#include "devices/fm4000/FT4000DeviceRequestBase.h"
#include "devices/fm4000/FT4000Stack.h"

class TPOSSFM4000Request : public ft4000dev::TDeviceRequest<FT4000Family> {
public:
    using TDeviceRequest::TDeviceRequest;
};

class TPOSSFM4000Response : public ft4000dev::TDeviceResponse<FT4000Family> {
public:
    using TDeviceResponse::TDeviceResponse;
    // The before copy, then the after copy of info.ful go with the answer copy.
    ~TPOSSFM4000Response() override
    {
        ft4000dev::DeleteTempFile(InfoFulBeforeFileName);
        ft4000dev::DeleteTempFile(InfoFulAfterFileName);
    }
    void SetInfoFulAfterFileName(const std::string& value) { InfoFulAfterFileName = value; }
    void SetInfoFulBeforeFileName(const std::string& value) { InfoFulBeforeFileName = value; }

    std::string InfoFulAfterFileName;
    std::string InfoFulBeforeFileName;
};
