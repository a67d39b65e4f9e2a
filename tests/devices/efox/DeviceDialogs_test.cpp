// The EFox device dialogs offscreen: every field loaded into the edit copy
// and stored back, the pages and buttons each mode shows, the tender list
// and tender dialog, and the service functions against the fake VeriFi.
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/ui/EFoxDialogs.h"
#include "devices/efox/ui/FormEFoxInstance.h"
#include "devices/efox/ui/FormEFoxPayments.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/GMessDlg.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Builds an amount from its raw value with four decimals, so 195000 stands for 19.5.
Currency Raw(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

// Serialises the whole instance, so that two instances can be compared in all their saved fields
// at once. The id is part of the output and must be equal before comparing.
std::string Saved(const TLumoEFoxHwInstance& instance)
{
    platform::XmlDocument document;
    auto root = document.createRoot("instance");
    instance.SaveToXml(document, root);
    return document.saveToBytes();
}

// Each test gets its own temporary directory, configuration and recorder of message boxes. The
// dialogs run the fake VeriFi, which a test steers through files in the verifi directory.
class Dialogs : public testing::Test {
protected:
    Dialogs()
    {
        RegisterEFoxFamily();
        RegisterEFoxDialogs();
        for (const char* sub : {"tmp", "verifi"})
            fs::create_directories(Path(sub));
        // Set before any dialog starts the fake, which inherits the variable from this process.
        // Steer writes into the same directory.
        setenv("FAKE_VERIFI_DIR", Path("verifi").c_str(), 1);
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"), Path("archive"));
        cfg->machine().SetArchive(false);
    }
    // The directory goes away with the fixture, so the variable must not keep pointing to it for
    // later tests.
    ~Dialogs() override { unsetenv("FAKE_VERIFI_DIR"); }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    // Creates an instance owned by cfg and returns a reference to it. The cast holds because the
    // object handed over is of exactly this type.
    TLumoEFoxHwInstance& Add(const std::string& id)
    {
        auto* instance =
            static_cast<TLumoEFoxHwInstance*>(cfg->hwInstances().Add(std::make_unique<TLumoEFoxHwInstance>(cfg.get())));
        // Has to come first, or the defaults could overwrite the id, the active flag and the
        // program path set below.
        instance->SetDefaults();
        instance->SetId(id);
        instance->SetActive(true);
        instance->verifiFileName = FAKE_VERIFI;
        return *instance;
    }
    // Init comes before Load, as the form needs the configuration and the read-only state first.
    // Edits then go to the form's own copy, reached through Copy(), and leave the instance alone
    // until Store.
    std::unique_ptr<TEFoxInstanceForm> Open(TLumoEFoxHwInstance& instance, bool readOnly = false)
    {
        auto form = std::make_unique<TEFoxInstanceForm>();
        form->Init(nullptr, readOnly, cfg.get());
        form->Load(&instance, instance);
        return form;
    }
    // Puts a steering file where the fake looks for it. A file named fail_ plus a command makes
    // that command fail, with content such as "1 chyba" giving the error number and its text;
    // property_ plus a name sets the value the fake answers.
    void Steer(const std::string& name, const std::string& content = {})
    {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the next dialog call.
        std::ofstream(Path("verifi/" + name)) << content;
    }
    // Returns the texts of all messages since the start of the test, oldest first. Tests with
    // several steps therefore look at the last one or count them.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& request : messages.Requests())
            texts.push_back(request.Msg);
        return texts;
    }

    // Declared first and so destroyed last: the directory is still there while cfg is torn down.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    // Records each message box and supplies the answer, so no test waits for a user. An answer
    // must be set before the click that asks.
    TScriptedMessDlg messages;
};

