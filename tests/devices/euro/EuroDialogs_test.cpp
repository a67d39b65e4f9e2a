// The Euro device dialogs offscreen: loading and storing every setting,
// switching between EE and ET models, the rules of the fields, the tender
// dialogs, and the identification with its reads against the simulated
// registers (answers of an unexpected shape change nothing).
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/ui/EuroDialogs.h"
#include "devices/euro/ui/FormEuroInstance.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"
#include "sim/EERegisterSim.h"
#include "sim/ETRegisterSim.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test puts a register instance into a configuration kept in a temporary folder, opens a
// dialog on it and reads back the controls, the form's working copy or the instance itself. Load
// fills the controls and the copy returned by Copy(), changes in the controls go to that copy, and
// Store writes the settings to an instance the test names. Messages the forms raise are collected
// in the fixture instead of waiting for a user. The derived ET fixture adds a simulated register
// and an already loaded form, so its tests start with a click.
class EuroDialogs : public testing::Test {
protected:
    EuroDialogs()
    {
        // The destructor takes the family out again, so the registration lasts for one test only.
        RegisterEuroFamily();
        RegisterEuroDialogs();
        // Only tmp is made on disk here; the other three folders are handed over as names.
        fs::create_directories(Path("tmp"));
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        cfg->machine().SetArchive(false);
    }
    ~EuroDialogs() override { UnregisterHwFamily(LumoHw::Euro); }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    TLumoEuroHwInstance& Add(const std::string& id)
    {
        // The configuration owns the instance, and the returned reference is good as long as cfg
        // holds it. The cast back is valid because the object just added is of that type.
        auto* instance =
            static_cast<TLumoEuroHwInstance*>(cfg->hwInstances().Add(std::make_unique<TLumoEuroHwInstance>(cfg.get())));
        // Defaults come first; after SetId and SetActive they could overwrite what the test asked
        // for.
        instance->SetDefaults();
        instance->SetId(id);
        instance->SetActive(true);
        return *instance;
    }
    bool TabShown(TEuroInstanceForm& form, QWidget* page) const
    {
        // A page that is not in the tab widget has index -1, for which Qt answers false, so such a
        // page counts as not shown.
        return form.PageControlMain()->isTabVisible(form.PageControlMain()->indexOf(page));
    }

    // Declared before cfg, so the folder is removed only after the configuration that points into
    // it is gone.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    TScriptedMessDlg messages;
};

