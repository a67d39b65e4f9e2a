#pragma once
// The detail of a response message: an explanation (such as an exception's
// text) and keyed texts.
#include <string>

#include "posa/POSAKeyedStrings.h"

class TPOSARsDetailMessage {
public:
    std::string Message;      // attribute `message`
    TPOSAKeyedStrings Items;  // the `item` children

    void SetMessage(const std::string& message) { Message = message; }
};
