// The FM4000 and eFT4000 device dialogs offscreen: every field loaded into
// the edit copy and stored back, values nobody edited kept as configured, the rules of the fields, the check before
// OK, the tender dialogs, the style dialog and the identification against
// the simulated printer and the fake vendor program.
#include "devices/eft4000/ui/FormEFT4000Instance.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/eft4000/ui/EFT4000Dialogs.h"
#include "devices/fm4000/ui/FM4000Dialogs.h"
#include "devices/fm4000/ui/FormFM4000Instance.h"
#include "devices/fm4000/ui/FormFM4000VisualStyle.h"
#include "framework/LumoFactories.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "library/ui/GMessDlg.h"
#include "sim/FT4000PrinterSim.h"
#include "sim/FakeFT4000VendorProgram.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using sim::TFT4000PrinterSim;

namespace {

// Builds an amount or a rate from ten-thousandths: Raw(210000) is 21 and Raw(250) is 0.025.
Currency Raw(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

// Each test gets its own temporary folder, configuration and recorder of message boxes. The
// families must be registered before a test asks for their forms or adds their instances, so the
// constructor does that first.
class Dialogs : public testing::Test {
protected:
    Dialogs()
    {
        RegisterFM4000Family();
        RegisterEFT4000Family();
        RegisterFM4000Dialogs();
        RegisterEFT4000Dialogs();
        // Only these folders exist at the start; a test that needs a folder to be absent relies on
        // this list.
        for (const char* sub : {"tmp", "rq", "rs", "ports"})
            fs::create_directories(Path(sub));
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        cfg->machine().SetArchive(false);
    }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    template <class Instance>
    Instance& Add(const std::string& id)
    {
        // The configuration owns the instance, so the returned reference is valid as long as cfg.
        // The defaults are set before the id and the active flag, so they cannot overwrite them.
        auto* instance = static_cast<Instance*>(cfg->hwInstances().Add(std::make_unique<Instance>(cfg.get())));
        instance->SetDefaults();
        instance->SetId(id);
        instance->SetActive(true);
        return *instance;
    }

    // Members are destroyed in reverse order, so the configuration goes before the folder its
    // paths point to.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    TScriptedMessDlg messages;
};

// Distinct values in every field the FM4000 dialog edits.
void FillFM4000(TLumoFM4000HwInstance& i, const std::string& folder)
{
    i.commMode = FT4000CommMode::comPort;
    i.comPort = 7;
    i.comPortSpeed = devstack::SerialSpeed::B115200;
    i.comPortRsWait = 1234;
    i.comPortLifetime = 4321;
    i.fmCommRqDir = folder + "/rq/";
    i.fmCommRsDir = folder + "/rs/";
    i.quickCheckReadyWaitTime = 11;
    i.checkReadyWaitTime = 22;
    i.responseWaitTime = 33;
    i.checkReadyRecoveryTimeout = 44;
    // The rates belong to dialog rows, not to tax codes; VatCodes gives the code for each row.
    // 210000 is 21 %, and the zero checks that an empty-looking rate is carried over as well.
    const std::int64_t rates[] = {210000, 110000, 50000, 0, 990000};
    for (int row = 0; row < 5; ++row)
        i.vatSetup.SaleLevel(FM4000FormTraits::VatCodes[row])->SetRate(Raw(rates[row]));
    // The two roundings differ in all three values, so a dialog that mixed up their rows would
    // fail the comparison.
    i.itemRound.minimal = Raw(500);
    i.itemRound.upBorder = Raw(250);
    i.itemRound.upBorderIncl = true;
    i.totalRound.minimal = Raw(100);
    i.totalRound.upBorder = Raw(70);
    i.totalRound.upBorderIncl = false;
    i.paymentsSetup.Items(1).Name = "Karta";
    i.SystemTimeToInternalClockAfterReceipt = true;
    i.openDrawerAfterReceipt = true;
    i.nonFiscalLineLength = 38;
    i.notePrintMode = 2;
    i.itemNotePrintMode = 1;
    auto style = std::make_unique<TLumoFM4000VisualStyle>();
    style->SetName("velky");
    style->SetTotalLine("SPOLU");
    i.visualStyles().Add(std::move(style));
}

}  // namespace

// Loads one instance and stores into another that still has its defaults. A field the dialog
// forgets would therefore show up as a default in the target, which storing back into the source
// could not reveal.
TEST_F(Dialogs, FM4000DialogLoadsEveryFieldAndStoresItBack)
{
    auto& source = Add<TLumoFM4000HwInstance>("PRN1");
    FillFM4000(source, Path(""));
    // These two have no control in the dialog. They are set on the source so that a Store copying
    // the whole instance would be noticed in the target.
    source.fmCommDir = "kept";
    source.tmInputFileName = "kept.in";
    TFM4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    EXPECT_EQ(form.CbCommMode->currentText(), "COM port");
    EXPECT_EQ(form.NtbCommSetup->currentWidget(), form.comPage);
    EXPECT_EQ(form.cbComPort->currentText(), "COM7");
    EXPECT_EQ(form.cbCPSpeed->currentText(), "115200");
    // The form is never shown, so isVisible would be false for every widget. isVisibleTo tells
    // whether the label would appear once the form does.
    EXPECT_FALSE(form.lblVisualStyles()->isVisibleTo(&form));
    EXPECT_EQ(form.PageControlMain()->count(), 7);

    auto& target = Add<TLumoFM4000HwInstance>("PRN2");
    // Store takes over the id too, so both instances are called PRN1 afterwards.
    form.Store(target);
    EXPECT_EQ(target.id(), "PRN1");
    EXPECT_EQ(target.commMode, FT4000CommMode::comPort);
    EXPECT_EQ(target.comPort, 7);
    EXPECT_EQ(target.comPortSpeed, devstack::SerialSpeed::B115200);
    EXPECT_EQ(target.comPortRsWait, 1234);
    EXPECT_EQ(target.comPortLifetime, 4321);
    EXPECT_EQ(target.fmCommRqDir, source.fmCommRqDir);
    EXPECT_EQ(target.fmCommRsDir, source.fmCommRsDir);
    EXPECT_EQ(target.quickCheckReadyWaitTime, 11);
    EXPECT_EQ(target.checkReadyWaitTime, 22);
    EXPECT_EQ(target.responseWaitTime, 33);
    EXPECT_EQ(target.checkReadyRecoveryTimeout, 44);
    for (int row = 0; row < 5; ++row) {
        const std::uint8_t code = FM4000FormTraits::VatCodes[row];
        EXPECT_EQ(target.vatSetup.SaleLevel(code)->Rate(), source.vatSetup.SaleLevel(code)->Rate()) << row;
        // One row of the dialog stands for both levels, so the refund rate is compared with the
        // source's sale rate.
        EXPECT_EQ(target.vatSetup.RefundLevel(code)->Rate(), source.vatSetup.SaleLevel(code)->Rate()) << row;
    }
    EXPECT_EQ(target.itemRound.minimal, Raw(500));
    EXPECT_EQ(target.itemRound.upBorder, Raw(250));
    EXPECT_TRUE(target.itemRound.upBorderIncl);
    EXPECT_EQ(target.totalRound.minimal, Raw(100));
    EXPECT_EQ(target.totalRound.upBorder, Raw(70));
    EXPECT_FALSE(target.totalRound.upBorderIncl);
    // The target already had its ten default tenders; still ten after Store means that the list
    // was replaced and not appended to.
    ASSERT_EQ(target.paymentsSetup.Count(), 10);
    EXPECT_EQ(target.paymentsSetup.Items(1).Name, "Karta");
    EXPECT_TRUE(target.SystemTimeToInternalClockAfterReceipt);
    EXPECT_TRUE(target.openDrawerAfterReceipt);
    EXPECT_EQ(target.nonFiscalLineLength, 38);
    EXPECT_EQ(target.notePrintMode, 2);
    EXPECT_EQ(target.itemNotePrintMode, 1);
    ASSERT_EQ(target.visualStyles().Count(), 1);
    EXPECT_EQ(static_cast<TLumoFM4000VisualStyle&>(*target.visualStyles().Items(0)).totalLine, "SPOLU");
    // What the dialog does not show stays as it was.
    EXPECT_EQ(target.fmCommDir, "");
    EXPECT_EQ(target.tmInputFileName, "");
}

// Each control writes into the form's edit copy when it changes, without waiting for OK. The
// configured instance stays untouched until Store, which is checked before the folder button.
TEST_F(Dialogs, ChangesOfTheControlsReachTheEditCopyAtOnce)
{
    auto& source = Add<TLumoFM4000HwInstance>("PRN1");
    TFM4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    auto& copy = *form.Copy();

    form.CbCommMode->setCurrentIndex(1);
    EXPECT_EQ(copy.commMode, FT4000CommMode::comPort);
    EXPECT_EQ(form.NtbCommSetup->currentWidget(), form.comPage);
    // The list begins with COM1, so index 2 is port 3.
    form.cbComPort->setCurrentIndex(2);
    EXPECT_EQ(copy.comPort, 3);
    form.cbCPSpeed->setCurrentIndex(1);
    EXPECT_EQ(copy.comPortSpeed, devstack::SerialSpeed::B57600);
    form.ebCommRsDir->setText("/var/rs/");
    EXPECT_EQ(copy.fmCommRsDir, "/var/rs/");
    SetNumEditValue(*form.enResponseWait, 777);
    EXPECT_EQ(copy.responseWaitTime, 777);
    // Row 3 belongs to tax code 7, and one entry sets the sale and the refund level together: 5.5
    // % is raw 55000.
    form.rates[3]->SetValue(5.5L);
    EXPECT_EQ(copy.vatSetup.SaleLevel(7)->Rate(), Raw(55000));
    EXPECT_EQ(copy.vatSetup.RefundLevel(7)->Rate(), Raw(55000));
    // Row 0 of the rounding edits is the item rounding and row 1 the total rounding; 0.025 is raw
    // 250.
    form.roundEdits[1].upBorder->SetValue(0.025L);
    EXPECT_EQ(copy.totalRound.upBorder, Raw(250));
    // The box is flipped from its present state, because a check box reports only real changes;
    // setting a fixed value might change nothing.
    form.roundEdits[0].include->setChecked(!copy.itemRound.upBorderIncl);
    EXPECT_EQ(copy.itemRound.upBorderIncl, form.roundEdits[0].include->isChecked());
    form.ChBOpenDrawerAfterReceipt->setChecked(true);
    EXPECT_TRUE(copy.openDrawerAfterReceipt);
    form.CbItemNotePrintMode->setCurrentIndex(2);
    EXPECT_EQ(copy.itemNotePrintMode, 2);
    EXPECT_EQ(source.itemNotePrintMode, 0);  // the configured instance waits for Store

    // The folder buttons take the chosen folder with its separator.
    form.ChooseFolder = [](const std::string&, const std::string&) { return std::string("/srv/vendor"); };
    form.btnCommRqDir->click();
    EXPECT_EQ(copy.fmCommRqDir, "/srv/vendor/");
}

// One configured value that its field cannot show as it is.
template <class Instance>
struct UnshownValue {
    // Used only to name the case in a failure trace.
    const char* field;
    std::function<void(Instance&)> set;
    // Amounts, ports, speeds and modes all come back as a 64-bit integer, so one comparison serves
    // all cases. Amounts are compared raw, where no decimals are lost.
    std::function<std::int64_t(const Instance&)> get;
};

// Loads each value into the family's dialog, presses OK and stores: the
// value that nobody edited comes back as it was configured.
template <class Form, class Instance>
void ExpectUnshownValuesSurviveOK(TLumoCfg& cfg, Instance& source, const std::vector<UnshownValue<Instance>>& cases)
{
    // All cases share one instance and nothing is reset between them, so the odd values of earlier
    // cases are still configured when later ones are loaded.
    for (const auto& value : cases) {
        SCOPED_TRACE(value.field);
        source.commMode = FT4000CommMode::comPort;  // the folders do not matter for OK
        value.set(source);
        // The expected value is read back from the instance and not repeated from the case, since
        // a case may set one level and watch another, as the refund rate does.
        const std::int64_t configured = value.get(source);
        Form form;
        form.Init(nullptr, false, &cfg);
        form.Load(&source, source);
        form.bbOK()->click();
        // Stops here if the check before OK refuses, because a Store after a refusal would prove
        // nothing about OK.
        ASSERT_EQ(form.result(), QDialog::Accepted);
        form.Store(source);
        EXPECT_EQ(value.get(source), configured);
    }
}

TEST_F(Dialogs, ValuesTheFieldsCannotShowSurviveOKUnchanged)
{
    using FM = TLumoFM4000HwInstance;
    // Each value is finer than its field shows, missing from its list, or outside its range.
    // Writing back what the field shows would damage it: 20.1234 % appears as 20.12 and would
    // return as raw 201200 instead of 201234. The dialog therefore has to tell an edited field
    // from one that was merely filled.
    ExpectUnshownValuesSurviveOK<TFM4000InstanceForm>(
        *cfg, Add<FM>("PRN1"),
        std::vector<UnshownValue<FM>>{
            {"VAT rate 20.1234 %", [](FM& i) { i.vatSetup.SaleLevel(1)->SetRate(Raw(201234)); },
             [](const FM& i) { return i.vatSetup.SaleLevel(1)->Rate().raw(); }},
            {"refund rate beside a sale rate of 9.9999 %", [](FM& i) { i.vatSetup.SaleLevel(0)->SetRate(Raw(99999)); },
             [](const FM& i) { return i.vatSetup.RefundLevel(0)->Rate().raw(); }},
            {"port missing from the list", [](FM& i) { i.comPort = 0; }, [](const FM& i) { return i.comPort; }},
            {"speed missing from the list", [](FM& i) { i.comPortSpeed = 5; },
             [](const FM& i) { return i.comPortSpeed; }},
            {"negative answer wait of a hand-edited file", [](FM& i) { i.comPortRsWait = -1; },
             [](const FM& i) { return i.comPortRsWait; }},
            {"item minimum of four decimals", [](FM& i) { i.itemRound.minimal = Raw(51); },
             [](const FM& i) { return i.itemRound.minimal.raw(); }},
            {"total border of four decimals", [](FM& i) { i.totalRound.upBorder = Raw(25); },
             [](const FM& i) { return i.totalRound.upBorder.raw(); }},
            {"print mode missing from the list", [](FM& i) { i.notePrintMode = 9; },
             [](const FM& i) { return i.notePrintMode; }},
        });

    using EFT = TLumoeFT4000HwInstance;
    // The same rule for the eFT4000 dialog, with its own fields: a unit price minimum of 0.0001,
    // and a line length of 2 where the field allows no less than 4.
    ExpectUnshownValuesSurviveOK<TEFT4000InstanceForm>(
        *cfg, Add<EFT>("PRN2"),
        std::vector<UnshownValue<EFT>>{
            {"VAT rate 20.1234 %", [](EFT& i) { i.vatSetup.Level(3)->SetRate(Raw(201234)); },
             [](const EFT& i) { return i.vatSetup.Level(3)->Rate().raw(); }},
            {"unit price minimum of four decimals", [](EFT& i) { i.itemUnitPriceRound.minimal = Raw(1); },
             [](const EFT& i) { return i.itemUnitPriceRound.minimal.raw(); }},
            {"line length below the field's minimum", [](EFT& i) { i.fiscalLineLength = 2; },
             [](const EFT& i) { return i.fiscalLineLength; }},
        });
}

// Editing is tracked per field, not per row group or dialog. Rate row 1 and the item minimum are
// edited and take the typed values, 15.5 % and 0.1, while the neighbouring 20.1234 % and the
// border of 0.0025 keep all their decimals.
TEST_F(Dialogs, OnlyTheEditedFieldIsStoredAsShown)
{
    auto& source = Add<TLumoFM4000HwInstance>("PRN1");
    source.vatSetup.SaleLevel(1)->SetRate(Raw(201234));
    source.vatSetup.SaleLevel(2)->SetRate(Raw(100001));
    source.itemRound.minimal = Raw(51);
    source.itemRound.upBorder = Raw(25);
    TFM4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    form.rates[1]->SetValue(15.5L);
    form.roundEdits[0].minimal->SetValue(0.1L);
    form.Store(source);
    EXPECT_EQ(source.vatSetup.SaleLevel(2)->Rate(), Raw(155000));
    EXPECT_EQ(source.vatSetup.RefundLevel(2)->Rate(), Raw(155000));
    EXPECT_EQ(source.vatSetup.SaleLevel(1)->Rate(), Raw(201234));
    EXPECT_EQ(source.itemRound.minimal, Raw(1000));
    // The border of the same rounding was not touched.
    EXPECT_EQ(source.itemRound.upBorder, Raw(25));

    // A rate typed back to what the field showed is the user's value.
    form.Load(&source, source);
    // The field already shows 20.12, so another value is set first to make the second call a real
    // change.
    form.rates[0]->SetValue(20.0L);
    form.rates[0]->SetValue(20.12L);
    form.Store(source);
    // Now the shown value wins: the stored rate is 20.12 % exactly, and the configured 20.1234 %
    // is gone.
    EXPECT_EQ(source.vatSetup.SaleLevel(1)->Rate(), Raw(201200));
}

// The name and the symbols are tracked apart. Storing without an edit changes neither, and a new
// name leaves the symbol list as it was.
TEST_F(Dialogs, TenderDialogStoresOnlyWhatTheUserChanged)
{
    TLumoFM4000PaymentsSetupItem tender(3, "Stravenky", {""});
    TFM4000PaymentForm form;
    form.Init(nullptr, false, cfg.get());
    form.LoadTender(tender);
    form.StoreTender(tender);
    EXPECT_EQ(tender.Code, 3);
    EXPECT_EQ(tender.Name, "Stravenky");
    EXPECT_EQ(tender.Symbols, std::vector<std::string>{""});

    form.ebSymbol->setText("Stravenky EUR");
    form.StoreTender(tender);
    EXPECT_EQ(tender.Name, "Stravenky EUR");
    EXPECT_EQ(tender.Symbols, std::vector<std::string>{""});
    // Setting the text counts as an edit of the symbols, so the next StoreTender replaces the list
    // with what the box holds.
    form.mePOSASymbols->setPlainText("");
    form.StoreTender(tender);
    EXPECT_TRUE(tender.Symbols.empty());
}

// The check runs when OK is pressed. A refusal leaves the form unaccepted and shows one message,
// so the user can correct the fields and press OK again on the same form.
TEST_F(Dialogs, OKChecksTheFoldersAndTheCashTender)
{
    auto& source = Add<TLumoFM4000HwInstance>("PRN1");
    source.fmCommRqDir = Path("rq");
    // The fixture does not create this folder, which is what makes the check fail.
    source.fmCommRsDir = Path("missing");
    TFM4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    form.bbOK()->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    // The detail lists all the requirements, not just the one that failed.
    EXPECT_EQ(messages.Requests()[0].DetailMsg,
              "Zařízení musí mít:\r\n- zadefinován identifikátor\r\n- zadefinován jedineční identifikátor\r\n"
              "- korektně zadefinovány cesty ke komunikačním souborům\r\n- zadefinováno primární platidlo.");

    // On the serial line the folders do not matter.
    form.CbCommMode->setCurrentIndex(1);
    form.bbOK()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.Store(source);
    EXPECT_EQ(source.commMode, FT4000CommMode::comPort);
}

// The list is edited directly in the given instance, without a separate Store. Accepting tender 0
// puts it at index 0 wherever it stood before, and the others move down behind it.
TEST_F(Dialogs, TenderZeroEditedInPlaceMovesToTheFront)
{
    auto& source = Add<TLumoFM4000HwInstance>("PRN1");
    // Extract hands over ownership, so the item can be added again at the end without a copy.
    auto first = source.paymentsSetup.Extract(0);
    source.paymentsSetup.Add(std::move(first));  // cash tender last
    TFM4000PaymentsForm payments;
    payments.Init(nullptr, false, cfg.get(), &source);
    ASSERT_EQ(payments.gridPayments->count(), 10);
    // The mark of the primary tender follows code 0, not the position in the list.
    EXPECT_EQ(payments.gridPayments->item(9)->text(), "Hotovosť (primární)");

    TScriptedModalRunner dialogs;
    // The step runs in place of the modal loop when the edit button opens its dialog. Its return
    // value becomes the dialog's result, so Accepted here stands for pressing OK.
    dialogs.Then([](QDialog& dialog) {
        // The cast to a reference throws if another kind of dialog was opened.
        auto& tender = dynamic_cast<TFM4000PaymentForm&>(dialog);
        EXPECT_FALSE(tender.cbID->isEnabled());
        // The dialog shows the code plus one, so code 0 appears as 1. The box is disabled, so this
        // tender's code cannot be changed here.
        EXPECT_EQ(tender.cbID->currentText(), "1 (primární)");
        EXPECT_EQ(tender.mePOSASymbols->toPlainText(), "EUR\nEur\nHOTOVOST");
        tender.ebSymbol->setText("Hotovosť EUR");
        tender.mePOSASymbols->setPlainText("EUR\nCASH");
        return int(QDialog::Accepted);
    });
    // The edit button works on the current row, so the row is selected first; 9 is the last of the
    // ten.
    payments.gridPayments->setCurrentRow(9);
    payments.bbEdit->click();
    // Confirms that the dialog really opened; otherwise the expectations inside the step would
    // never have run.
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_EQ(source.paymentsSetup.Items(0).Code, 0);
    EXPECT_EQ(source.paymentsSetup.Items(0).Name, "Hotovosť EUR");
    EXPECT_EQ(source.paymentsSetup.Items(0).Symbols, (std::vector<std::string>{"EUR", "CASH"}));
    EXPECT_EQ(source.paymentsSetup.Items(1).Code, 1);
    EXPECT_EQ(payments.gridPayments->item(0)->text(), "Hotovosť EUR (primární)");
}

// The second argument of Init makes a form read-only. That blocks OK and the identification but
// leaves the tender button enabled, so the tenders can still be viewed; the tender dialog blocks
// its own OK in turn.
TEST_F(Dialogs, ReadOnlyDisablesOKIdentificationAndTenderOK)
{
    auto& source = Add<TEFT4000InstanceForm::TInstance>("PRN1");
    TEFT4000InstanceForm form;
    form.Init(nullptr, true, cfg.get());
    form.Load(&source, source);
    EXPECT_FALSE(form.bbOK()->isEnabled());
    EXPECT_FALSE(form.bbTest->isEnabled());
    EXPECT_TRUE(form.btnPayments->isEnabled());
    TEFT4000PaymentForm tender;
    tender.Init(nullptr, true, cfg.get());
    EXPECT_FALSE(tender.bbOK->isEnabled());
}

// The two dialogs share much of their behaviour, so this pins down where they differ: the third
// rounding for unit prices, the tax code behind each rate row, and the smallest line length, which
// is 4 here and 0 on the FM4000.
TEST_F(Dialogs, EFT4000DialogHasItsOwnRowsRoundingAndLineLength)
{
    auto& source = Add<TLumoeFT4000HwInstance>("PRN1");
    source.vatSetup.Level(5)->SetRate(Raw(100000));
    source.itemUnitPriceRound.minimal = Raw(100);
    source.fiscalLineLength = 48;
    TEFT4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    EXPECT_EQ(form.CbCommMode->itemText(0), "súborová");
    ASSERT_EQ(form.roundEdits.size(), 3u);
    EXPECT_EQ(form.rates[4]->GetValue(), 10.0L);
    // Row 2 is the unit price rounding, which the FM4000 test above does not use; 0.05 is stored
    // as raw 500.
    form.roundEdits[2].minimal->SetValue(0.05L);
    EXPECT_EQ(form.EdnLineLength->Model().MinRangeStr(), "4");
    auto& target = Add<TLumoeFT4000HwInstance>("PRN2");
    form.Store(target);
    EXPECT_EQ(target.itemUnitPriceRound.minimal, Raw(500));
    EXPECT_EQ(target.vatSetup.Level(5)->Rate(), Raw(100000));
    EXPECT_EQ(target.fiscalLineLength, 48);

    TFM4000InstanceForm fm;
    fm.Init(nullptr, false, cfg.get());
    auto& fmSource = Add<TLumoFM4000HwInstance>("PRN3");
    fm.Load(&fmSource, fmSource);
    EXPECT_EQ(fm.EdnLineLength->Model().MinRangeStr(), "0");
    // Zero is a valid line length for the FM4000, so it has to reach the edit copy unchanged.
    SetNumEditValue(*fm.EdnLineLength, 0);
    EXPECT_EQ(fm.Copy()->nonFiscalLineLength, 0);
}

// The form is chosen by the family of the instance. A null result means that the family has no
// style dialog, so a caller has to check for it before using the form.
TEST_F(Dialogs, StyleDialogEditsTheFM4000TotalLine)
{
    auto& instance = Add<TLumoFM4000HwInstance>("PRN1");
    auto form = CreateVisualStyleForm(instance);
    ASSERT_NE(form, nullptr);
    // The plain pointer only gives access to the FM4000 controls; the form remains owned by the
    // smart pointer above.
    auto* own = dynamic_cast<TFM4000VisualStyleForm*>(form.get());
    ASSERT_NE(own, nullptr);
    TLumoFM4000VisualStyle style;
    style.SetName("maly");
    style.SetTotalLine("Celkem");
    own->Init(nullptr, false, cfg.get());
    own->Load(style);
    EXPECT_EQ(own->ebTotalLine->text(), "Celkem");
    own->ebTotalLine->setText("SPOLU EUR");
    own->Store(style);
    EXPECT_EQ(style.totalLine, "SPOLU EUR");
    // Only the total line was edited, and Store leaves the style's name alone.
    EXPECT_EQ(style.name(), "maly");
    // The eFT4000 styles have no dialog.
    EXPECT_EQ(CreateVisualStyleForm(Add<TLumoeFT4000HwInstance>("PRN2")), nullptr);
}

TEST_F(Dialogs, IdentificationOnTheLineReadsNothingMoreOnAnFM4000)
{
    TFT4000PrinterSim printer;
    // The number has to match comPort below, or the form would look for a different port than the
    // simulated one.
    printer.LinkAsPort(Path("ports"), 6);
    // A default reply answers the status command every time it comes, which is needed because it
    // arrives twice.
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(42)});
    auto& source = Add<TLumoFM4000HwInstance>("PRN1");
    source.commMode = FT4000CommMode::comPort;
    source.comPort = 6;
    source.comPortRsWait = 1000;
    TFM4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
    // Identification, then the connection test before the reading, which an FM4000 serial line skips.
    EXPECT_EQ(printer.Received(), "\x1B!I\x1B!I");
}