// REG1 is loaded and the form stored into REG2, a second instance with its own defaults, so a
// value set on REG1 and found in REG2 has come through the form.
TEST_F(EuroDialogs, LoadsEverySettingAndStoresItBack)
{
    auto& source = Add("REG1");
    // The model is an ET one, yet eeType is set as well: both type fields have to survive the
    // trip, not just the one in use.
    source.SetIsEEType(false);
    source.SetEEType(4);
    source.SetEtExtendedType(3);
    source.SetEENumber(7);
    source.SetComPort(9);
    source.SetComPortSpeed(devstack::SerialSpeed::B38400);
    source.SetZobrazovanieCenyADaneDecimals(2);
    source.SetZobrazovanieJednCenyDecimals(3);
    source.SetMnozstvoDecimals(1);
    source.SetDptNumber(5);
    // More than 16 bits hold: cut to 16 bits on the way, 70000 would come back as 4464.
    source.SetRsWait(70000);
    source.etRoundCfg.SetUnitPriceScale(2);
    source.etRoundCfg.SetPriceRoundType(3);
    source.etRoundCfg.SetPriceRoundPlace(1);
    source.vatSetup.Level(1)->SetRate(Currency::fromInt(20));
    source.vatSetup.Level(2)->SetEtType(2);
    source.SetAcceptZeroPricedItem(true);
    source.SetNotePrintMode(2);
    source.SetItemNotePrintMode(1);
    source.SetShowVatOnSale(false);
    source.SetAllowSaleOnReservedVatLevel(true);
    source.SetPaymentAsInvoicePayment(false);
    source.writeSystemFlagsRecoveryInterval = 1234;

    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    // The first argument is the instance being edited, the second the one whose values are shown;
    // here they are the same.
    form.Load(&source, source);
    // With isEEType false the name shown follows etExtendedType 3, not eeType 4.
    EXPECT_EQ(form.cbEEType->currentText(), "Euro-150 Flexy");
    EXPECT_EQ(form.cbComPort->currentText(), "COM9");
    EXPECT_EQ(form.cbCPSpeed->currentText(), "38400");
    EXPECT_EQ(form.cbETRoundRoundType->currentText(), "čtvrtinové");
    // The control arrays count from 0 and the tax levels from 1, so index 1 shows level 2.
    EXPECT_EQ(form.cbVatLevelETType[1]->currentText(), "faktury");
    EXPECT_EQ(form.CbNotePrintMode->currentIndex(), 2);
    // The check box is the reverse of the setting: paymentAsInvoicePayment is false, so it is
    // ticked.
    EXPECT_TRUE(form.chbPaymentAsSale->isChecked());

    auto& target = Add("REG2");
    target.writeSystemFlagsRecoveryInterval = 4321;
    form.Store(target);
    EXPECT_FALSE(target.isEEType);
    EXPECT_EQ(target.eeType, 4);
    EXPECT_EQ(target.etExtendedType, 3);
    EXPECT_EQ(target.eeNumber, 7);
    EXPECT_EQ(target.comPort, 9);
    EXPECT_EQ(target.comPortSpeed, devstack::SerialSpeed::B38400);
    EXPECT_EQ(target.zobrazovanieCenyADaneDecimals, 2);
    EXPECT_EQ(target.zobrazovanieJednCenyDecimals, 3);
    EXPECT_EQ(target.mnozstvoDecimals, 1);
    EXPECT_EQ(target.dptNumber, 5);
    EXPECT_EQ(target.rsWait, 70000);
    EXPECT_EQ(target.etRoundCfg.unitPriceScale(), 2);
    EXPECT_EQ(target.etRoundCfg.priceRoundType(), 3);
    EXPECT_EQ(target.etRoundCfg.priceRoundPlace(), 1);
    EXPECT_EQ(target.vatSetup.Level(1)->rate(), Currency::fromInt(20));
    EXPECT_EQ(target.vatSetup.Level(2)->etType(), 2);
    EXPECT_TRUE(target.acceptZeroPricedItem);
    EXPECT_EQ(target.notePrintMode, 2);
    EXPECT_EQ(target.itemNotePrintMode, 1);
    EXPECT_FALSE(target.showVatOnSale);
    EXPECT_TRUE(target.allowSaleOnReservedVatLevel);
    EXPECT_FALSE(target.paymentAsInvoicePayment);
    // REG2 already had default tenders of its own, so a Store that added to them would give more
    // than three.
    EXPECT_EQ(target.paymentsSetup.Count(), 3);
    EXPECT_EQ(target.writeSystemFlagsRecoveryInterval, 4321);  // not shown: kept
}

// Goes from an EE model to an ET one and back, checking both the visible controls and that each
// protocol's type field keeps its value while the other is in use.
TEST_F(EuroDialogs, SwitchingBetweenEEAndETShowsTheProtocolsControls)
{
    auto& source = Add("REG1");
    source.SetEEType(6);
    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    // Hidden means hidden on purpose (not merely on another page).
    const auto shownEE = [&](bool ee) {
        EXPECT_EQ(!form.enEENumber->isHidden(), ee);
        EXPECT_EQ(form.salePages->currentWidget(), ee ? form.eeSalePage : form.etSalePage);
        EXPECT_EQ(TabShown(form, form.tsInvoicePayment), ee);
        EXPECT_EQ(!form.chbNonVatPayer->isHidden(), ee);
        EXPECT_EQ(!form.cbVatLevelETType[0]->isHidden(), !ee);
        EXPECT_EQ(!form.cbTaxPrintMode->isHidden(), !ee);
        EXPECT_EQ(!form.bbReadTaxPrintMode->isHidden(), !ee);
    };
    shownEE(true);
    EXPECT_FALSE(TabShown(form, form.tsDisplay()));
    EXPECT_TRUE(form.cbCodePage()->isHidden());
    EXPECT_TRUE(form.gbShowVatOnSale->isHidden());

    // One list holds the models of both protocols. Its index decides isEEType and sets one of the
    // two type fields: 12 gives etExtendedType 2, and index 1 below gives eeType 1.
    form.cbEEType->setCurrentIndex(12);  // Euro-50TE Cash
    shownEE(false);
    EXPECT_FALSE(form.Copy()->isEEType);
    EXPECT_EQ(form.Copy()->etExtendedType, 2);
    EXPECT_EQ(form.Copy()->eeType, 6);  // the other model keeps its value

    form.cbEEType->setCurrentIndex(1);
    shownEE(true);
    EXPECT_EQ(form.Copy()->eeType, 1);
    EXPECT_EQ(form.Copy()->etExtendedType, 2);
}

