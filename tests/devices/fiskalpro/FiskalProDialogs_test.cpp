// The FiskalPro device dialog offscreen: what it loads and stores, the port
// and speed lists, the check before OK, the tender dialogs, and the
// identification, settings reading and reset against the simulated register.
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/ui/FiskalProDialogs.h"
#include "devices/fiskalpro/ui/FormFiskalProInstance.h"
#include "devices/fiskalpro/ui/FormFiskalProPayments.h"
#include "framework/LumoCfg.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoFormFactories.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/GMessDlg.h"
#include "sim/FiPRegisterSim.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int Port = 8;

// A configuration in a temporary directory with the FiskalPro family and its dialogs registered.
// Message boxes are scripted: messages supplies the answers and records what would have been
// shown.
class FiskalProDialogs : public testing::Test {
protected:
    FiskalProDialogs()
    {
        // Both registrations come before any form is made, since the factory finds the dialog
        // through them.
        RegisterFiskalProFamily();
        RegisterFiskalProDialogs();
        for (const char* sub : {"tmp", "ports"})
            fs::create_directories(Path(sub));
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        cfg->machine().SetArchive(false);
    }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    // The configuration owns the new instance; the reference is good as long as the configuration
    // keeps it.
    TLumoFiskalProHwInstance& Add(const std::string& id)
    {
        auto* instance = static_cast<TLumoFiskalProHwInstance*>(
            cfg->hwInstances().Add(std::make_unique<TLumoFiskalProHwInstance>(cfg.get())));
        // The defaults go in first, so that they cannot overwrite the id and the active flag set
        // after them.
        instance->SetDefaults();
        instance->SetId(id);
        instance->SetActive(true);
        return *instance;
    }

    // Init comes before Load and gives the form its mode and its configuration; false means that
    // the form can be edited.
    void Open(TFiskalProInstanceForm& form, TLumoFiskalProHwInstance& source)
    {
        form.Init(nullptr, false, cfg.get());
        form.Load(&source, source);
    }

    // The directory is declared first, so it is there before the configuration that uses its paths
    // and is removed after it.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    TScriptedMessDlg messages;
};

TEST_F(FiskalProDialogs, TheFactoryMakesTheDialogWithItsPages)
{
    auto form = CreateInstanceForm(LumoHw::FiskalPro);
    ASSERT_TRUE(form);
    // The factory returns the general form type; the cast proves that the FiskalPro dialog was
    // made and opens its own controls to the test.
    auto* own = dynamic_cast<TFiskalProInstanceForm*>(form.get());
    ASSERT_TRUE(own);
    QStringList pages;
    for (int i = 0; i < own->PageControlMain()->count(); ++i)
        pages << own->PageControlMain()->tabText(i);
    EXPECT_EQ(pages.join(","), QString::fromUtf8("Obecné,Připojení,DPH,Platidla,Display,Jiné"));
    // The form is not shown here, so isVisible would be false for every control. isVisibleTo tells
    // whether the control would appear if the form did.
    EXPECT_FALSE(own->lblVisualStyles()->isVisibleTo(own));
    EXPECT_FALSE(own->bbReset->isVisibleTo(own));
    EXPECT_FALSE(own->bbGetFTERRUID->isVisibleTo(own));
    EXPECT_EQ(own->cbCPSpeed->count(), 1);
    EXPECT_EQ(own->cbCPSpeed->itemText(0), "115200");
    // The entries follow the table of signal names, so position 0 is 0X07 and position 3 is 0X04;
    // the configuration stores the position.
    EXPECT_EQ(own->cbFTSIGNALType->itemText(0), "0X07");
    EXPECT_EQ(own->cbFTSIGNALType->itemText(3), "0X04");
}

