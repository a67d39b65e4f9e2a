#include "deviceedge/Outgoing.h"

namespace devstack {

namespace {
thread_local std::uint64_t outgoing = 0;
}  // namespace

std::uint64_t OutgoingCount()
{
    return outgoing;
}

void NoteOutgoing()
{
    ++outgoing;
}

}  // namespace devstack
