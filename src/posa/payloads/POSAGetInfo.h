#pragma once
// Payload of the GetInfo request (kind 2): an empty `data` element.
#include "posa/payloads/POSAEmptyRequestData.h"

class TPOSAGetInfo : public posa::TPOSAEmptyRequestData<2> {};