TEST_F(FiskalProDialogs, LoadsAndStoresEveryField)
{
    auto& source = Add("KASA1");
    source.comPort = "COM2";
    source.rsWait = 4321;
    // Levels are counted from 1 but the edit fields from 0: Level(2), with 105000 for 10.5, shows
    // in enVatLevelRate[1], and the fifth id field shows 5.
    source.vatSetup.Level(1)->SetRate(Currency::fromInt(20));
    source.vatSetup.Level(2)->SetRate(Currency::fromRaw(105000));
    source.paymentsSetup.Items(1).Name = "Karta";
    source.notePrintMode = 2;
    source.itemNotePrintMode = 1;
    source.ftsignalType = 3;
    TFiskalProInstanceForm form;
    Open(form, source);
    EXPECT_EQ(form.cbComPort->currentText(), "COM2");
    EXPECT_EQ(NumEditValue(*form.enRsWait), 4321);
    EXPECT_EQ(form.enVatLevelRate[1]->GetValue(), 10.5L);
    EXPECT_EQ(form.ebVatLevelId[4]->text(), "5");
    EXPECT_EQ(form.CbNotePrintMode->currentText(), QString::fromUtf8("tisk se zalomením"));
    EXPECT_EQ(form.cbFTSIGNALType->currentText(), "0X04");

    // Position 0 of the port list is COM1.
    form.cbComPort->setCurrentIndex(0);
    SetNumEditValue(*form.enRsWait, 2000);
    form.cbFTSIGNALType->setCurrentIndex(1);
    form.CbItemNotePrintMode->setCurrentIndex(0);
    // The target starts with another id and with defaults, so each value found in it afterwards
    // must have come from the form.
    auto& target = Add("KASA2");
    form.Store(target);
    // Store copies the identifier too, so KASA2 becomes KASA1.
    EXPECT_EQ(target.id(), "KASA1");
    EXPECT_EQ(target.comPort, "COM1");
    EXPECT_EQ(target.rsWait, 2000);
    EXPECT_EQ(target.vatSetup.Level(2)->rate.raw(), 105000);
    EXPECT_EQ(target.paymentsSetup.Items(1).Name, "Karta");
    // The tenders are copied one by one and not shared, otherwise a later edit of one instance
    // would change the other.
    EXPECT_NE(&target.paymentsSetup.Items(1), &source.paymentsSetup.Items(1));
    EXPECT_EQ(target.notePrintMode, 2);
    EXPECT_EQ(target.itemNotePrintMode, 0);
    EXPECT_EQ(target.ftsignalType, 1);
}

// The dialog offers 115200 only; a stored 9600, which the register's line
// runs at, is shown as it is and stays until the user chooses 115200.
TEST_F(FiskalProDialogs, StoredSlowSpeedIsKeptUntilAnotherIsChosen)
{
    auto& source = Add("KASA1");
    source.comPortSpeed = devstack::SerialSpeed::B9600;
    TFiskalProInstanceForm form;
    Open(form, source);
    // The stored speed is added to the list next to 115200. Without that entry the form would show
    // another speed and Store would change the setting unasked.
    ASSERT_EQ(form.cbCPSpeed->count(), 2);
    EXPECT_EQ(form.cbCPSpeed->currentText(), "9600");
    form.Store(source);
    EXPECT_EQ(source.comPortSpeed, devstack::SerialSpeed::B9600);
    // The entry is looked up by its text, so the test does not depend on where the added speed
    // stands.
    form.cbCPSpeed->setCurrentIndex(form.cbCPSpeed->findText("115200"));
    form.Store(source);
    EXPECT_EQ(source.comPortSpeed, devstack::SerialSpeed::B115200);
}

// The dialog offers COM1 to COM255 whatever is plugged in (the test machine has no such ports at
// all); a configured name outside them is kept, first in the list.
TEST_F(FiskalProDialogs, PortListOffersEveryPortAndKeepsTheConfiguredOne)
{
    auto& source = Add("KASA1");
    source.comPort = "COM9";
    TFiskalProInstanceForm form;
    Open(form, source);
    ASSERT_EQ(form.cbComPort->count(), 255);
    EXPECT_EQ(form.cbComPort->itemText(0), "COM1");
    EXPECT_EQ(form.cbComPort->itemText(254), "COM255");
    EXPECT_EQ(form.cbComPort->currentText(), "COM9");
    // Copy gives the instance as the form now has it, without writing to the configured one.
    EXPECT_EQ(form.Copy()->comPort, "COM9");

    auto& other = Add("KASA2");
    // The two escaped bytes are one letter in UTF-8, so the name also has to survive the way to
    // the combo box and back.
    other.comPort = "/dev/ttyUSB\xC4\x8D";
    TFiskalProInstanceForm kept;
    Open(kept, other);
    ASSERT_EQ(kept.cbComPort->count(), 256);
    EXPECT_EQ(kept.cbComPort->currentIndex(), 0);
    EXPECT_EQ(kept.cbComPort->currentText().toStdString(), other.comPort);
    EXPECT_EQ(kept.Copy()->comPort, other.comPort);

    auto& bare = Add("KASA3");
    // An empty name gets no entry of its own. The list keeps its 255 ports and the form yields
    // COM1, so opening and storing such an instance gives it a port.
    bare.comPort.clear();
    TFiskalProInstanceForm none;
    Open(none, bare);
    ASSERT_EQ(none.cbComPort->count(), 255);
    EXPECT_EQ(none.Copy()->comPort, "COM1");
}

