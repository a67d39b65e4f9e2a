// A dialog never holds a request. The shop asks for a dialog of Lumo's
// window ("O programu", "Konfigurace") from the tray's menu while a sale
// waits for the eFT4000 vendor's program: the sale is answered within its
// wait with its own document, not once the dialog is closed, and the dialog
// opens all the same. A sale that comes while the dialog is open is answered
// while it stays open: the read timer runs the request inside the dialog.
// The main window in this process, Lumo's real file exchange, and the
// simulated vendor program on the shop's folder (Czech and Slovak letters
// in its name).
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "app/MainForm.h"
#include "app/dialogs/FormCfg.h"
#include "app/dialogs/POSAbout.h"
#include "common/LumoProgramCfg.h"
#include "common/TestFiles.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "engine/LumoIntake.h"
#include "platform/Clock.h"
#include "platform/CodePage1250.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "sim/PosaRequests.h"

namespace fs = std::filesystem;

namespace {

const std::string ShopFolder = "pokladňa č. 1/";
// A dialog that holds a sale is closed after this long: by then a sale that
// does not wait for it has long been answered.
constexpr qint64 KeptOpenMs = 35000;
// Well within the time the dialog is kept open, however busy the machine.
constexpr qint64 AnsweredWithinMs = 20000;

struct TDialogCase {
    const char* name;
    QAction* (TMainForm::*action)() const;
    std::function<bool(QWidget*)> isTheDialog;
};

void PrintTo(const TDialogCase& c, std::ostream* os)
{
    *os << c.name;
}

class DialogDuringASale : public testing::TestWithParam<TDialogCase> {
protected:
    void SetUp() override
    {
        root = dir.path().toStdString() + "/";
        qputenv("PROGRAMDATA", QByteArray::fromStdString(root + "common"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(root + "user"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root + "config"));
        qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(root + "xdg"));
        base = root + "common/Lumo/";
        shop = root + ShopFolder;
        fs::create_directories(base);
        fs::create_directories(shop);
        RegisterEFT4000Family();

        // Ledra's sales go to an eFT4000 served by the vendor's program in the shop's folder.
        auto cfg = programtest::NewProgramCfg(base);
        cfg->machine().SetQuickNonDisplayAction(true);
        cfg->machine().SetPOSAReadInterval(100);
        programtest::AddCaller(*cfg, "LEDRA", "PRN");
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        auto& printer = programtest::AddInstance<TLumoeFT4000HwInstance>(*cfg, "PRN");
        printer.commMode = FT4000CommMode::file;
        printer.fmCommRqDir = shop;
        printer.fmCommRsDir = shop;
        printer.responseWaitTime = 10000;
        printer.quickCheckReadyWaitTime = 2000;
        printer.checkReadyWaitTime = 5000;
        printer.checkReadyRecoveryTimeout = 10;
        printer.tmRsDataFileBeforePostCheckTimeout = 100;
        programtest::SaveProgramCfg(*cfg, base);

        // It prints each sale for a while before it answers: Lumo waits meanwhile.
        sim::TFakeVendorBehaviour printing;
        printing.answerDelayMs = 2000;
        vendor = std::make_unique<sim::TFakeFT4000VendorProgram>(shop, shop, printing);
        vendor->SetCounters(100, 10);
        // As the running program: waits and the gaps between requests let the tray in.
        platform::Clock::setEventPumping(true);
    }

    void TearDown() override
    {
        platform::Clock::setEventPumping(false);
        vendor.reset();
        qunsetenv("PROGRAMDATA");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }

    // Ledra's n-th sale, its answer "prodej-<n>.ars", dropped whole into the input folder.
    void DropSale(int n) const
    {
        std::string text = sim::PosaRequestText("sale", "LEDRA");
        const auto replace = [&text](const std::string& what, const std::string& with) {
            const auto at = text.find(what);
            ASSERT_NE(at, std::string::npos) << what;
            text.replace(at, what.size(), with);
        };
        const std::string number = std::to_string(n);
        replace("sale.ars", "prodej-" + number + ".ars");
        replace("Chlieb", "Rožok ľanový č. " + number);
        const std::string idField = "request id=\"";
        const auto idAt = text.find(idField) + idField.size();
        text.replace(idAt, text.find('"', idAt) - idAt, "{PRODEJ-" + number + "}");
        replace("333344445555", "33334444555" + number);
        const std::string part = base + "Data/In/prodej-" + number + ".part";
        testfiles::WriteFile(part, platform::Utf8ToCp1250(text));
        fs::rename(part, base + "Data/In/prodej-" + number + ".arq");
    }

    std::string AnswerPath(int n) const { return base + "Data/Out/prodej-" + std::to_string(n) + ".ars"; }
    bool Answered(int n) const { return fs::exists(AnswerPath(n)); }
    std::string Answer(int n) const { return platform::Cp1250ToUtf8(testfiles::ReadFile(AnswerPath(n))); }

