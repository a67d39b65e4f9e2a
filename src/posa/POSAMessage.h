#pragma once
// One coded message of a response.
#include <cstdint>
#include <string>

#include "posa/POSARsDetailMessage.h"
#include "posa/vocab/POSAGlTypes.h"

class TPOSAMessage {
public:
    explicit TPOSAMessage(TPOSAResultCode code);

    TPOSAResultCode Code;              // attribute `code`
    std::string Text;                  // attribute `text`, the code's text
    std::string DeviceMessage;         // the device's own message
    TPOSARsDetailMessage DetailMessage;

    TPOSAMessageType GetMessageType() const;
    void SetDeviceMessage(const std::string& text) { DeviceMessage = text; }
};