TEST_F(FiskalProDialogs, OKWithoutIdentifierStaysOpen)
{
    auto& source = Add("KASA1");
    TFiskalProInstanceForm form;
    Open(form, source);
    form.ebId()->setText("");
    // The handler is called directly. One message appears and the dialog result is not Accepted,
    // so the caller does not take over the record.
    form.bbOKClick();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    EXPECT_NE(form.result(), QDialog::Accepted);
}

TEST_F(FiskalProDialogs, ReadOnlyDisablesOKAndIdentification)
{
    auto& source = Add("KASA1");
    TFiskalProInstanceForm form;
    // The true opens the form read-only. The tender dialog below takes the same flag and locks its
    // own OK button.
    form.Init(nullptr, true, cfg.get());
    form.Load(&source, source);
    EXPECT_FALSE(form.bbOK()->isEnabled());
    EXPECT_FALSE(form.bbTest->isEnabled());
    TFiskalProPaymentForm tender;
    tender.Init(nullptr, true, cfg.get());
    EXPECT_FALSE(tender.bbOK->isEnabled());
}

TEST_F(FiskalProDialogs, TenderDialogChangesOnlyTheLedraSymbols)
{
    auto& source = Add("KASA1");
    source.paymentsSetup.Items(1).Name = "Karta";
    TFiskalProInstanceForm form;
    Open(form, source);
    // The runner answers modal dialogs in the order in which they open, one handler for each. The
    // two are nested here: the click on Edit inside the first handler opens the tender dialog, and
    // the second handler runs before the first goes on.
    TScriptedModalRunner dialogs;
    dialogs.Then([](QDialog& dialog) {
        // The cast to a reference throws if another dialog has opened.
        auto& list = dynamic_cast<TFiskalProPaymentsForm&>(dialog);
        EXPECT_EQ(list.gridPayments->count(), 10);
        EXPECT_EQ(list.gridPayments->item(0)->text(), QString::fromUtf8("1: --- (primární)"));
        EXPECT_EQ(list.gridPayments->item(1)->text(), "2: Karta");
        // Edit works on the current row, so the row is chosen first; it must still be current
        // after the edit.
        list.gridPayments->setCurrentRow(1);
        list.bbEdit->click();
        EXPECT_EQ(list.gridPayments->currentRow(), 1);
        // The list is left with Rejected, yet the edit remains, as the checks below show: an
        // accepted tender dialog writes to the form's copy at once.
        return int(QDialog::Rejected);
    });
    dialogs.Then([](QDialog& dialog) {
        auto& tender = dynamic_cast<TFiskalProPaymentForm&>(dialog);
        EXPECT_FALSE(tender.cbID->isEnabled());
        EXPECT_EQ(tender.cbID->currentText(), "2");
        EXPECT_TRUE(tender.ebSymbol->isReadOnly());
        EXPECT_EQ(tender.ebSymbol->text(), "Karta");
        // This symbol comes from the defaults of the second tender.
        EXPECT_EQ(tender.mePOSASymbols->toPlainText(), "POHLEDAVKA");
        // Each line of the field becomes one symbol.
        tender.mePOSASymbols->setPlainText("KARTA\nCARD");
        return int(QDialog::Accepted);
    });
    form.btnPayments->click();
    // A handler left over would mean that an expected dialog did not open and that its checks did
    // not run.
    EXPECT_TRUE(dialogs.AllUsed());
    const auto& tender = form.Copy()->paymentsSetup.Items(1);
    EXPECT_EQ(tender.Code, 2);
    EXPECT_EQ(tender.Name, "Karta");
    EXPECT_EQ(tender.Symbols, (std::vector<std::string>{"KARTA", "CARD"}));
    // The configured instance changes only on Store.
    EXPECT_EQ(source.paymentsSetup.Items(1).Symbols, (std::vector<std::string>{"POHLEDAVKA"}));
}

