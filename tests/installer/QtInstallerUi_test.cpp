/*
 * Exercises the Qt side of the installer with real widgets: page templates on their own, scripts
 * that open pages, message boxes, and the built program as a child process. DialogBox and
 * MessageBox block in a modal loop, so a test queues its clicks with a zero timer before it starts
 * the script or opens the box. The page scripts record messages and results in variables, which
 * the tests read through Var once the loop has ended.
 */
#include "ArchiveBuilder.h"
#include "HostFixture.h"
#include "ScriptRunner.h"
#include "installer/QtInstallerUi.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

using namespace installer;
using namespace installer::test;

namespace {

// Runs steps one after another inside the modal loops, each on the dialog
// that is modal at that moment.
void Later(std::function<void(TQtDialog&)> step)
{
    // A zero timer fires only while an event loop runs, so a step queued before InstallOnScreen
    // waits until DialogBox has opened its page.
    QTimer::singleShot(0, [step] {
        auto* dialog = dynamic_cast<TQtDialog*>(QApplication::activeModalWidget());
        // The assertion leaves only this lambda: with no page open the step is skipped and a
        // failure recorded, but the test itself goes on.
        ASSERT_NE(dialog, nullptr) << "no page is open";
        step(*dialog);
    });
}

class QtPages : public HostFixture {
protected:
    // Converts the script to CP1250 and dispatches INITAPP to it with the Qt pages as its user
    // interface. It returns when that run has ended, hence after the pages it opened have closed,
    // so steps must be queued with Later before the call.
    TPatcherScript& InstallOnScreen(const std::string& scriptUtf8)
    {
        Script = std::make_unique<TPatcherScript>(TInstallerServices{&QtUi, &Launcher, Registry.get()});
        CurrentScript = Script.get();
        Script->Memory().ScriptText = Utf8ToCp1250(scriptUtf8);
        Script->Memory().Dispatch(evInitApp, 0, 0);
        return *Script;
    }
    TQtInstallerUi QtUi;
};

TEST_F(QtPages, PagesAreBuiltFromTheTable)
{
    for (int id : {101, 102, 103})
        ASSERT_NE(FindDialogTemplate(id), nullptr);
    EXPECT_EQ(FindDialogTemplate(104), nullptr);

    // The widgets are inspected without a script, so these handlers ignore what the pages report.
    struct NoEvents : TDialogEvents {
        void DialogInit(TInstallerDialog&, std::int32_t) override {}
        void DialogCommand(TInstallerDialog&, int, int) override {}
        void DialogClose(TInstallerDialog&) override {}
        void DialogDestroyed(TInstallerDialog&) override {}
        bool DialogColour(int&) override { return false; }
    } events;
    TQtDialog greeting(*FindDialogTemplate(101), nullptr, events);
    EXPECT_EQ(greeting.windowTitle(), QStringLiteral("Inštalácia Ostrelan"));
    EXPECT_EQ(greeting.size(), QSize(525, 334));
    auto* next = qobject_cast<QPushButton*>(greeting.Item(282));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), QStringLiteral("Ďalej >"));
    EXPECT_TRUE(next->isDefault());
    EXPECT_EQ(next->geometry(), QRect(357, 299, 75, 26));
    EXPECT_FALSE(greeting.Item(281)->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(greeting.Item(211))->text(), QStringLiteral("Víta Vás sprievodca inštaláciou Ostrelan."));

    TQtDialog result(*FindDialogTemplate(103), nullptr, events);
    auto* finish = qobject_cast<QPushButton*>(result.Item(280));
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->text(), QStringLiteral("Dokončiť")) << "the first control of a shared id answers";
    EXPECT_TRUE(finish->isEnabled());

    TQtDialog folder(*FindDialogTemplate(102), nullptr, events);
    EXPECT_NE(qobject_cast<QLineEdit*>(folder.Item(221)), nullptr);
    std::string text;
    // Item text is CP1250 on the caller's side and Unicode in the widget, so the č has to survive
    // both directions.
    EXPECT_TRUE(folder.SetItemText(221, Utf8ToCp1250("/opt/čaj")));
    EXPECT_EQ(qobject_cast<QLineEdit*>(folder.Item(221))->text(), QStringLiteral("/opt/čaj"));
    EXPECT_TRUE(folder.GetItemText(221, text));
    EXPECT_EQ(text, Utf8ToCp1250("/opt/čaj"));
    EXPECT_FALSE(folder.GetItemText(-1, text));
    // The folder page starts in its folder field, not on "Inštalovať".
    EXPECT_EQ(folder.focusWidget(), folder.Item(221));

    // The banner reaches the right edge of every page.
    for (TQtDialog* page : {&greeting, &folder, &result}) {
        const QLabel* banner = nullptr;
        // A page may also hold an icon label, such as 231 on the result page, so only a pixmap
        // wider than 100 pixels counts as the banner.
        for (const QLabel* label : page->findChildren<QLabel*>())
            if (!label->pixmap().isNull() && label->pixmap().width() > 100)
                banner = label;
        ASSERT_NE(banner, nullptr);
        // QRect::right() is left + width - 1, so on the greeting page, 525 wide, the banner has to
        // end at 524.
        EXPECT_EQ(banner->geometry().right(), page->width() - 1) << page->windowTitle().toStdString();
        EXPECT_EQ(banner->pixmap().width(), page->width());
    }
}

