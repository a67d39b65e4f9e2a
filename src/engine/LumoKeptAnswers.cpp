#include "engine/LumoKeptAnswers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "engine/LumoTakenRequests.h"
#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "platform/SharedFolderFile.h"
#include "platform/SpecialFolders.h"
#include "posa/POSARequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* KeptExtension = ".kept";
constexpr const char* BucketPrefix = "h";
constexpr const char* GonePrefix = "gone-";
const std::string BootPrefix = "boot-";
// The head of an entry (its names, stamps and source) fits in this.
constexpr std::size_t HeadBytes = 4096;
// A boot's note ("start=<seconds>") is never longer.
constexpr std::size_t BootNoteBytes = 256;
// Changes closer to a listing than this may share its time stamp.
constexpr std::int64_t RacyNs = 2'000'000'000;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}

std::string Unhex(const std::string& hex)
{
    return QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString();
}

std::string Sha256Hex(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Seconds of the wall clock's local date and time since 1970 (as if UTC):
// only differences and the hour of writing matter.
std::int64_t WallSeconds(const platform::LocalDateTime& t)
{
    // Days from the civil date (proleptic Gregorian calendar).
    const int y = t.year - (t.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(t.month + (t.month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(t.day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// "h<hour>" gives the hour; anything else nothing.
std::optional<std::int64_t> HourOfFolder(const std::string& name)
{
    if (name.size() < 2 || name.rfind(BucketPrefix, 0) != 0 || name.size() > 12)
        return std::nullopt;
    std::int64_t hour = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
        hour = hour * 10 + (name[i] - '0');
    }
    return hour;
}

std::string ValueOf(const std::string& head, const std::string& name)
{
    const std::string start = name + "=";
    std::size_t at = head.rfind("\n" + start);
    at = head.rfind(start, 0) == 0 ? 0 : (at == std::string::npos ? at : at + 1);
    if (at == std::string::npos)
        return {};
    const std::size_t end = head.find('\n', at);
    return head.substr(at + start.size(), end == std::string::npos ? std::string::npos : end - at - start.size());
}

// The moment an entry was written, in the store's seconds; an entry
// without it counts as written at its hour's end.
std::int64_t WrittenOf(const std::string& head, std::int64_t hour)
{
    const std::string written = ValueOf(head, "written");
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(written.data(), written.data() + written.size(), seconds);
    if (written.empty() || error != std::errc() || end != written.data() + written.size())
        return (hour + 1) * TLumoKeptAnswers::BucketSeconds - 1;
    return seconds;
}

// The file name of a caller's request id, the same in every hour.
std::string EntryName(const std::string& authorId, const std::string& requestId)
{
    return Sha256Hex(authorId + '\0' + requestId).substr(0, 40) + KeptExtension;
}

}  // namespace

std::optional<TLumoKeptAnswer> TLumoKeptAnswer::KeyOf(const TPOSARequest& request)
{
    if (request.Id.empty() || !request.AuthorMessage || request.AuthorMessage->AuthorId.empty())
        return std::nullopt;
    TLumoKeptAnswer kept;
    kept.authorId = request.AuthorMessage->AuthorId;
    kept.requestId = request.Id;
    return kept;
}

std::optional<TLumoKeptAnswer> TLumoKeptAnswer::Of(const TPOSARequest& request)
{
    std::optional<TLumoKeptAnswer> kept = KeyOf(request);
    if (!kept)
        return std::nullopt;
    std::string text;
    if (!request.SaveToString(text))
        text.clear();
    // The author message holds the stamp of this send and where its answer
    // goes: a resend may differ there and is still the same request.
    const std::size_t from = text.find("<authorMessage");
    const std::size_t to = text.find("</authorMessage>");
    if (from != std::string::npos && to != std::string::npos && to > from)
        text.erase(from, to + std::string("</authorMessage>").size() - from);
    kept->content = Sha256Hex(request.Version + "\n" + text);
    return kept;
}

TLumoKeptAnswers::TLumoKeptAnswers(std::string dirTmp, int removalsPerExpire, int maxEntries)
    : folder_(platform::IncludeTrailingPathDelimiter(dirTmp) + "Kept/"),
      removalsPerExpire_(removalsPerExpire),
      maxEntries_(maxEntries)
{
    const platform::Clock& clock = platform::Clock::current();
    List(true);
    bootStart_ = BootStart(clock.bootId(), clock.bootMs() / 1000);
}

void TLumoKeptAnswers::List(bool atStart)
{
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
        buckets_.clear();
        listed_.reset();
        return;
    }
    const TFolderStamp stamp = StampOf(st);
    std::map<std::int64_t, int> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(BootPrefix, 0) == 0)
            continue;
        std::error_code typeError;
        const bool folder = it->is_directory(typeError);
        const auto hour = folder ? HourOfFolder(name) : std::nullopt;
        if (hour) {
            const auto known = buckets_.find(*hour);
            if (!atStart && known != buckets_.end()) {
                found[*hour] = known->second;
                continue;
            }
            int count = 0;
            std::error_code listError;
            for (fs::directory_iterator entry(it->path(), listError), last; !listError && entry != last;
                 entry.increment(listError)) {
                // A partial entry is none: a run was killed while it wrote it.
                const fs::path& file = entry->path();
                if (file.extension() == KeptExtension)
                    ++count;
                else if (file.extension() == platform::SafeWritePartExtension)
                    partHours_.insert(*hour);
            }
            found[*hour] = count;
        } else if (atStart && (!folder || name.rfind(GonePrefix, 0) == 0)) {
            // Given up, or an entry of the time before hours of writing.
            goneFolders_.push_back(it->path().string());
        }
    }
    buckets_ = std::move(found);
    // A change within the file system's stamp of this look would leave the
    // stamp as it is: such a listing is not trusted, the next look lists
    // again.
    timespec real {};
    ::clock_gettime(CLOCK_REALTIME, &real);
    const std::int64_t realNs = static_cast<std::int64_t>(real.tv_sec) * 1000000000 + real.tv_nsec;
    const std::int64_t sinceChange = realNs - std::max(stamp.modified, stamp.changed);
    if (sinceChange > RacyNs || sinceChange < -RacyNs)
        listed_ = stamp;
    else
        listed_.reset();
}

TLumoKeptAnswers::TFolderStamp TLumoKeptAnswers::StampOf(const struct stat& st)
{
    return {static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
            static_cast<std::uint64_t>(st.st_nlink), static_cast<std::uint64_t>(st.st_ino)};
}

void TLumoKeptAnswers::Refresh()
{
    struct stat st {};
    if (listed_ && ::stat(folder_.c_str(), &st) == 0 && *listed_ == StampOf(st))
        return;
    List(false);
}

std::int64_t TLumoKeptAnswers::NewestWritten() const
{
    std::int64_t newest = std::numeric_limits<std::int64_t>::min();
    if (buckets_.empty())
        return newest;
    const std::int64_t hour = buckets_.rbegin()->first;
    std::error_code ec;
    for (fs::directory_iterator it(BucketFolder(hour), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != KeptExtension)
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string head(HeadBytes, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        newest = std::max(newest, WrittenOf(head, hour));
    }
    // A folder whose entries cannot be read: its hour's end.
    return newest == std::numeric_limits<std::int64_t>::min() ? (hour + 1) * BucketSeconds - 1 : newest;
}

std::int64_t TLumoKeptAnswers::BootStart(const std::string& bootId, std::int64_t bootSeconds)
{
    const std::string file = folder_ + BootPrefix + bootId;
    // Read without following a link or waiting on a FIFO, and no further
    // than a note is long: anyone may leave anything under the name.
    platform::TEntryKind found = platform::TEntryKind::None;
    auto noted = [&]() -> std::optional<std::int64_t> {
        std::string text;
        if (!platform::ReadSharedFile(file, BootNoteBytes, text, &found))
            return std::nullopt;
        const std::string start = ValueOf(text, "start");
        std::int64_t seconds = 0;
        const auto [end, error] = std::from_chars(start.data(), start.data() + start.size(), seconds);
        if (start.empty() || error != std::errc() || end != start.data() + start.size())
            return std::nullopt;
        return seconds;
    };
    if (!bootId.empty())
        if (const auto start = noted())
            return *start;

    // The boot's first start: the wall clock, unless it stands behind the
    // newest entry (set back since); never an hour's end it has not seen.
    std::int64_t now = WallSeconds(platform::Clock::current().now());
    if (!buckets_.empty() && now < (buckets_.rbegin()->first + 1) * BucketSeconds)
        now = std::max(now, NewestWritten());
    const std::int64_t start = now - bootSeconds;
    if (bootId.empty())
        return start;

    // Noted whole or not at all: the first Lumo of the boot that notes it
    // is the one every other follows. A link, FIFO or device left under the
    // note's name is replaced by the note (what a link led to stays as it
    // was). Nothing to flush: a power cut ends the boot it belongs to.
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const bool nonFile = found != platform::TEntryKind::None && found != platform::TEntryKind::File;
    const platform::TPlacedFile placed = platform::PlaceNewFile(
        file, "start=" + std::to_string(start) + "\n", file + "." + std::to_string(::getpid()),
        platform::SafeWritePartExtension, nonFile ? platform::TPlace::OverNonFile : platform::TPlace::IfFree, false,
        0600);
    if (!placed.replacedText.empty())
        std::cerr << "lumo: " << placed.replacedText << '\n';
    std::int64_t result = start;
    if (placed.taken)
        if (const auto first = noted())
            result = *first;  // another Lumo of this boot was first
    // The notes of other boots are of no use any more.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string own = BootPrefix + bootId;
        if (name.rfind(BootPrefix, 0) == 0 && name != own && name.rfind(own + ".", 0) != 0) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
    return result;
}

std::vector<std::string> TLumoKeptAnswers::RemoveLeftParts(std::int64_t minAgeSeconds)
{
    std::vector<std::string> removed;
    for (auto hour = partHours_.begin(); hour != partHours_.end();) {
        const std::string folder = BucketFolder(*hour);
        for (const std::string& part : LumoTakenRequests::ForeignLeftovers(folder, {}, minAgeSeconds, true, false)) {
            std::error_code ec;
            if (fs::remove(part, ec))
                removed.push_back(part);
        }
        // Kept in view while a younger one is still there.
        bool left = false;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end && !left; it.increment(ec))
            left = it->path().extension() == platform::SafeWritePartExtension;
        hour = left ? std::next(hour) : partHours_.erase(hour);
    }
    return removed;
}

std::int64_t TLumoKeptAnswers::NowSeconds() const
{
    return bootStart_ + platform::Clock::current().bootMs() / 1000;
}

int TLumoKeptAnswers::Count() const
{
    int count = static_cast<int>(inMemory_.size());
    for (const auto& [hour, entries] : buckets_)
        count += entries;
    return count;
}

std::string TLumoKeptAnswers::BucketFolder(std::int64_t hour) const
{
    return folder_ + BucketPrefix + std::to_string(hour) + "/";
}

bool TLumoKeptAnswers::Write(const TLumoKeptAnswer& kept, std::string* error)
{
    const std::int64_t now = NowSeconds();
    const std::int64_t hour = now / BucketSeconds;
    const std::string folder = BucketFolder(hour);
    std::error_code ec;
    if (!fs::create_directories(folder, ec) && ec) {
        // Said as it is: a full disk, a folder that may not be written.
        if (error)
            *error = folder.substr(0, folder.size() - 1) + ": složku nelze vytvořit: " + ec.message();
        return false;
    }
    const std::string text = "author=" + Hex(kept.authorId) + "\n" + "id=" + Hex(kept.requestId) + "\n" +
                             "content=" + kept.content + "\n" + "source=" + Hex(kept.source) + "\n" + "written=" + std::to_string(now) + "\n" +
                             "outcome=" + (kept.outcomeUnknown ? "unknown" : "answered") + "\n\n" +
                             (kept.outcomeUnknown ? std::string() : kept.answer);
    if (!platform::SafeWriteFile(folder + EntryName(kept.authorId, kept.requestId), text, error, 0600))
        return false;
    ++buckets_[hour];
    return true;
}

bool TLumoKeptAnswers::Keep(const TLumoKeptAnswer& kept, std::string* error)
{
    if (kept.requestId.empty() || kept.authorId.empty())
        return true;
    MakeRoom();
    const TKey key{kept.authorId, kept.requestId};
    if (Write(kept, error)) {
        inMemory_.erase(key);
        return true;
    }
    inMemory_[key] = TInMemory{kept, NowSeconds()};
    return false;
}

int TLumoKeptAnswers::WritePending(std::string* error)
{
    for (auto it = inMemory_.begin(); it != inMemory_.end();) {
        if (!Write(it->second.kept, error))
            return static_cast<int>(inMemory_.size());
        it = inMemory_.erase(it);
    }
    return 0;
}

bool TLumoKeptAnswers::OnDisk(const std::string& authorId, const std::string& requestId) const
{
    return inMemory_.count({authorId, requestId}) == 0;
}

std::optional<TLumoKeptAnswer> TLumoKeptAnswers::Find(const std::string& authorId, const std::string& requestId)
{
    if (authorId.empty() || requestId.empty())
        return std::nullopt;
    const std::int64_t now = NowSeconds();
    // An entry noted ahead of this Lumo's time (its boot's start noted by
    // two at once) counts as written now.
    auto live = [&](std::int64_t written) { return now - written < KeepSeconds; };
    const TKey key{authorId, requestId};
    if (auto found = inMemory_.find(key); found != inMemory_.end() && live(found->second.written))
        return found->second.kept;
    Refresh();
    const std::string name = EntryName(authorId, requestId);
    const std::string author = Hex(authorId);
    const std::string id = Hex(requestId);
    for (auto bucket = buckets_.rbegin(); bucket != buckets_.rend(); ++bucket) {
        const std::int64_t hour = bucket->first;
        if (!live((hour + 1) * BucketSeconds - 1))
            break;  // this hour and the older ones hold nothing younger than a day
        std::ifstream in(BucketFolder(hour) + name, std::ios::binary);
        if (!in)
            continue;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t end = text.find("\n\n");
        if (end == std::string::npos)
            continue;
        const std::string head = text.substr(0, end + 1);
        if (ValueOf(head, "author") != author || ValueOf(head, "id") != id)
            continue;  // another key under the same name
        if (!live(WrittenOf(head, hour)))
            continue;
        TLumoKeptAnswer kept;
        kept.authorId = authorId;
        kept.requestId = requestId;
        kept.content = ValueOf(head, "content");
        kept.source = Unhex(ValueOf(head, "source"));
        const std::string outcome = ValueOf(head, "outcome");
        kept.outcomeUnknown = outcome == "unknown";
        if (!kept.outcomeUnknown) {
            if (outcome != "answered")
                continue;
            kept.answer = text.substr(end + 2);
            if (kept.answer.empty())
                continue;
        }
        return kept;
    }
    return std::nullopt;
}

void TLumoKeptAnswers::GiveUpBucket(std::int64_t hour)
{
    buckets_.erase(hour);
    std::string from = BucketFolder(hour);
    from.pop_back();
    std::error_code ec;
    if (!fs::exists(from, ec))
        return;
    // Renamed at once, so that no lookup finds it; emptied a part at a time.
    std::string to = folder_ + GonePrefix + std::to_string(hour);
    for (int n = 1; fs::exists(to, ec); ++n)
        to = folder_ + GonePrefix + std::to_string(hour) + "-" + std::to_string(n);
    fs::rename(from, to, ec);
    goneFolders_.push_back(ec ? from : to);
}

void TLumoKeptAnswers::MakeRoom()
{
    if (Count() < maxEntries_) {
        overCapSaid_ = false;
        return;
    }
    Refresh();
    const std::int64_t now = NowSeconds();
    while (Count() >= maxEntries_ && !buckets_.empty()) {
        const std::int64_t oldest = buckets_.begin()->first;
        if (now - (oldest + 1) * BucketSeconds < YoungSeconds) {
            // Only young entries are left: a resend of any of them would
            // be carried out again. They stay over the limit.
            if (!overCapSaid_)
                std::cerr << "lumo: " << folder_ << ": uschovaných odpovědí je " << Count() << ", víc než "
                          << maxEntries_ << "; všechny jsou mladší než hodina a zůstávají, aby se znovu "
                          << "poslaný požadavek neprovedl podruhé\n";
            overCapSaid_ = true;
            return;
        }
        std::cerr << "lumo: " << folder_ << ": uschovaných odpovědí je " << Count() << ", víc než "
                  << maxEntries_ << "; nejstarší hodina jde dřív, než uplyne den\n";
        GiveUpBucket(oldest);
    }
}

int TLumoKeptAnswers::Expire()
{
    Refresh();  // with the hours another Lumo (a one-shot) added
    const std::int64_t now = NowSeconds();
    auto live = [&](std::int64_t hour) { return now - (hour + 1) * BucketSeconds < KeepSeconds; };
    std::erase_if(inMemory_, [&](const auto& entry) { return now - entry.second.written >= KeepSeconds; });
    std::vector<std::int64_t> old;
    for (const auto& [hour, entries] : buckets_)
        if (!live(hour))
            old.push_back(hour);
    for (const std::int64_t hour : old)
        GiveUpBucket(hour);

    int removed = 0;
    int budget = removalsPerExpire_;
    while (!goneFolders_.empty() && budget > 0) {
        const std::string gone = goneFolders_.back();
        std::vector<fs::path> files;
        std::error_code ec;
        for (fs::directory_iterator it(gone, ec), end; !ec && it != end && budget > 0; it.increment(ec), --budget)
            files.push_back(it->path());
        for (const fs::path& file : files) {
            std::error_code removeError;
            if (fs::remove(file, removeError) && file.extension() == KeptExtension)
                ++removed;
        }
        if (budget > 0) {
            std::error_code removeError;
            fs::remove(gone, removeError);
            goneFolders_.pop_back();
        }
    }
    return removed;
}
