#include "engine/LumoKeptAnswers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"
#include "posa/POSARequest.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* KeptExtension = ".kept";
constexpr const char* BucketPrefix = "h";
constexpr const char* GonePrefix = "gone-";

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

}  // namespace

std::optional<TLumoKeptAnswer> TLumoKeptAnswer::Of(const TPOSARequest& request)
{
    if (request.Id.empty() || !request.AuthorMessage || request.AuthorMessage->AuthorId.empty())
        return std::nullopt;
    TLumoKeptAnswer kept;
    kept.authorId = request.AuthorMessage->AuthorId;
    kept.requestId = request.Id;
    std::string text;
    if (!request.SaveToString(text))
        text.clear();
    // The author message holds the stamp of this send and where its answer
    // goes: a resend may differ there and is still the same request.
    const std::size_t from = text.find("<authorMessage");
    const std::size_t to = text.find("</authorMessage>");
    if (from != std::string::npos && to != std::string::npos && to > from)
        text.erase(from, to + std::string("</authorMessage>").size() - from);
    kept.content = Sha256Hex(request.Version + "\n" + text);
    return kept;
}

TLumoKeptAnswers::TLumoKeptAnswers(std::string dirTmp, int removalsPerExpire)
    : folder_(platform::IncludeTrailingPathDelimiter(dirTmp) + "Kept/"), removalsPerExpire_(removalsPerExpire)
{
    const platform::Clock& clock = platform::Clock::current();
    anchorMs_ = clock.monotonicMs();
    std::int64_t newest = std::numeric_limits<std::int64_t>::min();
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!it->is_directory(typeError) || name.rfind(GonePrefix, 0) == 0) {
            // Given up, or an entry of the time before hours of writing.
            goneFolders_.push_back(it->path().string());
        } else if (const auto hour = HourOfFolder(name)) {
            int count = 0;
            std::error_code listError;
            for (fs::directory_iterator entry(it->path(), listError), last; !listError && entry != last;
                 entry.increment(listError))
                ++count;
            buckets_[*hour] = count;
            newest = std::max(newest, *hour);
        }
    }
    // An hour of writing after the wall clock's "now" (the clock was set back
    // since): its entries count as written just now, never as not yet old.
    anchorSeconds_ = WallSeconds(clock.now());
    if (!buckets_.empty())
        anchorSeconds_ = std::max(anchorSeconds_, (newest + 1) * BucketSeconds - 1);
}

std::int64_t TLumoKeptAnswers::NowSeconds() const
{
    std::int64_t ms = platform::Clock::current().monotonicMs();
    if (ms < anchorMs_)
        ms = anchorMs_;  // another clock installed (tests): time never goes back
    return anchorSeconds_ + (ms - anchorMs_) / 1000;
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

std::string TLumoKeptAnswers::FileOf(std::int64_t hour, const TKey& key) const
{
    return BucketFolder(hour) + Sha256Hex(key.first + '\0' + key.second).substr(0, 40) + KeptExtension;
}

bool TLumoKeptAnswers::Write(const TLumoKeptAnswer& kept, std::string* error)
{
    const std::int64_t now = NowSeconds();
    const std::int64_t hour = now / BucketSeconds;
    std::error_code ec;
    fs::create_directories(BucketFolder(hour), ec);
    const std::string text = "author=" + Hex(kept.authorId) + "\n" + "id=" + Hex(kept.requestId) + "\n" +
                             "content=" + kept.content + "\n" + "source=" + Hex(kept.source) + "\n" + "written=" + std::to_string(now) + "\n" +
                             "outcome=" + (kept.outcomeUnknown ? "unknown" : "answered") + "\n\n" +
                             (kept.outcomeUnknown ? std::string() : kept.answer);
    if (!platform::SafeWriteFile(FileOf(hour, {kept.authorId, kept.requestId}), text, error, 0600))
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
    inMemory_[key] = TInMemory{kept, NowSeconds() / BucketSeconds};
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
    auto live = [&](std::int64_t hour) { return now - (hour + 1) * BucketSeconds < KeepSeconds; };
    const TKey key{authorId, requestId};
    if (auto found = inMemory_.find(key); found != inMemory_.end() && live(found->second.hour))
        return found->second.kept;
    // Every hour of the day kept, newest first (another Lumo on this folder
    // may write hours this one has not seen).
    const std::int64_t nowHour = now / BucketSeconds;
    for (std::int64_t hour = nowHour; live(hour); --hour) {
        std::ifstream in(FileOf(hour, key), std::ios::binary);
        if (!in)
            continue;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t end = text.find("\n\n");
        if (end == std::string::npos)
            continue;
        const std::string head = text.substr(0, end + 1);
        if (ValueOf(head, "author") != Hex(authorId) || ValueOf(head, "id") != Hex(requestId))
            continue;  // another key under the same name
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
    while (Count() >= MaxEntries && !buckets_.empty()) {
        const std::int64_t oldest = buckets_.begin()->first;
        std::cerr << "lumo: " << folder_ << ": uschovaných odpovědí je " << Count() << ", víc než "
                  << MaxEntries << "; nejstarší hodina jde dřív, než uplyne den\n";
        GiveUpBucket(oldest);
    }
}

int TLumoKeptAnswers::Expire()
{
    const std::int64_t now = NowSeconds();
    auto live = [&](std::int64_t hour) { return now - (hour + 1) * BucketSeconds < KeepSeconds; };
    std::erase_if(inMemory_, [&](const auto& entry) { return !live(entry.second.hour); });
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