TEST_F(EuroDialogs, FieldRulesGoodsGroupPortSpeedRatesAndNonPayer)
{
    auto& source = Add("REG1");
    source.SetEEType(1);
    // Allowed for model 1 but above the largest group of the model chosen later in the test.
    source.SetDptNumber(9);
    source.SetComPort(0);
    source.SetComPortSpeed(3);
    // 100 and 101 lie on the two sides of the limit: a rate up to 100 is shown as a number, a
    // higher one by the other page.
    source.vatSetup.Level(3)->SetRate(Currency::fromInt(100));
    source.vatSetup.Level(4)->SetRate(Currency::fromInt(101));
    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    // A port and a speed the lists lack are shown first, as stored, and kept.
    EXPECT_EQ(form.cbComPort->currentText(), "COM0");
    EXPECT_EQ(form.cbComPort->itemText(1), "COM1");
    EXPECT_EQ(form.Copy()->comPort, 0);
    EXPECT_EQ(form.cbCPSpeed->currentText(), "600");
    // Two speeds from the list and the stored one put before them.
    EXPECT_EQ(form.cbCPSpeed->count(), 3);
    EXPECT_EQ(form.Copy()->comPortSpeed, 3);
    EXPECT_EQ(form.vatRatePages[2]->currentIndex(), 0);  // 100 shows its rate
    EXPECT_EQ(form.vatRatePages[3]->currentIndex(), 1);  // above 100: "FA"
    EXPECT_EQ(NumEditValue(*form.enDPTNumber), 9);

    form.cbEEType->setCurrentIndex(4);  // largest goods group 8
    // The group 9 does not fit under 8 and falls back to 1; it is not cut down to 8.
    EXPECT_EQ(NumEditValue(*form.enDPTNumber), 1);
    EXPECT_EQ(form.Copy()->dptNumber, 1);

    // Ticking the box changes two settings at once: tax is no longer shown and the reserved tax
    // level may be sold on.
    form.chbNonVatPayer->setChecked(true);
    EXPECT_FALSE(form.Copy()->showVatOnSale);
    EXPECT_TRUE(form.Copy()->allowSaleOnReservedVatLevel);
    form.chbNonVatPayer->setChecked(false);
    EXPECT_TRUE(form.Copy()->showVatOnSale);
}

TEST_F(EuroDialogs, TenderOfIdZeroEditedMovesToTheFront)
{
    auto& source = Add("REG1");
    // Extract takes the cash tender out and Insert puts it back at index 1, so the order of ids
    // becomes 1, 0, 2 and the move to the front can be seen.
    source.paymentsSetup.Insert(1, source.paymentsSetup.Extract(0));  // cash second
    ASSERT_EQ(source.paymentsSetup.Items(1)->ID(), 0);
    TEuroPaymentsForm payments;
    // The form gets the instance itself: the edit below shows in source without any Store.
    payments.Init(nullptr, false, cfg.get(), &source);
    EXPECT_EQ(payments.gridPayments->item(1)->text(), "Hotovosť (primární)");

    // Has to exist before the click that opens the tender dialog; the queued function then plays
    // the user in it.
    TScriptedModalRunner dialogs;
    dialogs.Then([](QDialog& dialog) {
        // A cast to a reference throws when another kind of dialog opens, which fails the test at
        // once.
        auto& tender = dynamic_cast<TEuroPaymentForm&>(dialog);
        EXPECT_FALSE(tender.cbID->isEnabled());
        EXPECT_EQ(tender.cbID->currentText(), "0 (primární)");
        EXPECT_TRUE(tender.ebSymbol->isReadOnly());
        EXPECT_EQ(tender.mePOSASymbols->toPlainText(), "EUR\nEur\nHOTOVOST");
        tender.mePOSASymbols->setPlainText("EUR\nCASH");
        // The return value stands for the user's OK; with anything but Accepted the new symbols
        // would not be taken over.
        return int(QDialog::Accepted);
    });
    payments.gridPayments->setCurrentRow(1);
    payments.bbEdit->click();
    // Without this check the test could pass over the expectations in the function above if no
    // dialog had opened.
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_EQ(source.paymentsSetup.Items(0)->ID(), 0);
    EXPECT_EQ(source.paymentsSetup.Items(0)->PosaSymbols(), (std::vector<std::string>{"EUR", "CASH"}));
    // The selection stays on row 1 although the edited tender has moved to row 0.
    EXPECT_EQ(payments.gridPayments->currentRow(), 1);
}