// Distinct values in every field the dialog edits.
void Fill(TLumoEFoxHwInstance& i)
{
    i.commMode = EFoxCommMode::ProFis;
    i.comPort = 7;
    i.comPortSpeed = devstack::SerialSpeed::B57600;
    i.comPortRsWait = 1234;
    i.comPortLifetime = 4321;
    // Levels count from 1 while the dialog's arrays count from 0, so level 6 is shown by
    // enVatRate[5].
    i.vatSetup.Level(3)->flag = EFoxVatFlag::NonTaxable;
    i.vatSetup.Level(3)->rate = Raw(55000);
    i.vatSetup.Level(6)->flag = EFoxVatFlag::ReturnablePackages;
    i.vatSetup.Level(6)->rate = Raw(12345);
    i.itemRound.minimal = Raw(500);
    i.itemRound.upBorder = Raw(250);
    i.itemRound.upBorderIncl = false;
    i.itemQuantityRoundActive = false;
    i.itemQuantityRound.minimal = Raw(100);
    i.ExportClearEJAfterZReport = false;
    i.defaultDrawer = 1;
    i.autoDrawerOpening = true;
    i.nonFiscalLineLength = 42;
    i.notePrintMode = 2;
    i.itemNotePrintMode = 1;
    // Creates the registered tenders as well as setting their number; assigning
    // regPaymentsMaxCount alone would only change the number.
    i.SetRegPaymentsMaxCount(2);
    auto& card = i.paymentsSetup.Add(std::make_unique<TLumoEFoxPaymentsSetupItem>());
    card.Code = 3;
    card.Name = "Karta";
    card.Symbols = {"KARTA"};
}

TEST_F(Dialogs, EveryFieldIsLoadedAndStoredBack)
{
    auto& source = Add("PRN1");
    Fill(source);
    // Set differently from the target below, to show that Store does not carry this flag over.
    source.comPortLifetimeLogActive = true;
    auto form = Open(source);
    EXPECT_EQ(form->cbComPort->currentText(), "COM7");
    EXPECT_EQ(form->cbCPSpeed->currentText(), "57600");
    EXPECT_EQ(form->NtbCommSetup->currentWidget(), form->proFisPage);
    EXPECT_FALSE(form->CbNotePrintMode->isHidden());
    // Level 6 is flagged as returnable packages, which hides its rate. The rate must still be
    // stored, and the comparison of the saved instances at the end covers it.
    EXPECT_TRUE(form->enVatRate[5]->isHidden());
    // The quantity rounding is switched off, so its fields are disabled, yet their values have to
    // survive the round trip as well.
    EXPECT_FALSE(form->enQuantityRoundMinimal->isEnabled());
    // Counts the pages from tsCommon to the last one, so pages placed in front of it do not
    // matter.
    EXPECT_EQ(form->PageControlMain()->count() - form->PageControlMain()->indexOf(form->tsCommon()), 7);

    auto& target = Add("PRN2");
    target.comPortLifetimeLogActive = false;
    form->Store(target);
    // The id and the log flag are aligned by hand, so any difference left in the saved bytes is a
    // field that Load or Store lost.
    target.SetId("PRN1");
    EXPECT_FALSE(target.comPortLifetimeLogActive);
    target.comPortLifetimeLogActive = true;
    EXPECT_EQ(Saved(target), Saved(source));
}

TEST_F(Dialogs, ChangesReachTheEditCopyAtOnce)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    form->CbCommMode->setCurrentIndex(1);
    EXPECT_EQ(form->Copy()->commMode, EFoxCommMode::ProFis);
    EXPECT_EQ(form->NtbCommSetup->currentWidget(), form->proFisPage);
    // The first combo box edits level 1. Choosing returnable packages hides the rate but does not
    // clear it: the copy still holds 200000, which is 20.
    form->cbVatFlag[0]->setCurrentIndex(2);
    EXPECT_EQ(form->Copy()->vatSetup.Level(1)->flag, EFoxVatFlag::ReturnablePackages);
    EXPECT_TRUE(form->enVatRate[0]->isHidden());
    EXPECT_EQ(form->Copy()->vatSetup.Level(1)->rate, Raw(200000));
    form->enVatRate[1]->SetValue(19.5L);
    EXPECT_EQ(form->Copy()->vatSetup.Level(2)->rate, Raw(195000));
    form->chbAutoDrawerOpening->setChecked(true);
    EXPECT_TRUE(form->Copy()->autoDrawerOpening);
    // Only the copy has changed, so leaving the dialog without storing loses nothing of the
    // original.
    EXPECT_FALSE(source.autoDrawerOpening);
    // Back from ProFis, the note print mode is hidden again, as it is only offered in that mode.
    form->CbCommMode->setCurrentIndex(0);
    EXPECT_TRUE(form->CbNotePrintMode->isHidden());
}

