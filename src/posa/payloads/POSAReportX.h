#pragma once
// Payload of the ReportX request (kind 9): an empty `data` element.
#include "posa/payloads/POSAEmptyRequestData.h"

class TPOSAReportX : public posa::TPOSAEmptyRequestData<9> {};
