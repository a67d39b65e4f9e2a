#include "devices/euro/et/ETCommunicator.h"

namespace {

devstack::TTalkRunOptions<TETTalk> RunOptions()
{
    devstack::TTalkRunOptions<TETTalk> options;
    // A refused answer line is recorded on its command talk and the talk goes
    // on, CONNECT's too: the register that refuses or ignores it still gets
    // the commands, which decide. Only a CONNECT whose answer overran the
    // line ends the talk.
    options.refusalsGoOn = true;
    // A register that stays silent is named so, not taken for a garbled line.
    options.namesSilence = true;
    return options;
}

}  // namespace

TETCommunicator::TETCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
    : line_(portNumber, baudOrdinal, ETLine::Settings), rsWait_(rsWait), runner_(line_, RunOptions())
{
}

void TETCommunicator::Execute(TETTalk& talk)
{
    runner_.Execute(talk, rsWait_);
}
