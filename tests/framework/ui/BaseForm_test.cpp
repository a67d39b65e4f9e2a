// The services of the base dialog: window positions in the ".ini" file, the
// connection test and identification with their messages, and a device
// exchange under the wait window with its exchange log in the archive.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QApplication>

#include "framework/ui/DialogTestFamily.h"
#include "framework/ui/FormBase.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/Fce32.h"
#include "library/ui/GMessDlg.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "common/TestFiles.h"

namespace {

using dlgtest::Configuration;
using dlgtest::Device;

class BaseFormTest : public ::testing::Test {
protected:
    Configuration fixture;
    TScriptedMessDlg messages;
    dlgtest::Instance& device = fixture.AddInstance("FM1");
    TBaseForm form{"TestForm"};

    std::vector<std::string> Shown() const
    {
        std::vector<std::string> texts;
        for (const TMessDlgRequest& request : messages.Requests())
            texts.push_back(request.Msg);
        return texts;
    }
};

// Kept in lumo.ini, whose other lines are the shop's: each value replaces
// its own line at once, when the dialog closes, and every other line (the
// CfgFileName with its backslashes, a comment, the order, the line ends)
// stays byte for byte.
TEST(WindowPositionTest, IsKeptInTheSectionOfTheComponentNameAndRestored)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath("lumo.ini").toStdString();
    const std::string shop = "; Pokladňa č. 2\r\n[Lumo]\r\nCfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg\r\n"
                             "ACE=1\r\n\r\n[CfgForm]\r\ntop=5\r\nleft=7\r\n";
    testfiles::WriteFile(path, shop);
    platform::TIniFile ini(path, LumoIniMaxBytes, "\n");
    {
        TBaseForm form("CfgForm");
        form.Init(&ini, false, nullptr);
        form.show();
        form.setGeometry(40, 60, 300, 200);
        form.done(QDialog::Rejected);
    }
    const QRect kept(ini.ReadInteger("CfgForm", "left", -1), ini.ReadInteger("CfgForm", "top", -1), 300, 200);
    EXPECT_EQ(testfiles::ReadFile(path),
              "; Pokladňa č. 2\r\n[Lumo]\r\nCfgFileName=C:\\ProgramData\\Lumo\\lumo.cfg\r\nACE=1\r\n\r\n[CfgForm]\r\n"
              "top=" + std::to_string(kept.y()) + "\r\nleft=" + std::to_string(kept.x()) +
                  "\r\nwidth=300\r\nheight=200\r\n");

    ASSERT_TRUE(ini.WriteInteger("CfgForm", "left", 111));
    ASSERT_TRUE(ini.WriteInteger("CfgForm", "top", 122));
    TBaseForm again("CfgForm");
    again.Init(&ini, false, nullptr);
    again.show();
    EXPECT_EQ(again.width(), 300);
    EXPECT_EQ(again.height(), 200);
    // The window's inside lands where it was kept, whatever frame surrounds it.
    EXPECT_EQ(again.geometry().x(), 111);
    EXPECT_EQ(again.geometry().y(), 122);
    again.done(QDialog::Rejected);
    EXPECT_EQ(ini.ReadInteger("CfgForm", "left", -1), 111);
    EXPECT_EQ(ini.ReadInteger("CfgForm", "top", -1), 122);
    EXPECT_EQ(ini.ReadString("Lumo", "CfgFileName", ""), "C:\\ProgramData\\Lumo\\lumo.cfg");
}

TEST(WindowPositionTest, WithoutSettingsStoreNothingIsReadOrWritten)
{
    TBaseForm form("CallerForm");
    form.Init(nullptr, false, nullptr);
    form.resize(222, 111);
    form.show();
    EXPECT_EQ(form.width(), 222);
    form.done(QDialog::Accepted);
}

struct TestDeviceCase {
    bool identifyMode;
    bool ready;
    bool throws;
    bool showSuccess;
    bool expected;
    std::vector<std::string> shown;
};

