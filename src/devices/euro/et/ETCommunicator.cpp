#include "devices/euro/et/ETCommunicator.h"

namespace {

devstack::TTalkRunOptions<TETTalk> RunOptions()
{
    devstack::TTalkRunOptions<TETTalk> options;
    // A refused answer line is recorded on its command talk; the talk goes on.
    options.refusalsGoOn = true;
    // Without a CONNECT the register took, nothing was done: the talk failed.
    options.connectCounts = true;
    return options;
}

}  // namespace

TETCommunicator::TETCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
    : line_(portNumber, baudOrdinal, ETLine::Settings), rsWait_(rsWait), runner_(line_, RunOptions())
{
}

void TETCommunicator::Execute(TETTalk& talk)
{
    // An empty answer is read like any other and fails as a parse error.
    runner_.Execute(talk, rsWait_);
}
