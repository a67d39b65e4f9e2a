// The built installer on the command line: its usage, what it says about an
// archive it cannot use, its exit codes, and that it never waits for a box
// or page that no one can see when there is no display.
#include "ArchiveBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace installer::test;

namespace {

// CI runs as root, whom no file refuses: the unreadable case runs the
// installer as "nobody" there, and takes its own read right away otherwise.
bool RunningAsRoot() { return ::geteuid() == 0; }

// The program as "nobody" can start it: the build folder may lie where only
// root gets in, and then a copy in the test's own folder serves.
QString ProgramForNobody(const std::string& program, const QString& folder)
{
    QProcess probe;
    probe.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "test", "-x",
                            QString::fromStdString(program)});
    if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return QString::fromStdString(program);
    const QString copy = folder + "/ravinst-copy";
    QFile::copy(QString::fromStdString(program), copy);
    ::chmod(copy.toLocal8Bit().constData(), 0755);
    return copy;
}

struct RavinstRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class RavinstProgram : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ::chmod(Dir.path().toLocal8Bit().constData(), 0777);
    }
    std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }

    // Started as from a terminal without a desktop: no display and no Qt
    // platform chosen.
    // `display` is DISPLAY's value; unset when none is given.
    RavinstRun Run(const std::string& program, const QStringList& arguments, bool ordinaryUser = false,
                   const std::optional<QString>& display = std::nullopt)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            env.remove(name);
        if (display)
            env.insert("DISPLAY", *display);
        env.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Dir.path());
        if (ordinaryUser && RunningAsRoot())
            process.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                                 ProgramForNobody(program, Dir.path())} + arguments);
        else
            process.start(QString::fromStdString(program), arguments);
        RavinstRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the installer did not end: it waits for something no one can see";
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput()).toStdString();
        run.err = QString::fromUtf8(process.readAllStandardError()).toStdString();
        return run;
    }

    QTemporaryDir Dir;
};

struct ArchiveCase {
    const char* name;
    std::function<QStringList(RavinstProgram&)> prepare;  // gives the arguments
    bool ordinaryUser;
    int exitCode;
    std::string stderrHas;  // "{dir}" stands for the test's folder
};

