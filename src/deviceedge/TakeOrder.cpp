#include "deviceedge/TakeOrder.h"

#include "deviceedge/Outgoing.h"
#include "platform/FolderEvents.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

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

bool EntryThere(const std::string& name)
{
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0;
}

}  // namespace

std::string EventsLostText(TTextLanguage language, const std::string& program, const std::string& document,
                           const std::vector<std::string>& folders, const std::string& cause, int pollMs)
{
    const TEventsLostWords& words = WordsIn(EventsLostWords, language);
    std::string named;
    for (std::size_t i = 0; i < folders.size(); ++i)
        named += (i == 0 ? "" : words.and_) + folders[i];
    return std::string(words.unknown) + (folders.size() > 1 ? words.folders : words.folder) + named + " (" + cause +
           ")" + words.whether + program + words.took + document + words.before + std::to_string(pollMs) +
           words.rest;
}

TTakeOrder::TTakeOrder(std::string requestFile, const std::vector<std::string>& answerFiles, TTextLanguage language,
                       std::string program, std::string document, int pollMs)
    : requestFile_(std::move(requestFile)),
      requestName_(std::filesystem::path(requestFile_).filename().string()),
      language_(language),
      program_(std::move(program)),
      document_(std::move(document)),
      pollMs_(pollMs)
{
    for (const std::string& file : answerFiles) {
        TAnswer answer;
        answer.path = file;
        answer.name = std::filesystem::path(file).filename().string();
        answers_.push_back(std::move(answer));
    }
    Watch();
}

TTakeOrder::~TTakeOrder() = default;

bool TTakeOrder::FromEvents() const
{
    return events_ && !lost_;
}

void TTakeOrder::Watch()
{
    // Folders whose changes another machine makes raise no events for them:
    // the polls alone tell the order there, as they always must.
    std::vector<std::string> folders{FolderOf(requestFile_)};
    for (const TAnswer& answer : answers_)
        folders.push_back(FolderOf(answer.path));
    for (const std::string& folder : folders)
        if (!platform::FolderRaisesAllEvents(folder.empty() ? "." : folder))
            return;
    events_ = std::make_unique<platform::TFolderEvents>();
    bool watched = events_->Watch(folders[0].empty() ? "." : folders[0], requestFolder_);
    for (std::size_t i = 0; watched && i < answers_.size(); ++i)
        watched = events_->Watch(folders[i + 1].empty() ? "." : folders[i + 1], answers_[i].folder);
    if (!watched)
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
    std::vector<std::string> folders{FolderOf(requestFile_)};
    for (const TAnswer& answer : answers_)
        if (std::find(folders.begin(), folders.end(), FolderOf(answer.path)) == folders.end())
            folders.push_back(FolderOf(answer.path));
    const std::string& request = devstack::RequestInRun();
    std::cerr << "lumo: " << (request.empty() ? std::string() : request + ": ")
              << EventsLostText(language_, program_, document_, folders, cause, pollMs_) << '\n';
}

void TTakeOrder::TakeEvents()
{
    if (!FromEvents())
        return;
    std::vector<platform::TFileEvent> events;
    const bool whole = events_->Take(events);
    // What came before a loss came in order all the same.
    for (const platform::TFileEvent& event : events) {
        ++seq_;
        if (event.folder == requestFolder_ && event.name == requestName_) {
            if (event.change == platform::TFileChange::Written)
                placed_ = seq_;
            else if (placed_ != 0 && taken_ == 0)
                taken_ = seq_;
        }
        for (TAnswer& answer : answers_) {
            if (event.folder != answer.folder || event.name != answer.name)
                continue;
            ++answer.changes;
            answer.lastWrite = event.change == platform::TFileChange::Written ? seq_ : 0;
        }
    }
    if (!whole)
        Lost();
}

void TTakeOrder::Sight(TAnswer& answer)
{
    struct stat info {};
    if (::lstat(answer.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        answer.seen = false;
        return;
    }
    const auto size = static_cast<std::int64_t>(info.st_size);
    if (!answer.seen || info.st_dev != answer.device || info.st_ino != answer.inode || size < answer.size) {
        // The answer looked at first, then the request file: one still there
        // now was taken after the answer was written.
        answer.seen = true;
        answer.device = info.st_dev;
        answer.inode = info.st_ino;
        answer.requestThere = EntryThere(requestFile_);
    }
    answer.size = size;
}

void TTakeOrder::Look()
{
    TakeEvents();
    // Seen at every poll, also while events come: a wait whose events are
    // lost goes on from what the polls saw.
    for (TAnswer& answer : answers_)
        Sight(answer);
}

TTakeOrder::TAnswer* TTakeOrder::Find(const std::string& answerFile)
{
    for (TAnswer& answer : answers_)
        if (answer.path == answerFile)
            return &answer;
    return nullptr;
}

bool TTakeOrder::Read(const std::string& answerFile, std::string& bytes, bool& beforeTake)
{
    TAnswer* answer = Find(answerFile);
    if (!answer) {
        beforeTake = EntryThere(requestFile_);
        return ReadVendorFile(answerFile, bytes);
    }
    // The bytes read are those the last write before the read left: read
    // again while the program writes meanwhile.
    constexpr int Tries = 20;
    for (int i = 0; i < Tries && FromEvents(); ++i) {
        TakeEvents();
        const std::uint64_t changes = answer->changes;
        const std::uint64_t written = answer->lastWrite;
        const bool read = ReadVendorFile(answerFile, bytes);
        TakeEvents();
        if (!FromEvents())
            break;
        if (answer->changes != changes)
            continue;
        beforeTake = taken_ == 0 || written < taken_;
        return read;
    }
    if (FromEvents()) {
        // Never still: no answer the program has finished.
        beforeTake = true;
        return ReadVendorFile(answerFile, bytes);
    }
    Look();
    if (!ReadVendorFile(answerFile, bytes))
        return false;
    beforeTake = answer->seen ? answer->requestThere : EntryThere(requestFile_);
    return true;
}

}  // namespace devcommon
