#pragma once
// The FM4000 printers' serial communicator and the ticket that carries a
// talk to it through the instance's communicator holder.
#include "devices/common/SerialCommunicator.h"
#include "devices/fm4000/FT4000Stack.h"

using TFT4000Communicator = devstack::TSerialCommunicator<FT4000Family>;
using TFT4000CommunicatorUseTicketData = devstack::TCommunicatorUseTicketData<FT4000Family>;
