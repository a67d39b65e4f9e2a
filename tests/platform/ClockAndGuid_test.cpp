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

// A name that begins with "/" is a Linux name, a backslash in it one more
// character. Any other name is a Windows one when it begins with a drive
// letter or holds a backslash (a server's name too): Windows' separator.
TEST(SpecialFolders, WindowsNamesAreToldByTheirStartOrTheirBackslash)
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
        {"Tmp\\", true},
        {"Kasa\\Tmp\\", true},
        {"Kasa\\Tmp", true},
        {"Data\\In", true},
        {"relatívna\\složka", true},
        {"\\jedna", true},
        {"/srv/pokladňa\\1/", false},
        {"/srv/C:\\kópia/", false},
        {"/abs/x\\1/", false},
        {"Tmp2/", false},
        {"Pokladňa ž/Dočasné", false},
        {"/var/lib/Lumo/Data/In/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsWindowsPathName(c.name), c.windows) << c.name;
}

// A relative Linux name lies under the base folder, whatever folder the
// program was started from; a name from "/" stands as it is.
TEST(SpecialFolders, RelativeNamesLieUnderTheBaseFolder)
{
    const std::string base = "/var/lib/Lumo/";
    EXPECT_EQ(platform::UnderBaseFolder("Tmp2/", base), "/var/lib/Lumo/Tmp2/");
    EXPECT_EQ(platform::UnderBaseFolder("Pokladňa ž/Dočasné", "/var/lib/Lumo"), "/var/lib/Lumo/Pokladňa ž/Dočasné");
    EXPECT_EQ(platform::UnderBaseFolder("../Spoločné/In/", base), "/var/lib/Lumo/../Spoločné/In/");
    EXPECT_EQ(platform::UnderBaseFolder("/abs/x\\1/", base), "/abs/x\\1/");
    EXPECT_EQ(platform::UnderBaseFolder("", base), "");
    // A program without any "/" is looked up on PATH as it stands; with one it is a path.
    EXPECT_EQ(platform::ProgramUnderBaseFolder("VeriFi.sh", base), "VeriFi.sh");
    EXPECT_EQ(platform::ProgramUnderBaseFolder("Pokladňa ž/VeriFi.sh", base), "/var/lib/Lumo/Pokladňa ž/VeriFi.sh");
    EXPECT_EQ(platform::ProgramUnderBaseFolder("./VeriFi.sh", base), "/var/lib/Lumo/./VeriFi.sh");
    EXPECT_EQ(platform::ProgramUnderBaseFolder("/opt/verifi/VeriFi.sh", base), "/opt/verifi/VeriFi.sh");
    EXPECT_EQ(platform::ProgramUnderBaseFolder("", base), "");
    // The one join: "/" between folder and name, a trailing backslash is a character.
    EXPECT_EQ(platform::IncludeTrailingPathDelimiter("/abs/x\\"), "/abs/x\\/");
    EXPECT_EQ(platform::IncludeTrailingPathDelimiter("/abs/x/"), "/abs/x/");
}

// A base folder an earlier Lumo made named its folders whole: moved, a name
// under its old place lies at the same place under the new one, compared by
// its text (the old place may be gone); any other name is no moved name.
TEST(SpecialFolders, NamesUnderTheOldPlaceOfAMovedBaseFolderLieUnderTheNewOne)
{
    const std::string from = "/stará pokladňa/Lumo/";
    const std::string to = "/nová ž/Lumo/";
    const struct {
        std::string name;
        std::string moved;
    } cases[] = {
        {"/stará pokladňa/Lumo/Data/In/", "/nová ž/Lumo/Data/In/"},
        {"/stará pokladňa/Lumo/Tmp", "/nová ž/Lumo/Tmp"},
        {"/stará pokladňa//Lumo/./Data/../Data/Archive/", "/nová ž/Lumo/Data/Archive/"},
        {"/stará pokladňa/Lumo/Odpovede\\pokladňa 1/", "/nová ž/Lumo/Odpovede\\pokladňa 1/"},
        {"/stará pokladňa/Lumo", "/nová ž/Lumo/"},
        {"/stará pokladňa/Lumo2/Data/In/", ""},
        {"/stará pokladňa/Data/In/", ""},
        {"/srv/zdieľané/In/", ""},
        {"Data/In/", ""},
        {"C:\\ProgramData\\Lumo\\Data\\In\\", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MovedBaseFolderName(c.name, from, to), c.moved) << c.name;
    // A backslash is a character of the old place's name too.
    EXPECT_EQ(platform::MovedBaseFolderName("/srv/pokladňa\\1/Lumo/Tmp/", "/srv/pokladňa\\1/Lumo", to), to + "Tmp/");
    EXPECT_EQ(platform::MovedBaseFolderName("/srv/pokladňa/1/Lumo/Tmp/", "/srv/pokladňa\\1/Lumo", to), "");
    // Already under the new place (moved below the old one), or an old place that is the root: as it stands.
    EXPECT_EQ(platform::MovedBaseFolderName("/a/b/Lumo/Tmp/", "/a/", "/a/b/Lumo/"), "");
    EXPECT_EQ(platform::MovedBaseFolderName("/a/Tmp/", "/", to), "");
}

}  // namespace
