#include "engine/LumoTakenRequests.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <fstream>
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

// "8-4-4-4-12" hexadecimal digits without braces at text[at].
bool IsBareGuidAt(const std::string& text, std::size_t at)
{
    if (text.size() < at + 36)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[at + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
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
    std::ostringstream text;
    text << "holder=" << record.holder.ToText() << '\n'
         << "source=" << OneLine(record.source) << '\n'
         << "mark=" << OneLine(record.socketMark) << '\n'
         << "client=" << OneLine(record.client) << '\n'
         << "time=" << (record.fileTime ? std::to_string(*record.fileTime) : std::string()) << '\n';
    if (record.owner)
        text << "owner=" << record.owner->uid << ' ' << record.owner->gid << '\n';
    if (const auto& id = record.sourceIdentity)
        text << "identity=" << id->device << ' ' << id->inode << ' ' << id->size << ' ' << id->modified << '\n';
    if (const auto& answered = record.answered)
        text << "answer=" << OneLine(answered->answerCopy) << '\n'
             << "archive=" << OneLine(answered->archiveFolder) << '\n'
             << "guid=" << OneLine(answered->requestGuid) << '\n'
             << "start=" << DoubleText(answered->start) << '\n';
    return WriteWhole(RecordName(record.copy), text.str(), error, sync);
}

std::optional<TLumoTakenRequest> Read(const std::string& copy)
{
    if (copy.empty())
        return std::nullopt;
    std::ifstream in(RecordName(copy), std::ios::binary);
    if (!in)
        return std::nullopt;
    TLumoTakenRequest record;
    record.copy = copy;
    bool holder = false;
    const auto answered = [](TLumoTakenRequest& r) -> TLumoAnsweredRequest& {
        if (!r.answered)
            r.answered.emplace();
        return *r.answered;
    };
    std::string line;
    while (std::getline(in, line)) {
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
        }
    }
    if (!holder)
        return std::nullopt;
    std::error_code ec;
    record.running = fs::exists(RunningName(copy), ec);
    return record;
}

void Remove(const std::string& copy)
{
    if (copy.empty())
        return;
    std::error_code ec;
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
    return WriteWhole(RunningName(copy), platform::CurrentProcess().ToText() + "\n");
}

bool MarkAnswered(const std::string& copy, const TLumoAnsweredRequest& answered)
{
    auto record = Read(copy);
    if (!record)
        return false;
    record->answered = answered;
    return Write(*record);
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
        if (!record || platform::IsRunning(record->holder))
            continue;
        orphans.push_back(std::move(*record));
    }
    return orphans;
}

}  // namespace LumoTakenRequests
