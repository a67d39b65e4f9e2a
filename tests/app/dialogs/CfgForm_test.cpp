// The configuration dialog: the machine page, the enable states of the list
// buttons, and adding, copying, editing and removing devices and callers
// with their refusals and confirmations.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app/dialogs/FormCaller.h"
#include "app/dialogs/FormCfg.h"
#include "app/dialogs/FormType.h"
#include "app/dialogs/FormTypeDialog.h"
#include "framework/ui/DialogTestFamily.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/GMessDlg.h"

namespace {

using dlgtest::Configuration;
using Step = TScriptedModalRunner::TStep;

// The tests open the configuration dialog on a prepared configuration, press its buttons and
// compare the lists it shows with what the configuration then holds. Dialogs opened by a button go
// to the scripted runner, which hands each one to the next queued step in place of a user, and
// message boxes go to the scripted messages object. Steps and answers must be queued before the
// click, since the nested dialog has come and gone when click() returns. The form is declared
// last, so it is destroyed before the configuration and the helpers it works with.
class CfgFormTest : public ::testing::Test {
protected:
    Configuration fixture;
    TScriptedMessDlg messages;
    TScriptedModalRunner dialogs;
    // Created in Open and not with the fixture, so that a test can fill the configuration before
    // the dialog reads it.
    std::unique_ptr<TCfgForm> form;

    TLumoCfg& cfg() { return fixture.cfg(); }
    void Open(bool readOnly = false)
    {
        form = std::make_unique<TCfgForm>();
        form->Init(nullptr, readOnly, &cfg());
        form->show();
    }
    // The texts as the list shows them, in UTF-8, so that a failed comparison prints whole rows.
    std::vector<std::string> Rows(const QListWidget* list) const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
    }
    // Reads the configuration and not the list widget, so a change that reached only the display
    // does not pass.
    std::vector<std::string> InstanceIds()
    {
        std::vector<std::string> ids;
        for (const auto& instance : cfg().hwInstances())
            ids.push_back(instance->id());
        return ids;
    }
    std::vector<std::string> CallerIds()
    {
        std::vector<std::string> ids;
        for (const auto& caller : cfg().callers())
            ids.push_back(caller->id());
        return ids;
    }
    // A device dialog step: types the id and presses OK.
    static Step DeviceWithId(const char* id)
    {
        // The pointer is captured by value and the step runs later, so the id must outlive the
        // step; the tests pass literals. The cast to a reference throws if another dialog comes up
        // than the one expected.
        return [id](QDialog& dialog) {
            auto& device = dynamic_cast<dlgtest::InstanceForm&>(dialog);
            device.ebId()->setText(id);
            device.bbOK()->click();
            // The value returned here does not undo an OK the dialog has accepted: the adding test
            // ends with the device in the configuration.
            return QDialog::Rejected;
        };
    }
    static Step Cancel()
    {
        return [](QDialog&) { return QDialog::Rejected; };
    }
    // Accepts the dialog as it stands, without touching a field or clicking OK. It serves for the
    // type chooser, whose preselected entry is enough.
    static Step Accept()
    {
        return [](QDialog&) { return QDialog::Accepted; };
    }
};

// --- machine page ---

TEST_F(CfgFormTest, MachinePageShowsTheSettings)
{
    // The two flags are set against their defaults, as a new configuration archives and does not
    // launch at start. A check box that ignored the configuration would therefore show.
    TLumoMachineCfg& machine = cfg().machine();
    machine.SetPort(4100);
    machine.SetPOSAReadInterval(750);
    machine.SetArchive(false);
    machine.SetLaunchOnStartUp(true);
    Open();
    EXPECT_EQ(form->ebVersion()->text(), "3.0.0.0");
    EXPECT_EQ(form->ebPOSAVersion()->text(), "2.1");
    EXPECT_EQ(form->ebDirIn()->text().toStdString(), machine.dirIn());
    EXPECT_EQ(form->ebDirArchive()->text().toStdString(), machine.dirArchive());
    EXPECT_EQ(form->cbCommMode()->currentText(), "souborová");
    EXPECT_EQ(NumEditValue(*form->enPort()), 4100);
    EXPECT_EQ(NumEditValue(*form->enReadInterval()), 750);
    EXPECT_FALSE(form->chbArchive()->isChecked());
    EXPECT_TRUE(form->chbLaunchOnStartUp()->isChecked());
    // Page 0 belongs to the file mode and page 1 to TCP/IP.
    EXPECT_EQ(form->nbCommSetup()->currentIndex(), 0);
    // Showing the values wrote nothing back.
    EXPECT_EQ(machine.port(), 4100);
    EXPECT_FALSE(machine.archive());
}

