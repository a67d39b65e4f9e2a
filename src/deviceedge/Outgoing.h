#pragma once
// Whether anything of a request went out to its device. The two places where
// that happens note it here: the serial line once a write took the first
// bytes of a command, and the file exchange once a vendor's program was
// given a request file (the file under the name the program watches, or the
// program started on it). Whoever runs a request reads the count before and
// after: unchanged, nothing went out, whatever the family did, and the
// request may be carried out when it is sent again.
//
// The count is the calling thread's own: the request that runs on it is the
// one that went out, never a connection test of another thread.
#include <cstdint>
#include <string>

namespace devstack {

std::uint64_t OutgoingCount();
// Called where a request goes out: the serial line, the file exchange, a
// family that starts its vendor's program on a request file.
void NoteOutgoing();

// Why the way to a device failed before anything went out (a port that would
// not open), noted where that is known, so that a family that only gives up
// still leaves the reason for whoever runs the request; the last one noted
// on this thread, empty when none. Whoever runs a request clears it first.
void NoteNotSent(const std::string& why);
const std::string& NotSentReason();
void ClearNotSentReason();

// What a family has to tell of a request that went out where no answer of
// its device carries it: a vendor's program that took the receipt and wrote
// no answer to it (the printer may have printed it), documents beside it
// that failed. Whoever runs the request puts it in the detail of the answer
// it makes without the device's, and says it on the error output naming the
// request. The last one noted on this thread; whoever runs a request clears
// it first.
void NoteUnanswered(const std::string& what);
const std::string& UnansweredNote();
void ClearUnansweredNote();

// The request that runs on this thread as the error output names it
// ("<file>: požadavek <id>"), set by whoever runs it: a family that gives up
// on a document its vendor's program took remembers it by this name, and
// names it so when the program's late answer comes during another request.
void SetRequestInRun(const std::string& name);
const std::string& RequestInRun();

}  // namespace devstack
