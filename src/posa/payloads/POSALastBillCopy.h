#pragma once
// Payload of the LastBillCopy request (kind 14): an empty `data` element.
#include "posa/payloads/POSAEmptyRequestData.h"

class TPOSALastBillCopy : public posa::TPOSAEmptyRequestData<14> {};
