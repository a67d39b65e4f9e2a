// The EuroEk device dialog offscreen: loading into the edit copy and storing
// back, the port, speed and rate rules, the identification that reads the
// register's rounding and VAT levels, the tax print read and write, the
// tender dialogs and the read-only dialog, against the simulated register.
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/ui/EuroEkDialogs.h"
#include "devices/euroek/ui/FormEuroEkInstance.h"
#include "devices/euroek/ui/FormEuroEkPayments.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "library/POSAGlProcs.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "platform/SerialPortName.h"
#include "sim/EkETRegisterSim.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <deque>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using sim::TEkETReply;

namespace {

// Drives the instance dialog without showing it and compares three places where a setting can
// live: the configured instance, the edit copy inside the form, and the records of the simulated
// register. Add puts an instance on the simulated register's port, and Open initialises a form and
// loads that instance into it. The tests then call the click handlers directly and read the
// widgets, Copy(), the target of Store or the register's records. Message boxes are collected in
// the fixture's messages object, and nested modal dialogs are answered from the queue in TSteps.
constexpr int Port = 4;

// Answers the modal dialogs with steps that act on them.
class TSteps : public IModalRunner {
public:
    // The object answers modal dialogs from its construction to its destruction, so it must exist
    // before the click that opens one. The destructor sets the runner to null and does not restore
    // an earlier one, so two of these must not overlap.
    TSteps() { SetModalRunner(this); }
    ~TSteps() override { SetModalRunner(nullptr); }
    int Run(QDialog& dialog) override
    {
        // A dialog no step was queued for is rejected at once, so a test cannot hang in a modal
        // loop. The test has to notice the missing step itself, through values the step would have
        // set.
        if (steps.empty())
            return QDialog::Rejected;
        // The step leaves the queue before it runs, because a step may open another dialog and
        // queue the answer for it. That nested Run must find the new step at the front, not the
        // outer one again.
        auto step = std::move(steps.front());
        steps.pop_front();
        return step(dialog);
    }
    // Steps are used up in the order the dialogs open. A step acts on the dialog it is given and
    // returns the code Run reports as the dialog's result.
    std::deque<std::function<int(QDialog&)>> steps;
};

class EuroEkDialog : public testing::Test {
protected:
    EuroEkDialog()
    {
        // Both registrations come before any test body, since creating the form through the
        // factory depends on them. GoogleTest builds a new fixture for each test, so they run
        // repeatedly in one process.
        RegisterEuroEkFamily();
        RegisterEuroEkDialogs();
        fs::create_directories(Path("tmp"));
        // The port number here must agree with the COM name given in Add, otherwise the dialog
        // would talk to a port with no register behind it.
        register_.LinkAsPort(Path("ports"), Port);
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        cfg->machine().SetArchive(false);
        // The three values differ from each other and from the zeros of a fresh instance, so a
        // read that mixes up two fields or does nothing shows in the results.
        register_.SetRecord("PRICECONFIG", "1",
                            {{"UNITPRICE_SCALE", "3"}, {"PRICE_ROUNDTYPE", "2"}, {"PRICE_ROUNDPLACE", "1"}});
        // Record keys run from 1 to 4 while the arrays start at 0, so VAT level 4 gets rate 150
        // and type 2. That rate lies above 100 on purpose, to reach the other page of the rate
        // field.
        const char* rates[] = {"20", "10", "0", "150"};
        const char* types[] = {"1", "1", "0", "2"};
        for (int i = 0; i < 4; ++i)
            register_.SetRecord("TAXGROUP", std::to_string(i + 1),
                                {{"TAXGROUP_RATE", rates[i]}, {"TAXGROUP_TYPE", types[i]}});
        register_.SetRecord("TAXSETTING", "1", {{"TAX_PRINT", "2"}});
    }
    // The link folder is set outside the fixture's own objects, so it is cleared here and does not
    // point the next test at a deleted temporary folder.
    ~EuroEkDialog() override { platform::SetSerialPortLinkFolder({}); }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    TLumoEuroEkHwInstance& Add(const std::string& id)
    {
        // The configuration owns the new instance and the caller gets a reference, which is valid
        // as long as cfg holds it. The cast is correct because the object was created with that
        // type in the same statement.
        auto* instance = static_cast<TLumoEuroEkHwInstance*>(
            cfg->hwInstances().Add(std::make_unique<TLumoEuroEkHwInstance>(cfg.get())));
        // Defaults come first; set later, they could overwrite the id, port and wait time assigned
        // below.
        instance->SetDefaults();
        instance->SetId(id);
        instance->SetActive(true);
        instance->comPort = "COM" + std::to_string(Port);
        instance->rsWait = 300;
        return *instance;
    }
    std::unique_ptr<TEuroEkInstanceForm> Open(TLumoEuroEkHwInstance& instance, bool readOnly = false)
    {
        // Init comes before Load, as it hands the form the read-only flag and the configuration.
        // The caller owns the form and destroys it before the fixture's configuration goes.
        auto form = std::make_unique<TEuroEkInstanceForm>();
        form->Init(nullptr, readOnly, cfg.get());
        form->Load(&instance, instance);
        return form;
    }

