/*
 * Checks that settings written under a key name come back from a file below the XDG configuration
 * folder, and that reads fall back when a value is missing or does not parse. The fixture points
 * XDG_CONFIG_HOME at an empty temporary folder before each test and restores the variable
 * afterwards, so the tests do not touch the settings of the user who runs them.
 */
#include "platform/UserSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            old_ = old, hadOld_ = true;
        // The process id keeps test programs running at the same time out of each other's folder.
        // The folder is removed first because an aborted run with the same id may have left values
        // behind.
        dir_ = fs::temp_directory_path() / ("lumo-settings-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        // An unset variable differs from an empty one, so hadOld_ decides between restoring and
        // unsetting.
        hadOld_ ? setenv("XDG_CONFIG_HOME", old_.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::string old_;
    bool hadOld_ = false;
};

TEST_F(UserSettingsTest, ValuesSurviveInTheUsersFile)
{
    {
        platform::UserSettingsKey key("Software\\TREVAN SOFTWARE\\MessageDialogSetup");
        EXPECT_FALSE(key.valueExists("Width"));
        key.writeInteger("Width", 420);
        key.writeString("Title", "Zpráva");
        key.writeBool("Expanded", true);
        std::string error;
        EXPECT_TRUE(key.flush(error)) << error;
    }
    EXPECT_EQ(platform::UserSettingsFilePath(), dir_.string() + "/lumo/user-registry.ini");
    EXPECT_TRUE(fs::exists(platform::UserSettingsFilePath()));
    // Both separators and a leading one name the same key.
    platform::UserSettingsKey same("\\Software/TREVAN SOFTWARE\\MessageDialogSetup\\");
    EXPECT_EQ(same.readInteger("Width"), 420);
    EXPECT_EQ(same.readString("Title"), "Zpráva");
    EXPECT_TRUE(same.readBool("Expanded"));
    platform::UserSettingsKey other("Software\\TREVAN SOFTWARE\\ProgressDialogSetup");
    EXPECT_FALSE(other.valueExists("Width"));
}

TEST_F(UserSettingsTest, FallbacksForMissingOrUnreadableValues)
{
    platform::UserSettingsKey key("Software\\TREVAN SOFTWARE\\ProgressDialogSetup");
    EXPECT_EQ(key.readInteger("Left", -1), -1);
    EXPECT_EQ(key.readString("Name", "none"), "none");
    EXPECT_TRUE(key.readBool("Visible", true));
    // The value exists but is no number, so readInteger must return the caller's 7.
    key.writeString("Left", "wide");
    EXPECT_EQ(key.readInteger("Left", 7), 7);
    key.deleteValue("Left");
    EXPECT_FALSE(key.valueExists("Left"));
}

}  // namespace