TEST_F(Dialogs, ReadOnlyDisablesOkAndTheDeviceButtons)
{
    auto& source = Add("PRN1");
    // With an empty list the edit button is disabled in any case, so a tender is needed to show
    // that read-only mode still lets the user open one.
    source.paymentsSetup.Add(std::make_unique<TLumoEFoxPaymentsSetupItem>()).Code = 2;
    auto form = Open(source, true);
    // The element type is spelled out because the pointers are of different widget classes and
    // could not be deduced as one type.
    for (QWidget* widget : std::initializer_list<QWidget*>{form->bbOK(), form->bbTest, form->bbReset, form->bbExportTxt,
                                                          form->bbClearBin, form->bbReadTrainingMode,
                                                          form->btnPaymentsRegistrationRead})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
    TEFoxPaymentsForm list;
    list.Init(nullptr, true, cfg.get(), form->Copy());
    EXPECT_FALSE(list.btnAdd->isEnabled());
    EXPECT_FALSE(list.btnDelete->isEnabled());
    EXPECT_TRUE(list.btnEdit->isEnabled());
    TEFoxPaymentForm tender;
    tender.Init(nullptr, true, cfg.get());
    EXPECT_FALSE(tender.bbOK->isEnabled());
    EXPECT_FALSE(tender.btnPaymentTypeRead->isEnabled());
}

TEST_F(Dialogs, OkIsRefusedWithTheReasons)
{
    auto& source = Add("PRN1");
    // The directory does not exist, so the path check fails. No primary tender is defined either,
    // and both reasons have to appear in one message instead of the check stopping at the first.
    source.verifiFileName = Path("missing/VeriFi.exe");
    auto form = Open(source);
    form->bbOKClick();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    EXPECT_NE(messages.Requests()[0].DetailMsg.find("- korektně zadefinovány cesty ke komunikačnímu programu (VeriFi.exe)"),
              std::string::npos);
    EXPECT_NE(messages.Requests()[0].DetailMsg.find("- zadefinováno primárrní platidlo."), std::string::npos);
}

TEST_F(Dialogs, TenderButtonWaitsForTheRegistrationMode)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    // Until the printer's mode is read, the form cannot know which tender list applies, so the
    // list stays locked and the mode's combo box hidden.
    EXPECT_FALSE(form->RegistrationModeKnown());
    EXPECT_FALSE(form->btnPayments->isEnabled());
    EXPECT_TRUE(form->cbPaymentsRegistration->isHidden());
    form->btnPaymentsRegistrationReadClick();
    EXPECT_TRUE(form->RegistrationModeKnown());
    EXPECT_EQ(form->DeviceRegistrationMode(), EFoxPaymentsRegMode::NonReg);
    EXPECT_TRUE(form->btnPayments->isEnabled());
    EXPECT_FALSE(form->cbPaymentsRegistration->isHidden());
    // The chosen mode now differs from the one read from the printer, which locks the tender list
    // again until the choice is written.
    form->cbPaymentsRegistration->setCurrentIndex(1);
    EXPECT_FALSE(form->btnPayments->isEnabled());
}

TEST_F(Dialogs, FailedRegistrationReadLeavesNonRegistering)
{
    auto& source = Add("PRN1");
    // Starts as registering, so that the non-registering mode found below can only come from the
    // failed read.
    source.paymentsRegMode = EFoxPaymentsRegMode::Reg;
    auto form = Open(source);
    Steer("fail_FS_CMND_GET_PROPERTY", "1 chyba");
    form->btnPaymentsRegistrationReadClick();
    // A failed read also counts as known, otherwise the tender button would stay locked.
    EXPECT_TRUE(form->RegistrationModeKnown());
    EXPECT_EQ(form->Copy()->paymentsRegMode, EFoxPaymentsRegMode::NonReg);
    EXPECT_TRUE(form->btnPayments->isEnabled());
}

