#pragma once
// Payload of the ReportZ request (kind 10): an empty `data` element.
#include "posa/payloads/POSAEmptyRequestData.h"

class TPOSAReportZ : public posa::TPOSAEmptyRequestData<10> {};
