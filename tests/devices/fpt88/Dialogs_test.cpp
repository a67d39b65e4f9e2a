// The FPT88 device dialog offscreen: fields into the edit copy and back,
// the VAT flag columns, the folder buttons, the check before OK, the tender
// dialogs, and identification and reset against the fake FPConnector.
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/ui/FPT88Dialogs.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "sim/FakeFPConnector.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QDir>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, configuration and FPT88 instance. The scripted message dialog
// records what would be shown and supplies the answer, so no message waits for a user.
class FPT88Dialogs : public testing::Test {
protected:
    FPT88Dialogs()
    {
        // GoogleTest builds the fixture anew for each test, so both registrations run repeatedly
        // in one process and have to tolerate that.
        RegisterFPT88Family();
        RegisterFPT88Dialogs();
        // Just these two folders are created. A path under any other name therefore lies in a
        // missing folder, which the check before OK depends on.
        for (const char* sub : {"tmp", "fpc"})
            fs::create_directories(Path(sub));
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        cfg->machine().SetArchive(false);
        // The list takes ownership and hands back a plain pointer of the base type. The cast is
        // valid because the object was created as this very class one expression earlier.
        auto* added = cfg->hwInstances().Add(std::make_unique<TLumoFPT88HwInstance>(cfg.get()));
        instance = static_cast<TLumoFPT88HwInstance*>(added);
        // The defaults come first, so that they cannot overwrite the id, paths and wait times set
        // below.
        instance->SetDefaults();
        instance->SetId("FPT");
        instance->SetActive(true);
        instance->FPConnectorInputFileName = Path("fpc/fpc_req.txt");
        instance->FPConnectorOutputFileName = Path("fpc/fpc_resp.txt");
        instance->responseWaitTime = 5000;
        instance->checkReadyWaitTime = 5000;
    }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    // Init supplies the configuration and the read-only flag, here false, before Load fills the
    // fields. The form is returned without being shown.
    std::unique_ptr<TFPT88InstanceForm> Open()
    {
        auto form = std::make_unique<TFPT88InstanceForm>();
        form->Init(nullptr, false, cfg.get());
        form->Load(instance, *instance);
        return form;
    }

    // Members are destroyed in reverse order, so the folder outlives the configuration that points
    // into it.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    // Owned by the list inside cfg and valid as long as cfg is.
    TLumoFPT88HwInstance* instance = nullptr;
    TScriptedMessDlg messages;
};

TEST_F(FPT88Dialogs, FactoryOpensTheDialogForTypeSix)
{
    auto form = CreateInstanceForm(LumoHw::FPT88);
    ASSERT_NE(dynamic_cast<TFPT88InstanceForm*>(form.get()), nullptr);
}