// The C locale groups with ",": a port of "4,044" reads like a decimal number.
TEST_F(CfgFormTest, PortAndReadIntervalShowPlainDigitsUnderTheCLocale)
{
    // Keeps the current default locale. The default is shared by the whole process, so it must be
    // put back at the end or later tests would run under the C locale.
    const QLocale before;
    // Set before Open, so that the number fields are created and filled under this locale.
    QLocale::setDefault(QLocale::c());
    cfg().machine().SetPort(4044);
    cfg().machine().SetPOSAReadInterval(1000);
    Open();
    EXPECT_EQ(form->enPort()->Text(), "4044");
    EXPECT_EQ(form->enReadInterval()->Text(), "1000");
    QLocale::setDefault(before);
}

TEST_F(CfgFormTest, MachinePageChangesReachTheConfigurationAtOnce)
{
    // The machine page has no separate store step: each change is checked right after it is made,
    // with the dialog still open.
    Open();
    TLumoMachineCfg& machine = cfg().machine();
    form->chbArchive()->click();
    EXPECT_FALSE(machine.archive());
    form->chbLaunchOnStartUp()->click();
    EXPECT_TRUE(machine.launchOnStartUp());
    SetNumEditValue(*form->enReadInterval(), 900);
    EXPECT_EQ(machine.POSAReadInterval(), 900);
    // Index 1 is TCP/IP. The change must reach the configuration and also switch the setup page
    // below to the one with the port.
    form->cbCommMode()->setCurrentIndex(1);
    EXPECT_EQ(machine.communicationMode(), LumoCommMode::TCPIP);
    EXPECT_EQ(form->nbCommSetup()->currentIndex(), 1);
    SetNumEditValue(*form->enPort(), 5000);
    EXPECT_EQ(machine.port(), 5000);
}

TEST_F(CfgFormTest, ReadOnlyMachinePageChangesNothing)
{
    cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
    cfg().machine().SetPort(4044);
    Open(true);
    EXPECT_FALSE(form->chbArchive()->isEnabled());
    EXPECT_FALSE(form->chbLaunchOnStartUp()->isEnabled());
    EXPECT_FALSE(form->cbCommMode()->isEnabled());
    EXPECT_EQ(form->nbCommSetup()->currentIndex(), 1);
    // A disabled widget stops the user but not a call from code. Setting the values directly
    // checks that the handlers themselves leave a read-only configuration alone.
    SetNumEditValue(*form->enPort(), 5000);
    form->cbCommMode()->setCurrentIndex(0);
    EXPECT_EQ(cfg().machine().port(), 4044);
    EXPECT_EQ(cfg().machine().communicationMode(), LumoCommMode::TCPIP);
    // The mode box now stands at 0, but the page follows the mode in the configuration, which is
    // still TCP/IP.
    EXPECT_EQ(form->nbCommSetup()->currentIndex(), 1);
}

TEST_F(CfgFormTest, ClosingDetachesTheMachineHandlers)
{
    Open();
    // done() closes the dialog but does not destroy it, so its widgets can still change. Archiving
    // is on by default; a handler still attached would turn it off at the next click and store
    // port 1.
    form->done(QDialog::Rejected);
    form->chbArchive()->click();
    SetNumEditValue(*form->enPort(), 1);
    EXPECT_TRUE(cfg().machine().archive());
    EXPECT_NE(cfg().machine().port(), 1);
}

