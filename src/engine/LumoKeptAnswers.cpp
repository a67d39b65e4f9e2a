#include "engine/LumoKeptAnswers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* KeptExtension = ".kept";
// A longer id is named by its hash; the entry still holds the whole id.
constexpr std::size_t MaxIdBytesInName = 96;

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

std::string NameOf(const std::string& requestId)
{
    if (requestId.size() <= MaxIdBytesInName)
        return Hex(requestId);
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char c : requestId) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((hash >> (8 * i)) & 0xFF);
    return "h" + Hex(bytes);
}

std::string KeptFolder(const std::string& dirTmp)
{
    return platform::IncludeTrailingPathDelimiter(dirTmp) + "Kept/";
}

std::int64_t AgeSeconds(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    const auto now = std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::seconds>(now -
                                                            std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec))
        .count();
}

}  // namespace

namespace LumoKeptAnswers {

std::string FileName(const std::string& dirTmp, const std::string& requestId)
{
    if (requestId.empty())
        return {};
    return KeptFolder(dirTmp) + NameOf(requestId) + KeptExtension;
}

bool Keep(const std::string& dirTmp, const TLumoKeptAnswer& kept, std::string* error)
{
    const std::string file = FileName(dirTmp, kept.requestId);
    if (file.empty())
        return false;
    std::error_code ec;
    fs::create_directories(KeptFolder(dirTmp), ec);
    const std::string text = "id=" + Hex(kept.requestId) + "\n" +
                             "outcome=" + (kept.outcomeUnknown ? "unknown" : "answered") + "\n\n" +
                             (kept.outcomeUnknown ? std::string() : kept.answer);
    return platform::SafeWriteFile(file, text, error, 0600);
}

std::optional<TLumoKeptAnswer> Find(const std::string& dirTmp, const std::string& requestId)
{
    const std::string file = FileName(dirTmp, requestId);
    if (file.empty())
        return std::nullopt;
    const std::int64_t age = AgeSeconds(file);
    if (age < 0 || age >= KeepSeconds)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end = text.find("\n\n");
    if (end == std::string::npos)
        return std::nullopt;
    const std::string head = text.substr(0, end + 1);
    if (head.find("id=" + Hex(requestId) + "\n") != 0)
        return std::nullopt;  // another id under the same hash
    TLumoKeptAnswer kept;
    kept.requestId = requestId;
    if (head.find("\noutcome=unknown\n") != std::string::npos)
        kept.outcomeUnknown = true;
    else if (head.find("\noutcome=answered\n") != std::string::npos)
        kept.answer = text.substr(end + 2);
    else
        return std::nullopt;
    if (!kept.outcomeUnknown && kept.answer.empty())
        return std::nullopt;
    return kept;
}

int Expire(const std::string& dirTmp, std::int64_t maxAgeSeconds)
{
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(KeptFolder(dirTmp), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string path = it->path().string();
        const std::int64_t age = AgeSeconds(path);
        std::error_code removeError;
        if (it->path().extension() == KeptExtension && age >= maxAgeSeconds) {
            if (fs::remove(path, removeError))
                ++removed;
        } else if (it->path().extension() == platform::SafeWritePartExtension && age >= 60) {
            fs::remove(path, removeError);
        }
    }
    return removed;
}

}  // namespace LumoKeptAnswers