TEST_F(FPT88Dialogs, FieldsLoadAndStoreBack)
{
    instance->nonFiscalLineLength = 33;
    instance->defaultDrawer = 1;
    instance->singleCommandInvoicePayment = true;
    // Currency keeps four decimals, as 12.5 with raw value 125000 shows further down. A border of
    // 0.00007 would be lost in it and has to travel through the form as a floating-point value.
    instance->itemUnitPriceRound.upBorder = 0.00007L;
    auto form = Open();
    // The form is not on screen, so isVisible would be false for every child. isVisibleTo asks
    // whether the label would appear once the form does.
    EXPECT_FALSE(form->lblVisualStyles()->isVisibleTo(form.get()));
    EXPECT_EQ(form->PageControlMain()->count(), 7);
    EXPECT_EQ(form->ebFpcReqTxt->text().toStdString(), Path("fpc/fpc_req.txt"));
    // The drawer is stored from 0 and shown from 1, so 1 reads "zásuvka 2".
    EXPECT_EQ(form->cbADrO->currentText(), "zásuvka 2");
    EXPECT_TRUE(form->chbSingleCommandInvoicePayment->isChecked());
    EXPECT_EQ(form->enResponseWait->GetAsInteger(), 5000);

    form->enTestWait->SetAsInteger(777);
    // The edit arrays count from 0 and the VAT levels from 1: index 1 is checked as Level(2) after
    // storing.
    form->enVatLevelRate[1]->SetValue(12.5L);
    form->totalRound.minimal->SetValue(0.05L);
    // click() toggles the box and emits clicked as a user's click would, while setChecked would
    // not emit that signal.
    form->chbAutoDrawerOpening->click();
    // A separate target shows that Store writes to the instance it is given, so the loaded one can
    // be compared afterwards.
    TLumoFPT88HwInstance target(cfg.get());
    form->Store(target);
    EXPECT_EQ(target.id(), "FPT");
    EXPECT_EQ(target.checkReadyWaitTime, 777);
    EXPECT_EQ(target.responseWaitTime, 5000);
    EXPECT_EQ(target.vatSetup.Level(2).rate, Currency::fromRaw(125000));
    EXPECT_EQ(target.totalRound.minimal, Currency::fromRaw(500));
    EXPECT_TRUE(target.autoDrawerOpening);
    EXPECT_EQ(target.defaultDrawer, 1);
    EXPECT_EQ(target.nonFiscalLineLength, 33);
    EXPECT_DOUBLE_EQ(static_cast<double>(target.itemUnitPriceRound.upBorder), 0.00007);
    EXPECT_EQ(target.paymentsSetup.Count(), 15);
    // The configured instance itself is untouched until the caller stores.
    EXPECT_EQ(instance->checkReadyWaitTime, 5000);
}

TEST_F(FPT88Dialogs, FlagDecidesWhatTheRateColumnShows)
{
    auto form = Open();
    form->show();
    // Each rate cell is a stack of a number edit and a text edit, and the flag picks the page.
    // Level 4 is not used by default and shows "-", while level 1 shows its rate.
    EXPECT_EQ(form->stVatLevelRate[3]->currentWidget(), form->ebVatLevelRateText[3]);
    EXPECT_EQ(form->ebVatLevelRateText[3]->text(), "-");
    EXPECT_EQ(form->stVatLevelRate[0]->currentWidget(), form->enVatLevelRate[0]);

    form->cbVatLevelFlag[1]->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test has
    // to send the signal itself.
    emit form->cbVatLevelFlag[1]->activated(1);
    EXPECT_EQ(form->ebVatLevelRateText[1]->text(), "=");
    EXPECT_EQ(form->stVatLevelRate[1]->currentWidget(), form->ebVatLevelRateText[1]);

    TLumoFPT88HwInstance target(cfg.get());
    form->Store(target);
    EXPECT_EQ(target.vatSetup.Level(2).flag, FPT88VatFlag::NonTaxable);
    // The rate is hidden behind "=" but kept, so switching the flag back does not lose the 10.
    EXPECT_EQ(target.vatSetup.Level(2).rate, Currency::fromInt(10));  // the rate stays
    EXPECT_EQ(target.vatSetup.Level(4).flag, FPT88VatFlag::NotUsed);
    EXPECT_EQ(target.vatSetup.Level(5).flag, FPT88VatFlag::NotUsed);
}