TEST_F(Dialogs, WritingRegistrationReadsTheRegisteredTenders)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    form->btnPaymentsRegistrationReadClick();
    form->cbPaymentsRegistration->setCurrentIndex(1);
    form->btnPaymentsRegistrationWriteClick();
    EXPECT_EQ(form->DeviceRegistrationMode(), EFoxPaymentsRegMode::Reg);
    EXPECT_TRUE(form->btnPayments->isEnabled());
    // Successful writing of the mode also fetches the tenders: the fake reports four, and their
    // names replace the local ones.
    auto& registered = form->Copy()->paymentsRegSetup;
    ASSERT_EQ(registered.Count(), 4);
    EXPECT_EQ(registered.Items(0).Name, "Platidlo 1");
    EXPECT_EQ(registered.Items(3).Name, "Platidlo 4");
    EXPECT_EQ(form->Copy()->regPaymentsMaxCount, 4);

    // The second write is refused. The message shows only the text after the error number, so "7
    // Zapis odmietnuty" ends as "Zapis odmietnuty".
    Steer("fail_FS_CMND_SET_PROPERTY", "7 Zapis odmietnuty");
    form->btnPaymentsRegistrationWriteClick();
    ASSERT_FALSE(messages.Requests().empty());
    EXPECT_EQ(messages.Requests().back().Msg, "Komunikace proběhla neúspěšně.\nZapis odmietnuty");
    EXPECT_EQ(messages.Requests().back().Type, mltWarning);
}

TEST_F(Dialogs, ACorruptTenderCountIsShownAndCreatesNoTenders)
{
    int printer = 0;
    // One count is far too large and one is negative. Both are valid numbers, so converting the
    // text does not stop them and the range has to be checked.
    for (const std::string corrupt : {"2000000000", "-1"}) {
        SCOPED_TRACE(corrupt);
        // A new instance for each pass, so nothing is left over from the previous count.
        auto& source = Add("PRN" + std::to_string(++printer));
        auto form = Open(source);
        form->btnPaymentsRegistrationReadClick();
        Steer("property_NumPayments", corrupt);
        form->cbPaymentsRegistration->setCurrentIndex(1);
        form->btnPaymentsRegistrationWriteClick();
        // The mode was written before the count was read, so it stays Reg while the tender list
        // stays empty.
        EXPECT_EQ(form->DeviceRegistrationMode(), EFoxPaymentsRegMode::Reg);
        EXPECT_EQ(form->Copy()->regPaymentsMaxCount, 0);
        EXPECT_TRUE(form->Copy()->paymentsRegSetup.Empty());
        ASSERT_FALSE(messages.Requests().empty());
        EXPECT_EQ(messages.Requests().back().Msg.rfind("Komunikace proběhla neúspěšně.\n", 0), 0u);
        EXPECT_NE(messages.Requests().back().Msg.find(corrupt + " (odpoveď tlačiarne NumPayments)"),
                  std::string::npos)
            << messages.Requests().back().Msg;
    }
}

TEST_F(Dialogs, ServiceFunctionsTellTheirOutcome)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    // The first argument chooses between exporting and clearing, the second between the binary and
    // the text journal: true, false exports the text one and false, true clears the binary one.
    form->JournalClick(true, false);
    form->JournalClick(false, true);
    // Placed after two successful calls, so only the third one fails. Its message sends the user
    // to a technician and leaves out the text "nie".
    Steer("fail_FS_CMND_EXPORT_JOURNAL", "505 nie");
    form->JournalClick(true, true);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"TXT žurnál byl uložený.", "BIN paměť byla uvolněna.",
                                                   "BIN žurnál nebyl uložený. Volejte servisního technika."}));

    messages.SetNextAnswer(mrNo);
    form->bbResetClick();
    // Three outcomes and the question itself make four. After No there is no fifth message, so
    // nothing was reset.
    EXPECT_EQ(Messages().size(), 4u);
    messages.SetNextAnswer(mrYes);
    form->bbResetClick();
    EXPECT_EQ(Messages().back(), "Zařízení bylo resetováno.");
}