// --- enable states ---

struct ButtonsCase {
    const char* name;
    int instances;
    int callers;
    bool readOnly;
    // add, copy, edit, remove of instances, then of callers
    std::array<bool, 8> enabled;
};

// Takes the parameter from WithParamInterface, since CfgFormTest already brings the testing::Test
// base.
class ButtonsTest : public CfgFormTest, public ::testing::WithParamInterface<ButtonsCase> {};

TEST_P(ButtonsTest, FollowTheListsAndTheReadOnlyFlag)
{
    const ButtonsCase& c = GetParam();
    for (int i = 0; i < c.instances; ++i)
        fixture.AddInstance("FM" + std::to_string(i));
    for (int i = 0; i < c.callers; ++i)
        fixture.AddCaller("POS" + std::to_string(i), "FM0");
    Open(c.readOnly);
    // The order must match ButtonsCase::enabled: 0 to 3 are the device buttons, 4 to 7 the caller
    // buttons, each as add, copy, edit, remove.
    const QPushButton* buttons[] = {form->bbInstancesAdd(),  form->bbInstancesCopy(), form->bbInstancesEdit(),
                                    form->bbInstancesRemove(), form->bbCallersAdd(),   form->bbCallersCopy(),
                                    form->bbCallersEdit(),     form->bbCallersRemove()};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buttons[i]->isEnabled(), c.enabled[static_cast<std::size_t>(i)]) << c.name << " button " << i;
    // Viewing a supported type changes nothing, so this button is enabled in every case and is not
    // part of the table.
    EXPECT_TRUE(form->bbTypesOpen()->isEnabled());
}

// Adding a caller needs a device, so button 4 is off in "empty" and on in "devices" although no
// caller exists yet. In "read-only" just the two edit buttons, 2 and 6, stay on, so that entries
// can still be opened and looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonsTest,
    ::testing::Values(ButtonsCase{"empty", 0, 0, false, {true, false, false, false, false, false, false, false}},
                      ButtonsCase{"devices", 1, 0, false, {true, true, true, true, true, false, false, false}},
                      ButtonsCase{"all", 1, 1, false, {true, true, true, true, true, true, true, true}},
                      ButtonsCase{"read-only", 1, 1, true, {false, false, true, false, false, false, true, false}}));

TEST_F(CfgFormTest, InactiveDevicesAreNotListed)
{
    fixture.AddInstance("FM1");
    fixture.AddInstance("OFF", dlgtest::WithDialog, false);
    fixture.AddCaller("POS1", "OFF");
    Open();
    EXPECT_EQ(Rows(form->gridInstances()), std::vector<std::string>{"FM1 (FT4000)"});
    // The caller is listed even though its device is not, and its row still names that device.
    EXPECT_EQ(Rows(form->gridCallers()), std::vector<std::string>{"POS1 (aktivní, OFF)"});
    EXPECT_EQ(Rows(form->gridTypes()), (std::vector<std::string>{"FT4000 (Varos)", "EFox (Elcom)"}));
    EXPECT_EQ(form->gridInstances()->currentRow(), 0);
}

// --- supported types ---

TEST_F(CfgFormTest, OpeningATypeShowsItsNamesAndCode)
{
    Open();
    form->gridTypes()->setCurrentRow(1);
    // The checks sit inside the step because the type dialog exists only while the click below
    // runs.
    dialogs.Then([](QDialog& dialog) {
        auto& type = dynamic_cast<TTypeForm&>(dialog);
        EXPECT_EQ(type.ebName()->text(), "EFox");
        EXPECT_EQ(type.ebManufacturer()->text(), "Elcom");
        EXPECT_EQ(NumEditValue(*type.enCode()), 902);
        return QDialog::Rejected;
    });
    form->bbTypesOpen()->click();
    EXPECT_EQ(dialogs.Ran(), std::vector<std::string>{"TypeForm"});
}

