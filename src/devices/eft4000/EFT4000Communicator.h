#pragma once
// The eFT4000 printers' serial communicator and its use ticket.
#include "devices/common/SerialCommunicator.h"
#include "devices/eft4000/EFT4000Stack.h"

using TEFT4000Communicator = devstack::TSerialCommunicator<EFT4000Family>;
using TEFT4000CommunicatorUseTicketData = devstack::TCommunicatorUseTicketData<EFT4000Family>;