TEST_F(EuroDialogs, OKWithoutAnIdentifierSaysWhyAndStaysOpen)
{
    auto& source = Add("REG1");
    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    // With no original given the form treats the values as a new instance, so the id REG1 already
    // in the configuration counts as a duplicate.
    form.Load(nullptr, source);  // a copy of REG1 under the same id
    form.bbOKClick();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    EXPECT_EQ(messages.Requests()[0].DetailMsg,
              "Zařízení musí mít:\r\n- zadefinován identifikátor\r\n- zadefinován jedineční identifikátor");
    EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(EuroDialogs, ReadOnlyDisablesOKIdentificationTaxPrintAndTenderOK)
{
    auto& source = Add("REG1");
    TEuroInstanceForm form;
    // The second argument of Init makes the form read-only; the tender dialog below takes it in
    // the same place.
    form.Init(nullptr, true, cfg.get());
    form.Load(&source, source);
    EXPECT_FALSE(form.bbOK()->isEnabled());
    EXPECT_FALSE(form.bbTest->isEnabled());
    EXPECT_FALSE(form.bbReadTaxPrintMode->isEnabled());
    EXPECT_FALSE(form.bbWriteTaxPrintMode->isEnabled());
    EXPECT_FALSE(form.cbTaxPrintMode->isEnabled());
    TEuroPaymentForm tender;
    tender.Init(nullptr, true, cfg.get());
    EXPECT_FALSE(tender.bbOK->isEnabled());
}

TEST_F(EuroDialogs, IdentificationOfAnEERegisterReadsItsDecimalsAndRates)
{
    sim::TEERegisterSim reg;
    // The simulator answers under port number 15 in this folder, so the instance's port has to be
    // the same number.
    reg.LinkAsPort(Path("ports"), 15);
    reg.SetIdentity('M', 1);
    auto& source = Add("REG1");
    source.SetEEType(6);
    source.SetComPort(15);
    source.SetRsWait(1000);
    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
    EXPECT_EQ(NumEditValue(*form.enCenaDecimals), 2);
    // The control and the copy are checked separately, since a value read from the register has to
    // reach both.
    EXPECT_EQ(form.Copy()->zobrazovanieCenyADaneDecimals, 2);
    EXPECT_EQ(form.enVatLevelRate[0]->GetValue(), 20.0L);
    EXPECT_EQ(form.Copy()->vatSetup.Level(1)->rate(), Currency::fromInt(20));
    EXPECT_EQ(form.enVatLevelRate[1]->GetValue(), 10.0L);
}

TEST_F(EuroDialogs, AFailedSettingsReadChangesNoDecimals)
{
    sim::TEERegisterSim reg;
    reg.LinkAsPort(Path("ports"), 15);
    reg.SetIdentity('M', 1);
    // The read of the flags (0x81) is refused with 27, so the decimals never arrive.
    reg.SetInitAck(0x81, 27);
    auto& source = Add("REG1");
    source.SetEEType(6);
    source.SetComPort(15);
    source.SetRsWait(1000);
    // Differs from the 2 the simulator gives in a successful read, so an overwritten field would
    // show.
    source.SetZobrazovanieCenyADaneDecimals(3);
    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&source, source);
    form.bbTest->click();
    EXPECT_EQ(NumEditValue(*form.enCenaDecimals), 3);
    EXPECT_EQ(form.Copy()->zobrazovanieCenyADaneDecimals, 3);
}