// --- devices ---

TEST_F(CfgFormTest, AddingOffersOnlyTypesWithADeviceDialogAndAppendsTheNewDevice)
{
    Open();
    dialogs.Then([](QDialog& dialog) {
        auto& chooser = dynamic_cast<TTypeDialogForm&>(dialog);
        // The supported types include EFox as well, but it has no device dialog and so is not
        // offered for adding.
        EXPECT_EQ(chooser.cbType()->count(), 1);
        EXPECT_EQ(chooser.cbType()->currentText(), "FT4000 (Varos)");
        return QDialog::Accepted;
    });
    // The second step gets the device dialog, which opens once the chooser is accepted.
    dialogs.Then(DeviceWithId("FM1"));
    form->bbInstancesAdd()->click();
    // Checks inside a step that never ran would pass unnoticed, so the test makes sure that both
    // dialogs came.
    EXPECT_TRUE(dialogs.AllUsed());
    ASSERT_EQ(InstanceIds(), std::vector<std::string>{"FM1"});
    const auto& added = static_cast<const dlgtest::Instance&>(*cfg().hwInstances().Items(0));
    EXPECT_TRUE(added.active());
    EXPECT_EQ(added.port, "COM1");  // the model's defaults
    EXPECT_EQ(Rows(form->gridInstances()), std::vector<std::string>{"FM1 (FT4000)"});
    // The first device makes it possible to add a caller, so the button states must be refreshed
    // after the add.
    EXPECT_TRUE(form->bbCallersAdd()->isEnabled());
}

TEST_F(CfgFormTest, ACancelledAddLeavesNoDevice)
{
    Open();
    // First round: the type is chosen and the device dialog cancelled. Second round: the chooser
    // itself is cancelled, so no device dialog may follow, which is why three dialogs ran and not
    // four.
    dialogs.Then(Accept());
    dialogs.Then(Cancel());
    form->bbInstancesAdd()->click();
    dialogs.Then(Cancel());
    form->bbInstancesAdd()->click();
    EXPECT_EQ(dialogs.Ran(), (std::vector<std::string>{"TypeDialogForm", "TestInstanceForm", "TypeDialogForm"}));
    EXPECT_TRUE(InstanceIds().empty());
}

TEST_F(CfgFormTest, ACopyNeedsItsOwnIdAndJoinsAsTheDialogsEditCopy)
{
    dlgtest::Instance& source = fixture.AddInstance("FM1");
    source.port = "COM7";
    Open();
    TLumoHwInstance* joined = nullptr;
    dialogs.Then([&](QDialog& dialog) {
        auto& device = dynamic_cast<dlgtest::InstanceForm&>(dialog);
        EXPECT_FALSE(device.ebId()->isReadOnly());
        // The copy starts with the id of its source, "FM1". OK is refused with a message and the
        // dialog stays open, so the user can correct the id.
        device.bbOK()->click();  // same id: refused
        EXPECT_TRUE(device.isVisible());
        device.ebId()->setText("FM2");
        // Noted before the OK that closes the dialog. The check below compares addresses: the very
        // object the dialog edited joins the configuration, not another copy of it.
        joined = device.EditCopy();
        device.bbOK()->click();
        return QDialog::Rejected;
    });
    form->bbInstancesCopy()->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
    ASSERT_EQ(InstanceIds(), (std::vector<std::string>{"FM1", "FM2"}));
    EXPECT_EQ(cfg().hwInstances().Items(1), joined);
    EXPECT_EQ(static_cast<dlgtest::Instance*>(joined)->port, "COM7");
    // The copied fields include the port, but the copy must get a ctrId of its own.
    EXPECT_NE(joined->ctrId(), source.ctrId());
    EXPECT_TRUE(joined->active());
}

