#pragma once
// The VAT levels of a device as a fixed set that the device's setup owns:
// lookup by the code the device knows a level by, the levels in their
// record order, and clearing every rate. TLevel provides DeviceCode() and
// ClearRate().
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace devcfg {

template <class TLevel, std::size_t N>
class TVatLevels {
public:
    TVatLevels() = default;
    TVatLevels(const TVatLevels&) = delete;
    TVatLevels& operator=(const TVatLevels&) = delete;

    // The level of a device code, or nothing.
    TLevel* Level(std::uint8_t deviceCode) const
    {
        for (const auto& level : levels_)
            if (level->DeviceCode() == deviceCode)
                return level.get();
        return nullptr;
    }
    int LevelCount() const { return static_cast<int>(N); }
    TLevel& Levels(int index) const { return *levels_.at(static_cast<std::size_t>(index)); }
    void ClearRates()
    {
        for (const auto& level : levels_)
            level->ClearRate();
    }

protected:
    std::array<std::unique_ptr<TLevel>, N> levels_;
};

}  // namespace devcfg
