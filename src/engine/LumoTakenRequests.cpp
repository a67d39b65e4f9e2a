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
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error = nullptr)
{
    return platform::SafeWriteFile(path, bytes, error, 0600);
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

}  // namespace

namespace LumoTakenRequests {

std::string RecordName(const std::string& copy) { return WithExtension(copy, RecordExtension); }
std::string RunningName(const std::string& copy) { return WithExtension(copy, RunningExtension); }

bool Write(const TLumoTakenRequest& record, std::string* error)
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
    return WriteWhole(RecordName(record.copy), text.str(), error);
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
        record->holder = platform::ProcessIdentity();
        Write(*record);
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

TLumoLeftovers Leftovers(const std::string& dirTmp, std::int64_t minAgeSeconds)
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
    const auto now = std::chrono::system_clock::now();
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        const std::string full = folder + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0)
            continue;
        const auto age = now - std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
        if (age < std::chrono::seconds(minAgeSeconds))
            continue;
        const std::string extension = path.extension().string();
        if (extension == platform::SafeWritePartExtension) {
            leftovers.parts.push_back(full);
        } else if (extension == RunningExtension) {
            // A mark whose record went (the request was answered).
            if (!fs::exists(RecordName(full), ec))
                leftovers.parts.push_back(full);
        } else if ((extension == CopyExtension && IsGuidName(path.stem().string())) || extension == ".arq") {
            if (!named.count(full))
                leftovers.copies.push_back(full);
        }
    }
    return leftovers;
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
