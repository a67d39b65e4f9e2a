#include "framework/VersionCtrl.h"

#include <charconv>
#include <optional>
#include <vector>

namespace {

// Whole text as a signed 32-bit decimal number.
std::optional<std::int32_t> ReadPart(std::string_view text)
{
    // from_chars accepts a minus sign but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond 32 bits sets ec; in "12a" end stops before the "a".
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

TVersionCtrl::TVersionCtrl(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // A trailing dot, as in "1.", leaves start equal to the size and adds an empty part, which
    // ReadPart refuses.
    while (parts.size() < 4 && start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    if (parts.size() != 2 && parts.size() != 4)
        return;
    // Two parts fill only the front: "5.2" becomes 5.2.0.0.
    std::int32_t numbers[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto value = ReadPart(parts[i]);
        if (!value)
            return;
        numbers[i] = *value;
    }
    major_ = numbers[0];
    minor_ = numbers[1];
    release_ = numbers[2];
    build_ = numbers[3];
}

std::string TVersionCtrl::ToString() const
{
    return std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(release_) + "." +
           std::to_string(build_);
}

int TVersionCtrl::Compare(const TVersionCtrl& other) const
{
    const std::int32_t mine[4] = {major_, minor_, release_, build_};
    const std::int32_t theirs[4] = {other.major_, other.minor_, other.release_, other.build_};
    for (int i = 0; i < 4; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i] ? 1 : -1;
    }
    return 0;
}
