#include "deviceedge/TakeOrder.h"

#include "deviceedge/Outgoing.h"
#include "deviceedge/SerialLine.h"
#include "platform/FolderEvents.h"
#include "platform/ShareLook.h"

#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <system_error>

#include <sys/stat.h>

namespace devcommon {

namespace {

struct TEventsLostWords {
    TTextLanguage language;
    const char* unknown;  // "Lumo nezná pořadí změn ve " + folder(s) + " (" + cause + ")" + rest
    const char* folder;
    const char* folders;
    const char* and_;
    const char* noWatch;
    const char* overflow;
    const char* gone;
    const char* whether;  // ": zda <program>" + took + "<document>" + before + "<poll>" + rest
    const char* took;
    const char* before;
    const char* rest;
};

constexpr TEventsLostWords EventsLostWords[] = {
    {TTextLanguage::Czech, "Lumo nezná pořadí změn ve ", "složce ", "složkách ", " a ", "složku nelze sledovat: ",
     "fronta událostí systému přetekla", "složka byla přesunuta, smazána nebo odpojena", ": zda ", " převzal dokument ",
     " dřív, než zapsal odpověď, posuzuje při tomto čekání jen podle prohlížení složky každých ",
     " ms (Lumo to říká jednou za běh)"},
    {TTextLanguage::Slovak, "Lumo nepozná poradie zmien v ", "priečinku ", "priečinkoch ", " a ",
     "priečinok nemožno sledovať: ", "front udalostí systému pretiekol",
     "priečinok bol presunutý, zmazaný alebo odpojený", ": či ", " prevzal dokument ",
     " skôr, ako zapísal odpoveď, posudzuje pri tomto čakaní len podľa prezerania priečinka každých ",
     " ms (Lumo to hovorí raz za beh)"},
};

// Said once a run: a folder on a share of the shop's that loses events once
// mostly loses them again.
bool& EventsLostSaid()
{
    static bool said = false;
    return said;
}

// How often the looks tell the order where no events do (a share, or events
// lost): an answer and a take within this are not told apart.
constexpr int ShareLookMs = 5;

// A look that finds the folder away (its share cut) tells nothing of the
// file: the till waits for the folder (AwaitProgramFolder) and looks again,
// so a take is never seen where the share was not there.
bool EntryThere(const std::string& name)
{
    struct stat info {};
    return LookedThroughAway(name, [&] { return platform::LookPastCache(name, info); });
}

}  // namespace

std::string EventsLostText(TTextLanguage language, const std::string& program, const std::string& document,
                           const std::vector<std::string>& folders, const std::string& cause, int lookMs)
{
    const TEventsLostWords& words = WordsIn(EventsLostWords, language);
    std::string named;
    for (std::size_t i = 0; i < folders.size(); ++i)
        named += (i == 0 ? "" : words.and_) + folders[i];
    return std::string(words.unknown) + (folders.size() > 1 ? words.folders : words.folder) + named + " (" + cause +
           ")" + words.whether + program + words.took + document + words.before + std::to_string(lookMs) +
           words.rest;
}

TTakeOrder::TTakeOrder(std::string requestFile, std::string answerFile, TTextLanguage language,
                       std::string program, std::string document)
    : requestFile_(std::move(requestFile)),
      answerFile_(std::move(answerFile)),
      language_(language),
      program_(std::move(program)),
      document_(std::move(document))
{
    Watch();
}

TTakeOrder::~TTakeOrder() = default;

bool TTakeOrder::FromEvents() const
{
    return events_ && !lost_;
}

int TTakeOrder::LookMs() const
{
    return FromEvents() ? 0 : ShareLookMs;
}

std::vector<std::string> TTakeOrder::Folders() const
{
    std::vector<std::string> folders{FolderOf(requestFile_)};
    if (FolderOf(answerFile_) != folders.front())
        folders.push_back(FolderOf(answerFile_));
    return folders;
}

void TTakeOrder::Watch()
{
    const auto named = [](const std::string& folder) { return folder.empty() ? std::string(".") : folder; };
    // Folders whose changes another machine makes raise no events for them:
    // the polls alone tell the order there, as they always must.
    for (const std::string& folder : Folders())
        if (!platform::FolderRaisesAllEvents(named(folder)))
            return;
    events_ = &platform::TFolderEvents::OfThisRun();
    events_->Begin();
    if (!events_->Watch(named(FolderOf(requestFile_)), requestFolder_) ||
        !events_->Watch(named(FolderOf(answerFile_)), answerFolder_))
        Lost();
}

void TTakeOrder::Lost()
{
    if (lost_)
        return;
    lost_ = true;
    if (EventsLostSaid())
        return;
    EventsLostSaid() = true;
    const TEventsLostWords& words = WordsIn(EventsLostWords, language_);
    std::string cause;
    switch (events_->Loss()) {
    case platform::TEventsLoss::Overflow: cause = words.overflow; break;
    case platform::TEventsLoss::FolderGone: cause = words.gone; break;
    default: cause = words.noWatch + events_->Reason(); break;
    }
    const std::string& request = devstack::RequestInRun();
    std::cerr << "lumo: " << (request.empty() ? std::string() : request + ": ")
              << EventsLostText(language_, program_, document_, Folders(), cause, ShareLookMs) << '\n';
}

void TTakeOrder::TakeEvents()
{
    if (!FromEvents())
        return;
    const std::string requestName = std::filesystem::path(requestFile_).filename().string();
    const std::string answerName = std::filesystem::path(answerFile_).filename().string();
    std::vector<platform::TFileEvent> events;
    const bool whole = events_->Take(events);
    // What came before a loss came in order all the same.
    for (const platform::TFileEvent& event : events) {
        ++seq_;
        const bool written = event.change == platform::TFileChange::Written;
        // Lumo's hand-over only puts the request file, so its first removal is the program's take.
        if (event.folder == requestFolder_ && event.name == requestName && !written && taken_ == 0)
            taken_ = seq_;
        if (event.folder == answerFolder_ && event.name == answerName) {
            ++answerChanges_;
            lastWrite_ = written ? seq_ : 0;
        }
    }
    if (!whole)
        Lost();
}

namespace {

// The answer file as one look finds it; where it kept the size the look
// before found (`sizeBefore`), its bytes as this look read them.
struct TAnswerSight {
    bool there = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::optional<std::string> bytes;

