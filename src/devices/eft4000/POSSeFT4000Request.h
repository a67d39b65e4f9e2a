#pragma once
// The eFT4000 device request and device response.
#include "devices/eft4000/EFT4000Stack.h"
#include "devices/fm4000/FT4000DeviceRequestBase.h"

class TPOSSeFT4000Request : public ft4000dev::TDeviceRequest<EFT4000Family> {
public:
    using TDeviceRequest::TDeviceRequest;
};

class TPOSSeFT4000Response : public ft4000dev::TDeviceResponse<EFT4000Family> {
public:
    using TDeviceResponse::TDeviceResponse;
    ~TPOSSeFT4000Response() override { ft4000dev::DeleteTempFile(InfoFileAgainName); }
    void SetInfoFileAgainName(const std::string& value) { InfoFileAgainName = value; }

    // The second copy of info.txt, read after the pause that follows a document.
    std::string InfoFileAgainName;
};