// Esc reaches the script as IDCANCEL first; a script that leaves the page
// open then gets the page's own cancel button, as a click on it.
TEST_F(QtPages, EscapeIsThePagesCancel)
{
    Later([](TQtDialog& page) { QTest::keyClick(&page, Qt::Key_Escape); });
    // The script runs again for each page message while its INITAPP run waits inside DialogBox. So
    // log must be cleared before that call, and r gets its value only after EndDialog.
    InstallOnScreen("if (MESSAGE == INITAPP) { log = \"\"; r = DialogBox(102); }\n"
                    "else log = log + MESSAGE + \":\" + WPARAM + \";\";\n"
                    "if (MESSAGE == COMMAND & WPARAM == 280) EndDialog(7);\n");
    EXPECT_EQ(Var("r"), I(7));
    // Entries are MESSAGE:WPARAM. 2:0 is INITDIALOG, 4:2 is Esc as IDCANCEL, which this script
    // lets pass, 4:280 is the cancel button, which ends the page with 7, and 0:0 comes last.
    // INITAPP is absent because it takes the other branch.
    EXPECT_EQ(Var("log"), S("2:0;4:2;4:280;0:0;"));
}

TEST_F(QtPages, ModalPagesDispatchTheirMessagesToTheScript)
{
    // Each step queues the next from inside the modal loop, and Later's check for an open page
    // shows that the step before did not close it.
    Later([](TQtDialog& page) {
        EXPECT_EQ(qobject_cast<QLabel*>(page.Item(213))->text(), QStringLiteral("popis modulu"));
        page.close(); // the title-bar button: the script decides
        Later([](TQtDialog& stillOpen) {
            QTest::keyClick(&stillOpen, Qt::Key_Escape);
            Later([](TQtDialog& samePage) { qobject_cast<QPushButton*>(samePage.Item(282))->click(); });
        });
    });
    InstallOnScreen("if (MESSAGE == INITAPP) { log = \"\"; r = DialogBox(101); }\n"
                    "else log = log + MESSAGE + \":\" + WPARAM + \";\";\n"
                    "if (MESSAGE == INITDIALOG) SetDlgItemText(213, \"popis modulu\");\n"
                    "if (MESSAGE == COMMAND & WPARAM == 282) EndDialog(42);\n");
    EXPECT_EQ(Var("r"), I(42));
    // 3:0 comes from close(), 4:2 and 4:280 from Esc. None of them ends the page, because this
    // script calls EndDialog only for 282.
    EXPECT_EQ(Var("log"), S("2:0;3:0;4:2;4:280;4:282;0:0;"));
}

TEST_F(QtPages, IconsAndControlStates)
{
    Later([](TQtDialog& page) {
        EXPECT_FALSE(qobject_cast<QLabel*>(page.Item(231))->pixmap().isNull());
        // INITDIALOG has enabled 281 and disabled it again before this step runs.
        EXPECT_FALSE(page.Item(281)->isEnabled());
        qobject_cast<QPushButton*>(page.Item(280))->click();
    });
    InstallOnScreen("if (MESSAGE == INITAPP) DialogBox(103);\n"
                    "if (MESSAGE == INITDIALOG) { a = SetDlgItemIcon(231, LoadIcon(IDI_ERROR));"
                    " b = EnableDlgItem(281, 1); c = EnableDlgItem(281, 0); d = ShowDlgItem(232, 0); e = ShowDlgItem(232, 1); }\n"
                    "if (MESSAGE == COMMAND) EndDialog(0);\n");
    EXPECT_EQ(BoxTexts(), "");
    EXPECT_EQ(Var("a"), I(-1)) << "the page's icon static shows the installer icon at first";
    // The calls answer with the state before the change, -1 for true and 0 for false.
    // EnableDlgItem tells whether the control was disabled: 281 starts disabled, giving -1, and is
    // enabled by the second call, giving 0. ShowDlgItem tells whether it was visible, so hiding
    // 232 gives -1 and showing it again 0.
    EXPECT_EQ(Var("b"), I(-1));
    EXPECT_EQ(Var("c"), I(0));
    EXPECT_EQ(Var("d"), I(-1));
    EXPECT_EQ(Var("e"), I(0));
}

