// The PegasFM06 device dialog offscreen: fields into the edit copy and back,
// the VAT level switches, the note mode lists, the folder buttons, the check
// before OK, the tender dialogs, and identification and reset against the
// fake PegasServer.
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/ui/PegasFM06Dialogs.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "sim/FakePegasServer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Fixture with a configuration holding one PegasFM06 instance whose folders lie in a temporary
// directory. Tests change `instance` first, then call Open(), because the dialog shows what Load()
// takes over at that moment.
class PegasDialogs : public testing::Test {
protected:
    PegasDialogs()
    {
        RegisterPegasFM06Family();
        // FactoryAndPages asks CreateInstanceForm for the form by its device kind alone, so the
        // registration has to come before any test body.
        RegisterPegasFM06Dialogs();
        for (const char* sub : {"tmp", "in", "out"})
            fs::create_directories(Path(sub));
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        // The configuration names an archive folder that the loop above does not create; archiving
        // is switched off to match.
        cfg->machine().SetArchive(false);
        // The configuration takes ownership through the unique_ptr. The cast back is sound because
        // the object was created as this type in the same statement.
        auto* added = cfg->hwInstances().Add(std::make_unique<TLumoPegasFM06HwInstance>(cfg.get()));
        instance = static_cast<TLumoPegasFM06HwInstance*>(added);
        // The defaults come first, so that they cannot overwrite the id, folders and wait time set
        // below.
        instance->SetDefaults();
        instance->SetId("PEG");
        instance->SetActive(true);
        instance->PegasServerInputFileDir = Path("in");
        instance->PegasServerOutputFileDir = Path("out");
        instance->responseWaitTime = 5000;
    }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    // Opens the dialog for editing the existing instance: Init() first, then Load(). The form
    // edits its own copy, so `instance` keeps its values whatever a test types or clicks.
    std::unique_ptr<TPegasFM06InstanceForm> Open()
    {
        auto form = std::make_unique<TPegasFM06InstanceForm>();
        form->Init(nullptr, false, cfg.get());
        form->Load(instance, *instance);
        return form;
    }
    static QStringList Items(const QComboBox& box)
    {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
    }

    // Declared first and therefore destroyed last: the folders outlive the configuration that
    // points into them.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    // Not owned; valid as long as `cfg` holds the instance.
    TLumoPegasFM06HwInstance* instance = nullptr;
    // Records the message boxes and answers them from the test, so that no box waits for a user.
    TScriptedMessDlg messages;
};

TEST_F(PegasDialogs, FactoryAndPages)
{
    auto created = CreateInstanceForm(LumoHw::PegasFM06);
    ASSERT_NE(dynamic_cast<TPegasFM06InstanceForm*>(created.get()), nullptr);
    auto form = Open();
    QStringList pages;
    for (int i = 0; i < form->PageControlMain()->count(); ++i)
        pages << form->PageControlMain()->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Obecné", "Připojení", "DPH", "Platidla", "Zaokrouhlování", "Display", "Jiné"}));
    // The form is never shown, so isVisible() would be false for every child. isVisibleTo() tells
    // whether the label would appear together with the form.
    EXPECT_FALSE(form->lblVisualStyles()->isVisibleTo(form.get()));
}