// The base constructor has run before this one, so cfg exists when Add is called. The form is a
// member of the derived class and is destroyed before the configuration holding the instance it
// was loaded from.
class EuroDialogsET : public EuroDialogs {
protected:
    EuroDialogsET()
    {
        reg.LinkAsPort(Path("ports"), 16);
        auto& source = Add("REG1");
        source.SetIsEEType(false);
        source.SetComPort(16);
        source.SetRsWait(1000);
        form.Init(nullptr, false, cfg.get());
        form.Load(&source, source);
    }

    sim::TETRegisterSim reg;
    TEuroInstanceForm form;
};

// The expected values are those the simulator holds from the start: rounding type 2 reads as "od 5
// nahoru", and tax group 4 carries type 2.
TEST_F(EuroDialogsET, IdentificationReadsThePriceRoundingAndTheTaxGroups)
{
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
    EXPECT_EQ(NumEditValue(*form.enETRoundUnitPriceScale), 2);
    EXPECT_EQ(form.cbETRoundRoundType->currentText(), "od 5 nahoru");
    EXPECT_EQ(form.Copy()->etRoundCfg.priceRoundType(), 2);
    EXPECT_EQ(form.Copy()->etRoundCfg.priceRoundPlace(), 2);
    EXPECT_EQ(form.Copy()->vatSetup.Level(2)->rate(), Currency::fromInt(10));
    EXPECT_EQ(form.Copy()->vatSetup.Level(4)->etType(), 2);
    EXPECT_EQ(form.cbVatLevelETType[0]->currentText(), "zdanitelná");
}

// A record is taken whole or not at all: group 2 has a readable rate but no type, so its rate
// stays zero too. A bad record does not end the reading either, as group 4 still gets its 20.
TEST_F(EuroDialogsET, AnswersOfAnUnexpectedShapeLeaveTheFieldsUnchanged)
{
    reg.SetRecord("PRICECONFIG", "1", {"2"});           // too few values
    reg.SetRecord("TAXGROUP", "1", {"abc", "1"});       // no number
    reg.SetRecord("TAXGROUP", "2", {"15.5"});           // no type
    form.bbTest->click();
    EXPECT_EQ(NumEditValue(*form.enETRoundUnitPriceScale), 0);
    EXPECT_EQ(form.Copy()->etRoundCfg.priceRoundType(), 0);
    EXPECT_EQ(form.Copy()->vatSetup.Level(1)->rate(), Currency());
    EXPECT_EQ(form.Copy()->vatSetup.Level(2)->rate(), Currency());
    EXPECT_EQ(form.Copy()->vatSetup.Level(3)->rate(), Currency());  // "0.00" read
    EXPECT_EQ(form.Copy()->vatSetup.Level(4)->rate(), Currency::fromInt(20));

    // The next record read is refused, and the choice made by hand has to stay. Index 1 is "ne"
    // while the register starts with "ano", so a changed field would be noticed.
    reg.QueueReturnCode("GETREC", -2147090425);
    form.cbTaxPrintMode->setCurrentIndex(1);
    form.bbReadTaxPrintModeClick();
    EXPECT_EQ(form.cbTaxPrintMode->currentIndex(), 1);
}

TEST_F(EuroDialogsET, TaxPrintSettingIsReadAndWritten)
{
    form.cbTaxPrintMode->setCurrentIndex(1);
    form.bbReadTaxPrintMode->click();
    EXPECT_EQ(form.cbTaxPrintMode->currentText(), "ano");
    // The read has just moved the field to "ano"; "ne" is chosen again so that the write has
    // something to change.
    form.cbTaxPrintMode->setCurrentIndex(1);
    form.bbWriteTaxPrintMode->click();
    EXPECT_EQ(reg.Record("TAXSETTING", "1"), std::vector<std::string>{"0"});
    // Reads back from the register: had the write been lost, the field would return to "ano".
    form.bbReadTaxPrintMode->click();
    EXPECT_EQ(form.cbTaxPrintMode->currentText(), "ne");
}

}  // namespace
