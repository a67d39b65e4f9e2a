#include "deviceedge/Outgoing.h"

namespace devstack {

namespace {
thread_local std::uint64_t outgoing = 0;
thread_local std::string notSent;
thread_local std::string unanswered;
thread_local std::string inRun;
}  // namespace

std::uint64_t OutgoingCount()
{
    return outgoing;
}

void NoteOutgoing()
{
    ++outgoing;
}

void NoteNotSent(const std::string& why)
{
    notSent = why;
}

const std::string& NotSentReason()
{
    return notSent;
}

void ClearNotSentReason()
{
    notSent.clear();
}

void NoteUnanswered(const std::string& what)
{
    unanswered = what;
}

const std::string& UnansweredNote()
{
    return unanswered;
}

void ClearUnansweredNote()
{
    unanswered.clear();
}

void SetRequestInRun(const std::string& name)
{
    inRun = name;
}

const std::string& RequestInRun()
{
    return inRun;
}

}  // namespace devstack