    // How many sales the vendor's program took.
    int SalesTaken() const
    {
        int count = 0;
        for (const std::string& request : vendor->Requests())
            count += request.compare(0, 2, "\x1B" "b") == 0 ? 1 : 0;
        return count;
    }

    std::string Program() const { return root + "bin/lumo"; }

    QTemporaryDir dir;
    std::string root;
    std::string base;
    std::string shop;
    std::unique_ptr<sim::TFakeFT4000VendorProgram> vendor;
};

TEST_P(DialogDuringASale, TheSaleIsAnsweredInItsWaitAndTheDialogOpens)
{
    const TDialogCase& c = GetParam();
    TMainForm form(Program());
    ASSERT_TRUE(form.Machine());
    std::string error;
    ASSERT_TRUE(form.Start(error)) << error;
    QAction* const action = (form.*c.action)();

    QElapsedTimer clock;
    clock.start();
    qint64 askedAt = -1;
    qint64 firstAnsweredAt = -1;
    qint64 openedAt = -1;
    qint64 secondDroppedAt = -1;
    qint64 secondAnsweredAt = -1;
    qint64 closedAt = -1;
    bool inRunWhenAsked = false;
    bool openWhenSecondAnswered = false;
    DropSale(1);
    // Looks at what happened every few milliseconds, in whatever event loop
    // runs: the request's wait, the dialog's, the test's.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        QWidget* const modal = QApplication::activeModalWidget();
        const bool open = modal && c.isTheDialog(modal);
        // The program has the first sale and Lumo waits for its answer: the
        // shop picks the dialog in the tray's menu, which comes in as an
        // event through that wait (never a click, which the wait holds back).
        if (askedAt < 0 && SalesTaken() == 1 && !Answered(1)) {
            askedAt = now;
            inRunWhenAsked = form.Intake()->busy();
            QTimer::singleShot(0, action, &QAction::trigger);
        }
        if (firstAnsweredAt < 0 && Answered(1))
            firstAnsweredAt = now;
        if (open && openedAt < 0)
            openedAt = now;
        // The second sale comes while the dialog is open.
        if (open && firstAnsweredAt >= 0 && secondDroppedAt < 0) {
            DropSale(2);
            secondDroppedAt = now;
        }
        if (secondDroppedAt >= 0 && secondAnsweredAt < 0 && Answered(2)) {
            secondAnsweredAt = now;
            openWhenSecondAnswered = open;
        }
        // The shop closes the dialog once both sales are answered, or after
        // it held a sale for longer than it takes to print one.
        if (open && closedAt < 0 && (secondAnsweredAt >= 0 || now - openedAt > KeptOpenMs)) {
            closedAt = now;
            modal->close();
        }
    });
    look.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (closedAt >= 0 && secondAnsweredAt >= 0) ||
                   (closedAt >= 0 && clock.elapsed() - closedAt > 10000);
        },
        3 * KeptOpenMs))
        << "asked " << askedAt << " ms, first sale answered " << firstAnsweredAt << " ms, dialog open "
        << openedAt << " ms";
    look.stop();

    ASSERT_GE(askedAt, 0);
    EXPECT_TRUE(inRunWhenAsked) << "the dialog was asked for while the sale waited for the program";
    ASSERT_GE(firstAnsweredAt, 0);
    EXPECT_LT(firstAnsweredAt - askedAt, AnsweredWithinMs) << "the dialog held the sale";
    EXPECT_LT(firstAnsweredAt, closedAt) << "answered only once the dialog was closed";
    const std::string first = Answer(1);
    EXPECT_NE(first.find("code=\"2001\""), std::string::npos) << first;
    EXPECT_NE(first.find("<billId>UID-1</billId>"), std::string::npos) << first;
    EXPECT_GE(openedAt, 0) << "the dialog opened";

    ASSERT_GE(secondAnsweredAt, 0) << "a sale that came while the dialog was open";
    EXPECT_TRUE(openWhenSecondAnswered);
    EXPECT_LT(secondAnsweredAt - secondDroppedAt, AnsweredWithinMs);
    const std::string second = Answer(2);
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second;
    EXPECT_NE(second.find("<billId>UID-2</billId>"), std::string::npos) << second;
    EXPECT_EQ(SalesTaken(), 2) << "each sale printed once";
    EXPECT_EQ(form.ProcessedCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, DialogDuringASale,
    testing::Values(TDialogCase{"OProgramu", &TMainForm::MenuItemAbout,
                                [](QWidget* w) { return dynamic_cast<TPOSAboutForm*>(w) != nullptr; }},
                    TDialogCase{"Konfigurace", &TMainForm::MenuItemCfg,
                                [](QWidget* w) { return dynamic_cast<TCfgForm*>(w) != nullptr; }}),
    [](const testing::TestParamInfo<TDialogCase>& info) { return std::string(info.param.name); });

}  // namespace
