#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace {

using platform::LocalDateTime;

TEST(Clock, TestsCanFixTheTime)
{
    {
        platform::ScopedFixedClock clock({2024, 2, 29, 23, 59, 59, 999});
        EXPECT_EQ(platform::Clock::localNow(), (LocalDateTime{2024, 2, 29, 23, 59, 59, 999}));
        EXPECT_EQ(platform::DecodeDateTime(platform::Now()), (LocalDateTime{2024, 2, 29, 23, 59, 59, 999}));
        clock.set({2025, 1, 1, 0, 0, 0, 0});
        EXPECT_EQ(platform::Clock::localNow().year, 2025);
    }
    EXPECT_GE(platform::Clock::localNow().year, 2024);  // the system clock again
}

TEST(DateTime, EpochAndRoundTrip)
{
    platform::TDateTime value = -1;
    ASSERT_TRUE(platform::TryEncodeDate(1899, 12, 30, value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(platform::TryEncodeDate(2000, 1, 1, value));
    EXPECT_EQ(value, 36526);
    const LocalDateTime samples[] = {
        {2024, 3, 5, 7, 8, 9, 10}, {1900, 1, 1, 0, 0, 0, 0}, {2078, 12, 31, 23, 59, 59, 999},
        {2000, 2, 29, 12, 0, 0, 1},
    };
    for (const LocalDateTime& t : samples) {
        ASSERT_TRUE(platform::TryEncodeDateTime(t, value));
        EXPECT_EQ(platform::DecodeDateTime(value), t) << t.year << "-" << t.month << "-" << t.day;
    }
    EXPECT_EQ(platform::DecodeDateTime(1e300), LocalDateTime{});
    for (const LocalDateTime& bad : {LocalDateTime{2023, 2, 29}, LocalDateTime{2024, 13, 1},
                                     LocalDateTime{2024, 1, 1, 24}, LocalDateTime{2024, 1, 1, 0, 0, 0, 1000}})
        EXPECT_FALSE(platform::TryEncodeDateTime(bad, value));
}

TEST(Guid, RegistryTextForm)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string guid = platform::NewGuidText();
        ASSERT_EQ(guid.size(), 38u) << guid;
        EXPECT_EQ(guid.front(), '{');
        EXPECT_EQ(guid.back(), '}');
        for (std::size_t k : {9u, 14u, 19u, 24u})
            EXPECT_EQ(guid[k], '-') << guid;
        for (char c : guid)
            EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 20u);
}

TEST(SpecialFolders, TrailingSlashOnce)
{
    EXPECT_EQ(platform::IncludeTrailingPathDelimiter("/var/lib"), "/var/lib/");
    EXPECT_EQ(platform::IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(platform::IncludeTrailingPathDelimiter(""), "");
}

// Only the start of a name tells Windows: a drive letter or a server. A
// backslash further on is one more character of a Linux name.
TEST(SpecialFolders, WindowsNamesAreToldByTheirStart)
{
    const struct {
        const char* name;
        bool windows;
    } cases[] = {
        {"C:\\ProgramData\\Lumo\\Data\\In\\", true},
        {"c:/Lumo/", true},
        {"D:", true},
        {"D:Tmp", true},
        {"\\\\server\\archív\\", true},
        {"/srv/pokladňa\\1/", false},
        {"/srv/C:\\kópia/", false},
        {"relatívna\\složka", false},
        {"\\jedna", false},
        {"/var/lib/Lumo/Data/In/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsWindowsPathName(c.name), c.windows) << c.name;
}

}  // namespace
