#pragma once
// Which came first: a vendor program's take of a request file, or what lies
// in its answer file now. A program that takes a request by removing its
// file answers only what it took, so an answer written before the take is
// an earlier document's, however close the two come. The order is read from
// the folders' own change events where they raise them for every change
// (a file system of this machine): they come in the order the changes
// happened, whenever Lumo looks. Where they do not (a network file system,
// changed by the program's machine), the request file is looked at in the
// very poll that first sees the answer, before the answer settles: an answer
// seen while the request file still lies there was written before the take;
// one first seen after the file went counts as written after it, as an answer
// and a take that fall within one poll cannot be told apart. Where events are
// lost (the system's queue overflowed, a folder could not be watched or
// went), the wait goes on by the polls, and Lumo says so once a run.
#include "deviceedge/FileExchange.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform {
class TFolderEvents;
}

namespace devcommon {

class TTakeOrder {
public:
    // Starts looking: just before the request file is handed over, so the
    // program's take is among what is seen. `program` and `document` name
    // them, and `pollMs` is the wait's poll, where Lumo says events are lost.
    TTakeOrder(std::string requestFile, std::string answerFile, TTextLanguage language, std::string program,
               std::string document, int pollMs);
    ~TTakeOrder();
    TTakeOrder(const TTakeOrder&) = delete;
    TTakeOrder& operator=(const TTakeOrder&) = delete;

    // One look, at every poll of a wait on the answer file.
    void Look();
    // Reads the answer file (a regular file, never a link) and tells whether
    // what it holds was written before the program took the request file
    // (or while it has not taken it yet). False when it cannot be read.
    bool Read(std::string& bytes, bool& beforeTake);
    // The order comes from the folders' events (false: from the polls).
    bool FromEvents() const;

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
    int pollMs_;
    std::unique_ptr<platform::TFolderEvents> events_;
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
    // Polls: the answer first seen (a new file, or one cut shorter, is
    // another answer), and whether the request file lay there then.
    bool seen_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::int64_t size_ = 0;
    bool requestThere_ = false;
};

// What is said once a run where events are lost: "lumo: <request>: Lumo
// nezná pořadí změn ve složce <folders> (<cause>): zda <program> převzal
// dokument <document> dřív, než zapsal odpověď, posuzuje při tomto čekání
// jen podle prohlížení složky každých <poll> ms ...".
std::string EventsLostText(TTextLanguage language, const std::string& program, const std::string& document,
                           const std::vector<std::string>& folders, const std::string& cause, int pollMs);

}  // namespace devcommon
