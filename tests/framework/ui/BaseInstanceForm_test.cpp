// The common part of the device dialogs: the edit copy, load and store,
// the id lock, the check before OK and the visual styles list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "framework/ui/DialogTestFamily.h"
#include "framework/ui/FormVisualStyles.h"
#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "library/ui/GMessDlg.h"

namespace {

using dlgtest::Configuration;
using dlgtest::Device;

class BaseInstanceFormTest : public ::testing::Test {
protected:
    Configuration fixture;
    TScriptedMessDlg messages;
    dlgtest::InstanceForm form;

    dlgtest::Instance& Configured(const std::string& id)
    {
        dlgtest::Instance& instance = fixture.AddInstance(id);
        instance.SetCodePage(LumoCodePage::CP852);
        instance.SetDspCodePage(LumoCodePage::MJK);
        instance.SetDisplayLinesCount(2);
        instance.SetDisplayLineCharsCount(20);
        instance.port = "COM3";
        return instance;
    }
    void Open(TLumoHwInstance* edited, const TLumoHwInstance& source, bool readOnly = false)
    {
        form.Init(nullptr, readOnly, &fixture.cfg());
        form.Load(edited, source);
    }
};

TEST_F(BaseInstanceFormTest, InitFillsTheListsAndReadOnlyDisablesOnlyOK)
{
    form.Init(nullptr, true, &fixture.cfg());
    EXPECT_EQ(form.cbType()->count(), 2);
    EXPECT_EQ(form.cbType()->itemText(0), "FT4000 (Varos)");
    EXPECT_EQ(form.cbCodePage()->count(), 5);
    EXPECT_EQ(form.cbDspCodePage()->itemText(4), "utf-8");
    EXPECT_FALSE(form.bbOK()->isEnabled());
    EXPECT_TRUE(form.bbCancel()->isEnabled());
    EXPECT_TRUE(form.btnVisualStyles()->isEnabled());
    EXPECT_EQ(form.PageControlMain()->currentWidget(), form.tsCommon());
}

TEST_F(BaseInstanceFormTest, LoadShowsTheSourceInANewEditCopy)
{
    dlgtest::Instance& source = Configured("FM1");
    Open(&source, source);
    EXPECT_EQ(form.ebId()->text(), "FM1");
    EXPECT_EQ(form.cbType()->currentIndex(), 0);
    EXPECT_EQ(NumEditValue(*form.enTypeCode()), 901);
    EXPECT_EQ(form.cbCodePage()->currentText(), "852");
    EXPECT_EQ(form.cbDspCodePage()->currentText(), "MJK");
    EXPECT_EQ(NumEditValue(*form.enDisplayLines()), 2);
    EXPECT_EQ(NumEditValue(*form.enDisplayChars()), 20);
    EXPECT_EQ(form.ebPort()->text(), "COM3");
    auto* copy = static_cast<dlgtest::Instance*>(form.EditCopy());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    EXPECT_EQ(copy->id(), "FM1");
    EXPECT_EQ(copy->port, "COM3");
    EXPECT_EQ(copy->owner(), &fixture.cfg());
    EXPECT_NE(copy->ctrId(), source.ctrId());
}

struct LockCase {
    const char* name;
    bool edit;        // the instance itself is edited (not added or copied)
    const char* callerUses;
    bool locked;
};

class IdLockTest : public BaseInstanceFormTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(IdLockTest, TheIdOfAnEditedInstanceThatACallerUsesIsLocked)
{
    const LockCase& c = GetParam();
    dlgtest::Instance& source = Configured("FM1");
    fixture.AddCaller("POS1", c.callerUses);
    Open(c.edit ? &source : nullptr, source);
    EXPECT_EQ(form.ebId()->isReadOnly(), c.locked) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IdLockTest,
                         ::testing::Values(LockCase{"edit, used", true, "FM1", true},
                                           LockCase{"edit, used by another case", true, "fm1", false},
                                           LockCase{"edit, unused", true, "FM9", false},
                                           LockCase{"copy, used", false, "FM1", false}));

TEST_F(BaseInstanceFormTest, EditsReachTheEditCopyAtOnceAndTheTargetOnlyOnStore)
{
    dlgtest::Instance& source = Configured("FM1");
    Open(&source, source);
    QTest::keyClicks(form.ebId(), "X");
    form.cbCodePage()->setCurrentIndex(3);
    QTest::keyClicks(form.ebPort(), "0");
    EXPECT_EQ(form.EditCopy()->id(), "FM1X");
    EXPECT_EQ(form.EditCopy()->codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(source.id(), "FM1");
    EXPECT_EQ(source.codePage(), LumoCodePage::CP852);

    const std::string ctrId = source.ctrId();
    source.SetActive(false);
    form.Store(source);
    EXPECT_EQ(source.id(), "FM1X");
    EXPECT_EQ(source.codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(source.dspCodePage(), LumoCodePage::MJK);
    EXPECT_EQ(source.port, "COM30");
    EXPECT_EQ(source.ctrId(), ctrId);
    EXPECT_FALSE(source.active());
}

TEST_F(BaseInstanceFormTest, ValuesTheUserDidNotTouchAreStoredUnchanged)
{
    dlgtest::Instance& source = Configured("FM1");
    source.SetDisplayLinesCount(-3);  // below what the field can show
    source.SetCodePage(LumoCodePage::UTF8);
    Open(&source, source);
    form.Store(source);
    EXPECT_EQ(source.displayLinesCount(), -3);
    EXPECT_EQ(source.displayLineCharsCount(), 20);
    EXPECT_EQ(source.codePage(), LumoCodePage::UTF8);
}

struct ValidateCase {
    const char* name;
    const char* id;
    bool edit;        // the dialog edits FM1 itself
    bool configured;
    bool valid;
};

class ValidateTest : public BaseInstanceFormTest, public ::testing::WithParamInterface<ValidateCase> {};

TEST_P(ValidateTest, NeedsAnIdThatNoOtherInstanceHasAndAConfiguredCopy)
{
    const ValidateCase& c = GetParam();
    dlgtest::Instance& own = Configured("FM1");
    fixture.AddInstance("OFF", dlgtest::WithDialog, false);
    Device().configured = c.configured;
    Open(c.edit ? &own : nullptr, own);
    form.ebId()->setText(c.id);
    EXPECT_EQ(form.Validate(), c.valid) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTest,
    ::testing::Values(ValidateCase{"own id when editing", "FM1", true, true, true},
                      ValidateCase{"new id", "FM2", false, true, true},
                      ValidateCase{"empty id", "", true, true, false},
                      ValidateCase{"copy keeps the id", "FM1", false, true, false},
                      ValidateCase{"id of an inactive instance", "OFF", true, true, false},
                      ValidateCase{"id differing only in case", "off", true, true, false},
                      ValidateCase{"copy with the id in other case", "fm1", false, true, false},
                      ValidateCase{"not configured", "FM2", false, false, false}));

TEST_F(BaseInstanceFormTest, ARefusedOKSaysWhyAndKeepsTheDialogOpen)
{
    dlgtest::Instance& own = Configured("FM1");
    Open(nullptr, own);
    form.show();
    form.bbOK()->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(messages.Requests().size(), 1u);
    const TMessDlgRequest& box = messages.Requests()[0];
    EXPECT_EQ(box.Msg, "Záznam nelze uložit.");
    EXPECT_EQ(box.DetailMsg,
              "Zařízení musí mít:\r\n- zadefinován identifikátor\r\n- zadefinován jedineční identifikátor\r\n"
              "- zadefinován port");
    EXPECT_EQ(box.Type, mltError);
    EXPECT_EQ(box.Kinds, KindBit(dbkCancel));

    form.ebId()->setText("FM2");
    form.bbOK()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(BaseInstanceFormTest, DeviceExchangesUseTheEditCopyAlsoWhenReadOnly)
{
    dlgtest::Instance& source = Configured("FM1");
    Open(&source, source, true);
    EXPECT_TRUE(form.IdentifyDevice(true));
    EXPECT_EQ(messages.Requests().back().Msg, "Identifikace proběhla úspěšně.");
    dlgtest::Request request(fixture.cfg().machine().dirTmp());
    bool ok = false;
    EXPECT_NE(form.Communicate(&request, ok, "", true), nullptr);
    EXPECT_TRUE(ok);
}

TEST_F(BaseInstanceFormTest, TakingTheEditCopyHandsItOver)
{
    dlgtest::Instance& source = Configured("FM1");
    Open(nullptr, source);
    std::unique_ptr<TLumoHwInstance> copy = form.TakeEditCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(form.EditCopy(), nullptr);
    EXPECT_EQ(copy->id(), "FM1");
}

// --- the visual styles list ---

class VisualStylesFormTest : public ::testing::Test {
protected:
    Configuration fixture;
    TScriptedMessDlg messages;
    TScriptedModalRunner dialogs;
    TVisualStylesForm form;

    dlgtest::Instance& WithStyles(TLumoHwType type, std::initializer_list<const char*> names)
    {
        dlgtest::Instance& instance = fixture.AddInstance("I", type);
        for (const char* name : names) {
            auto style = std::make_unique<dlgtest::Style>();
            style->SetName(name);
            instance.visualStyles().Add(std::move(style));
        }
        return instance;
    }
    std::vector<std::string> Names(const TLumoHwInstance& instance) const
    {
        std::vector<std::string> names;
        for (const auto& style : instance.visualStyles())
            names.push_back(style->name());
        return names;
    }
};

TEST_F(VisualStylesFormTest, ButtonsFollowTheListAndTheReadOnlyFlag)
{
    dlgtest::Instance& empty = WithStyles(dlgtest::WithDialog, {});
    form.Init(nullptr, false, &fixture.cfg(), &empty);
    EXPECT_TRUE(form.bbAdd()->isEnabled());
    EXPECT_FALSE(form.bbEdit()->isEnabled());
    EXPECT_FALSE(form.bbRemove()->isEnabled());

    dlgtest::Instance& some = WithStyles(dlgtest::WithDialog, {"A"});
    form.Init(nullptr, true, &fixture.cfg(), &some);
    EXPECT_FALSE(form.bbAdd()->isEnabled());
    EXPECT_TRUE(form.bbEdit()->isEnabled());
    EXPECT_FALSE(form.bbRemove()->isEnabled());
}

TEST_F(VisualStylesFormTest, AddsAndEditsStylesThroughTheFamilysStyleDialog)
{
    dlgtest::Instance& instance = WithStyles(dlgtest::WithDialog, {"A"});
    form.Init(nullptr, false, &fixture.cfg(), &instance);
    dialogs.Then([](QDialog& dialog) {
        auto& style = dynamic_cast<dlgtest::StyleForm&>(dialog);
        style.ebId()->setText("Tučně");
        style.ebTotalLine()->setText("CELKEM");
        style.bbOK()->click();
        return QDialog::Rejected;
    });
    form.bbAddClick();
    EXPECT_EQ(Names(instance), (std::vector<std::string>{"A", "Tučně"}));
    EXPECT_EQ(static_cast<dlgtest::Style&>(*instance.visualStyles().Items(1)).totalLine, "CELKEM");
    EXPECT_EQ(form.gridStyles()->count(), 2);

    dialogs.Then([](QDialog&) { return QDialog::Rejected; });
    form.bbAddClick();
    EXPECT_EQ(instance.visualStyles().Count(), 2);

    form.gridStyles()->setCurrentRow(0);
    dialogs.Then([](QDialog& dialog) {
        auto& style = dynamic_cast<dlgtest::StyleForm&>(dialog);
        EXPECT_EQ(style.ebId()->text(), "A");
        style.ebId()->setText("B");
        return QDialog::Accepted;
    });
    form.bbEditClick();
    EXPECT_EQ(Names(instance), (std::vector<std::string>{"B", "Tučně"}));
    EXPECT_EQ(form.gridStyles()->item(0)->text(), "B");
    EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(VisualStylesFormTest, AFamilyWithoutStyleDialogCanOnlyRemove)
{
    dlgtest::Instance& instance = WithStyles(dlgtest::WithoutDialog, {"A", "B"});
    form.Init(nullptr, false, &fixture.cfg(), &instance);
    form.gridStyles()->setCurrentRow(1);
    form.bbAddClick();
    form.bbEditClick();
    EXPECT_TRUE(dialogs.Ran().empty());

    messages.SetNextAnswer(mrNo);
    form.bbRemoveClick();
    EXPECT_EQ(instance.visualStyles().Count(), 2);
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Odstranit záznam ?");
    EXPECT_EQ(messages.Requests()[0].Type, mltConfirmation);

    messages.SetNextAnswer(mrYes);
    form.bbRemoveClick();
    EXPECT_EQ(Names(instance), std::vector<std::string>{"A"});
    EXPECT_EQ(form.gridStyles()->currentRow(), 0);
}

TEST_F(BaseInstanceFormTest, TheStylesButtonOpensTheStylesOfTheEditCopy)
{
    TScriptedModalRunner dialogs;
    dlgtest::Instance& source = Configured("FM1");
    Open(&source, source);
    dialogs.Then([](QDialog& dialog) {
        auto& styles = dynamic_cast<TVisualStylesForm&>(dialog);
        EXPECT_EQ(styles.gridStyles()->count(), 0);
        return QDialog::Rejected;
    });
    form.btnVisualStyles()->click();
    EXPECT_EQ(dialogs.Ran(), std::vector<std::string>{"VisualStylesForm"});
}

}  // namespace

// A model dialog opens with a size of its own; a page that needs more room
// (here ten more rows, some of them shown only later) makes the dialog
// larger instead of squeezing the rows.
TEST_F(BaseInstanceFormTest, ThePagesGetTheRoomTheyNeed)
{
    form.setMinimumSize(400, 150);
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 10; ++i) {
        buttons.push_back(new QPushButton(QStringLiteral("Řádek %1").arg(i)));
        rows->addWidget(buttons.back());
    }
    for (int i = 5; i < 10; ++i)
        buttons[static_cast<std::size_t>(i)]->hide();
    form.PageControlMain()->addTab(page, QStringLiteral("Řádky"));
    form.PageControlMain()->setCurrentWidget(page);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const auto notSqueezed = [&] {
        for (QPushButton* button : buttons)
            if (button->isVisible() && button->height() < button->minimumSizeHint().height())
                return false;
        return true;
    };
    form.resize(form.minimumSize());
    QApplication::processEvents();
    EXPECT_TRUE(notSqueezed());
    EXPECT_EQ(form.minimumWidth(), 400);

    for (int i = 5; i < 10; ++i)
        buttons[static_cast<std::size_t>(i)]->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notSqueezed(); }));
    form.resize(form.minimumSize());
    QApplication::processEvents();
    EXPECT_TRUE(notSqueezed());
}