    // Declared first and therefore destroyed last, after the register and the configuration that
    // use paths below it.
    QTemporaryDir dir;
    sim::TEkETRegisterSim register_;
    std::unique_ptr<TLumoCfg> cfg;
    TScriptedMessDlg messages;
};

TEST_F(EuroEkDialog, IsTheDialogOfTypeTwo)
{
    auto form = CreateInstanceForm(LumoHw::EuroEk);
    ASSERT_NE(nullptr, form);
    EXPECT_NE(nullptr, dynamic_cast<TEuroEkInstanceForm*>(form.get()));
}

TEST_F(EuroEkDialog, LoadsIntoTheCopyAndStoresBack)
{
    auto& source = Add("EK1");
    source.eketType = eketEuro50Flexy;
    // The speed is kept as a code and not in baud: 10 appears as 38400 in the list, and 7 is the
    // code of 9600.
    source.comPortSpeed = 10;
    source.rsWait = 4321;
    source.trainingMode = true;
    source.showVatOnSale = false;
    source.allowSaleOnReservedVatLevel = true;
    source.writeSystemFlagsRecoveryInterval = 777;
    source.eketRoundCfg.SetPriceRoundType(3);
    source.eketRoundCfg.SetPriceRoundPlace(2);
    source.eketRoundCfg.SetUnitPriceScale(1);
    source.vatSetup.Level(2).SetRate(StrDotToCurr("10"));
    source.vatSetup.Level(2).SetEketType(1);
    source.notePrintMode = 2;
    source.itemNotePrintMode = 1;
    auto form = Open(source);
    EXPECT_EQ("Euro 150 Flexy", form->cbEkETType->currentText());
    EXPECT_EQ("COM4", form->cbComPort->currentText());
    EXPECT_EQ("38400", form->cbCPSpeed->currentText());
    EXPECT_EQ("čtvrtinové", form->cbETRoundRoundType->currentText());
    // The rounding type can be seen but not chosen here; identification fills it from the
    // register.
    EXPECT_FALSE(form->cbETRoundRoundType->isEnabled());
    // Levels count from 1 and the widget arrays from 0, so Level(2) belongs to index 1.
    EXPECT_EQ("zdanitelná", form->cbVatLevelETType[1]->currentText());
    EXPECT_TRUE(form->chbTrainingMode->isChecked());
    // The form is never shown, so isVisible would be false for any widget. isVisibleTo asks
    // whether the widget would appear if the form did.
    EXPECT_FALSE(form->lblVisualStyles()->isVisibleTo(form.get()));
    EXPECT_FALSE(form->cbCodePage()->isVisibleTo(form.get()));
    // The tax print mode is not loaded from the instance. Nothing is selected until it is read
    // from the register.
    EXPECT_EQ(-1, form->cbTaxPrintMode->currentIndex());

    auto& target = Add("EK2");
    // Differs from the 777 of the source, to tell whether Store writes this setting at all.
    target.writeSystemFlagsRecoveryInterval = 2500;
    form->Store(target);
    // Store carries the id along with the settings, so the instance added as EK2 is now called
    // EK1.
    EXPECT_EQ("EK1", target.id());
    EXPECT_EQ(eketEuro50Flexy, target.eketType);
    EXPECT_EQ(10, target.comPortSpeed);
    EXPECT_EQ(4321, target.rsWait);
    EXPECT_EQ(3, target.eketRoundCfg.priceRoundType);
    EXPECT_EQ(2, target.eketRoundCfg.priceRoundPlace);
    EXPECT_EQ(1, target.eketRoundCfg.unitPriceScale);
    EXPECT_EQ(StrDotToCurr("10"), target.vatSetup.Level(2).rate);
    EXPECT_TRUE(target.trainingMode);
    // Settings without a visible control leave the dialog as they came in.
    EXPECT_FALSE(target.showVatOnSale);
    EXPECT_TRUE(target.allowSaleOnReservedVatLevel);
    // The exception among the settings without a control: the target keeps its own 2500 and does
    // not receive 777.
    EXPECT_EQ(2500, target.writeSystemFlagsRecoveryInterval);
    EXPECT_EQ(2, target.notePrintMode);
    EXPECT_EQ(1, target.itemNotePrintMode);
    EXPECT_EQ(3, target.paymentsSetup.Count());
}

TEST_F(EuroEkDialog, PortSpeedAndRateRules)
{
    auto& source = Add("EK1");
    source.comPort = "COM300";  // beyond the offered ports, as an old configuration may have it
    source.comPortSpeed = 0;    // a configuration without a speed
    // 100 is the highest rate shown on the ordinary page. One hundredth more, 100.01, switches the
    // level to the page labelled FA.
    source.vatSetup.Level(1).SetRate(StrDotToCurr("100"));
    source.vatSetup.Level(2).SetRate(StrDotToCurr("100.01"));
    // Three decimals, one more than the field normally shows. The check below compares just the
    // final digits, so it does not depend on the decimal separator.
    source.vatSetup.Level(3).SetRate(StrDotToCurr("19.995"));
    auto form = Open(source);
    // The configured port is kept, first, before COM1 to COM255.
    ASSERT_EQ(256, form->cbComPort->count());
    // The 256 entries are the foreign COM300 plus COM1 to COM255, which shifts COM1 to index 1.
    EXPECT_EQ("COM300", form->cbComPort->itemText(0));
    EXPECT_EQ("COM1", form->cbComPort->itemText(1));
    EXPECT_EQ("COM300", form->cbComPort->currentText());
    // Speed code 0 is shown as 9600, and storing then writes the proper code 7 in place of the 0.
    EXPECT_EQ("9600", form->cbCPSpeed->currentText());
    EXPECT_EQ(0, form->vatLevelRatePages[0]->currentIndex());
    EXPECT_EQ(1, form->vatLevelRatePages[1]->currentIndex());
    EXPECT_EQ("FA", form->lblVatLevelInvoice[1]->text());
    auto& target = Add("EK2");
    form->Store(target);
    EXPECT_EQ("COM300", target.comPort);
    EXPECT_EQ(7, target.comPortSpeed);
    // A rate finer than the field's two decimals is shown and stored as it is.
    EXPECT_TRUE(form->enVatLevelRate[2]->Text().endsWith("995")) << form->enVatLevelRate[2]->Text().toStdString();
    EXPECT_EQ(StrDotToCurr("19.995"), target.vatSetup.Level(3).rate);
}

// COM1 can be chosen whether or not an adapter stands behind it: the list is COM1 to COM255 on any
// machine (this one has none of them).
TEST_F(EuroEkDialog, EveryPortIsOfferedWhateverIsPluggedIn)
{
    auto& source = Add("EK1");
    source.comPort = "COM1";
    auto form = Open(source);
    // COM1 already belongs to the range, so it is not added a second time in front and the count
    // stays at 255.
    ASSERT_EQ(255, form->cbComPort->count());
    EXPECT_EQ("COM1", form->cbComPort->itemText(0));
    EXPECT_EQ("COM255", form->cbComPort->itemText(254));
    EXPECT_EQ("COM1", form->cbComPort->currentText());
    form->cbComPort->setCurrentIndex(form->cbComPort->findText("COM17"));
    auto& target = Add("EK2");
    form->Store(target);
    EXPECT_EQ("COM17", target.comPort);
}

TEST_F(EuroEkDialog, IdentificationReadsTheRegistersRoundingAndVatLevels)
{
    auto& source = Add("EK1");
    auto form = Open(source);
    // Runs the whole chain: the device query, then the rounding record, then the VAT groups, with
    // the results put into the edit copy and the widgets.
    form->bbTestClick();
    EXPECT_EQ("3", std::to_string(form->Copy()->eketRoundCfg.unitPriceScale));
    EXPECT_EQ(2, form->Copy()->eketRoundCfg.priceRoundType);
    EXPECT_EQ("od 5 nahoru", form->cbETRoundRoundType->currentText());
    EXPECT_EQ(1, form->Copy()->eketRoundCfg.priceRoundPlace);
    EXPECT_EQ(StrDotToCurr("20"), form->Copy()->vatSetup.Level(1).rate);
    EXPECT_EQ(2, form->Copy()->vatSetup.Level(4).eketType);
    EXPECT_EQ(1, form->vatLevelRatePages[3]->currentIndex());
    // The configured instance changes only through Store.
    EXPECT_EQ(Currency(), source.vatSetup.Level(1).rate);
    // One message covers the whole identification, although several records were read.
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
}

TEST_F(EuroEkDialog, FailedSettingsReadLeavesTheRoundingAndStillReadsVat)
{
    auto& source = Add("EK1");
    source.eketRoundCfg.SetPriceRoundType(1);
    auto form = Open(source);
    // A queued reply serves one command. The first GETREC is the rounding read, so that one fails
    // and the VAT reads after it get the real records.
    register_.QueueReply("GETREC", TEkETReply::Code(-2147090425LL));
    form->bbTestClick();
    // Still the configured 1, where a successful read would have brought the register's 2.
    EXPECT_EQ(1, form->Copy()->eketRoundCfg.priceRoundType);
    EXPECT_EQ(StrDotToCurr("10"), form->Copy()->vatSetup.Level(2).rate);
}

TEST_F(EuroEkDialog, FailedIdentificationReadsNothing)
{
    auto& source = Add("EK1");
    auto form = Open(source);
    // Set as the default, so the refusal holds for any number of GETDEVINFO attempts and not just
    // the first.
    register_.SetDefaultReply("GETDEVINFO", TEkETReply::Code(-2147024886LL));
    form->bbTestClick();
    ASSERT_EQ(1u, messages.Requests().size());
    // The port it tried and what the register answered.
    const std::string& shown = messages.Requests()[0].Msg;
    EXPECT_EQ(shown.rfind("Identifikace proběhla neúspěšně.\nPort COM", 0), 0u) << shown;
    EXPECT_NE(shown.find(", 9600 Bd\n"), std::string::npos) << shown;
    EXPECT_GT(shown.size(), shown.find(", 9600 Bd\n") + 9) << "a reason follows the port";
    EXPECT_EQ(Currency(), form->Copy()->vatSetup.Level(1).rate);
    // The talk ends with the failed device query: no record is requested afterwards, and the copy
    // keeps its zero rate.
    for (const auto& word : register_.Words())
        EXPECT_NE("GETREC", word);
}

// A record with fewer values than the header named does not read: nothing changes.
TEST_F(EuroEkDialog, ShortRecordChangesNothing)
{
    auto& source = Add("EK1");
    auto form = Open(source);
    // The answer reports success with code 0 but carries one value where three were asked for. The
    // 3 it does hold must not be taken over either, so the scale stays 0.
    register_.QueueReply("GETREC", TEkETReply::Bytes("GETREC\tRSP\t0\t3\n"));
    form->ReadSettings();
    EXPECT_EQ(0, form->Copy()->eketRoundCfg.unitPriceScale);
    EXPECT_EQ(0, form->Copy()->eketRoundCfg.priceRoundType);
    ASSERT_FALSE(messages.Requests().empty());
}

// A register that holds a record with empty members: the dialog says that
// the value is missing, as for a short record, and changes nothing; no
// number conversion error ("'' is not a valid ... value") reaches the box.
TEST_F(EuroEkDialog, EmptyValuesOfARecordAreMissingValues)
{
    struct Case {
        const char* name;
        // Serves both as the table name expected in the message and as part of the instance id.
        const char* table;
        std::function<void(TEuroEkInstanceForm&)> read;
    };
    const std::vector<Case> cases = {
        {"price rounding", "PRICECONFIG", [](TEuroEkInstanceForm& form) { form.ReadSettings(); }},
        {"VAT levels", "TAXGROUP", [](TEuroEkInstanceForm& form) { form.ReadVatSettings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 4; ++i)
            register_.SetRecord("TAXGROUP", std::to_string(i), {{"TAXGROUP_RATE", ""}, {"TAXGROUP_TYPE", ""}});
        register_.SetRecord("PRICECONFIG", "1",
                            {{"UNITPRICE_SCALE", ""}, {"PRICE_ROUNDTYPE", ""}, {"PRICE_ROUNDPLACE", ""}});
        auto& source = Add(std::string("EK-") + c.table);
        // A known rate to watch: if an empty value were read as zero, level 1 would lose its 20.
        source.vatSetup.Level(1).SetRate(StrDotToCurr("20"));
        auto form = Open(source);
        // Messages pile up over both cases, so each case looks at the first one added after this
        // count. Exactly one may be added, even for the VAT read that covers several levels.
        const std::size_t before = messages.Requests().size();
        c.read(*form);
        ASSERT_EQ(before + 1, messages.Requests().size());
        EXPECT_EQ(messages.Requests()[before].Msg, std::string("Komunikace proběhla neúspěšně.\nOdpověď zařízení "
                                                          "neobsahuje všechny hodnoty záznamu ") +
                                                  c.table + ".");
        EXPECT_EQ(StrDotToCurr("20"), form->Copy()->vatSetup.Level(1).rate);
        EXPECT_EQ(0, form->Copy()->eketRoundCfg.unitPriceScale);
    }
}

// "Načíst" of the tax print with an answer that does not read: a warning
// with the reason in view, not behind "Další informace".
TEST_F(EuroEkDialog, AFailedTaxPrintReadShowsTheReasonWithAWarning)
{
    auto& source = Add("EK1");
    auto form = Open(source);
    register_.QueueReply("GETREC", TEkETReply::Bytes("GETREC\tRSP\t0\n"));  // no value at all
    form->bbReadTaxPrintModeClick();
    EXPECT_EQ(-1, form->cbTaxPrintMode->currentIndex());
    ASSERT_EQ(1u, messages.Requests().size());
    EXPECT_EQ(messages.Requests()[0].Msg,
              "Komunikace proběhla neúspěšně.\nOdpověď zařízení neobsahuje všechny hodnoty záznamu TAXSETTING.");
    EXPECT_EQ(messages.Requests()[0].DetailMsg, "");
    EXPECT_EQ(messages.Requests()[0].Type, mltWarning);
}

TEST_F(EuroEkDialog, TaxPrintWriteWaitsForAValue)
{
    auto& source = Add("EK1");
    auto form = Open(source);
    // With nothing selected there is no value to send, so writing is blocked until a read or a
    // choice supplies one.
    EXPECT_FALSE(form->bbWriteTaxPrintMode->isEnabled());
    form->bbReadTaxPrintModeClick();
    EXPECT_EQ("ne", form->cbTaxPrintMode->currentText());  // the register holds "2"
    EXPECT_TRUE(form->bbWriteTaxPrintMode->isEnabled());

    // The list index is not the register's value: index 0 writes "1" and index 1 writes "0".
    form->cbTaxPrintMode->setCurrentIndex(0);
    form->bbWriteTaxPrintModeClick();
    EXPECT_EQ("1", register_.RecordValue("TAXSETTING", "1", "TAX_PRINT"));
    form->cbTaxPrintMode->setCurrentIndex(1);
    form->bbWriteTaxPrintModeClick();
    EXPECT_EQ("0", register_.RecordValue("TAXSETTING", "1", "TAX_PRINT"));
}

TEST_F(EuroEkDialog, ReadOnlyDialogRunsNoDeviceTalk)
{
    auto& source = Add("EK1");
    auto form = Open(source, true);
    EXPECT_FALSE(form->bbOK()->isEnabled());
    EXPECT_FALSE(form->bbTest->isEnabled());
    EXPECT_FALSE(form->bbReadTaxPrintMode->isEnabled());
    EXPECT_FALSE(form->bbWriteTaxPrintMode->isEnabled());
    EXPECT_FALSE(form->cbTaxPrintMode->isEnabled());

    TSteps steps;
    // Starts as true, so the test also fails if the inner dialog never opens and the step below
    // never runs.
    bool okEnabled = true;
    steps.steps.push_back([&](QDialog& dialog) {
        auto& payments = dynamic_cast<TEuroEkPaymentsForm&>(dialog);
        payments.gridPayments->setCurrentRow(1);
        // Queued from inside the running step, just before the click that opens the tender dialog,
        // so the nested Run finds it at the front.
        steps.steps.push_back([&](QDialog& tender) {
            okEnabled = dynamic_cast<TEuroEkPaymentForm&>(tender).bbOK->isEnabled();
            return QDialog::Rejected;
        });
        payments.bbEditClick();
        return QDialog::Rejected;
    });
    form->btnPaymentsClick();
    EXPECT_FALSE(okEnabled);
}

TEST_F(EuroEkDialog, EditingThePrimaryTenderMovesItToTheFront)
{
    auto& source = Add("EK1");
    // The primary tender third in the list.
    auto& tenders = source.paymentsSetup;
    // Extract runs before Insert, so position 2 is then the end of a list of two. Cash, card,
    // cheque becomes card, cheque, cash.
    tenders.Insert(2, tenders.Extract(0));
    ASSERT_EQ(0, tenders.Items(2)->ID());
    auto form = Open(source);

    TSteps steps;
    QString selected;
    QStringList lines;
    steps.steps.push_back([&](QDialog& dialog) {
        auto& payments = dynamic_cast<TEuroEkPaymentsForm&>(dialog);
        EXPECT_EQ("Hotovosť (primární)", payments.gridPayments->item(2)->text());
        EXPECT_EQ("Karta", payments.gridPayments->item(0)->text());
        payments.gridPayments->setCurrentRow(2);
        steps.steps.push_back([&](QDialog& tender) {
            auto& form = dynamic_cast<TEuroEkPaymentForm&>(tender);
            EXPECT_EQ(0, form.cbID->currentIndex());
            // The primary tender is the one with ID 0, and its ID cannot be changed in the dialog.
            EXPECT_FALSE(form.cbID->isEnabled());
            EXPECT_EQ("Hotovosť", form.ebSymbol->text());
            // One symbol per line; the three lines come back as three entries in the same order.
            form.mePOSASymbols->setPlainText("EUR\nHOTOVOST\nCASH");
            return QDialog::Accepted;
        });
        payments.bbEditClick();
        // Read after the edit has returned. The selection stays on row 2 while cash moves to row
        // 0, so that row now holds the cheque.
        selected = payments.gridPayments->currentItem()->text();
        for (int i = 0; i < payments.gridPayments->count(); ++i)
            lines << payments.gridPayments->item(i)->text();
        // Rejecting the list dialog does not undo the edit: the accepted tender dialog has already
        // changed the form's copy, as the checks below show.
        return QDialog::Rejected;
    });
    form->btnPaymentsClick();
    EXPECT_EQ((QStringList{"Hotovosť (primární)", "Karta", "Šek"}), lines);
    EXPECT_EQ("Šek", selected);  // the third line stays selected
    const auto* primary = form->Copy()->paymentsSetup.Items(0);
    EXPECT_EQ(0, primary->ID());
    EXPECT_EQ((std::vector<std::string>{"EUR", "HOTOVOST", "CASH"}), primary->PosaSymbols());
    // The configured instance gets the tenders only through Store.
    EXPECT_EQ(0, source.paymentsSetup.Items(2)->ID());
    auto& target = Add("EK2");
    form->Store(target);
    EXPECT_EQ(0, target.paymentsSetup.Items(0)->ID());
    EXPECT_EQ(3u, target.paymentsSetup.Items(0)->PosaSymbols().size());
}

TEST_F(EuroEkDialog, ValidationNeedsAnId)
{
    auto& source = Add("EK1");
    auto form = Open(source);
    form->ebId()->setText("");
    form->bbOKClick();
    ASSERT_EQ(1u, messages.Requests().size());
    EXPECT_EQ("Záznam nelze uložit.", messages.Requests()[0].Msg);
    // The refused OK leaves the form usable: after an id is entered, the same form accepts.
    form->ebId()->setText("EK9");
    form->bbOKClick();
    EXPECT_EQ(QDialog::Accepted, form->result());
}

}  // namespace
