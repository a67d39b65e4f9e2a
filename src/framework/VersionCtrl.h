#pragma once
// Four-part program version (major.minor.release.build). Configuration
// upgrades compare the version that wrote a file with fixed versions.
#include <cstdint>
#include <string>
#include <string_view>

class TVersionCtrl {
public:
    TVersionCtrl() = default;
    // Two or four parts joined by "."; any other text gives 0.0.0.0.
    explicit TVersionCtrl(std::string_view text);
    TVersionCtrl(std::int32_t major, std::int32_t minor, std::int32_t release, std::int32_t build)
        : major_(major), minor_(minor), release_(release), build_(build) {}

    std::int32_t major() const { return major_; }
    std::int32_t minor() const { return minor_; }
    std::int32_t release() const { return release_; }
    std::int32_t build() const { return build_; }

    std::string ToString() const;
    // 1 when this version is newer than other, 0 when equal, -1 when older.
    int Compare(const TVersionCtrl& other) const;
    bool operator==(const TVersionCtrl& other) const { return Compare(other) == 0; }

private:
    std::int32_t major_ = 0;
    std::int32_t minor_ = 0;
    std::int32_t release_ = 0;
    std::int32_t build_ = 0;
};