TEST_F(Dialogs, TrainingModeIsReadThenWritten)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    EXPECT_TRUE(form->cbTrainingMode->isHidden());
    form->bbReadTrainingModeClick();
    EXPECT_FALSE(form->cbTrainingMode->isHidden());
    EXPECT_EQ(form->cbTrainingMode->currentText(), "neaktivní");
    form->cbTrainingMode->setCurrentIndex(1);
    form->bbWriteTrainingModeClick();
    EXPECT_EQ(Messages().back(), "Komunikace proběhla úspěšně.");
    // The fake leaves this file when the mode reaches it, which shows that the write arrived and
    // not only that the dialog reported success.
    EXPECT_TRUE(fs::exists(Path("verifi/training")));
}

// A printer that answers: the identification says so, then the
// registration mode is read.
TEST_F(Dialogs, IdentificationSaysItSucceededAndReadsTheRegistrationMode)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    // Clicks the real button, so the connection from the button to its handler is tested too.
    form->bbTest->click();
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages()[0], "Identifikace proběhla úspěšně.");
    EXPECT_TRUE(form->RegistrationModeKnown());
}

TEST_F(Dialogs, FailedConnectionTestStopsTheFunction)
{
    auto& source = Add("PRN1");
    auto form = Open(source);
    // Only the property query fails, not the journal export. The connection test uses that query,
    // so the single message below shows that the export was not attempted.
    Steer("fail_FS_CMND_GET_PROPERTY", "1 nic");
    form->JournalClick(true, false);
    // What was tested and why it failed.
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Test spojení proběhl neúspěšně.\nProgram VeriFi: ", 0), 0u) << Messages()[0];
    // The steering text "1 nic" comes back as text and then number: "nic (1)".
    EXPECT_NE(Messages()[0].find("\nTiskárna není připravena: nic (1)."), std::string::npos) << Messages()[0];
}

TEST_F(Dialogs, TenderListAddsEditsAndRemoves)
{
    auto& source = Add("PRN1");
    // Emptied so that the first tender added has code 0 and is offered as the primary one.
    source.paymentsSetup.Clear();
    TEFoxPaymentsForm list;
    list.Init(nullptr, false, cfg.get(), &source);
    EXPECT_FALSE(list.btnEdit->isEnabled());
    TScriptedModalRunner runner;
    // Each Then queues one step that plays the user for the next modal dialog, so it must be
    // queued before the click that opens it.
    runner.Then([](QDialog& dialog) {
        auto& form = static_cast<TEFoxPaymentForm&>(dialog);
        EXPECT_TRUE(form.chbPrimary->isChecked());
        form.ebSymbol->setText("Hotovosť");
        // Each line of the text field becomes one symbol.
        form.mePOSASymbols->setPlainText("EUR\nHOTOVOST");
        return QDialog::Accepted;
    });
    list.btnAddClick();
    runner.Then([](QDialog& dialog) {
        auto& form = static_cast<TEFoxPaymentForm&>(dialog);
        // Code 0 is taken, so the dialog offers 1, and the tender is not primary.
        EXPECT_EQ(NumEditValue(*form.enId), 1);
        EXPECT_FALSE(form.chbPrimary->isChecked());
        form.ebSymbol->setText("Karta");
        return QDialog::Accepted;
    });
    list.btnAddClick();
    ASSERT_EQ(source.paymentsSetup.Count(), 2);
    EXPECT_EQ(list.gridPayments->item(0)->text().toStdString(), "0 Hotovosť (primární)");
    EXPECT_EQ(list.gridPayments->item(1)->text().toStdString(), "1 Karta");
    EXPECT_EQ(source.paymentsSetup.Items(0).Symbols, (std::vector<std::string>{"EUR", "HOTOVOST"}));

    // Renumbered to 0, the card moves to the top.
    list.gridPayments->setCurrentRow(1);
    runner.Then([](QDialog& dialog) {
        SetNumEditValue(*static_cast<TEFoxPaymentForm&>(dialog).enId, 0);
        return QDialog::Accepted;
    });
    list.btnEditClick();
    EXPECT_EQ(source.paymentsSetup.Items(0).Name, "Karta");

    // After the move Hotovosť is in row 1, so it is the one removed and Karta remains.
    list.gridPayments->setCurrentRow(1);
    messages.SetNextAnswer(mrYes);
    list.btnDeleteClick();
    ASSERT_EQ(source.paymentsSetup.Count(), 1);
    EXPECT_EQ(source.paymentsSetup.Items(0).Name, "Karta");
    EXPECT_EQ(messages.Requests().back().Msg, "Odstranit záznam ?");
}

