/*
 * Takes a message's text from its code once, at construction, and derives its type anew on each
 * call.
 */
#include "posa/POSAMessage.h"

TPOSAMessage::TPOSAMessage(TPOSAResultCode code) : Code(code), Text(POSAResultCodeToText(code)) {}

TPOSAMessageType TPOSAMessage::GetMessageType() const { return POSAResultCodeToMessageType(Code); }