TEST_F(PegasDialogs, FieldsLoadAndStoreBack)
{
    instance->deviceNo = 7;
    instance->zxReportSubType = 3;
    instance->displayType = 1;
    instance->grafickaPatickaType = 5;
    instance->paymentItemPrefix = "FA";
    auto form = Open();
    EXPECT_EQ(form->enDeviceNo->GetAsInteger(), 7);
    EXPECT_EQ(form->cbZXReportSubType->currentText(), "povinné údaje");
    EXPECT_EQ(form->cbDisplayType->currentText(), "DiYPOS");
    EXPECT_EQ(form->cbGrafickaPaticka->currentText(), "5");
    EXPECT_EQ(form->enVatLevelRate[0]->GetValue(), 20.0L);

    // The edit array counts from 0 and Level() from 1, so index 2 here is Level(3) in the check
    // below.
    form->enVatLevelRate[2]->SetValue(20.0L);
    form->enResponseWait->SetAsInteger(1234);
    form->cbADrO->setCurrentIndex(1);
    // Qt emits activated() only when a user picks an entry, not on setCurrentIndex(), so the test
    // emits it to reach the form's handling of a choice.
    emit form->cbADrO->activated(1);
    form->ChBSaleTrainingModeActive->click();
    TLumoPegasFM06HwInstance target(cfg.get());
    form->Store(target);
    EXPECT_EQ(target.deviceNo, 7);
    // Currency keeps four decimals in its raw value: 20.0 becomes 20 * 10000 = 200000.
    EXPECT_EQ(target.vatSetup.Level(3).rate, Currency::fromRaw(200000));
    EXPECT_EQ(target.responseWaitTime, 1234);
    EXPECT_EQ(target.defaultDrawer, 1);
    EXPECT_TRUE(target.saleTrainingModeActive);
    // Fields the test did not touch in the dialog must also arrive in the target, not only the
    // edited ones.
    EXPECT_EQ(target.zxReportSubType, 3);
    EXPECT_EQ(target.grafickaPatickaType, 5);
    EXPECT_EQ(target.paymentItemPrefix, "FA");
    EXPECT_EQ(target.paymentsSetup.Count(), 16);
    // Store() writes to the object it is given; the loaded instance still has the fixture's 5000,
    // not 1234.
    EXPECT_EQ(instance->responseWaitTime, 5000);
}

TEST_F(PegasDialogs, LevelSwitchEnablesItsRate)
{
    auto form = Open();
    EXPECT_FALSE(form->enVatLevelRate[3]->isEnabled());
    form->chbVatLevelActive[3]->click();
    EXPECT_TRUE(form->enVatLevelRate[3]->isEnabled());
    // The click changes the edit copy at once, before any Store().
    EXPECT_EQ(form->EditCopyPegas()->vatSetup.Level(4).flag, PegasFM06VatFlag::Active);
    form->chbVatLevelActive[0]->click();
    EXPECT_FALSE(form->enVatLevelRate[0]->isEnabled());
    TLumoPegasFM06HwInstance target(cfg.get());
    form->Store(target);
    EXPECT_EQ(target.vatSetup.Level(1).flag, PegasFM06VatFlag::Inactive);
    EXPECT_EQ(target.vatSetup.Level(4).flag, PegasFM06VatFlag::Active);
}

TEST_F(PegasDialogs, NoteModeLists)
{
    auto form = Open();
    EXPECT_EQ(Items(*form->CbNotePrintMode), (QStringList{"netisknout", "jednoduchý tisk"}));
    EXPECT_EQ(Items(*form->CbItemNotePrintMode), (QStringList{"netisknout", "jednoduchý tisk", "tisk se zalomením"}));
}

// The list for notePrintMode has entries for two modes only, so a stored 2 cannot be shown.
// Storing without a choice must keep the 2 and not write the empty selection's -1 or a first
// entry.
TEST_F(PegasDialogs, NoteModeWithoutAnEntryIsKept)
{
    instance->notePrintMode = 2;
    auto form = Open();
    EXPECT_EQ(form->CbNotePrintMode->currentIndex(), -1);
    TLumoPegasFM06HwInstance target(cfg.get());
    form->Store(target);
    EXPECT_EQ(target.notePrintMode, 2);
    // Chosen by the user, it changes.
    form->CbNotePrintMode->setCurrentIndex(1);
    emit form->CbNotePrintMode->activated(1);
    form->Store(target);
    EXPECT_EQ(target.notePrintMode, 1);
}

