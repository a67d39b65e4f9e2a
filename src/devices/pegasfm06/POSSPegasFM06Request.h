#pragma once
// The PegasFM06 device request (a command script in the temporary folder)
// and device response (the system's copy of PegasServer's result file).
// Each owns its file and deletes it when freed.
#include "devices/common/DeviceRequests.h"

#include <cstdint>
#include <string>

class TPOSSPegasFM06Request : public devcommon::TFileRequest {
public:
    using TFileRequest::TFileRequest;
    void SetCommands(std::int32_t value) { commands = value; }

    std::int32_t commands = 0;  // lines of the script
};

class TPOSSPegasFM06Response : public devcommon::TFileResponse {
public:
    using TFileResponse::TFileResponse;
    void SetCommands(std::int32_t value) { commands = value; }

    std::int32_t commands = 0;  // lines of the script it answers
};
