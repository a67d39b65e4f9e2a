#pragma once
// Whether a share carries what tills taking turns at a vendor program
// through it need, found out before the first document goes through it.
// The turn is a lock file made by an exclusive create and removed by its
// holder while it holds it open, and every look at the program's files
// must see them as they are now. Not every share client does so: smbnetfs
// refuses to remove a file its own client holds open (the locks pile up
// and hold every till), a client that answers names from a listing it
// keeps makes a create "exclusive" over a file the server already has. A
// share that lacks one of them is named and refused, never worked through
// on a guess; a folder of this machine (whose every change raises an
// event here) needs no trial.
#include "platform/Clock.h"

#include <cstdint>
#include <map>
#include <string>

#include <sys/types.h>

namespace platform {

// What a share was found to lack.
enum class TShareLack {
    None,
    // No probe file could be made at all (no right to write, a full disk,
    // a share that is not connected): the exchange's own files fail there
    // the same way and say why themselves.
    Untried,
    // A second exclusive create of a name that lies there did not fail
    // with EEXIST.
    ExclusiveCreate,
    // A file could not be rewritten from its start (a client that only
    // appends, as rclone without its cache: "Illegal seek").
    RewriteInPlace,
    // What was written, read again under its name, was not what is there now.
    FreshContent,
    // A file its holder holds open cannot be removed.
    RemoveWhileOpen,
    // A removed file is still shown under its name.
    RemovedStillShown,
    // The client answers from a cache of its own what it holds back from
    // the folder's computer (rclone with --vfs-cache-mode writes or full:
    // a file's create and writes reach the folder only after its close).
    // Through one client every probe passes, so the mount's type tells.
    ClientCache,
};

// Mount types of share clients that hold what a file is given back from the
// folder's computer, answering looks from their own cache meanwhile.
bool HoldsWritesBack(const std::string& mountType);

// Tries the share that `besideFile`'s folder lies on with a probe file
// beside it ("<besideFile>.lumo-probe-<random>", never through a link,
// always removed again): made by an exclusive create, made so once more
// (which must fail with EEXIST), rewritten with other bytes of the same
// length and read again under its name, then removed while held open
// (which must succeed, the name then gone when looked at past the cache).
// What a FUSE client hid of it meanwhile (".fuse_hidden…") is removed too.
// A share that passes, mounted through a client that holds writes back
// (HoldsWritesBack), lacks ClientCache. The first lack found, with what it
// is in `lacks` (naming the probe file and the system's reason).
TShareLack TryShare(const std::string& besideFile, std::string& lacks);

// The trials of the run, one per folder. A share found to carry the
// exchange is trusted until it is found cut (its folder cannot be looked
// at) or mounted anew (another device under the folder): then it is tried
// again. One found lacking is refused without a new trial for
// RetryLackingMs (a new trial each time would make probe files on it for
// every request); a share mounted anew, with other options or through
// another client, is tried at once.
class TShareTrials {
public:
    static constexpr std::int64_t RetryLackingMs = 60000;

    static TShareTrials& OfThisRun();
    // True where `besideFile`'s folder is no share (a folder of this
    // machine), its share carries the exchange, or it could not be tried;
    // false with what it lacks. `news`: this call found a lack that the
    // last verdict on the folder did not name (to be said once).
    // `triedAt`, where given: the local time of the trial whose verdict
    // refuses the share (it is tried again RetryLackingMs later, unless
    // mounted anew before): one moment for every refusal of that verdict.
    bool Trusted(const std::string& besideFile, std::string& lacks, bool& news, LocalDateTime* triedAt = nullptr);

private:
    struct TVerdict {
        dev_t device = 0;
        TShareLack lack = TShareLack::None;
        std::string lacks;
        std::int64_t triedMs = 0;
        LocalDateTime triedAt;
    };
    std::map<std::string, TVerdict> verdicts_;
};

}  // namespace platform