TEST_F(CfgFormTest, EditingStoresIntoTheSelectedDevice)
{
    fixture.AddInstance("FM1");
    dlgtest::Instance& second = fixture.AddInstance("FM2");
    Open();
    form->gridInstances()->setCurrentRow(1);
    dialogs.Then([](QDialog& dialog) {
        auto& device = dynamic_cast<dlgtest::InstanceForm&>(dialog);
        EXPECT_EQ(device.ebId()->text(), "FM2");
        // The key is added behind the default port, so "COM1" becomes "COM19".
        QTest::keyClicks(device.ebPort(), "9");
        device.bbOK()->click();
        return QDialog::Rejected;
    });
    form->bbInstancesEdit()->click();
    EXPECT_EQ(second.port, "COM19");
    EXPECT_EQ(cfg().hwInstances().Count(), 2);
    // Refilling the list after the edit must keep the selection on the edited device and not jump
    // back to the first row.
    EXPECT_EQ(form->gridInstances()->currentRow(), 1);
}

TEST_F(CfgFormTest, ADeviceOfAFamilyWithoutDialogIsShownButNotOpened)
{
    fixture.AddInstance("EF1", dlgtest::WithoutDialog);
    Open();
    EXPECT_EQ(Rows(form->gridInstances()), std::vector<std::string>{"EF1 (EFox)"});
    // No step is queued: both buttons must return without opening a dialog, and the copy must not
    // add a device.
    form->bbInstancesEdit()->click();
    form->bbInstancesCopy()->click();
    EXPECT_TRUE(dialogs.Ran().empty());
    EXPECT_EQ(cfg().hwInstances().Count(), 1);
}

TEST_F(CfgFormTest, ReadOnlyOpensTheDeviceDialogWithOKDisabled)
{
    fixture.AddInstance("FM1");
    Open(true);
    dialogs.Then([](QDialog& dialog) {
        // Read-only still opens the dialog so that the settings can be viewed, but nothing can be
        // confirmed.
        EXPECT_FALSE(dynamic_cast<dlgtest::InstanceForm&>(dialog).bbOK()->isEnabled());
        return QDialog::Rejected;
    });
    form->bbInstancesEdit()->click();
    EXPECT_EQ(dialogs.Ran(), std::vector<std::string>{"TestInstanceForm"});
}

TEST_F(CfgFormTest, ADeviceThatACallerUsesCannotBeRemoved)
{
    fixture.AddInstance("FM1");
    fixture.AddCaller("Pokladňa č. 1", "FM1");
    Open();
    form->bbInstancesRemove()->click();
    // The refusal comes in place of the question about removing, so there is one request and not
    // two.
    ASSERT_EQ(messages.Requests().size(), 1u);
    const TMessDlgRequest& box = messages.Requests()[0];
    // The message itself names the caller to change first.
    EXPECT_EQ(box.Msg, "Záznam nelze odstranit: zařízení „FM1“ používá fiskální klient „Pokladňa č. 1“.");
    EXPECT_EQ(box.DetailMsg, "Na zařízeni se odkazuje klient.");
    EXPECT_EQ(box.Type, mltError);
    // Cancel is the only button, so no answer can carry the removal through.
    EXPECT_EQ(box.Kinds, KindBit(dbkCancel));
    EXPECT_EQ(InstanceIds(), std::vector<std::string>{"FM1"});
}

