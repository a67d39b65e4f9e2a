#pragma once
// The FPT88 device request (the request file for FPConnector) and device
// response (the system's own copy of FPConnector's answer). Each owns its
// temporary file and deletes it when freed.
#include "devices/common/DeviceRequests.h"

#include <cstdint>
#include <string>

class TPOSSFPT88Request : public devcommon::TFileRequest {
public:
    using TFileRequest::TFileRequest;

    void SetNumber(std::int32_t value) { number = value; }
    void SetCommands(std::int32_t value) { commands = value; }

    std::int32_t number = -1;   // deciding command (from 0); -1 every command
    std::int32_t commands = 0;  // command lines written
};

class TPOSSFPT88Response : public devcommon::TFileResponse {
public:
    using TFileResponse::TFileResponse;

    void SetNumber(std::int32_t value) { number = value; }
    void SetCommands(std::int32_t value) { commands = value; }

    std::int32_t number = -1;
    std::int32_t commands = 0;
};