// The id list shows the register's numbers 1 to 10; a tender's id selects
// the entry id - 1, and a tender without a number selects none.
TEST_F(FiskalProDialogs, TenderIdListStartsAtOne)
{
    TFiskalProPaymentForm tender;
    ASSERT_EQ(tender.cbID->count(), 10);
    EXPECT_EQ(tender.cbID->itemText(0), "1");
    EXPECT_EQ(tender.cbID->itemText(9), "10");
    // Tender 10 is the last entry, at 9. A tender with id 0 gives -1, which in a combo box means
    // that nothing is selected.
    const struct {
        std::uint8_t id;
        int index;
    } cases[] = {{1, 0}, {2, 1}, {10, 9}, {0, -1}};
    for (const auto& c : cases) {
        TLumoFiskalProPaymentsSetupItem item;
        item.Code = c.id;
        item.Name = "Stravné lístky";
        tender.LoadTender(item);
        // The id is printed as an int because a std::uint8_t would come out as a character.
        EXPECT_EQ(tender.cbID->currentIndex(), c.index) << int(c.id);
        EXPECT_EQ(tender.ebSymbol->text(), QStringLiteral("Stravné lístky"));
    }
}

TEST_F(FiskalProDialogs, EditedTenderWithoutNumberLeadsTheList)
{
    auto& source = Add("KASA1");
    source.paymentsSetup.Items(4).Code = 0;
    TFiskalProInstanceForm form;
    Open(form, source);
    TFiskalProPaymentsForm payments;
    // The list dialog works directly on the form's copy, so its changes can be read from there.
    payments.Init(nullptr, false, cfg.get(), form.Copy());
    // Opening the list does not change the order: the tender without a number is still fifth.
    EXPECT_EQ(payments.gridPayments->item(4)->text(), "0: ---");
    TScriptedModalRunner dialogs;
    // The tender is accepted unchanged; the accepted edit alone brings the new order.
    dialogs.Then([](QDialog&) { return int(QDialog::Accepted); });
    payments.gridPayments->setCurrentRow(4);
    payments.bbEdit->click();
    // Number 0 now stands before number 1, and the shown list follows the stored one.
    EXPECT_EQ(form.Copy()->paymentsSetup.Items(0).Code, 0);
    EXPECT_EQ(form.Copy()->paymentsSetup.Items(1).Code, 1);
    EXPECT_EQ(payments.gridPayments->item(0)->text(), "0: ---");
}

// Adds a simulated register on COM8 to the dialog fixture, for the buttons that talk to the
// device.
class FiskalProDialogsOnTheLine : public FiskalProDialogs {
protected:
    // The base class has already made the ports directory when the link is created here.
    FiskalProDialogsOnTheLine() { reg.LinkAsPort(Path("ports"), Port); }

    TLumoFiskalProHwInstance& AddOnLine()
    {
        auto& source = Add("KASA1");
        source.comPort = "COM" + std::to_string(Port);
        source.rsWait = 1500;
        return source;
    }

    sim::TFiPRegisterSim reg;
};

