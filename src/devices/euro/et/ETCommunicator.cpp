#include "devices/euro/et/ETCommunicator.h"

TETCommunicator::TETCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait)
    : line_(portNumber, baudOrdinal, ETLine::Settings), rsWait_(rsWait), runner_(line_)
{
}

void TETCommunicator::Execute(TETTalk& talk)
{
    // An empty answer is read like any other and fails as a parse error.
    runner_.Execute(talk, rsWait_);
}
