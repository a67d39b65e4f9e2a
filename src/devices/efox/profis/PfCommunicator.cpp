#include "devices/efox/profis/PfCommunicator.h"

#include "deviceedge/CfgXml.h"

namespace {

devstack::TTalkRunOptions<TPfTalk> RunOptions()
{
    devstack::TTalkRunOptions<TPfTalk> options;
    // A command that was sent and got no byte back is named as silent, not
    // taken for a garbled line.
    options.namesSilence = true;
    return options;
}

}  // namespace

TPfCommunicator::TPfCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : line_(std::make_unique<devstack::TSerialLine>(portNumber, baudOrdinal, PfLineSettings)), rsWait_(rsWait),
      runner_(*line_, RunOptions())
{
}

TPfCommunicator::~TPfCommunicator() = default;

void TPfCommunicator::Execute(TPfTalk& talk)
{
    runner_.Execute(talk, devcfg::WaitMs(rsWait_));
}