class TestDeviceTest : public BaseFormTest, public ::testing::WithParamInterface<TestDeviceCase> {};

TEST_P(TestDeviceTest, ReportsTheOutcomeWithTheModesTexts)
{
    const TestDeviceCase& c = GetParam();
    Device().ready = c.ready;
    Device().identifyThrows = c.throws;
    EXPECT_EQ(form.TestDevice(device, c.identifyMode, true, c.showSuccess, true), c.expected);
    EXPECT_EQ(Shown(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TestDeviceTest,
    ::testing::Values(TestDeviceCase{true, true, false, true, true, {"Identifikace proběhla úspěšně."}},
                      TestDeviceCase{true, true, false, false, true, {}},
                      TestDeviceCase{true, false, false, true, false, {"Identifikace proběhla neúspěšně.\nPort COM1"}},
                      TestDeviceCase{true, true, true, true, false,
                                     {"Identifikace proběhla neúspěšně.\nPort COM1\nport vanished"}},
                      TestDeviceCase{false, true, false, true, true, {"Test spojení proběhl úspěšně."}},
                      TestDeviceCase{false, false, false, true, false, {"Test spojení proběhl neúspěšně.\nPort COM1"}},
                      TestDeviceCase{false, true, true, false, false,
                                     {"Test spojení proběhl neúspěšně.\nPort COM1\nport vanished"}}));

// A failure names the port and the reason the device gave, with a warning.
TEST_F(BaseFormTest, AFailedIdentificationNamesThePortAndTheReason)
{
    Device().ready = false;
    Device().identifyFailure = "no answer within 800 ms";
    EXPECT_FALSE(form.IdentifyWithMessages(device, true));
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla neúspěšně.\nPort COM1\nno answer within 800 ms");
    EXPECT_EQ(messages.Requests()[0].Type, mltWarning);
}

// Clicks "Přerušit" of the wait window that is on the screen; false when
// there is none (yet).
bool ClickInterrupt()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text().remove('&') == QString::fromUtf8("Přerušit") && button->isEnabled()) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

// "Přerušit" in the wait window ends a test that waits on a silent device,
// and the message says so, instead of waiting out the whole time: clicked as
// soon as the window shows (the first events it lets through), or while the
// device waits. The clicks come from the test's own steps, not from a timer
// racing the machine, and the device waits on the simulated clock: a click
// that were lost would let the minute run out at once and fail the test.
struct InterruptCase {
    const char* name;
    bool whileTheWindowAppears;
};

class InterruptTest : public BaseFormTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptTest, EndsTheWholeWait)
{
    platform::SimulatedClock clock;
    const platform::ScopedClock simulated(clock);
    Device().identifyWaitMs = 60000;
    bool clicked = false;
    QTimer firstEvents;  // fires at the first events processed, whenever that is
    firstEvents.setInterval(0);
    QObject::connect(&firstEvents, &QTimer::timeout, [&] {
        if (!clicked && ClickInterrupt()) {
            clicked = true;
            firstEvents.stop();
        }
    });
    if (GetParam().whileTheWindowAppears)
        firstEvents.start();
    else
        Device().duringIdentifyWait = [&] {
            if (!clicked)
                clicked = ClickInterrupt();
        };
    const bool ready = form.IdentifyWithMessages(device, true);
    firstEvents.stop();
    Device().duringIdentifyWait = nullptr;
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(ready);
    EXPECT_LT(Device().identifyWaitedMs, Device().identifyWaitMs);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Identifikace proběhla neúspěšně.\nPort COM1\nČekání bylo přerušeno."});

