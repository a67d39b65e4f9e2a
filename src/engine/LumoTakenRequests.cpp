#include "engine/LumoTakenRequests.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "platform/Guid.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CopyExtension = ".tmp";
constexpr const char* RecordExtension = ".taken";
constexpr const char* RunningExtension = ".running";

std::string WithExtension(const std::string& copy, const char* extension)
{
    const std::size_t slash = copy.find_last_of('/');
    const std::size_t dot = copy.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return copy + extension;
    return copy.substr(0, dot) + extension;
}

// Values are single lines: a line break in one would start another key.
std::string OneLine(const std::string& value)
{
    std::string line = value;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

// Whole or not at all ("<record>.<GUID>.part" until it is complete).
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                platform::SafeSync sync = platform::SafeSync::FileAndFolder)
{
    return platform::SafeWriteFile(path, bytes, error, 0600, sync);
}

std::string DoubleText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

double DoubleOf(const std::string& text)
{
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// "{8-4-4-4-12}" in hexadecimal digits, as the program names its files.
bool IsGuidName(const std::string& name)
{
    if (name.size() != 38 || name.front() != '{' || name.back() != '}')
        return false;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "<name>.{GUID}.part": a replacement's temporary file (of name, when given).
bool IsPartName(const std::string& file, const std::string& name = {})
{
    const std::string part = platform::SafeWritePartExtension;
    if (!EndsWith(file, part) || file.size() < part.size() + 39)
        return false;
    const std::size_t guid = file.size() - part.size() - 38;
    if (file[guid - 1] != '.' || !IsGuidName(file.substr(guid, 38)))
        return false;
    return name.empty() ? guid > 1 : file.compare(0, guid - 1, name) == 0 && guid - 1 == name.size();
}

// The answer writer's temporary file.
bool IsAnswerTempName(const std::string& file)
{
    return IsLumoAnswerTempName(file);
}

// "{GUID}.tmp", or "{GUID}_{GUID}.tmp" (an exchange file's appendix).
bool IsCopyName(const std::string& file)
{
    if (!EndsWith(file, ".tmp"))
        return false;
    const std::string stem = file.substr(0, file.size() - 4);
    return IsGuidName(stem) ||
           (stem.size() == 77 && stem[38] == '_' && IsGuidName(stem.substr(0, 38)) && IsGuidName(stem.substr(39)));
}

// "<author>_{GUID}.arq": a request received over TCP/IP, stored.
bool IsStoredRequestName(const std::string& file)
{
    return file.size() >= 43 && EndsWith(file, ".arq") && file[file.size() - 43] == '_' &&
           IsGuidName(file.substr(file.size() - 42, 38));
}

constexpr const char* RunningKey = "running";

std::string RunningLine() { return std::string(RunningKey) + "=" + platform::CurrentProcess().ToText() + "\n"; }

// "start" comes last: a record read back holds the whole answer or none of it.
std::string AnsweredLines(const TLumoAnsweredRequest& answered)
{
    return "answer=" + OneLine(answered.answerCopy) + "\narchive=" + OneLine(answered.archiveFolder) +
           "\nguid=" + OneLine(answered.requestGuid) + "\nstart=" + DoubleText(answered.start) + "\n";
}

// Records renamed over an earlier one whose folder has not been flushed since.
std::set<std::string>& Unsettled()
{
    static std::set<std::string> records;
    return records;
}

// Flushes the folder of a record and settles every record in it.
bool SettleFolder(const std::string& record)
{
    const std::string folder = fs::path(record).parent_path().string();
    if (!platform::SyncFolder(folder))
        return false;
    std::erase_if(Unsettled(), [&](const std::string& name) { return fs::path(name).parent_path() == folder; });
    return true;
}

// A mark added at the end of the record in place, one flush and no new
// file: the record's name and the lines before stay as they were. False
// (noRecord when there is none) when it cannot be added.
bool AppendToRecord(const std::string& copy, const std::string& lines, bool& noRecord)
{
    noRecord = false;
    if (copy.empty())
        return false;
    const std::string name = LumoTakenRequests::RecordName(copy);
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        noRecord = errno == ENOENT;
        return false;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < lines.size();) {
        const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && platform::SyncFileDescriptor(fd);
    ok = ::close(fd) == 0 && ok;
    if (ok && Unsettled().count(name))
        ok = SettleFolder(name);
    return ok;
}

// Everything a record says but who holds it.
std::string RecordBody(const TLumoTakenRequest& record)
{
    std::ostringstream text;
    text << "source=" << OneLine(record.source) << '\n'
         << "mark=" << OneLine(record.socketMark) << '\n'
         << "client=" << OneLine(record.client) << '\n'
         << "time=" << (record.fileTime ? std::to_string(*record.fileTime) : std::string()) << '\n';
    if (record.owner)
        text << "owner=" << record.owner->uid << ' ' << record.owner->gid << '\n';
    if (const auto& id = record.sourceIdentity)
        text << "identity=" << id->device << ' ' << id->inode << ' ' << id->size << ' ' << id->modified << '\n';
    if (record.running)
        text << RunningLine();
    if (const auto& answered = record.answered)
        text << AnsweredLines(*answered);
    return text.str();
}

bool OlderThan(const std::string& path, std::int64_t minAgeSeconds)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    return age >= std::chrono::seconds(minAgeSeconds);
}

}  // namespace

