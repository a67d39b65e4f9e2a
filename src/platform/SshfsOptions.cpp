#include "platform/SshfsOptions.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace platform {

namespace {

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The program's own name, without its folder.
std::string BaseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What one "-o a,b=c" list says of the listing cache, where it says anything.
std::optional<bool> CacheIn(const std::string& options)
{
    std::optional<bool> said;
    std::size_t at = 0;
    while (at <= options.size()) {
        const std::size_t end = std::min(options.find(',', at), options.size());
        const std::string option = options.substr(at, end - at);
        for (const char* name : {"dir_cache=", "cache="}) {
            const std::string prefix = name;
            if (option.compare(0, prefix.size(), prefix) == 0) {
                const std::string value = option.substr(prefix.size());
                said = !(value == "no" || value == "0" || value == "false");
            }
        }
        at = end + 1;
    }
    return said;
}

}  // namespace

TSshfsDirCache SshfsDirCache(const std::string& mountPoint, const std::string& procRoot)
{
    namespace fs = std::filesystem;
    const std::string wanted = WithoutTrailingSlash(mountPoint);
    std::error_code ec;
    for (fs::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(it->path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find('\0', at), line.size());
            args.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        if (args.empty() || BaseName(args[0]) != "sshfs")
            continue;
        bool names = false;
        std::optional<bool> cache;
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "-o" && i + 1 < args.size()) {
                if (const auto said = CacheIn(args[++i]))
                    cache = said;
            } else if (arg.compare(0, 2, "-o") == 0) {
                if (const auto said = CacheIn(arg.substr(2)))
                    cache = said;
            } else if (!arg.empty() && arg[0] != '-') {
                // The mount point as given, or as the real path it is mounted under.
                std::error_code real;
                const fs::path canonical = fs::weakly_canonical(arg, real);
                if (WithoutTrailingSlash(arg) == wanted ||
                    (!real && WithoutTrailingSlash(canonical.string()) == wanted))
                    names = true;
            }
        }
        if (names)
            return cache.value_or(true) ? TSshfsDirCache::On : TSshfsDirCache::Off;
    }
    return TSshfsDirCache::Unknown;
}

}  // namespace platform
