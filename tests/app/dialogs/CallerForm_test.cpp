// The caller dialog: what it shows, what it stores (and what it leaves as it
// was), the device an inactive device's caller keeps, the check of the id
// and the automatic templates.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/FormCaller.h"
#include "framework/ui/DialogTestFamily.h"
#include "library/ui/GMessDlg.h"

namespace {

using dlgtest::Configuration;

// Each test sets up devices and callers in the fixture's configuration, opens a real TCallerForm
// on one caller, works its widgets as a user would, then calls Store and reads the caller back.
// The form is shown but not run modally, so the test keeps control between the steps. Message
// boxes go to the scripted messages object, which records each request and gives the answer set
// beforehand. The form is declared last and so destroyed first, while the configuration it was
// given still exists.
class CallerFormTest : public ::testing::Test {
protected:
    Configuration fixture;
    TScriptedMessDlg messages;
    TCallerForm form;

    // The instance takes over the style through the moved pointer. The tests add styles before
    // Open, so that they are there when the form loads the caller.
    void AddStyle(TLumoHwInstance& instance, const char* name)
    {
        auto style = std::make_unique<dlgtest::Style>();
        style->SetName(name);
        instance.visualStyles().Add(std::move(style));
    }
    // Each of the five templates gets a text of its own, so a field that Load or Store mixes up
    // with another shows in the comparison.
    TLumoCaller& Caller(const std::string& id, const std::string& instance)
    {
        TLumoCaller& caller = fixture.AddCaller(id, instance);
        TLumoTransformation& t = caller.transformation();
        t.SetHeader("#hdr#");
        t.item.SetPreLines("#pre#");
        t.item.SetMainLine("#itQuant@L# x ");
        t.item.SetPostLines("#post#");
        t.SetFooter("#ftr#");
        return caller;
    }
    // A null edited caller means a new one or a copy: the values still come from source, but no
    // existing caller counts as the one being edited. Init comes before Load, as it hands the form
    // the configuration with the devices.
    void Open(const TLumoCaller* edited, const TLumoCaller& source, bool readOnly = false)
    {
        form.Init(nullptr, readOnly, &fixture.cfg());
        form.Load(edited, source);
        form.show();
    }
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is sent by
    // hand. That also lets a test choose the entry that is already current.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

TEST_F(CallerFormTest, ShowsTheCallerAndItsDevicesStyles)
{
    dlgtest::Instance& fm1 = fixture.AddInstance("FM1");
    fixture.AddInstance("FM2");
    AddStyle(fm1, "Tučně");
    TLumoCaller& caller = Caller("POS1", "FM1");
    caller.transformation().SetHwInstanceVisualStyle("Tučně");
    Open(&caller, caller, true);
    EXPECT_EQ(form.ebId()->text(), "POS1");
    EXPECT_TRUE(form.chbActive()->isChecked());
    EXPECT_EQ(form.cbInstance()->count(), 2);
    EXPECT_EQ(form.cbInstance()->currentText(), "FM1 (FT4000)");
    EXPECT_EQ(form.ebItem()->text(), "#itQuant@L# x ");
    // One style makes two entries, because "žádný" stands first at index 0.
    EXPECT_EQ(form.cbVisualStyle()->count(), 2);
    EXPECT_EQ(form.cbVisualStyle()->currentText(), "Tučně");
    EXPECT_TRUE(form.cbVisualStyle()->isVisible());
    EXPECT_FALSE(form.bbOK()->isEnabled());
}

TEST_F(CallerFormTest, TheStyleListIsHiddenWhenTheDeviceHasNoStyles)
{
    fixture.AddInstance("FM1");
    TLumoCaller& caller = Caller("POS1", "FM1");
    Open(&caller, caller);
    // The one entry left is "žádný". With nothing to choose from, both the list and its label are
    // hidden.
    EXPECT_EQ(form.cbVisualStyle()->count(), 1);
    EXPECT_FALSE(form.cbVisualStyle()->isVisible());
    EXPECT_FALSE(form.lblVisualStyle()->isVisible());
}

TEST_F(CallerFormTest, StoresEditedFieldsAndKeepsTheOthersAsTheyWere)
{
    fixture.AddInstance("FM1");
    fixture.AddInstance("FM2");
    TLumoCaller& caller = Caller("POS1", "FM1");
    Open(&caller, caller);
    // The key goes in behind the loaded text, so "#hdr#" becomes "#hdr#X"; the item line and the
    // footer are not touched and must come back unchanged.
    QTest::keyClicks(form.ebHeader(), "X");
    Choose(form.cbInstance(), 1);
    form.chbActive()->click();
    form.Store(caller);
    EXPECT_EQ(caller.id(), "POS1");
    EXPECT_FALSE(caller.active());
    EXPECT_EQ(caller.hwInstance(), "FM2");
    EXPECT_EQ(caller.transformation().header, "#hdr#X");
    EXPECT_EQ(caller.transformation().item.mainLine, "#itQuant@L# x ");
    EXPECT_EQ(caller.transformation().footer, "#ftr#");
}

TEST_F(CallerFormTest, AStyleThatNoLongerExistsShowsNoneAndIsKeptUnlessTheUserChooses)
{
    dlgtest::Instance& fm1 = fixture.AddInstance("FM1");
    AddStyle(fm1, "Tučně");
    TLumoCaller& caller = Caller("POS1", "FM1");
    caller.transformation().SetHwInstanceVisualStyle("Zmizelý");
    Open(&caller, caller);
    // The list falls back to "žádný" for a name it cannot find, but that is only what is shown:
    // Store must not take it for a choice and wipe the stored name.
    EXPECT_EQ(form.cbVisualStyle()->currentText(), "žádný");
    form.Store(caller);
    EXPECT_EQ(caller.transformation().hwInstanceVisualStyle, "Zmizelý");

    // Index 0 is current already, so the activated signal is what tells the form of a choice. The
    // same entry that kept "Zmizelý" above now stores an empty name.
    Choose(form.cbVisualStyle(), 0);
    form.Store(caller);
    EXPECT_EQ(caller.transformation().hwInstanceVisualStyle, "");
}

TEST_F(CallerFormTest, ChoosingAnotherDeviceStartsWithoutStyle)
{
    dlgtest::Instance& fm1 = fixture.AddInstance("FM1");
    dlgtest::Instance& fm2 = fixture.AddInstance("FM2");
    AddStyle(fm1, "Tučně");
    AddStyle(fm2, "Úzce");
    TLumoCaller& caller = Caller("POS1", "FM1");
    caller.transformation().SetHwInstanceVisualStyle("Tučně");
    Open(&caller, caller);
    // A style belongs to its device, so the new device brings its own list and the selection
    // returns to index 0. Store then writes an empty style instead of carrying "Tučně" over to
    // FM2.
    Choose(form.cbInstance(), 1);
    EXPECT_EQ(form.cbVisualStyle()->itemText(1), "Úzce");
    EXPECT_EQ(form.cbVisualStyle()->currentIndex(), 0);
    form.Store(caller);
    EXPECT_EQ(caller.hwInstance(), "FM2");
    EXPECT_EQ(caller.transformation().hwInstanceVisualStyle, "");
}

TEST_F(CallerFormTest, ACallerOfAnInactiveDeviceKeepsItsDevice)
{
    fixture.AddInstance("FM1");
    dlgtest::Instance& off = fixture.AddInstance("OFF", dlgtest::WithDialog, false);
    AddStyle(off, "Tučně");
    TLumoCaller& caller = Caller("POS1", "OFF");
    caller.transformation().SetHwInstanceVisualStyle("Tučně");
    Open(&caller, caller);
    // The active FM1 plus the inactive OFF, which is listed because this caller uses it. Without
    // that entry, pressing OK could move the caller to another device unnoticed.
    EXPECT_EQ(form.cbInstance()->count(), 2);
    EXPECT_EQ(form.cbInstance()->currentText(), "OFF (FT4000, neaktivní)");
    EXPECT_EQ(form.cbVisualStyle()->currentText(), "Tučně");
    form.bbOK()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.Store(caller);
    EXPECT_EQ(caller.hwInstance(), "OFF");
    EXPECT_EQ(caller.transformation().hwInstanceVisualStyle, "Tučně");
}

TEST_F(CallerFormTest, ANewCallerTakesTheFirstDevice)
{
    fixture.AddInstance("FM1");
    // This caller is not part of the configuration; it only serves as the source and the target of
    // the form.
    TLumoCaller fresh(&fixture.cfg());
    Open(nullptr, fresh);
    QTest::keyClicks(form.ebId(), "POS9");
    form.Store(fresh);
    EXPECT_EQ(fresh.id(), "POS9");
    EXPECT_EQ(fresh.hwInstance(), "FM1");
    EXPECT_TRUE(fresh.active());
}

struct IdCase {
    const char* name;
    const char* id;
    bool edit;
    bool accepted;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from CallerFormTest.
class CallerIdTest : public CallerFormTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(CallerIdTest, AnotherCallersIdIsRefusedWhateverItsLetterCase)
{
    const IdCase& c = GetParam();
    fixture.AddInstance("FM1");
    TLumoCaller& own = Caller("POS1", "FM1");
    fixture.AddCaller("POS2", "FM1", false);
    // The values come from POS1 either way. Only the first argument decides whether POS1 is the
    // form's own id, which passes, or another caller's id, which a copy may not take.
    Open(c.edit ? &own : nullptr, own);
    form.ebId()->clear();
    QTest::keyClicks(form.ebId(), c.id);
    form.bbOK()->click();
    EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.name;
    // A refusal shows exactly one box and an accepted id shows none.
    EXPECT_EQ(messages.Requests().size(), c.accepted ? 0u : 1u) << c.name;
    if (!c.accepted) {
        EXPECT_EQ(messages.Requests()[0].Msg, "Záznam nelze uložit.");
        EXPECT_EQ(messages.Requests()[0].DetailMsg,
                  "Fiskální klient musí mít:\r\n- zadefinován jedineční kód spojení");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CallerIdTest,
                         ::testing::Values(IdCase{"own id", "POS1", true, true},
                                           IdCase{"new id", "POS3", false, true},
                                           IdCase{"copy with the same id", "POS1", false, false},
                                           IdCase{"inactive caller's id", "POS2", true, false},
                                           IdCase{"id in other case", "pos2", true, false},
                                           IdCase{"empty id", "", true, true}));

TEST_F(CallerFormTest, AutoconfigureAsksOnlyWhenATemplateIsFilled)
{
    fixture.AddInstance("FM1");
    TLumoCaller fresh(&fixture.cfg());
    Open(nullptr, fresh);
    // A new caller starts with scripts: all five emptied by hand first.
    for (QLineEdit* field : {form.ebHeader(), form.ebItemPre(), form.ebItem(), form.ebItemPost(), form.ebFooter()})
        field->clear();
    // With all five fields empty nothing can be lost, so the templates are filled in without a
    // question.
    form.bbAutoconfig()->click();
    EXPECT_TRUE(messages.Requests().empty());
    EXPECT_EQ(form.ebItemPre()->text(), "#itDesc:40@L#");
    EXPECT_EQ(form.ebItem()->text(), "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");

    QTest::keyClicks(form.ebFooter(), "Dekujeme");
    // The answer is set before the click, because the box is asked and answered while click()
    // runs.
    messages.SetNextAnswer(mrNo);
    form.bbAutoconfig()->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Změnit skripty ?");
    EXPECT_EQ(form.ebFooter()->text(), "Dekujeme");

    messages.SetNextAnswer(mrYes);
    form.bbAutoconfig()->click();
    EXPECT_EQ(messages.Requests().size(), 2u);
    // The typed footer is gone after the yes: the automatic templates replace all fields, and for
    // this device the footer is empty.
    EXPECT_EQ(form.ebFooter()->text(), "");
    form.Store(fresh);
    EXPECT_EQ(fresh.transformation().item.mainLine, "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");
    EXPECT_EQ(fresh.transformation().footer, "");
}

// A new caller would otherwise print its items without their names: it
// starts with the scripts "Autokonfiguruj" gives for its device, and another
// device chosen before they were touched brings its own; what the user typed
// stays, and a configured caller keeps the scripts it has.
TEST_F(CallerFormTest, ANewCallerStartsWithTheScriptsOfItsDevice)
{
    fixture.AddInstance("EFOX", dlgtest::WithoutDialog);
    fixture.AddInstance("FM1");
    TLumoCaller fresh(&fixture.cfg());
    Open(nullptr, fresh);
    // Finds the entry by the id its text starts with, so the test does not depend on the order of
    // the devices; -1 when there is none.
    auto indexOf = [&](const char* id) {
        for (int i = 0; i < form.cbInstance()->count(); ++i)
            if (form.cbInstance()->itemText(i).startsWith(id))
                return i;
        return -1;
    };
    Choose(form.cbInstance(), indexOf("EFOX"));
    EXPECT_EQ(form.ebItemPre()->text(), "");
    EXPECT_EQ(form.ebItem()->text(), "#itDesc@L# (#itVatRt@L#%)");
    Choose(form.cbInstance(), indexOf("FM1"));
    EXPECT_EQ(form.ebItemPre()->text(), "#itDesc:40@L#");
    EXPECT_EQ(form.ebItem()->text(), "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");

    // Typed by the user (the test keyboard has no Slovak letters).
    form.ebFooter()->setText(QString::fromUtf8("Ďakujeme, príďte znova"));
    // setText does not emit textEdited, which Qt keeps for the user's typing. Without this signal
    // the form would not know that the scripts were touched.
    emit form.ebFooter()->textEdited(form.ebFooter()->text());
    Choose(form.cbInstance(), indexOf("EFOX"));
    // Only the footer was edited, yet the item line stays that of FM1 too: one touched field keeps
    // the whole set from being replaced.
    EXPECT_EQ(form.ebItem()->text(), "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");
    form.Store(fresh);
    EXPECT_EQ(fresh.transformation().item.preLines, "#itDesc:40@L#");
    EXPECT_EQ(fresh.transformation().item.mainLine, "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");
    // The literal is split after \x8E because the "a" that follows would be read as a further hex
    // digit of the escape.
    EXPECT_EQ(fresh.transformation().footer, "\xC4\x8E" "akujeme, pr\xC3\xAD\xC4\x8Fte znova");
    EXPECT_TRUE(messages.Requests().empty());

    TLumoCaller& configured = fixture.AddCaller("POS1", "EFOX");
    // A second form opens an existing caller whose item template is empty. It stays empty, as the
    // automatic scripts are for new callers.
    TCallerForm edit;
    edit.Init(nullptr, false, &fixture.cfg());
    edit.Load(&configured, configured);
    EXPECT_EQ(edit.ebItem()->text(), "");
}

}  // namespace