TEST_F(PegasDialogs, ChosenFolderGetsOneTrailingSeparator)
{
    auto form = Open();
    std::string caption;
    // Replaces the folder picker, so no window opens. Its first argument is the caption, here the
    // folder currently set.
    form->ChooseFolder = [&](const std::string& c, const std::string&) {
        caption = c;
        return std::string("/srv/pegas/in");
    };
    form->btnPgSrvReqTxt->click();
    EXPECT_EQ(caption, Path("in"));
    EXPECT_EQ(form->ebPgSrvReqTxt->text(), "/srv/pegas/in/");
    EXPECT_EQ(form->EditCopyPegas()->PegasServerInputFileDir, "/srv/pegas/in/");
    // This answer already ends with a separator, and no second one may be added.
    form->ChooseFolder = [](const std::string&, const std::string&) { return std::string("/srv/pegas/out/"); };
    form->btnPgSrvRespTxt->click();
    EXPECT_EQ(form->ebPgSrvRespTxt->text(), "/srv/pegas/out/");
    // An empty answer means nothing was chosen: the former folder stays, and the empty text must
    // not turn into a lone "/".
    form->ChooseFolder = [](const std::string&, const std::string&) { return std::string(); };
    form->btnPgSrvRespTxt->click();
    EXPECT_EQ(form->ebPgSrvRespTxt->text(), "/srv/pegas/out/");
}

