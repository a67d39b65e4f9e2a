/*
 * Exercises TRegistryStore against a real JSON file in a temporary directory. A test opens a key
 * to get an integer handle, sets or queries values through that handle, and treats 0 as a failed
 * open. Where persistence matters, a second store is built on the same path, so its answers must
 * come from the file and not from the first store's memory. Two tests cover a write that fails
 * halfway and a file that cannot be parsed.
 */
#include "ArchiveBuilder.h"
#include "installer/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

using namespace installer;
using namespace installer::test;

namespace {

class RegistryFile : public ::testing::Test {
protected:
    // Nothing creates cfg in advance except the unreadable-file test, so a store that saves must
    // make the directory itself.
    QString File() const { return Dir.filePath("cfg/registry.json"); }
    QTemporaryDir Dir;
};

// A disk that fills up while the store is written: the old store stays as it
// was, the value is reported as not stored, and no temporary file is left.
TEST_F(RegistryFile, AFullDiskKeepsTheOldStore)
{
    TRegistryStore store(File());
    const std::int32_t key = store.OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", true);
    ASSERT_NE(key, 0);
    ASSERT_TRUE(store.SetValue(key, "InstallDir", {regSz, QStringLiteral("/opt/Účtovníctvo"), 0}));
    const auto read = [&] {
        std::ifstream in(File().toStdString(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // The store is still open here, so SetValue must already have written the file by itself.
    const std::string before = read();
    ASSERT_NE(before.find("Účtovníctvo"), std::string::npos);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding the file size limit raises SIGXFSZ, which by default ends the process; when it is
    // ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without privileges.
    rlimit tiny = saved;
    tiny.rlim_cur = 64;  // writing beyond 64 bytes fails as on a full disk
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool stored = store.SetValue(key, "Note", {regSz, QStringLiteral("žltý kôň ") + QString(200, 'x'), 0});
    // The limit and the handler apply to the whole process, so both are restored before anything
    // else is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(stored);
    EXPECT_EQ(read(), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.filePath("cfg").toStdString()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"registry.json"});
    TRegistryStore again(File());
    TRegValue v;
    const std::int32_t reopened = again.OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", false);
    ASSERT_NE(reopened, 0);
    EXPECT_TRUE(again.QueryValue(reopened, "InstallDir", v));
    EXPECT_FALSE(again.QueryValue(reopened, "Note", v));
}

TEST_F(RegistryFile, ValuesSurviveInTheFileAndRootsStayApart)
{
    {
        TRegistryStore store(File());
        const std::int32_t key = store.OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", true);
        ASSERT_NE(key, 0);
        EXPECT_TRUE(store.SetValue(key, "InstallDir", {regSz, QStringLiteral("/opt/ľad"), 0}));
        EXPECT_TRUE(store.SetValue(key, "Count", {regDword, {}, 0xFFFFFFFEu}));
        // Differs from the line above only in case, so it replaces 0xFFFFFFFE with 3 instead of
        // adding a second value.
        EXPECT_TRUE(store.SetValue(key, "count", {regDword, {}, 3}));
    }
    TRegistryStore again(File());
    // Case, the doubled backslash and the trailing one must not matter: the path still leads to
    // the key created above.
    const std::int32_t key = again.OpenKey(HKEY_CURRENT_USER_, "SOFTWARE\\ledra\\\\Ostrelan\\", false);
    ASSERT_NE(key, 0);
    TRegValue v;
    ASSERT_TRUE(again.QueryValue(key, "installdir", v));
    EXPECT_EQ(v.Type, regSz);
    EXPECT_EQ(v.Text, QStringLiteral("/opt/ľad"));
    ASSERT_TRUE(again.QueryValue(key, "COUNT", v));
    EXPECT_EQ(v.Type, regDword);
    EXPECT_EQ(v.Dword, 3u) << "a value name is one value whatever its case";
    EXPECT_EQ(again.OpenKey(HKEY_LOCAL_MACHINE_, "Software\\Ledra", false), 0);
    EXPECT_EQ(again.OpenKey(0x80000004, "", false), 0);
}

TEST_F(RegistryFile, HandlesOpenAndClose)
{
    TRegistryStore store(File());
    const std::int32_t parent = store.OpenKey(HKEY_CURRENT_USER_, "A", true);
    // Opened relative to the parent handle, with both levels B and C created in one call.
    const std::int32_t child = store.OpenKey(parent, "B\\C", true);
    ASSERT_NE(child, 0);
    EXPECT_NE(child, parent);
    // The empty name is a valid value name, the default value of the key.
    EXPECT_TRUE(store.SetValue(child, "", {regSz, QStringLiteral("default"), 0}));
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER_, "a\\b\\c", false) != 0, true);
    EXPECT_TRUE(store.CloseKey(parent));
    EXPECT_FALSE(store.CloseKey(parent));
    EXPECT_EQ(store.OpenKey(parent, "B", false), 0) << "a closed handle opens nothing";
    // Closing a predefined root reports success, unlike closing an ordinary handle twice.
    EXPECT_TRUE(store.CloseKey(HKEY_CURRENT_USER_));
    TRegValue v;
    EXPECT_FALSE(store.SetValue(parent, "x", v));
    EXPECT_FALSE(store.QueryValue(parent, "x", v));
}

TEST_F(RegistryFile, AnUnreadableFileIsKeptAsItIs)
{
    QDir().mkpath(Dir.filePath("cfg"));
    WriteFileBytes(File().toStdString(), "{ not json");
    TRegistryStore store(File());
    // Creating a key would mean rewriting the file, so it is refused; the bytes must be the same
    // after both attempts.
    EXPECT_EQ(store.OpenKey(HKEY_CURRENT_USER_, "New", true), 0);
    const std::int32_t root = store.OpenKey(HKEY_CURRENT_USER_, "", false);
    EXPECT_FALSE(store.SetValue(root, "x", {regSz, QStringLiteral("y"), 0}));
    EXPECT_EQ(ReadFileBytes(File().toStdString()), "{ not json");
}

} // namespace