TEST_F(FPT88Dialogs, FolderButtonNamesTheFile)
{
    auto form = Open();
    std::string asked;
    // The marker tells a chooser that was never called from one that was called with an empty
    // start folder.
    std::string start = "(none)";
    // Replacing ChooseFolder keeps a real folder dialog from opening, which would block the test.
    // Its result is the folder, and the form adds the file name.
    form->ChooseFolder = [&](const std::string& caption, const std::string& startFolder) {
        asked = caption;
        start = startFolder;
        return std::string("/srv/FPC");
    };
    form->ebFpcReqTxt->clear();
    form->btnFpcReqTxt->click();
    EXPECT_EQ(asked, "Cesta fpc_req.txt");
    EXPECT_EQ(start, "");  // the caption is the title only, never the folder it opens on
    EXPECT_EQ(form->ebFpcReqTxt->text(), "/srv/FPC/fpc_req.txt");
    // The choice goes into the edit copy at once, without waiting for Store or OK.
    EXPECT_EQ(form->EditCopyFPT88()->FPConnectorInputFileName, "/srv/FPC/fpc_req.txt");
    // The next choice opens on the folder of the path the field holds.
    form->ebFpcReqTxt->setText(QStringLiteral("/srv/Účtenky žlté/fpc_req.txt"));
    form->btnFpcReqTxt->click();
    EXPECT_EQ(start, "/srv/Účtenky žlté/");
    // A folder typed into the field (without a file name) is where it opens.
    const QString typed = QDir::tempPath() + QStringLiteral("/fpc žlté ř");
    // The folder must exist, or the form could not tell a typed folder from a path that ends in a
    // file name. Its letters outside ASCII check that the path survives the conversion between
    // QString and UTF-8.
    ASSERT_TRUE(QDir().mkpath(typed));
    form->ebFpcReqTxt->setText(typed);
    form->btnFpcReqTxt->click();
    EXPECT_EQ(start, typed.toStdString());
    // This folder lies outside the fixture's own temporary folder, so the test has to remove it
    // itself.
    QDir(typed).removeRecursively();
    // A folder with its separator gets no second one.
    form->ChooseFolder = [](const std::string&, const std::string&) { return std::string("/srv/FPC/"); };
    form->btnFpcRespTxt->click();
    EXPECT_EQ(form->ebFpcRespTxt->text(), "/srv/FPC/fpc_resp.txt");
    // An empty result stands for a cancelled choice and leaves the field as it was.
    form->ChooseFolder = [](const std::string&, const std::string&) { return std::string(); };
    form->btnFpcRespTxt->click();
    EXPECT_EQ(form->ebFpcRespTxt->text(), "/srv/FPC/fpc_resp.txt");
}