namespace LumoTakenRequests {

std::string RecordName(const std::string& copy) { return WithExtension(copy, RecordExtension); }
std::string RunningName(const std::string& copy) { return WithExtension(copy, RunningExtension); }

bool Write(const TLumoTakenRequest& record, std::string* error, platform::SafeSync sync)
{
    const std::string holder = "holder=" + record.holder.ToText() + '\n';
    const std::string body = RecordBody(record);
    const std::string name = RecordName(record.copy);
    // No record names this run before its run file proves it alive to the
    // others: their look at it then never finds a run that has ended.
    if (record.holder == platform::CurrentProcess() &&
        !platform::HoldRunLock(fs::path(name).parent_path().string(), error))
        return false;
    if (sync == platform::SafeSync::File) {
        // Taken over by another run (or given up), the record says only that
        // in a line of its own at its end: the last holder counts.
        if (const auto old = Read(record.copy); old && RecordBody(*old) == body) {
            bool noRecord = false;
            if (AppendToRecord(record.copy, holder, noRecord))
                return true;
        }
    }
    // A record that replaces one is renamed into place: with its folder
    // not flushed, a power cut may bring the old one back, and a later mark
    // appended to the new one would be lost with it.
    const bool replaces = sync == platform::SafeSync::File && ::access(name.c_str(), F_OK) == 0;
    if (!WriteWhole(name, holder + body, error, sync))
        return false;
    if (replaces)
        Unsettled().insert(name);
    else
        Unsettled().erase(name);
    return true;
}

std::optional<TLumoTakenRequest> Read(const std::string& copy)
{
    if (copy.empty())
        return std::nullopt;
    std::ifstream in(RecordName(copy), std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole lines count: a mark cut short by a power cut was never
    // flushed, so nothing that relies on it has happened.
    std::istringstream lines(bytes.substr(0, bytes.find_last_of('\n') + 1));
    TLumoTakenRequest record;
    record.copy = copy;
    bool holder = false;
    const auto answered = [](TLumoTakenRequest& r) -> TLumoAnsweredRequest& {
        if (!r.answered)
            r.answered.emplace();
        return *r.answered;
    };
    bool running = false;
    bool answeredWhole = false;
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "holder") {
            record.holder = platform::ProcessIdentity::FromText(value);
            holder = true;
        } else if (key == "source") {
            record.source = value;
        } else if (key == "mark") {
            record.socketMark = value;
        } else if (key == "client") {
            record.client = value;
        } else if (key == "time" && !value.empty()) {
            try {
                record.fileTime = std::stoll(value);
            } catch (...) {
            }
        } else if (key == "owner") {
            std::istringstream ids(value);
            TLumoFileOwner owner;
            if (ids >> owner.uid >> owner.gid)
                record.owner = owner;
        } else if (key == "identity") {
            std::istringstream parts(value);
            TLumoSourceIdentity id;
            if (parts >> id.device >> id.inode >> id.size >> id.modified)
                record.sourceIdentity = id;
        } else if (key == "answer") {
            answered(record).answerCopy = value;
        } else if (key == "archive") {
            answered(record).archiveFolder = value;
        } else if (key == "guid") {
            answered(record).requestGuid = value;
        } else if (key == "start") {
            answered(record).start = DoubleOf(value);
            answeredWhole = true;
        } else if (key == RunningKey) {
            running = !value.empty();
        }
    }
    if (!holder)
        return std::nullopt;
    if (!answeredWhole)
        record.answered.reset();
    // A mark of its own: what a run of an earlier version left.
    std::error_code ec;
    record.running = running || fs::exists(RunningName(copy), ec);
    return record;
}

