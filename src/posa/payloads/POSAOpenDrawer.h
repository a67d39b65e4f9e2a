#pragma once
// Payload of the OpenDrawer request (kind 13): an empty `data` element.
#include "posa/payloads/POSAEmptyRequestData.h"

class TPOSAOpenDrawer : public posa::TPOSAEmptyRequestData<13> {};