// A double click on a path edit does what its "···" button does.
TEST_F(FPT88Dialogs, DoubleClickOnAPathChoosesItsFolder)
{
    auto form = Open();
    std::vector<std::string> asked;
    form->ChooseFolder = [&](const std::string& caption, const std::string&) {
        asked.push_back(caption);
        return std::string("/srv/Účtenky žlté");
    };
    // The position is relative to the edit, so the event goes straight to the widget even though
    // the form was never shown.
    QTest::mouseDClick(form->ebFpcReqTxt, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(form->ebFpcRespTxt, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, (std::vector<std::string>{"Cesta fpc_req.txt", "Cesta fpc_resp.txt"}));
    EXPECT_EQ(form->ebFpcReqTxt->text(), QStringLiteral("/srv/Účtenky žlté/fpc_req.txt"));
    EXPECT_EQ(form->EditCopyFPT88()->FPConnectorOutputFileName, "/srv/Účtenky žlté/fpc_resp.txt");
}

TEST_F(FPT88Dialogs, OKRefusesAPathInAMissingFolder)
{
    auto form = Open();
    form->ebFpcReqTxt->setText(QString::fromStdString(Path("missing/fpc_req.txt")));
    form->bbOK()->click();
    EXPECT_NE(form->result(), QDialog::Accepted);
    // One message covers all the conditions for saving, so a single bad path still lists all of
    // them.
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    EXPECT_EQ(messages.Requests()[0].DetailMsg,
              "Zařízení musí mít:\r\n- zadefinován identifikátor\r\n- zadefinován jedineční identifikátor\r\n"
              "- korektně zadefinovány cesty ke komunikačním souborům\r\n- zadefinováno primární platidlo.");
    // The refused form stays usable. With the path corrected OK accepts it, although fpc_req.txt
    // itself does not exist: the folder is enough.
    form->ebFpcReqTxt->setText(QString::fromStdString(Path("fpc/fpc_req.txt")));
    form->bbOK()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(FPT88Dialogs, PrimaryTenderEditedStaysFirst)
{
    // The primary tender stands last in the list the dialog edits.
    auto& tenders = instance->paymentsSetup;
    // Extract hands the tender over and Add appends it, so with 15 tenders code 0 moves from index
    // 0 to 14.
    tenders.Add(tenders.Extract(0));
    auto form = Open();
    TFPT88PaymentsForm payments;
    // The tender list works directly on the form's edit copy. That copy must outlive it, and the
    // configured instance stays as it was.
    payments.Init(nullptr, false, cfg.get(), form->EditCopyFPT88());
    EXPECT_EQ(payments.gridPayments->item(14)->text(), "Hotovosť (primární)");
    TScriptedModalRunner dialogs;
    // The step must be queued before the click, because the edit button runs the tender dialog
    // modally and returns when it has closed.
    dialogs.Then([](QDialog& dialog) {
        // The cast to a reference throws if another kind of dialog opens, so the checks below
        // cannot run on the wrong one.
        auto& tender = dynamic_cast<TFPT88PaymentForm&>(dialog);
        EXPECT_FALSE(tender.cbID->isEnabled());
        EXPECT_EQ(tender.cbID->currentText(), "1 (primární)");
        EXPECT_EQ(tender.mePOSASymbols->toPlainText(), "EUR\nEur\nHOTOVOST");
        tender.mePOSASymbols->setPlainText("EUR\nCASH");
        tender.roundEdits.minimal->SetValue(0.05L);
        return int(QDialog::Accepted);
    });
    payments.gridPayments->setCurrentRow(14);
    payments.bbEdit->click();
    // Without this check the test would skip the expectations inside the step unnoticed if the
    // dialog never opened.
    EXPECT_TRUE(dialogs.AllUsed());
    // Accepting the edit also puts the primary tender back in front. The list shows it at row 0
    // right after.
    const auto& first = form->EditCopyFPT88()->paymentsSetup.Items(0);
    EXPECT_EQ(first.Code, 0);
    EXPECT_EQ(first.Symbols, (std::vector<std::string>{"EUR", "CASH"}));
    EXPECT_EQ(first.Round.minimal, Currency::fromRaw(500));
    EXPECT_EQ(payments.gridPayments->item(0)->text(), "Hotovosť (primární)");
    // Only the edit copy changed.
    EXPECT_EQ(instance->paymentsSetup.Items(14).Code, 0);
}

TEST_F(FPT88Dialogs, ResetAnsweredNoSendsNothing)
{
    sim::TFakeFPConnector connector(instance->FPConnectorInputFileName, instance->FPConnectorOutputFileName);
    auto form = Open();
    // The answer has to be set before the click, since the question is asked and evaluated within
    // it.
    messages.SetNextAnswer(mrNo);
    form->bbReset->click();
    EXPECT_TRUE(connector.Requests().empty());
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Skutečne si přejete vykonat RESET zařízení?");
}

TEST_F(FPT88Dialogs, ResetRunsAfterTheConnectionTest)
{
    sim::TFakeFPConnector connector(instance->FPConnectorInputFileName, instance->FPConnectorOutputFileName);
    auto form = Open();
    messages.SetNextAnswer(mrYes);
    form->bbReset->click();
    const auto requests = connector.Requests();
    // The reset is sent after a good status request. The first line is "LP" (4C 50), the second is
    // "T" (54) with "c" (63) as its second field.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(sim::TFakeFPConnector::CommandLines(requests[0]), std::vector<std::string>{"1BB04C501BB3"});
    EXPECT_EQ(sim::TFakeFPConnector::CommandLines(requests[1]), std::vector<std::string>{"1BB054" "1BB1" "63" "1BB3"});
    ASSERT_FALSE(messages.Requests().empty());
    EXPECT_EQ(messages.Requests().back().Msg, "Zařízení bylo resetováno.");

    sim::TFakeFPConnectorBehaviour refuse;
    // Index 0 fails the first command of a request. The connection test is therefore refused, and
    // the message reports that instead of a finished reset.
    refuse.failCommand = 0;
    connector.SetBehaviour(refuse);
    messages.SetNextAnswer(mrYes);
    form->bbReset->click();
    // FPConnector's files and the printer's refusal.
    const std::string& shown = messages.Requests().back().Msg;
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(shown.rfind("Test spojení proběhl neúspěšně.\nSoubory FPConnectoru: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("fpc_req.txt (požadavek)"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nTiskárna není připravena: "), std::string::npos) << shown;
}

TEST_F(FPT88Dialogs, IdentificationUsesTheEditedPaths)
{
    fs::create_directories(Path("other"));
    // The fake connector listens in "other" while the configured instance still names "fpc". The
    // request arrives only if the button uses the paths in the fields.
    sim::TFakeFPConnector connector(Path("other/fpc_req.txt"), Path("other/fpc_resp.txt"));
    auto form = Open();
    form->ebFpcReqTxt->setText(QString::fromStdString(Path("other/fpc_req.txt")));
    form->ebFpcRespTxt->setText(QString::fromStdString(Path("other/fpc_resp.txt")));
    form->bbTest->click();
    EXPECT_EQ(connector.Requests().size(), 1u);
    ASSERT_FALSE(messages.Requests().empty());
    EXPECT_EQ(messages.Requests().back().Msg, "Identifikace proběhla úspěšně.");
}

// A folder typed where FPConnector's file belongs is said at once and never
// written to or deleted, whichever of the two fields names it.
TEST_F(FPT88Dialogs, IdentificationNeverDeletesAFolderTypedIntoAPath)
{
    // The first case has a separator at its end and the second has none, so a folder must be
    // recognised in both spellings. "%s" stands for the temporary folder, whose name is not known
    // until the test runs.
    struct Case {
        const char* request;
        const char* answer;
        const char* reason;
    } cases[] = {
        {"prázdna žiadosť/", "fpc/fpc_resp.txt",
         "Položka „Cesta fpc_req.txt“ uvádí složku %s/prázdna žiadosť/, ne soubor."},
        {"fpc/fpc_req.txt", "prázdna odpoveď", "Položka „Cesta fpc_resp.txt“ uvádí složku %s/prázdna odpoveď, ne soubor."},
    };
    fs::create_directories(Path("prázdna žiadosť"));
    // The folders are left empty on purpose: removing a path can delete an empty folder, whereas a
    // filled one would resist and hide the mistake.
    fs::create_directories(Path("prázdna odpoveď"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // This inner recorder starts empty in each round and receives that round's messages, so
        // the count below is per case.
        TScriptedMessDlg shown;
        auto form = Open();
        form->ebFpcReqTxt->setText(QString::fromStdString(Path(c.request)));
        form->ebFpcRespTxt->setText(QString::fromStdString(Path(c.answer)));
        form->bbTest->click();
        EXPECT_TRUE(fs::is_directory(Path("prázdna žiadosť")));
        EXPECT_TRUE(fs::is_directory(Path("prázdna odpoveď")));
        EXPECT_TRUE(fs::is_empty(Path("prázdna žiadosť")));
        ASSERT_EQ(shown.Requests().size(), 1u);
        std::string reason = c.reason;
        reason.replace(reason.find("%s"), 2, dir.path().toStdString());
        const std::string& text = shown.Requests()[0].Msg;
        // The reason is the last line of the message. If there were no LF, npos + 1 would wrap to
        // 0 and the whole text would be compared.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), reason) << text;
    }
}

TEST_F(FPT88Dialogs, ReadOnlyDialogOffersNoServiceButtons)
{
    TFPT88InstanceForm form;
    // The second argument makes the form read-only. Init alone disables the buttons, with no
    // instance loaded.
    form.Init(nullptr, true, cfg.get());
    EXPECT_FALSE(form.bbTest->isEnabled());
    EXPECT_FALSE(form.bbReset->isEnabled());
    EXPECT_FALSE(form.bbOK()->isEnabled());
}

}  // namespace
