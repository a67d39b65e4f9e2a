// Vendor programs and the service manager, through fakes on the PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "framework/LumoProcess.h"
#include "framework/LumoServiceState.h"
#include "framework/TestFolder.h"

namespace fs = std::filesystem;

namespace {

void WriteScript(const std::string& path, const std::string& body)
{
    TestFolder::Write(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

// Puts a folder first on the PATH for one test.
class PathGuard {
public:
    explicit PathGuard(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        setenv("PATH", (folder + ":" + old_).c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", old_.c_str(), 1); }

private:
    std::string old_;
};

}  // namespace

TEST(RunAndWait, StartsWithArgumentsAndWaitsForTheEnd)
{
    TestFolder folder;
    const std::string marker = folder.file("marker file; rm -rf x");
    const std::string program = folder.file("vendor.sh");
    WriteScript(program, "echo \"$1\" > \"$2\"");
    EXPECT_EQ(RunAndWait(program, {"a b", marker}, true), 1);
    EXPECT_EQ(TestFolder::Read(marker), "a b\n");
}

TEST(RunAndWait, MissingProgramIsNotStarted)
{
    TestFolder folder;
    EXPECT_EQ(RunAndWait(folder.file("no-such-program"), {}, true), 0);
}

TEST(RunAndWait, HungProgramIsStoppedAfterTheTimeLimit)
{
    TestFolder folder;
    const std::string program = folder.file("hang.sh");
    WriteScript(program, "exec sleep 30");
    EXPECT_EQ(RunAndWait(program, {}, true, 200), -1);
}

TEST(ServiceState, MapsSystemdStates)
{
    TestFolder folder;
    const std::pair<const char*, int> cases[] = {
        {"active", 4}, {"inactive", 1}, {"failed", 1}, {"activating", 2}, {"deactivating", 3}, {"unknown", 0}};
    PathGuard path(folder.path());
    for (const auto& [answer, state] : cases) {
        WriteScript(folder.file("systemctl"), std::string("[ \"$1\" = is-active ] && [ \"$3\" = LumoStarterSvc ] && echo ") +
                                                  answer + "; exit 3");
        EXPECT_EQ(GetServiceState("", "LumoStarterSvc"), state) << answer;
    }
    EXPECT_EQ(GetServiceState("OTHER-PC", "LumoStarterSvc"), 0);
}

TEST(ServiceState, NoServiceManagerGivesZero)
{
    TestFolder folder;
    const std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", folder.path().c_str(), 1);
    const int state = GetServiceState("", "LumoStarterSvc");
    setenv("PATH", old.c_str(), 1);
    EXPECT_EQ(state, 0);
}