    // Waits outside the test are not cut short by the earlier click.
    Device().identifyWaitMs = 200;
    EXPECT_TRUE(form.IdentifyWithMessages(device, false));
    EXPECT_EQ(Device().identifyWaitedMs, 200);
    EXPECT_EQ(messages.Requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Interrupt, InterruptTest,
                         ::testing::Values(InterruptCase{"WhileTheWindowAppears", true},
                                           InterruptCase{"WhileTheDeviceWaits", false}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(BaseFormTest, ErrorAndSuccessBoxesCarryTheGivenDetail)
{
    form.ShowError();
    form.ShowError("Tiskárna neodpovídá.");
    form.ShowSuccess();
    ASSERT_EQ(messages.Requests().size(), 3u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Komunikace proběhla neúspěšně.");
    EXPECT_EQ(messages.Requests()[0].DetailMsg, "");
    // A reason is in view, not behind "Další informace", under a warning.
    EXPECT_EQ(messages.Requests()[1].Msg, "Komunikace proběhla neúspěšně.\nTiskárna neodpovídá.");
    EXPECT_EQ(messages.Requests()[1].DetailMsg, "");
    EXPECT_EQ(messages.Requests()[1].Type, mltWarning);
    EXPECT_EQ(messages.Requests()[2].Msg, "Komunikace proběhla úspěšně.");
}

TEST_F(BaseFormTest, CommunicateWithoutRequestDoesNothing)
{
    bool ok = true;
    EXPECT_EQ(form.Communicate(device, nullptr, "", true, ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Device().identifyCalls, 0);
    EXPECT_EQ(Device().executeCalls, 0);
    EXPECT_TRUE(messages.Requests().empty());
}

TEST_F(BaseFormTest, AFailedConnectionTestSendsNothing)
{
    Device().ready = false;
    dlgtest::Request request(fixture.cfg().machine().dirTmp());
    bool ok = true;
    EXPECT_EQ(form.Communicate(device, &request, "Uzávěrka", true, ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Device().executeCalls, 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Test spojení proběhl neúspěšně.\nPort COM1"});
    EXPECT_TRUE(dlgtest::FilesBelow(fixture.archive()).empty());
}

TEST_F(BaseFormTest, CommunicateRunsTheRequestWithAnAnswerNeeded)
{
    dlgtest::Request request(fixture.cfg().machine().dirTmp());
    bool ok = false;
    std::unique_ptr<TPOSSResponse> response = form.Communicate(device, &request, "", true, ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(response, nullptr);
    EXPECT_EQ(Device().identifyCalls, 1);
    EXPECT_EQ(Device().executeCalls, 1);
    EXPECT_EQ(Device().lastResponseNeeded, true);
    EXPECT_TRUE(messages.Requests().empty());
}

TEST_F(BaseFormTest, AnExceptionOfTheDevicePassesToTheDialog)
{
    Device().executeThrows = "port closed";
    dlgtest::Request request(fixture.cfg().machine().dirTmp());
    bool ok = false;
    EXPECT_THROW(form.Communicate(device, &request, "", false, ok), std::runtime_error);
}

struct ArchiveCase {
    bool archive;
    bool answers;
    std::vector<std::string> extensions;
};

class ExchangeLogTest : public BaseFormTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ExchangeLogTest, IsWrittenToTheMonthFolderOnlyWithArchivingOn)
{
    const ArchiveCase& c = GetParam();
    const platform::ScopedFixedClock clock({2026, 5, 17, 13, 45, 1, 123});
    fixture.cfg().machine().SetArchive(c.archive);
    Device().answers = c.answers;
    dlgtest::Request request(fixture.cfg().machine().dirTmp());
    bool ok = false;
    form.Communicate(device, &request, "", false, ok);

    const std::vector<std::string> files = dlgtest::FilesBelow(fixture.archive());
    ASSERT_EQ(files.size(), c.extensions.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].rfind("2026_05/20260517134501123__Lumo_20260517134501_{", 0), 0u) << files[i];
        EXPECT_EQ(files[i].substr(files[i].size() - 4), c.extensions[i]) << files[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Archive, ExchangeLogTest,
                         ::testing::Values(ArchiveCase{false, true, {}}, ArchiveCase{true, true, {".srq", ".srs"}},
                                           ArchiveCase{true, false, {".srq"}}));

TEST(EditTrackingTest, OnlyTheUsersChangesMarkAField)
{
    TBaseForm form("TestForm");
    auto* text = new QLineEdit(&form);
    auto* box = new QComboBox(&form);
    box->addItems({"a", "b"});
    auto* check = new QCheckBox(&form);
    auto* number = new TEdNum(&form);
    for (QWidget* field : std::initializer_list<QWidget*>{text, box, check, number})
        form.TrackEdits(field);

    // What the dialog fills in.
    text->setText("COM1");
    box->setCurrentIndex(1);
    check->setChecked(true);
    {
        const QSignalBlocker filling(number);
        SetNumEditValue(*number, 20);
    }
    for (const QWidget* field : std::initializer_list<const QWidget*>{text, box, check, number})
        EXPECT_FALSE(form.WasEdited(field));

    // What the user does.
    QTest::keyClicks(text, "2");
    emit box->activated(0);
    check->click();
    SetNumEditValue(*number, 21);
    for (const QWidget* field : std::initializer_list<const QWidget*>{text, box, check, number})
        EXPECT_TRUE(form.WasEdited(field));
    form.ClearEdits();
    EXPECT_FALSE(form.WasEdited(text));
}

}  // namespace

#include <QFormLayout>
#include <QTabWidget>

#include "framework/ui/LumoDeviceFields.h"

namespace {

// OK of any dialog while a numeric field shows a number typed outside its
// range: refused with the field's caption and what it takes, on the page of
// the field, instead of storing the last number the field took.
TEST(NumbersInRangeTest, OkIsRefusedNamingTheFieldUntilItIsMended)
{
    TScriptedMessDlg messages;
    TBaseForm form("TestForm");
    auto* tabs = new QTabWidget(&form);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, QStringLiteral("Základní"));
    tabs->addTab(second, QStringLiteral("Provozní"));
    auto* rows = new QFormLayout(second);
    TEdNum* wait = NewWaitEdit();
    rows->addRow(QStringLiteral("Na odezvu čekat max. (ms)"), wait);
    form.show();
    tabs->setCurrentWidget(second);
    wait->setFocus(Qt::MouseFocusReason);
    QTest::keySequence(wait, QKeySequence::SelectAll);
    QTest::keyClicks(wait, "700000");
    tabs->setCurrentWidget(first);

    form.accept();
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    EXPECT_EQ(messages.Requests()[0].DetailMsg,
              "Na odezvu čekat max. (ms): 700000\r\nZadejte číslo od 0 do 600000.");
    EXPECT_EQ(tabs->currentWidget(), second);

    // Mended, OK closes.
    QTest::keyClick(wait, Qt::Key_Backspace);
    form.accept();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(messages.Requests().size(), 1u);
}

TEST(NumbersInRangeTest, CancelLeavesAFieldOutsideItsRange)
{
    TScriptedMessDlg messages;
    TBaseForm form("TestForm");
    auto* rows = new QFormLayout(&form);
    TEdNum* wait = NewWaitEdit();
    rows->addRow(QStringLiteral("Čekat"), wait);
    form.show();
    wait->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(wait, "9999999");
    ASSERT_TRUE(wait->TypedOutOfRange());
    form.reject();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(messages.Requests().empty());
}

// A stored value outside the range that nobody touched is no reason to refuse.
TEST(NumbersInRangeTest, AStoredValueOutsideTheRangeIsNoReasonToRefuse)
{
    TScriptedMessDlg messages;
    TBaseForm form("TestForm");
    auto* rows = new QFormLayout(&form);
    TEdNum* wait = NewWaitEdit();
    rows->addRow(QStringLiteral("Čekat"), wait);
    SetNumEditValue(*wait, 900000);
    form.show();
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(NumEditValue(*wait), 900000);
    EXPECT_TRUE(messages.Requests().empty());
}

}  // namespace