    // The same file as the other look found it (its bytes aside).
    bool operator==(const TAnswerSight& other) const
    {
        return there == other.there && device == other.device && inode == other.inode && size == other.size;
    }
};

// An answer is a few lines: a bigger file is looked at, and read only as
// an answer is (once, as it is judged).
constexpr std::int64_t SightReadMax = 64 * 1024;

// `found`, where given, is told the file the name's lookup found, before
// it is opened and looked at.
TAnswerSight SightOf(const std::string& answerFile, std::int64_t sizeBefore = -1,
                     const std::function<void(dev_t, ino_t)>& found = {})
{
    struct stat info {};
    std::string bytes;
    bool read = false;
    if (sizeBefore > SightReadMax)
        sizeBefore = -1;
    // The folder away, nothing is seen: it is waited for, and looked at again.
    if (!LookedThroughAway(answerFile,
                           [&] { return platform::LookPastCacheReading(answerFile, info, sizeBefore, bytes, read, found); }) ||
        !S_ISREG(info.st_mode))
        return {};
    TAnswerSight sight{true, info.st_dev, info.st_ino, static_cast<std::int64_t>(info.st_size), std::nullopt};
    if (read)
        sight.bytes = std::move(bytes);
    return sight;
}

}  // namespace

void TTakeOrder::Sight()
{
    // The answer looked at first, then the request file: one still there
    // now was taken after the answer was written.
    const bool takenBefore = takeSeen_;
    // Once the take was seen, the request file tells something only of an
    // answer seen anew (another file, or one cut shorter): the look at it
    // is spared otherwise (through a share a round trip at least). Where the
    // answer's lookup found another file than the looks before, the request
    // file is looked at as soon as that lookup is back, beside the look at
    // the answer's size (round trips at once).
    std::future<bool> requestLook;
    const auto found = [&](dev_t device, ino_t inode) {
        if (!takenBefore || (seen_ && device == device_ && inode == inode_))
            return;
        try {
            requestLook = std::async(std::launch::async, [this] { return EntryThere(requestFile_); });
        } catch (const std::system_error&) {
        }
    };
    // An answer that kept its size since the look before is read in the
    // same look (a read that follows at once takes those bytes).
    TAnswerSight answer = SightOf(answerFile_, seen_ ? size_ : -1, found);
    const bool lookedBeside = requestLook.valid();
    const bool thereBeside = lookedBeside && requestLook.get();
    const bool anew = answer.there && (!seen_ || answer.device != device_ || answer.inode != inode_ ||
                                       answer.size < size_);
    const bool requestThere =
        (!takenBefore || anew) && (lookedBeside ? thereBeside : EntryThere(requestFile_));
    if (!requestThere && !takenBefore) {
        // Taken before the request file was looked at. What the answer file
        // held then is known only from a look after that one: where it is
        // still what the first look found, the take came first; an answer
        // written meanwhile came with the take. The looks begin after the
        // hand-over, so a file gone is taken.
        TAnswerSight again = SightOf(answerFile_, answer.there ? answer.size : -1);
        takeSeen_ = again == answer;
        answer = std::move(again);
    }
    sightBytes_.reset();
    if (!answer.there) {
        seen_ = false;
        return;
    }
    const bool sameFile = seen_ && answer.device == device_ && answer.inode == inode_;
    if (sameFile)
        sightBytes_ = std::move(answer.bytes);
    if (!seen_ || answer.device != device_ || answer.inode != inode_ || answer.size < size_) {
        seen_ = true;
        device_ = answer.device;
        inode_ = answer.inode;
        written_ = requestThere ? TAnswerTime::BeforeTake
                   : takenBefore ? TAnswerTime::AfterTake
                                 : TAnswerTime::WithTake;
    }
    size_ = answer.size;
}

void TTakeOrder::Look()
{
    TakeEvents();
    // Seen at every poll, also while events come: a wait whose events are
    // lost goes on from what the polls saw.
    Sight();
    lastLookMs_ = devstack::MonotonicMs();
}

bool TTakeOrder::SizeSeen(const std::string& file, std::int64_t& size) const
{
    if (file != answerFile_ || lastLookMs_ < 0)
        return false;
    size = seen_ ? size_ : -1;
    return true;
}

bool TTakeOrder::Read(std::string& bytes, TAnswerTime& when)
{
    // The bytes read are those the last write before the read left: read
    // again while the program writes meanwhile.
    constexpr int Tries = 20;
    for (int i = 0; i < Tries && FromEvents(); ++i) {
        TakeEvents();
        const std::uint64_t changes = answerChanges_;
        const std::uint64_t written = lastWrite_;
        const bool read = ReadVendorFile(answerFile_, bytes);
        TakeEvents();
        if (!FromEvents())
            break;
        if (answerChanges_ != changes)
            continue;
        takenAtRead_ = taken_ != 0;
        when = putBack_ && answerChanges_ == putBackChanges_ ? putBackWritten_
               : taken_ == 0 || written < taken_            ? TAnswerTime::BeforeTake
                                                            : TAnswerTime::AfterTake;
        return read;
    }
    if (FromEvents()) {
        // Never still: no answer the program has finished.
        takenAtRead_ = false;
        when = TAnswerTime::BeforeTake;
        return ReadVendorFile(answerFile_, bytes);
    }
    // A look that ended within the looks' interval is this read's own, and
    // so are the bytes it read (through a share a read is a few round trips).
    if (lastLookMs_ < 0 || devstack::MonotonicMs() - lastLookMs_ >= LookMs())
        Look();
    takenAtRead_ = takeSeen_;
    if (seen_ && sightBytes_) {
        bytes = *sightBytes_;
        // What was read is an answer only where the turn held while it was read.
        EnsureTurnHolds();
    } else if (!ReadVendorFile(answerFile_, bytes)) {
        return false;
    }
    when = seen_ ? written_ : EntryThere(requestFile_) ? TAnswerTime::BeforeTake : TAnswerTime::WithTake;
    return true;
}

void TTakeOrder::PutBack()
{
    TakeEvents();
    const TAnswerTime written = takenAtRead_                            ? TAnswerTime::AfterTake
                                : FromEvents() || EntryThere(requestFile_) ? TAnswerTime::BeforeTake
                                                                           : TAnswerTime::WithTake;
    if (FromEvents()) {
        putBack_ = true;
        putBackWritten_ = written;
        putBackChanges_ = answerChanges_;
        return;
    }
    const TAnswerSight answer = SightOf(answerFile_);
    seen_ = answer.there;
    device_ = answer.device;
    inode_ = answer.inode;
    size_ = answer.size;
    written_ = written;
}

}  // namespace devcommon