TEST_F(FiskalProDialogsOnTheLine, IdentificationReadsRatesAndTenderNames)
{
    reg.SetVatRates({"20.00", "10.00", "5.00", "0.00", "0.00"});
    // Tenders are numbered from 1 at the register and from 0 in the setup, so number 2 is read
    // into Items(1).
    reg.SetTenderName(2, "Platobna karta");
    auto& source = AddOnLine();
    TFiskalProInstanceForm form;
    Open(form, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
    // A full identification sends twelve commands; the next test shows that it stops after the
    // first when that one gets no answer.
    EXPECT_EQ(reg.Words().size(), 12u);
    EXPECT_EQ(form.enVatLevelRate[0]->GetValue(), 20.0L);
    EXPECT_EQ(form.enVatLevelRate[2]->GetValue(), 5.0L);
    // The rates go both to the edit fields and to the form's copy, where the first field is
    // Level(1).
    EXPECT_EQ(form.Copy()->vatSetup.Level(1)->rate, Currency::fromInt(20));
    EXPECT_EQ(form.Copy()->paymentsSetup.Items(0).Name, "Hotovost");
    EXPECT_EQ(form.Copy()->paymentsSetup.Items(1).Name, "Platobna karta");
    // The register's names reach the configuration only through Store.
    EXPECT_EQ(source.paymentsSetup.Items(1).Name, "");
    form.Store(source);
    EXPECT_EQ(source.paymentsSetup.Items(1).Name, "Platobna karta");
}

TEST_F(FiskalProDialogsOnTheLine, FailedIdentificationReadsNothing)
{
    reg.QueueReply("FRINFO", {.silent = true});
    auto& source = AddOnLine();
    // The wait is set before the form is opened, because the form loads it from the instance and
    // the talk uses the loaded value.
    source.rsWait = 200;
    TFiskalProInstanceForm form;
    Open(form, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    // The port it tried and the register's silence.
    const std::string& shown = messages.Requests()[0].Msg;
    // rfind with position 0 can match at the start alone, so this tests how the message begins.
    // The port and the wait in it come from the settings that were tried.
    EXPECT_EQ(shown.rfind("Identifikace proběhla neúspěšně.\nPort COM", 0), 0u) << shown;
    EXPECT_NE(shown.find(", 115200 Bd\nPokladna neodpověděla do 200 ms."), std::string::npos) << shown;
    EXPECT_EQ(reg.Words(), (std::vector<std::string>{"FRINFO"}));
    // The rate keeps its old value, since nothing is taken over from a failed talk.
    EXPECT_EQ(form.enVatLevelRate[0]->GetValue(), 0.0L);
}

TEST_F(FiskalProDialogsOnTheLine, ResetAfterConfirmation)
{
    auto& source = AddOnLine();
    TFiskalProInstanceForm form;
    Open(form, source);
    messages.SetNextAnswer(mrNo);
    // The reset button is hidden on the form, so the handler is called directly. After the answer
    // No not even the connection test goes out.
    form.bbResetClick();
    EXPECT_TRUE(reg.Words().empty());
    messages.SetNextAnswer(mrYes);
    form.bbResetClick();
    // FRINFO comes first: the device has to answer before it is told to reset.
    EXPECT_EQ(reg.Words(), (std::vector<std::string>{"FRINFO", "FSRST"}));
    // The three messages are the question answered with No, the question answered with Yes, and
    // the result.
    ASSERT_EQ(messages.Requests().size(), 3u);
    EXPECT_EQ(messages.Requests()[1].Msg, "Skutečne si přejete vykonat RESET zařízení?");
    EXPECT_EQ(messages.Requests()[2].Msg, "Zařízení bylo resetováno.");
    // The register now refuses the reset itself, although the connection test before it succeeds;
    // the user is told that nothing was reset.
    reg.QueueCode("FSRST", 0x03);
    messages.SetNextAnswer(mrYes);
    form.bbResetClick();
    EXPECT_EQ(messages.Requests().back().Msg, "Zařízení nebylo resetováno.");
}

TEST_F(FiskalProDialogsOnTheLine, ErroneousDocumentIsReadAfterTheConnectionTest)
{
    // The simulated register is given a document that blocks it, with its identifier and an error
    // code, for FTERRUID to report.
    reg.SetBlockingDocument("UID-9", -100);
    auto& source = AddOnLine();
    TFiskalProInstanceForm form;
    Open(form, source);
    form.bbGetFTERRUIDClick();
    EXPECT_EQ(reg.Words(), (std::vector<std::string>{"FRINFO", "FTERRUID"}));
    // A successful reading brings up no message box.
    EXPECT_TRUE(messages.Requests().empty());
}

}  // namespace