TEST_F(Dialogs, RegisteredTendersAreOnlyEdited)
{
    auto& source = Add("PRN1");
    source.paymentsRegMode = EFoxPaymentsRegMode::Reg;
    source.SetRegPaymentsMaxCount(5);
    // Five tenders exist but the count says three, so the form has to list three rows. Their codes
    // start at 1, unlike the local tenders, which start at 0.
    source.regPaymentsMaxCount = 3;
    TEFoxPaymentsForm list;
    list.Init(nullptr, false, cfg.get(), &source);
    EXPECT_EQ(list.gridPayments->count(), 3);
    EXPECT_EQ(list.gridPayments->item(0)->text().toStdString(), "1 Hotovosť (primární)");
    EXPECT_FALSE(list.btnAdd->isEnabled());
    EXPECT_FALSE(list.btnDelete->isEnabled());
    // A negative count set by hand lists none of them, never all.
    source.regPaymentsMaxCount = -1;
    TEFoxPaymentsForm none;
    none.Init(nullptr, false, cfg.get(), &source);
    EXPECT_EQ(none.gridPayments->count(), 0);

    // The tender dialog reads the tender's name from the printer.
    TEFoxPaymentForm tender;
    tender.Init(nullptr, false, cfg.get());
    // Index 1 is the printer's second tender, so the name read back is "Platidlo 2".
    tender.LoadTender(source.paymentsRegSetup.Items(1), &source);
    EXPECT_FALSE(tender.chbPrimary->isChecked());
    tender.btnPaymentTypeReadClick();
    EXPECT_EQ(tender.ebSymbol->text().toStdString(), "Platidlo 2");
}

// Enter in the tender dialog is OK: it never reads nor writes the printer's
// tender through the arrow beside the name.
TEST_F(Dialogs, EnterInTheTenderDialogIsOk)
{
    auto& source = Add("PRN1");
    source.paymentsRegMode = EFoxPaymentsRegMode::Reg;
    source.SetRegPaymentsMaxCount(2);
    TEFoxPaymentForm tender;
    tender.Init(nullptr, false, cfg.get());
    tender.LoadTender(source.paymentsRegSetup.Items(1), &source);
    tender.show();
    // The device panel with the arrow button has to be showing, or the test would prove nothing
    // about where Enter goes.
    ASSERT_TRUE(tender.pnlDevice->isVisible());
    tender.ebSymbol->setFocus();
    QTest::keyClick(tender.ebSymbol, Qt::Key_Return);
    EXPECT_EQ(tender.result(), QDialog::Accepted);
    EXPECT_FALSE(tender.isVisible());
    // Reading or writing the tender could report an outcome, so an empty list is part of the
    // proof.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(Dialogs, FactoryMakesTheEFoxDialog)
{
    auto form = CreateInstanceForm(LumoHw::EFox);
    // The factory returns the base type; the cast yields null if another family's form were made.
    // The fixture's constructor has registered the dialogs beforehand.
    EXPECT_TRUE(dynamic_cast<TEFoxInstanceForm*>(form.get()));
}

}  // namespace