class RavinstArchives : public RavinstProgram, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(RavinstArchives, SayWhatIsWrongOnTheErrorOutputAndEndWithItsCode)
{
    const ArchiveCase& c = GetParam();
    const QStringList arguments = c.prepare(*this);
    const RavinstRun run = Run(RAVINST_PROGRAM, arguments, c.ordinaryUser);
    std::string expected = c.stderrHas;
    if (const auto at = expected.find("{dir}"); at != std::string::npos)
        expected.replace(at, 5, Dir.path().toStdString());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    // No message ends in a colon with nothing after it.
    EXPECT_EQ(run.err.find(": \n"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Ravinst, RavinstArchives,
    ::testing::Values(
        ArchiveCase{"MissingArchive", [](RavinstProgram&) { return QStringList{"module.arc"}; }, false, 1,
                    "Archív modulu nie je k dispozícii: module.arc (súbor neexistuje)"},
        ArchiveCase{"ArchiveIsAFolder",
                    [](RavinstProgram& t) {
                        QDir().mkpath(QString::fromStdString(t.Path("module")));
                        return QStringList{"module"};
                    },
                    false, 1, "module (je to adresár, nie súbor)"},
        ArchiveCase{"UnreadableArchive",
                    [](RavinstProgram& t) {
                        WriteFileBytes(t.Path("secret.arc"), ArchiveBuilder().Add("setup.ini", "x = 1;").EndHeader().Bytes());
                        ::chmod(t.Path("secret.arc").c_str(), RunningAsRoot() ? 0600 : 0);
                        return QStringList{"secret.arc"};
                    },
                    true, 1, "secret.arc (súbor nemožno čítať: Permission denied)"},
        ArchiveCase{"EmptyFile",
                    [](RavinstProgram& t) {
                        WriteFileBytes(t.Path("empty.arc"), "");
                        return QStringList{"empty.arc"};
                    },
                    false, 1, "empty.arc (archív neobsahuje žiadny súbor)"},
        ArchiveCase{"NotAnArchive",
                    [](RavinstProgram& t) {
                        WriteFileBytes(t.Path("note.arc"), "This is a note, not an archive.\n");
                        return QStringList{"note.arc"};
                    },
                    false, 1, "Archív modulu je poškodený: note.arc (nie je to archív modulu)."},
        ArchiveCase{"DamagedTable",
                    [](RavinstProgram& t) {
                        WriteFileBytes(t.Path("cut.arc"), ArchiveBuilder().Add("a", "1").Bytes() +
                                                              ArchiveBuilder::Header(0x7870, 40, 9, 9) + "ab");
                        return QStringList{"cut.arc"};
                    },
                    false, 1, "Archív modulu nie je k dispozícii: Chyba vstupu/výstupu pri čítaní zoznamu súborov"},
        ArchiveCase{"NoScript",
                    [](RavinstProgram& t) {
                        WriteFileBytes(t.Path("noscript.arc"), ArchiveBuilder().Add("tool.exe", "1").EndHeader().Bytes());
                        return QStringList{"noscript.arc"};
                    },
                    false, 1, "Riadiaci súbor inštalácie v archíve chýba: setup.ini"},
        ArchiveCase{"NothingAppended", [](RavinstProgram&) { return QStringList{}; }, false, 1,
                    "k inštalátoru nie je pripojený žiadny archív"}),
    [](const ::testing::TestParamInfo<ArchiveCase>& info) { return std::string(info.param.name); });

// The usage is Slovak, like the installer's pages, and names the same exit
// codes. Asked for, it is the standard output (ravinst --help | less), with
// nothing on the error output; -h says the same.
TEST_F(RavinstProgram, HelpIsInSlovakOnTheStandardOutput)
{
    for (const char* option : {"--help", "-h"}) {
        const RavinstRun run = Run(RAVINST_PROGRAM, {option});
        EXPECT_EQ(run.exitCode, 0) << option << run.err;
        EXPECT_EQ(run.err, "") << option;
        for (const char* text : {"Použitie: ravinst [ARCHÍV]\n", "Nainštaluje modul programu Ledra.",
                                 "Návratový kód: 0, keď inštalácia prebehla",
                                 "DISPLAY nie je nastavený alebo je\nprázdny",
                                 "Dôvod sa zobrazí a zapíše na chybový výstup.\n"})
            EXPECT_NE(run.out.find(text), std::string::npos) << option << ": " << text << "\n" << run.out;
        for (const char* english : {"Usage", "Installs", "Exit status", "archive", "display"})
            EXPECT_EQ(run.out.find(english), std::string::npos) << english << "\n" << run.out;
    }
}

// Without a display the pages cannot be shown and message boxes go to the
// error output: the script runs to its end instead of waiting for a click.
TEST_F(RavinstProgram, WithoutADisplayNothingWaitsForAClick)
{
    const std::string module = ArchiveBuilder()
                                   .Add("setup.ini",
                                        "if (MESSAGE == INITAPP) {\n"
                                        "  answer = MessageBox(\"Continue?\", \"Question\", MB_YESNO);\n"
                                        "  page = DialogBox(101);\n"
                                        "  WriteIni(\"result.ini\", \"Run\", \"Answer\", answer);\n"
                                        "  WriteIni(\"result.ini\", \"Run\", \"Page\", page);\n"
                                        "}\n")
                                   .EndHeader()
                                   .Bytes();
    WriteFileBytes(Path("module.arc"), module);
    const RavinstRun run = Run(RAVINST_PROGRAM, {"module.arc"});
    // Nothing was installed: a deployment script must not take it for done.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Question: Continue?"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nie je displej, na ktorom by sa dali zobraziť stránky inštalácie"), std::string::npos)
        << run.err;
    // The box nobody saw declined; the page could not open.
    EXPECT_EQ(ReadFileBytes(Path("result.ini")), "[Run]\r\nAnswer=7\r\nPage=-1\r\n");
}

// A display number no X server listens on.
QString DeadDisplay()
{
    for (int n = 97; n > 20; --n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    return QStringLiteral(":97");
}

enum class TDisplay {
    Unset,  // no DISPLAY at all
    Empty,  // DISPLAY set but empty: no display either
    Dead,   // DISPLAY names a display nobody answers
};

struct ExitCodeCase {
    const char* name;
    const char* script;
    TDisplay display;
    int exitCode;
    const char* stderrHas;
};

class RavinstExitCode : public RavinstProgram, public ::testing::WithParamInterface<ExitCodeCase> {};

// 1 wherever the install did not complete, so that a deployment script can
// tell; never Qt's abort.
TEST_P(RavinstExitCode, OneWhereverTheInstallDidNotComplete)
{
    const ExitCodeCase& c = GetParam();
    WriteFileBytes(Path("module.arc"), ArchiveBuilder().Add("setup.ini", c.script).EndHeader().Bytes());
    std::optional<QString> display;
    if (c.display == TDisplay::Empty)
        display = QString();
    else if (c.display == TDisplay::Dead)
        display = DeadDisplay();
    const RavinstRun run = Run(RAVINST_PROGRAM, {"module.arc"}, false, display);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
    // Never Qt's own (English) words about a platform it could not start.
    EXPECT_EQ(run.err.find("qt.qpa"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("platform plugin"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("QStandardPaths"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Ravinst, RavinstExitCode,
    ::testing::Values(
        ExitCodeCase{"ScriptWithoutPages", "WriteIni(\"done.ini\", \"Run\", \"Done\", 1);", TDisplay::Unset, 0,
                     ""},
        ExitCodeCase{"ScriptError", "x = ;", TDisplay::Unset, 1, "Inštalačný skript programu generoval chybu."},
        ExitCodeCase{"NoDisplayForThePages", "DialogBox(101);", TDisplay::Unset, 1, "nie je displej"},
        ExitCodeCase{"EmptyDisplayForThePages", "DialogBox(101);", TDisplay::Empty, 1,
                     "nie je displej, na ktorom by sa dali zobraziť stránky inštalácie"},
        ExitCodeCase{"DisplayNobodyAnswers", "DialogBox(101);", TDisplay::Dead, 1, "sa nedá otvoriť"},
        ExitCodeCase{"DisplayNobodyAnswersEvenWithoutPages", "x = 1;", TDisplay::Dead, 1,
                     "modul nebol nainštalovaný"}),
    [](const ::testing::TestParamInfo<ExitCodeCase>& info) { return std::string(info.param.name); });

}  // namespace
