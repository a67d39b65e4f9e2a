#pragma once
// Which came first: a vendor program's take of a request file, or what lies
// in its answer file now. A program that takes a request by removing its
// file answers only what it took, so an answer written before the take is
// an earlier document's, however close the two come. The order is read from
// the folders' own change events where they raise them for every change
// (a file system of this machine): they come in the order the changes
// happened, whenever Lumo looks. Where they do not (a share, changed by the
// program's machine), the answer and the request file are looked at past
// the share's cache every few milliseconds, the answer first: an answer
// seen while the request file still lies there was written before the
// take, one first seen after a look found the file gone was written after
// it. An answer first seen in the very look that first finds the file gone
// came with the take, within those few milliseconds, and which came first
// cannot be told. Where events are lost (the system's queue overflowed, a
// folder could not be watched or went), the wait goes on by the looks, and
// Lumo says so once a run.
#include "deviceedge/FileExchange.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform {
class TFolderEvents;
}

namespace devcommon {

// When what lies in the answer file was written, against the take.
enum class TAnswerTime {
    AfterTake,
    BeforeTake,
    // In the same few milliseconds as the take, on a share: either.
    WithTake,
};

class TTakeOrder {
public:
    // Starts looking: just before the request file is handed over, so the
    // program's take is among what is seen. `program` and `document` name
    // them where Lumo says events are lost.
    TTakeOrder(std::string requestFile, std::string answerFile, TTextLanguage language, std::string program,
               std::string document);
    ~TTakeOrder();
    TTakeOrder(const TTakeOrder&) = delete;
    TTakeOrder& operator=(const TTakeOrder&) = delete;

    // One look, at every poll of a wait on the answer file, and between
    // the polls every LookMs().
    void Look();
    // How often the wait looks between its polls: every few milliseconds
    // where the looks tell the order; 0 where the events do.
    int LookMs() const;
    // Reads the answer file (a regular file, never a link) and tells when
    // what it holds was written: before the program took the request file
    // (or while it has not taken it yet), after, or with it. False when it
    // cannot be read.
    bool Read(std::string& bytes, TAnswerTime& when);
    // Lumo moved aside what it read, judged another document's, and found
    // another answer in its place, put back (RemoveJudgedAnswer): the
    // program wrote that one after Lumo's last Read. Lumo's own moves tell
    // nothing of when, so it counts as after the take where the take came
    // before that read, as before it where the request file still lies
    // there, and else as with it (in the folders' events, whose order
    // Lumo's moves blur, as before it): the safe side.
    void PutBack();
    // The order comes from the folders' events (false: from the looks).
    bool FromEvents() const;
    // The answer file's size as the last look found it (-1: not there);
    // false for any other file.
    bool SizeSeen(const std::string& file, std::int64_t& size) const;

private:
    void Watch();
    void TakeEvents();
    void Sight();
    void Lost();
    // The folders looked at: the request file's, and the answer's where it is another.
    std::vector<std::string> Folders() const;

    std::string requestFile_;
    std::string answerFile_;
    TTextLanguage language_;
    std::string program_;
    std::string document_;
    // The run's events (kept for the run); null where the folders raise none.
    platform::TFolderEvents* events_ = nullptr;
    bool lost_ = false;
    // Events: the folder index of each file, the number of the last event,
    // the program's take (the request file's removal; 0: not yet), the last
    // write of the answer (0: none since the look began) and how many events
    // concerned the answer.
    std::size_t requestFolder_ = 0;
    std::size_t answerFolder_ = 0;
    std::uint64_t seq_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t lastWrite_ = 0;
    std::uint64_t answerChanges_ = 0;
    // Looks: the answer first seen (a new file, or one cut shorter, is
    // another answer) and when it was written, and whether a look found the
    // request file gone before.
    bool seen_ = false;
    // The answer's bytes as the last look read them (it kept the size the
    // look before found), if it read them.
    std::optional<std::string> sightBytes_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::int64_t size_ = 0;
    TAnswerTime written_ = TAnswerTime::AfterTake;
    bool takeSeen_ = false;
    // When the last look ended (a read right after it takes it as its own).
    std::int64_t lastLookMs_ = -1;
    // Whether the take came before the last Read; and, once an answer was
    // put back, when it counts as written, until the answer changes again
    // (by the count of its events then).
    bool takenAtRead_ = false;
    bool putBack_ = false;
    TAnswerTime putBackWritten_ = TAnswerTime::AfterTake;
    std::uint64_t putBackChanges_ = 0;
};

// What is said once a run where events are lost: "lumo: <request>: Lumo
// nezná pořadí změn ve složce <folders> (<cause>): zda <program> převzal
// dokument <document> dřív, než zapsal odpověď, posuzuje při tomto čekání
// jen podle prohlížení složky každých <looks> ms ...".
std::string EventsLostText(TTextLanguage language, const std::string& program, const std::string& document,
                           const std::vector<std::string>& folders, const std::string& cause, int lookMs);

}  // namespace devcommon
