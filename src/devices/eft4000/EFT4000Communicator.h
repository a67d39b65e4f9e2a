#pragma once
// The eFT4000 printers' communicator (the FT4000 one on their traits) and its use ticket.
#include "devices/eft4000/EFT4000Stack.h"
#include "devices/fm4000/FT4000Communicator.h"

using TEFT4000Communicator = TFT4000CommunicatorOf<EFT4000Family>;
using TEFT4000CommunicatorUseTicketData = devstack::TTalkUseTicket<TEFT4000Talk>;