// A double click on a folder edit does what its "···" button does.
TEST_F(PegasDialogs, DoubleClickOnAFolderChoosesIt)
{
    auto form = Open();
    std::vector<std::string> asked;
    form->ChooseFolder = [&](const std::string& c, const std::string&) {
        asked.push_back(c);
        // The answer carries the number of the call, so the checks below can tell which edit
        // received which folder: 1 for the request folder, 2 for the response folder.
        return std::string("/srv/pokladňa/" + std::to_string(asked.size()));
    };
    QTest::mouseDClick(form->ebPgSrvReqTxt, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(form->ebPgSrvRespTxt, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(asked, (std::vector<std::string>{Path("in"), Path("out")}));
    EXPECT_EQ(form->EditCopyPegas()->PegasServerInputFileDir, "/srv/pokladňa/1/");
    EXPECT_EQ(form->ebPgSrvRespTxt->text(), QStringLiteral("/srv/pokladňa/2/"));
}

TEST_F(PegasDialogs, NewInstanceWithoutFoldersCannotBeStored)
{
    TLumoPegasFM06HwInstance fresh(cfg.get());
    fresh.SetDefaults();
    fresh.SetId("NEW");
    TPegasFM06InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    // No existing instance is passed, only the values to start from, as for a newly added device.
    form.Load(nullptr, fresh);
    form.bbOK()->click();
    // A refused OK leaves the dialog open with its result unset; the same form is then completed
    // and accepted below.
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    form.ebPgSrvReqTxt->setText(QString::fromStdString(Path("in")));
    form.ebPgSrvRespTxt->setText(QString::fromStdString(Path("out")));
    form.bbOK()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// The rounding of a tender is the item's rounding: its controls are named so.
TEST_F(PegasDialogs, TenderRoundingControlsAreNamedForTheItem)
{
    TPegasFM06PaymentForm tender;
    EXPECT_EQ(tender.findChild<QWidget*>("enItemRoundMinimal"), tender.roundEdits.minimal);
    EXPECT_EQ(tender.findChild<QWidget*>("enItemRoundUpBorder"), tender.roundEdits.upBorder);
    EXPECT_EQ(tender.findChild<QWidget*>("chbItemRoundUpBorderInclude"), tender.roundEdits.include);
    // findChild() searches by object name, so null shows that no control answers to the name
    // without "Item".
    EXPECT_EQ(tender.findChild<QWidget*>("enRoundMinimal"), nullptr);
}

TEST_F(PegasDialogs, PrimaryTenderEditedComesFirst)
{
    auto form = Open();
    TPegasFM06PaymentsForm payments;
    // The tender list works on the instance form's edit copy, which is why the result is read from
    // there below.
    payments.Open(nullptr, false, form->EditCopyPegas(), cfg.get());
    ASSERT_EQ(payments.gridPayments->count(), 16);
    EXPECT_EQ(payments.gridPayments->item(15)->text(), "Hotovost (primární)");
    TScriptedModalRunner dialogs;
    // Queued before the click, because bbEdit opens the tender dialog modally and the click
    // returns only after this step has closed it.
    dialogs.Then([](QDialog& dialog) {
        auto& tender = dynamic_cast<TPegasFM06PaymentForm&>(dialog);
        EXPECT_FALSE(tender.cbID->isEnabled());
        EXPECT_EQ(tender.cbID->currentText(), "16 (primární)");
        // The blank middle line is kept as an empty symbol, so three lines give three entries.
        tender.mePOSASymbols->setPlainText("EUR\n\nCASH");
        tender.roundEdits.minimal->SetValue(0.05L);
        return int(QDialog::Accepted);
    });
    payments.gridPayments->setCurrentRow(15);
    payments.bbEdit->click();
    EXPECT_TRUE(dialogs.AllUsed());
    // The edited primary tender has moved from row 15 to the front. It is displayed as 16 but
    // stored with code 0.
    const auto& first = form->EditCopyPegas()->paymentsSetup.Items(0);
    EXPECT_EQ(first.Code, 0);
    EXPECT_EQ(first.Symbols, (std::vector<std::string>{"EUR", "", "CASH"}));
    // 0.05 with four decimals is raw 500.
    EXPECT_EQ(first.Round.minimal, Currency::fromRaw(500));
    EXPECT_EQ(payments.gridPayments->item(0)->text(), "Hotovost (primární)");
}

TEST_F(PegasDialogs, ResetAnsweredNoSendsNothing)
{
    sim::TFakePegasServer server(Path("in"), Path("out"));
    auto form = Open();
    // The answer must be set before the click, since the question is asked while the click is
    // being handled.
    messages.SetNextAnswer(mrNo);
    form->bbReset->click();
    EXPECT_TRUE(server.Scripts().empty());
}

TEST_F(PegasDialogs, ResetAfterTheConnectionTest)
{
    sim::TFakePegasServer server(Path("in"), Path("out"));
    auto form = Open();
    messages.SetNextAnswer(mrYes);
    form->bbReset->click();
    // The order matters: the connection test's query goes out first, and the reset command follows
    // only once that has succeeded.
    EXPECT_EQ(server.Scripts(), (std::vector<std::string>{"getVariable:E31", "destroyParagon:1,"}));
    ASSERT_FALSE(messages.Requests().empty());
    EXPECT_EQ(messages.Requests().back().Msg, "Zařízení bylo resetováno.");

    sim::TFakePegasBehaviour refuse;
    refuse.failLine = 0;
    refuse.failCode = 52;
    server.SetBehaviour(refuse);
    messages.SetNextAnswer(mrYes);
    form->bbReset->click();
    // PegasServer's folders and the printer's refusal.
    const std::string& shown = messages.Requests().back().Msg;
    // rfind() with position 0 can match only at the start, so this checks the beginning of the
    // message.
    EXPECT_EQ(shown.rfind("Test spojení proběhl neúspěšně.\nSložky PegasServeru: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("\nTiskárna není připravena: Cmd(1/1)=52"), std::string::npos) << shown;
}

TEST_F(PegasDialogs, IdentificationUsesTheEditedFolders)
{
    fs::create_directories(Path("in2"));
    fs::create_directories(Path("out2"));
    // The fake server watches only the second pair of folders. The instance still names the first
    // pair, so an answer proves that the test button used the edited, not yet stored paths.
    sim::TFakePegasServer server(Path("in2"), Path("out2"));
    auto form = Open();
    form->ebPgSrvReqTxt->setText(QString::fromStdString(Path("in2")));
    form->ebPgSrvRespTxt->setText(QString::fromStdString(Path("out2")));
    form->bbTest->click();
    EXPECT_EQ(server.Scripts().size(), 1u);
    ASSERT_FALSE(messages.Requests().empty());
    EXPECT_EQ(messages.Requests().back().Msg, "Identifikace proběhla úspěšně.");
}

TEST_F(PegasDialogs, ReadOnlyDialogOffersNoServiceButtons)
{
    TPegasFM06InstanceForm form;
    // The second argument makes the form read-only. The buttons are already disabled after Init(),
    // without any Load().
    form.Init(nullptr, true, cfg.get());
    EXPECT_FALSE(form.bbTest->isEnabled());
    EXPECT_FALSE(form.bbReset->isEnabled());
    EXPECT_FALSE(form.bbOK()->isEnabled());
}

}  // namespace