TEST_F(CfgFormTest, RemovingADeviceAsksAndSelectsTheEntryBefore)
{
    fixture.AddInstance("FM1");
    fixture.AddInstance("FM2");
    fixture.AddCaller("POS1", "fm2");  // another case names another device
    Open();
    form->gridInstances()->setCurrentRow(1);
    // The first click is answered with no and must leave both devices. The second, answered with
    // yes, removes row 1 and moves the selection to row 0.
    messages.SetNextAnswer(mrNo);
    form->bbInstancesRemove()->click();
    EXPECT_EQ(InstanceIds().size(), 2u);
    messages.SetNextAnswer(mrYes);
    form->bbInstancesRemove()->click();
    EXPECT_EQ(InstanceIds(), std::vector<std::string>{"FM1"});
    EXPECT_EQ(form->gridInstances()->currentRow(), 0);
    ASSERT_EQ(messages.Requests().size(), 2u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Odstranit záznam ?");
    EXPECT_EQ(messages.Requests()[0].Type, mltConfirmation);
}

TEST_F(CfgFormTest, RemovingTheFirstOfSeveralKeepsTheFirstPosition)
{
    fixture.AddInstance("FM1");
    fixture.AddInstance("FM2");
    fixture.AddInstance("FM3");
    Open();
    messages.SetNextAnswer(mrYes);
    // Row 0 is selected when the dialog opens. There is no entry before it, so the selection stays
    // at 0, where FM2 now stands, and does not become empty.
    form->bbInstancesRemove()->click();
    EXPECT_EQ(InstanceIds(), (std::vector<std::string>{"FM2", "FM3"}));
    EXPECT_EQ(form->gridInstances()->currentRow(), 0);
}

// --- callers ---

TEST_F(CfgFormTest, CallersAreAddedCopiedEditedAndRemoved)
{
    // One run through the whole life of a caller: each part starts from the list the part before
    // it left, so their order matters.
    fixture.AddInstance("FM1");
    Open();
    dialogs.Then([](QDialog& dialog) {
        auto& caller = dynamic_cast<TCallerForm&>(dialog);
        EXPECT_TRUE(caller.chbActive()->isChecked());
        QTest::keyClicks(caller.ebId(), "POS1");
        caller.bbOK()->click();
        return QDialog::Rejected;
    });
    form->bbCallersAdd()->click();
    ASSERT_EQ(CallerIds(), std::vector<std::string>{"POS1"});
    // The step typed only an id, so the device is the one the caller dialog preselects.
    EXPECT_EQ(cfg().callers().Items(0)->hwInstance(), "FM1");
    EXPECT_EQ(Rows(form->gridCallers()), std::vector<std::string>{"POS1 (aktivní, FM1)"});

    dialogs.Then(Cancel());
    form->bbCallersAdd()->click();
    EXPECT_EQ(cfg().callers().Count(), 1);

    dialogs.Then([](QDialog& dialog) {
        auto& caller = dynamic_cast<TCallerForm&>(dialog);
        caller.bbOK()->click();  // the copy still has the id: refused
        EXPECT_TRUE(caller.isVisible());
        // The field still holds "POS1". Without selecting it first, the keys would be added to the
        // old id instead of replacing it.
        caller.ebId()->selectAll();
        QTest::keyClicks(caller.ebId(), "POS2");
        caller.bbOK()->click();
        return QDialog::Rejected;
    });
    form->bbCallersCopy()->click();
    ASSERT_EQ(CallerIds(), (std::vector<std::string>{"POS1", "POS2"}));
    // The copy must be an object of its own, or the edit below would change both callers.
    EXPECT_NE(cfg().callers().Items(1), cfg().callers().Items(0));

    form->gridCallers()->setCurrentRow(1);
    dialogs.Then([](QDialog& dialog) {
        auto& caller = dynamic_cast<TCallerForm&>(dialog);
        caller.chbActive()->click();
        caller.bbOK()->click();  // its own id passes
        return QDialog::Rejected;
    });
    form->bbCallersEdit()->click();
    // The change is looked for in the configuration and in the row's text, since the list has to
    // be refilled after the edit.
    EXPECT_FALSE(cfg().callers().Items(1)->active());
    EXPECT_EQ(form->gridCallers()->item(1)->text(), "POS2 (neaktivní, FM1)");

    messages.SetNextAnswer(mrYes);
    form->bbCallersRemove()->click();
    EXPECT_EQ(CallerIds(), std::vector<std::string>{"POS1"});
    // Row 1 was selected and removed, so the selection moves to the entry before it.
    EXPECT_EQ(form->gridCallers()->currentRow(), 0);
}

}  // namespace