TEST_F(Dialogs, IdentificationInFileModeReadsTheLastDocuments)
{
    sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"));
    auto& source = Add<TLumoeFT4000HwInstance>("PRN1");
    // The form and the fake vendor program have to use the same two folders: requests go into one
    // and answers are read from the other.
    source.fmCommRqDir = Path("rq");
    source.fmCommRsDir = Path("rs");
    source.responseWaitTime = 3000;
    source.quickCheckReadyWaitTime = 1000;
    source.checkReadyRecoveryTimeout = 10;
    TEFT4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
    // The status request goes out twice, for the identification and for the connection test, and
    // the third request reads the last documents. The serial FM4000 test above ends after the
    // first two.
    EXPECT_EQ(vendor.Requests(), (std::vector<std::string>{"\x1B!I\r\n", "\x1B!I\r\n", "\x1BI"}));

    // A printer that does not answer: the failure is shown and nothing more is sent.
    sim::TFakeVendorBehaviour mute;
    mute.noAnswer = true;
    vendor.SetBehaviour(mute);
    // Short waits keep the failing round quick. They are set on the source before Load, since the
    // form works on its edit copy and would otherwise keep the old times.
    source.responseWaitTime = 300;
    source.quickCheckReadyWaitTime = 100;
    form.Load(&source, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 2u);
    // It names the folders and what went wrong.
    EXPECT_EQ(messages.Requests()[1].Msg.rfind("Identifikace proběhla neúspěšně.\nSložky: ", 0), 0u)
        << messages.Requests()[1].Msg;
    // The message names the awaited file and the wait of 300 ms, which shows that the reloaded
    // times were used.
    EXPECT_NE(messages.Requests()[1].Msg.find("fm_sts.bin do 300 ms"), std::string::npos);
    // The fake program keeps counting across both rounds: three requests from the successful one
    // and two from the silent one.
    EXPECT_EQ(vendor.Requests().size(), 5u);
}
