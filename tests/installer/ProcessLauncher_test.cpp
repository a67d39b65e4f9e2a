/*
 * Starts real programs through TShellLauncher and checks that arguments arrive unchanged and that
 * a missing file, an empty name or an unknown program gives false.
 */
#include "ArchiveBuilder.h"
#include "installer/ProcessLauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace installer;
using namespace installer::test;

namespace {

TEST(ShellLauncher, StartsProgramsWithArgumentsAndNoShell)
{
    QTemporaryDir dir;
    const std::string program = dir.filePath("record").toStdString();
    const std::string output = dir.filePath("args.txt").toStdString();
    WriteFileBytes(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + output + "\"\n");
    QFile::setPermissions(QString::fromStdString(program), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    TShellLauncher launcher;
    ASSERT_TRUE(launcher.ExecuteFile(program, "one \"two words\" a;b $HOME `x`", true, true));
    // The quotes group two words into one argument and are dropped, while ;, $HOME and the
    // backquotes stay literal, so five lines come out. Reading the file straight after the call
    // also requires ExecuteFile to have waited for the program to end.
    EXPECT_EQ(ReadFileBytes(output), "one\ntwo words\na;b\n$HOME\n`x`\n");
}

TEST(ShellLauncher, MissingFilesAreNotStarted)
{
    QTemporaryDir dir;
    TShellLauncher launcher;
    EXPECT_FALSE(launcher.ExecuteFile(dir.filePath("missing").toStdString(), "", false, true));
    EXPECT_FALSE(launcher.ExecuteFile("", "", false, false));
    EXPECT_FALSE(launcher.ExecuteFile("no-such-program-anywhere-7f3a", "", false, true));
}

TEST(ShellLauncher, FindsABareProgramNameOnThePath)
{
    TShellLauncher launcher;
    EXPECT_TRUE(launcher.ExecuteFile("true", "", false, true));
}

} // namespace