void Remove(const std::string& copy)
{
    if (copy.empty())
        return;
    std::error_code ec;
    Unsettled().erase(RecordName(copy));
    fs::remove(RecordName(copy), ec);
    fs::remove(RunningName(copy), ec);
}

void Release(const std::string& copy)
{
    if (copy.empty())
        return;
    if (auto record = Read(copy)) {
        // Lost in a power cut, the record still names a run that has ended.
        record->holder = platform::ProcessIdentity();
        Write(*record, nullptr, platform::SafeSync::File);
    }
}

bool MarkRunning(const std::string& copy)
{
    if (copy.empty())
        return false;
    bool noRecord = false;
    if (AppendToRecord(copy, RunningLine(), noRecord))
        return true;
    // A request without a record (taken by none of the intakes) gets a
    // mark of its own, new to the folder: flushed with it.
    return noRecord && WriteWhole(RunningName(copy), platform::CurrentProcess().ToText() + "\n");
}

bool MarkAnswered(const std::string& copy, const TLumoAnsweredRequest& answered)
{
    bool noRecord = false;
    return AppendToRecord(copy, AnsweredLines(answered), noRecord);
}

std::optional<TLumoSourceIdentity> SourceIdentity(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    TLumoSourceIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

TLumoLeftovers Leftovers(const std::string& dirTmp, std::int64_t minAgeSeconds, std::int64_t copyMinAgeSeconds)
{
    TLumoLeftovers leftovers;
    const std::string folder = platform::IncludeTrailingPathDelimiter(dirTmp);
    std::error_code ec;
    std::vector<fs::path> files;
    std::set<std::string> named;  // what the records name: working copies, sources, answer copies
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        if (!fs::is_regular_file(it->symlink_status(typeError)))
            continue;
        files.push_back(path);
        if (path.extension() != RecordExtension)
            continue;
        const std::string copy = folder + path.stem().string() + CopyExtension;
        named.insert(copy);
        if (auto record = Read(copy)) {
            named.insert(record->source);
            if (record->answered)
                named.insert(record->answered->answerCopy);
        }
    }
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const std::string full = folder + name;
        if (!OlderThan(full, minAgeSeconds))
            continue;
        const std::string extension = path.extension().string();
        if (IsPartName(name) || IsAnswerTempName(name)) {
            leftovers.parts.push_back(full);
        } else if (extension == RunningExtension && IsGuidName(path.stem().string())) {
            // A mark whose record went (the request was answered).
            if (!fs::exists(RecordName(full), ec))
                leftovers.parts.push_back(full);
        } else if (IsStoredRequestName(name) || (IsCopyName(name) && OlderThan(full, copyMinAgeSeconds))) {
            if (!named.count(full))
                leftovers.copies.push_back(full);
        }
    }
    return leftovers;
}

std::vector<std::string> ForeignLeftovers(const std::string& folder, const std::vector<std::string>& fileNames,
                                          std::int64_t minAgeSeconds, bool anyPart, bool answerTemps)
{
    std::vector<std::string> found;
    const std::string prefix = platform::IncludeTrailingPathDelimiter(folder);
    std::error_code ec;
    for (fs::directory_iterator it(prefix, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool ours = (answerTemps && IsAnswerTempName(name)) || (anyPart && IsPartName(name));
        for (const std::string& file : fileNames)
            ours = ours || IsPartName(name, file);
        if (ours && OlderThan(prefix + name, minAgeSeconds))
            found.push_back(prefix + name);
    }
    return found;
}

std::vector<TLumoTakenRequest> Orphans(const std::string& dirTmp)
{
    std::vector<TLumoTakenRequest> orphans;
    const std::string folder = platform::IncludeTrailingPathDelimiter(dirTmp);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != RecordExtension)
            continue;
        const std::string copy = folder + path.stem().string() + CopyExtension;
        auto record = Read(copy);
        if (!record || platform::IsRunning(record->holder, folder))
            continue;
        orphans.push_back(std::move(*record));
    }
    return orphans;
}

}  // namespace LumoTakenRequests
