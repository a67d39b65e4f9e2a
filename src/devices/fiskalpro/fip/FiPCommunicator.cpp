/*
 * Sets up one serial line and one talk runner at construction and passes each talk to that runner,
 * which works with the options from RunOptions.
 */
#include "devices/fiskalpro/fip/FiPCommunicator.h"

#include "deviceedge/CfgXml.h"

namespace {

devstack::TTalkRunOptions<TFiPTalk> RunOptions()
{
    devstack::TTalkRunOptions<TFiPTalk> options;
    options.missingResponseText = TFiPUtils::Text(FiPText::MissingResponse);
    // A check event may end the talk after its command talk.
    options.stopsAfter = [](const TFiPCommandTalk& commandTalk) { return commandTalk.Stop; };
    return options;
}

}  // namespace

TFiPCommunicator::TFiPCommunicator(const std::string& portName, std::uint8_t baudOrdinal, std::int32_t rsWait)
    : RsWait(rsWait), line_(portName, devstack::BaudRateOfOrdinal(baudOrdinal), LineSettings),
      runner_(line_, RunOptions())
{
}

TFiPCommunicator::~TFiPCommunicator()
{
    line_.Close();
}

void TFiPCommunicator::Execute(TFiPTalk& talk)
{
    // RsWait is public and read on each call, so a change takes effect with the next Execute.
    runner_.Execute(talk, devcfg::WaitMs(RsWait));
}
