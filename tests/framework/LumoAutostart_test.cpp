// Start at login: one autostart entry per base folder in the user's own
// autostart folder; entries of other base folders and of the machine stay.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>

#include "framework/LumoAutostart.h"
#include "framework/TestFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* Program = "/opt/lumo/bin/lumo";

class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_DIRS", folder_.sub("xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder_.sub("home").c_str(), 1);
        autostart_ = folder_.file("home/autostart/");
        machineEntry_ = folder_.sub("xdg/autostart") + "lumo.desktop";
        TestFolder::Write(machineEntry_, MachineText);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_DIRS");
        unsetenv("XDG_CONFIG_HOME");
    }

    // Every file of the user's autostart folder with its text.
    std::map<std::string, std::string> Entries() const
    {
        std::map<std::string, std::string> entries;
        for (const std::string& name : TestFolder::List(autostart_))
            entries[name] = TestFolder::Read(autostart_ + name);
        return entries;
    }
    void WriteEntry(const std::string& name, const std::string& text)
    {
        fs::create_directories(autostart_);
        TestFolder::Write(autostart_ + name, text);
    }

    static constexpr const char* MachineText = "[Desktop Entry]\nType=Application\nExec=/usr/bin/lumo\n";
    TestFolder folder_;
    std::string autostart_;
    std::string machineEntry_;
};

const std::string OtherEntry = "[Desktop Entry]\nType=Application\nExec=lumo\nX-Lumo-BaseFolder=/srv/pokladna/Lumo/\n";
// Written before entries named their base folder: whose it is, nobody knows.
const std::string UnnamedEntry = "[Desktop Entry]\nType=Application\nExec=\"/usr/bin/lumo\"\n";

TEST_F(AutostartTest, TheEntryStartsLumoOnItsOwnBaseFolder)
{
    const std::string base = folder_.path() + "/Pokladňa č. 2/Lumo/";
    std::string error;
    ASSERT_TRUE(ApplyLaunchOnStartUp(true, base, Program, error)) << error;
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::string& text = entries.at("lumo.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=env \"PROGRAMDATA=" + folder_.path() + "/Pokladňa č. 2\" \"/opt/lumo/bin/lumo\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nX-Lumo-BaseFolder=" + base + "\n"), std::string::npos) << text;
    EXPECT_EQ(AutostartFileOf(base), autostart_ + "lumo.desktop");
    EXPECT_EQ(TestFolder::Read(machineEntry_), MachineText);
}

// Characters that the Exec key's quoting and its field codes give a meaning.
TEST_F(AutostartTest, ExecQuotesWhatTheDesktopEntryFormatReads)
{
    std::string error;
    ASSERT_TRUE(ApplyLaunchOnStartUp(true, "/data/a\"b$c%d/Lumo/", "/opt/my lumo/lumo", error)) << error;
    const std::string text = Entries().at("lumo.desktop");
    EXPECT_NE(text.find("Exec=env \"PROGRAMDATA=/data/a\\\\\"b\\\\$c%%d\" \"/opt/my lumo/lumo\"\n"), std::string::npos)
        << text;
}

struct ApplyCase {
    const char* name;
    std::function<void(AutostartTest&)> before;  // entries already there
    bool enabled;
    // File name -> what its text holds ("" for any); no other file may be there.
    std::map<std::string, std::string> after;
};

class AutostartApply : public AutostartTest, public ::testing::WithParamInterface<ApplyCase> {
public:
    static constexpr const char* Base = "/home/pokladna/Lumo/";
    using AutostartTest::WriteEntry;
};

TEST_P(AutostartApply, OnlyTheEntryOfThisBaseFolderChanges)
{
    const ApplyCase& c = GetParam();
    if (c.before)
        c.before(*this);
    std::string error;
    ASSERT_TRUE(ApplyLaunchOnStartUp(c.enabled, Base, Program, error)) << error;
    const auto entries = Entries();
    for (const auto& [name, holds] : c.after) {
        std::string found = name;
        if (name == "lumo-*.desktop") {
            // Our entry beside another base folder's: "lumo-" and a mark.
            found.clear();
            for (const auto& [actual, text] : entries)
                if (actual.rfind("lumo-", 0) == 0 && !c.after.count(actual))
                    found = actual;
        }
        ASSERT_TRUE(entries.count(found)) << name;
        EXPECT_NE(entries.at(found).find(holds), std::string::npos) << found << ":\n" << entries.at(found);
    }
    EXPECT_EQ(entries.size(), c.after.size());
    EXPECT_EQ(TestFolder::Read(machineEntry_), MachineText);
}

const std::string Own = std::string("X-Lumo-BaseFolder=") + AutostartApply::Base + "\n";

INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartApply,
    ::testing::Values(
        ApplyCase{"FirstEntryTakesTheShortName", {}, true, {{"lumo.desktop", Own}}},
        ApplyCase{"AnotherBaseFoldersEntryStaysAndOursGetsAMark",
                  [](AutostartTest& t) { static_cast<AutostartApply&>(t).WriteEntry("lumo.desktop", OtherEntry); },
                  true,
                  {{"lumo.desktop", OtherEntry}, {"lumo-*.desktop", Own}}},
        ApplyCase{"AnEntryNamingNoFolderStays",
                  [](AutostartTest& t) { static_cast<AutostartApply&>(t).WriteEntry("lumo.desktop", UnnamedEntry); },
                  true,
                  {{"lumo.desktop", UnnamedEntry}, {"lumo-*.desktop", Own}}},
        ApplyCase{"OurEntryIsRewrittenInPlace",
                  [](AutostartTest& t) {
                      auto& f = static_cast<AutostartApply&>(t);
                      f.WriteEntry("lumo.desktop", OtherEntry);
                      f.WriteEntry("lumo-0000.desktop", "[Desktop Entry]\nExec=old\n" + Own);
                  },
                  true,
                  {{"lumo.desktop", OtherEntry}, {"lumo-0000.desktop", "Exec=env \"PROGRAMDATA=/home/pokladna\""}}},
        ApplyCase{"SwitchedOffRemovesOnlyOurs",
                  [](AutostartTest& t) {
                      auto& f = static_cast<AutostartApply&>(t);
                      f.WriteEntry("lumo.desktop", OtherEntry);
                      f.WriteEntry("lumo-0000.desktop", "[Desktop Entry]\n" + Own);
                      f.WriteEntry("lumo-1111.desktop", UnnamedEntry);
                      f.WriteEntry("mail.desktop", "[Desktop Entry]\nExec=mail\n");
                  },
                  false,
                  {{"lumo.desktop", OtherEntry}, {"lumo-1111.desktop", UnnamedEntry}, {"mail.desktop", "mail"}}},
        ApplyCase{"SwitchedOffWithoutAnEntryTouchesNothing",
                  [](AutostartTest& t) { static_cast<AutostartApply&>(t).WriteEntry("lumo.desktop", OtherEntry); },
                  false,
                  {{"lumo.desktop", OtherEntry}}}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

}  // namespace
