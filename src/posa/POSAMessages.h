#pragma once
// The coded messages of a response, in the order they were added.
#include "posa/POSAList.h"
#include "posa/POSAMessage.h"

class TPOSAMessages : public TPOSAOwningList<TPOSAMessage> {
public:
    // A new message for the code, appended and given back.
    TPOSAMessage* Add(TPOSAResultCode code) { return TPOSAOwningList::Add(std::make_unique<TPOSAMessage>(code)); }
};
