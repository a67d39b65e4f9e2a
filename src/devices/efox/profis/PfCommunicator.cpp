#include "devices/efox/profis/PfCommunicator.h"

#include "devices/common/CfgXml.h"

TPfCommunicator::TPfCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : line_(std::make_unique<devstack::TSerialLine>(portNumber, baudOrdinal, PfLineSettings)), rsWait_(rsWait),
      runner_(*line_)
{
}

TPfCommunicator::~TPfCommunicator() = default;

TTalkResult TPfCommunicator::GetTalkResult(const TPfTalk& talk)
{
    return devstack::ResultOfItems(talk);
}

void TPfCommunicator::Execute(TPfTalk& talk)
{
    // An empty answer is read like any other and fails as a garbled line.
    runner_.Execute(talk, devcfg::WaitMs(rsWait_));
}
