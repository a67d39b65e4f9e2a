#include "engine/LumoTakenRequests.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/Guid.h"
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

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + "." + platform::NewGuidText() + ".part";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

namespace LumoTakenRequests {

std::string RecordName(const std::string& copy) { return WithExtension(copy, RecordExtension); }
std::string RunningName(const std::string& copy) { return WithExtension(copy, RunningExtension); }

bool Write(const TLumoTakenRequest& record)
{
    std::ostringstream text;
    text << "holder=" << record.holder.ToText() << '\n'
         << "source=" << OneLine(record.source) << '\n'
         << "mark=" << OneLine(record.socketMark) << '\n'
         << "time=" << (record.fileTime ? std::to_string(*record.fileTime) : std::string()) << '\n';
    if (record.owner)
        text << "owner=" << record.owner->uid << ' ' << record.owner->gid << '\n';
    return WriteWhole(RecordName(record.copy), text.str());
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
