// The type view, the type chooser and the about box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogs/FormType.h"
#include "app/dialogs/FormTypeDialog.h"
#include "app/dialogs/POSAbout.h"
#include "framework/ui/DialogTestFamily.h"
#include "framework/ui/LumoNumEdit.h"

namespace {

using dlgtest::Configuration;

// Loads a type and then null into the same form, so the second half also proves that nothing of
// the first type is left in the fields.
TEST(TypeFormTest, ShowsTheTypeOrNothing)
{
    Configuration fixture;
    TTypeForm form;
    form.Init(nullptr, false, &fixture.cfg());
    form.Load(fixture.cfg().supportedHws().Items(0));
    EXPECT_EQ(form.ebName()->text(), "FT4000");
    EXPECT_EQ(form.ebManufacturer()->text(), "Varos");
    EXPECT_EQ(NumEditValue(*form.enCode()), 901);
    form.Load(nullptr);
    EXPECT_EQ(form.ebName()->text(), "");
    EXPECT_EQ(form.ebManufacturer()->text(), "");
    EXPECT_EQ(NumEditValue(*form.enCode()), 0);
}

TEST(TypeDialogFormTest, WithoutAnyDeviceDialogNothingCanBeChosen)
{
    Configuration fixture;
    TTypeDialogForm form;
    // The registration outlives this form, so it has to be restored below. The checks in between
    // are EXPECTs, which do not end the test, so a failing one still lets Register run.
    dlgtest::Unregister();
    form.Init(nullptr, false, &fixture.cfg());
    EXPECT_EQ(form.cbType()->count(), 0);
    EXPECT_EQ(form.SelectedSupportedHw(), nullptr);
    dlgtest::Register();
    // A second Init on the same form has to pick up the dialog registered since the first.
    form.Init(nullptr, false, &fixture.cfg());
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(form.SelectedSupportedHw(), nullptr);
    EXPECT_EQ(form.SelectedSupportedHw()->GetHwType(), dlgtest::WithDialog);
}

// Its buttons read like those of every other dialog of Lumo.
TEST(TypeDialogFormTest, ButtonsAreCzech)
{
    // No Init here: the button texts have to be there from construction on.
    TTypeDialogForm form;
    EXPECT_EQ(form.bbOK()->text(), "OK");
    EXPECT_EQ(form.bbCancel()->text(), "Zpět");
}

TEST(AboutFormTest, ShowsTheVersionsWithTheirShades)
{
    TPOSAboutForm about;
    EXPECT_EQ(about.LabelVersion()->text(), "");
    EXPECT_EQ(about.LabelDescription0()->text(), "");
    about.SetDescription("Lumo");
    about.SetVersion("3.0.0.0");
    about.SetInterfaceVersionVisible(true);
    about.SetInterfaceVersion("2.1");
    EXPECT_EQ(about.LabelDescription()->text(), "Lumo");
    EXPECT_EQ(about.LabelVersion()->text(), "Verze: 3.0.0.0");
    // Each shade is a label of its own, so its text is checked separately from the label it
    // belongs to.
    EXPECT_EQ(about.Shade(about.LabelVersion())->text(), "Verze: 3.0.0.0");
    EXPECT_EQ(about.LabelVersionInterface()->text(), "Verze rozhraní: 2.1");
    EXPECT_EQ(about.Shade(about.LabelVersionInterface())->text(), "Verze rozhraní: 2.1");
    EXPECT_EQ(about.LabelDescription0()->text(), "");
    EXPECT_EQ(about.size(), QSize(500, 336));
    // Readable text, and no empty line between the two versions.
    EXPECT_GE(about.LabelVersion()->font().pixelSize(), 12);
    const int step = about.LabelVersion()->y() - about.LabelDescription()->y();
    // Without this, labels lying on top of each other would pass the next check with a step of 0.
    EXPECT_GT(step, 0);
    // With the description at y 100 and the version at 120, the interface version must lie at 140
    // and its shade at 141.
    EXPECT_EQ(about.LabelVersionInterface()->y() - about.LabelVersion()->y(), step);
    EXPECT_EQ(about.Shade(about.LabelVersionInterface())->y(), about.LabelVersionInterface()->y() + 1);
    about.SetInterfaceVersionVisible(false);
    // Children of a window not yet shown report isVisible() as false anyway, so the checks below
    // mean something only after show().
    about.show();
    EXPECT_FALSE(about.LabelVersionInterface()->isVisible());
    EXPECT_FALSE(about.Shade(about.LabelVersionInterface())->isVisible());
}

}  // namespace
