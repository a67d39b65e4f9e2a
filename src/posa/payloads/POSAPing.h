#pragma once
// Payload of the Ping request (kind 1): an empty `data` element.
#include "posa/payloads/POSAEmptyRequestData.h"

class TPOSAPing : public posa::TPOSAEmptyRequestData<1> {};
