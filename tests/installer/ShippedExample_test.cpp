// The module example of examples/installer, used the way docs/installer.md
// tells: the script converted to windows-1250, the module packed by pack.py,
// the archive read by the installer's reader and the script run through its
// three pages.
#include "HostFixture.h"
#include "installer/Resources.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace installer;
using namespace installer::test;

namespace {

const std::string Examples = LUMO_EXAMPLES_DIR;

class ShippedExample : public HostFixture {
protected:
    // Runs pack.py in the test's folder; false when it did not end with 0.
    bool Pack(const QStringList& files, QString& errors)
    {
        QProcess python;
        python.setWorkingDirectory(Dir.path());
        python.start(Python, QStringList{QString::fromStdString(Examples + "/pack.py"), "module.arc"} + files);
        const bool ended = python.waitForFinished(60000);
        errors = QString::fromUtf8(python.readAllStandardError());
        return ended && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    }

    QString Python = QStandardPaths::findExecutable("python3");
};

TEST_F(ShippedExample, PackPyPacksTheModuleAndTheSampleScriptInstallsIt)
{
    if (Python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const std::string program = "#!/bin/sh\necho ostrelan\n";
    const std::string library = NoiseBytes(70 * 1024, 3);
    const std::string data = "Pokladňa č. 1: ľad, ôsmy, ř, ů, 5 €\n";
    const std::string readMe = "Čítaj ma.\n";
    QDir(Dir.path()).mkpath("bin");
    QDir(Dir.path()).mkpath("lib");
    QDir(Dir.path()).mkpath("share");
    WriteFileBytes(Path("setup.ini"), Utf8ToCp1250(ReadFileBytes(Examples + "/setup.ini")));
    WriteFileBytes(Path("bin/ostrelan"), program);
    WriteFileBytes(Path("lib/libostrelan.so"), library);
    WriteFileBytes(Path("share/ostrelan.dat"), data);
    WriteFileBytes(Path("share/čítaj ma.txt"), readMe);
    WriteFileBytes(Path("share/empty.txt"), "");

    QString errors;
    ASSERT_TRUE(Pack({"setup.ini", "bin/ostrelan", "lib/libostrelan.so", "share/ostrelan.dat", "share/čítaj ma.txt",
                      "share/empty.txt"},
                     errors))
        << errors.toStdString();
    UseArchive(ReadFileBytes(Path("module.arc")));
    ASSERT_EQ(Unpacker.Count(), 6);
    EXPECT_EQ(Unpacker.File(4).Name, Utf8ToCp1250("share/čítaj ma.txt")) << "entry names are windows-1250";
    EXPECT_EQ(Unpacker.File(5).Size, 0u);

    Ui.Visits = {{101, {{UiAction::Click, 282}}}, {102, {{UiAction::Click, 283}}}, {103, {{UiAction::Click, 280}}}};
    RunArchivedScript();

    const std::string folder = Path("ostrelan");
    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(Ui.PagesShown, (std::vector<int>{101, 102, 103}));
    EXPECT_TRUE(ReadFileBytes(folder + "/bin/ostrelan") == program);
    EXPECT_TRUE(ReadFileBytes(folder + "/lib/libostrelan.so") == library);
    EXPECT_TRUE(ReadFileBytes(folder + "/share/ostrelan.dat") == data);
    EXPECT_TRUE(ReadFileBytes(folder + "/share/čítaj ma.txt") == readMe);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/share/empty.txt")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/setup.ini")));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "/bin/ostrelan")).isExecutable());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(folder + "/lib/libostrelan.so")).isExecutable());

    ASSERT_EQ(Launcher.Calls.size(), 1u);
    EXPECT_EQ(Launcher.Calls[0].File, folder + "/bin/ostrelan");
    EXPECT_EQ(Launcher.Calls[0].Parameters, "--first-run");

    TRegistryStore reread(Dir.filePath("config/registry.json"));
    const std::int32_t key = reread.OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", false);
    TRegValue stored;
    ASSERT_TRUE(reread.QueryValue(key, "InstallDir", stored));
    EXPECT_EQ(stored.Text.toStdString(), folder);
}

} // namespace