// Message boxes offer the button sets of the Windows types and answer with
// the ids the scripts compare against.
TEST_F(QtPages, MessageBoxButtonSetsAndAnswers)
{
    const struct {
        // A button set, joined with an icon flag in some cases.
        int Type;
        std::vector<QMessageBox::StandardButton> Buttons;
        QMessageBox::StandardButton Click;
        int Answer;
    } cases[] = {
        {mbOk | mbIconInformation, {QMessageBox::Ok}, QMessageBox::Ok, idOk},
        {mbOkCancel, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel, idCancel},
        {mbAbortRetryIgnore | mbIconError, {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Ignore, idIgnore},
        {mbYesNoCancel | mbIconQuestion, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Yes, idYes},
        {mbYesNo | mbIconWarning, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No, idNo},
        {mbRetryCancel, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Retry, idRetry},
    };
    for (const auto& c : cases) {
        // Must be queued before MessageBox, which returns only after the click below; c therefore
        // still exists when the reference is used.
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Titulok"));
            EXPECT_EQ(box->text(), QStringLiteral("Riadok 1\nRiadok 2"));
            std::vector<QMessageBox::StandardButton> shown;
            for (QAbstractButton* b : box->buttons())
                shown.push_back(box->standardButton(b));
            // Only the set of buttons matters, not the order in which buttons() lists them, so
            // both sides are sorted.
            std::sort(shown.begin(), shown.end());
            auto expected = c.Buttons;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected) << c.Type;
            box->button(c.Click)->click();
        });
        // The text goes in with CRLF, and the box has to show it with a plain LF.
        EXPECT_EQ(QtUi.MessageBox(nullptr, "Riadok 1\r\nRiadok 2", "Titulok", c.Type), c.Answer) << c.Type;
    }
}

// The built installer, started as a process with a module appended to it,
// under the offscreen platform; its script opens no page.
TEST_F(QtPages, BuiltInstallerRunsItsAppendedModule)
{
    const std::string payload = NoiseBytes(120000, 21);
    // Entry 0 is setup.ini, so ArchiveFileCopy(1) writes payload.dll, into out\bin as the current
    // directory. From there ..\result.ini lands in out.
    const std::string module = ArchiveBuilder()
                                   .Add("setup.ini",
                                        "if (MESSAGE == INITAPP) {\n"
                                        "  ok = CreateDirectory(\"out\\bin\") & SetCurrentDirectory(\"out\\bin\");\n"
                                        "  if (ok) ok = ArchiveFileCopy(1);\n"
                                        "  WriteIni(\"..\\result.ini\", \"Install\", \"Copied\", ok);\n"
                                        "  k = RegCreateKey(HKEY_CURRENT_USER, \"Software\\Ledra\\Ostrelan\");\n"
                                        "  RegSetValue(k, \"InstallDir\", GetCurrentDirectory());\n"
                                        "}\n")
                                   .Add("payload.dll", payload)
                                   .EndHeader()
                                   .Bytes();
    // The installer looks for its module at the end of its own file, so the archive goes straight
    // after the program's bytes. The copy is written as plain data and needs its execute right set
    // before it can start.
    WriteFileBytes(Path("ravinst"), ReadFileBytes(RAVINST_PROGRAM) + module);
    ASSERT_TRUE(QFile::setPermissions(Dir.filePath("ravinst"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Puts the registry file in the test's folder, where it is read back below, and keeps the run
    // out of the user's own settings.
    env.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Dir.path());
    process.start(Dir.filePath("ravinst"), {});
    ASSERT_TRUE(process.waitForStarted());
    // A message box would wait for a click that never comes: that is a failure.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "the installer did not end";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // Compared as a bool, so a mismatch does not print 120000 bytes of noise.
    EXPECT_TRUE(ReadFileBytes(Path("out/bin/payload.dll")) == payload);
    // -1 is the script's true value, here the result of ArchiveFileCopy.
    EXPECT_EQ(ReadFileBytes(Path("out/result.ini")), "[Install]\r\nCopied=-1\r\n");
    TRegistryStore stored(Dir.filePath("config/Ravinst/registry.json"));
    TRegValue value;
    EXPECT_TRUE(stored.QueryValue(stored.OpenKey(HKEY_CURRENT_USER_, "Software\\Ledra\\Ostrelan", false), "InstallDir", value));
    // The system reports a process's current directory with symbolic links resolved, so the
    // expected path has to be canonical too, or the test would fail where the temporary folder is
    // reached through a link.
    EXPECT_EQ(value.Text, QDir(Dir.filePath("out/bin")).canonicalPath());
}

} // namespace
