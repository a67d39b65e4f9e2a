// Renders every window of the configuration to a PNG file in the build
// folder (renders/), so that their look can be checked by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QComboBox>

#include "library/ui/Edit.h"

#include "app/dialogs/FormCaller.h"
#include "app/dialogs/FormCfg.h"
#include "app/dialogs/FormType.h"
#include "app/dialogs/FormTypeDialog.h"
#include "app/dialogs/POSAbout.h"
#include "framework/ui/DialogTestFamily.h"
#include "framework/ui/FormVisualStyles.h"

namespace {

// Shows the window, grabs it as a pixmap and writes it as name.png into LUMO_RENDER_DIR. The
// ASSERT needs this function to return void, and a failure there leaves only this function: the
// calling test goes on to its next picture.
void Save(QWidget& window, const char* name)
{
    QDir().mkpath(LUMO_RENDER_DIR);
    window.show();
    // Handles the events show() has queued, so that layout and painting are done before the grab.
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString(LUMO_RENDER_DIR) + "/" + name + ".png")) << name;
}

// A shop with two printers (one switched off), an EFox whose dialog is not
// built, and two checkouts.
class RenderTest : public ::testing::Test {
protected:
    // GoogleTest builds a new RenderTest for each test, so what one test changes in the
    // configuration does not reach the next.
    dlgtest::Configuration fixture;

    void SetUp() override
    {
        // The tests fetch devices, callers and styles by index, so the order of the calls below
        // matters: Items(0) has to be the device with the visual style.
        dlgtest::Instance& fm1 = fixture.AddInstance("Pokladna 1");
        fm1.SetCodePage(LumoCodePage::CP1250);
        fm1.SetDisplayLinesCount(2);
        fm1.SetDisplayLineCharsCount(20);
        auto style = std::make_unique<dlgtest::Style>();
        style->SetName("Tučný součet");
        fm1.visualStyles().Add(std::move(style));
        fixture.AddInstance("Pokladna 2", dlgtest::WithDialog, false);
        fixture.AddInstance("Bar", dlgtest::WithoutDialog);
        TLumoCaller& pos = fixture.AddCaller("LEDRA-POS1", "Pokladna 1");
        pos.transformation().item.SetMainLine("#itDesc:40@L#");
        // The same text as the name of the style added above; the two have to change together.
        pos.transformation().SetHwInstanceVisualStyle("Tučný součet");
        fixture.AddCaller("LEDRA-POS2", "Pokladna 2", false);
    }
};

TEST_F(RenderTest, ConfigurationPages)
{
    TCfgForm form;
    form.Init(nullptr, false, &fixture.cfg());
    // Indexed by the page number, so the names follow the order of the tabs. A further page needs
    // a name here and a higher loop bound.
    const char* names[] = {"cfg_machine", "cfg_types", "cfg_devices", "cfg_callers"};
    form.show();
    for (int page = 0; page < 4; ++page) {
        form.pgcMain()->setCurrentIndex(page);
        Save(form, names[page]);
    }
}

TEST_F(RenderTest, ConfigurationReadOnlyInTcpIpMode)
{
    // Mode and port are set before Init hands the configuration to the form.
    fixture.cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
    fixture.cfg().machine().SetPort(4044);
    TCfgForm form;
    form.Init(nullptr, true, &fixture.cfg());
    Save(form, "cfg_machine_readonly_tcpip");
}

// Where the machine page's fields lie, in both modes: one left edge for
// every field, the mode's rows straight above "Interval", a number field of
// a number's width, fixed values without the look of an input field.
TEST_F(RenderTest, MachinePageFieldsLineUp)
{
    for (const TLumoCommunicationMode mode : {LumoCommMode::File, LumoCommMode::TCPIP}) {
        fixture.cfg().machine().SetCommunicationMode(mode);
        TCfgForm form;
        form.Init(nullptr, false, &fixture.cfg());
        form.resize(520, 460);
        // Has to come before the measurements: Save shows the window and lets its events run,
        // which gives the fields their final places.
        Save(form, mode == LumoCommMode::File ? "cfg_machine_file" : "cfg_machine_tcpip");
        // Positions are mapped to the form, since x() and y() count from a field's own parent and
        // could not be compared across containers.
        const auto left = [&](const QWidget* field) { return field->mapTo(&form, QPoint(0, 0)).x(); };
        const auto top = [&](const QWidget* field) { return field->mapTo(&form, QPoint(0, 0)).y(); };
        const auto bottom = [&](const QWidget* field) { return top(field) + field->height(); };
        // The lowest row belonging to the current mode. The casts give both branches of the
        // conditional one type.
        const QWidget* lastModeField = mode == LumoCommMode::File ? static_cast<QWidget*>(form.ebDirOut())
                                                                  : static_cast<QWidget*>(form.enPort());
        for (const QWidget* field : {static_cast<const QWidget*>(form.ebPOSAVersion()),
                                     static_cast<const QWidget*>(form.cbCommMode()), lastModeField,
                                     static_cast<const QWidget*>(form.enReadInterval())})
            EXPECT_EQ(left(field), left(form.ebVersion())) << field->objectName().toStdString();
        // The rows follow one another as the rows above do.
        const int rowGap = top(form.ebPOSAVersion()) - bottom(form.ebVersion());
        // The gap between the two version rows is the measure, with 4 pixels of tolerance: if it
        // is 6, a gap of 10 passes and 11 fails.
        EXPECT_LE(top(form.enReadInterval()) - bottom(lastModeField), rowGap + 4);
        // A widget without a width limit reports Qt's huge default maximum and fails here. The
        // halving is integer division: for a folder field 301 wide the limit must be below 150.
        EXPECT_LT(form.enPort()->maximumWidth(), form.ebDirIn()->width() / 2);
        // Base is the background of input fields, Window that of the form; equal colours let a
        // fixed value blend into its surroundings.
        for (const QLineEdit* fixed : {form.ebVersion(), form.ebPOSAVersion(), form.ebDirArchive(), form.ebDirTmp()})
            EXPECT_EQ(fixed->palette().color(QPalette::Base), fixed->palette().color(QPalette::Window))
                << fixed->objectName().toStdString();
        // The counter-check: with a palette whose two colours were equal anyway, the loop above
        // would prove nothing.
        EXPECT_NE(form.ebDirIn()->palette().color(QPalette::Base), form.ebDirIn()->palette().color(QPalette::Window));
    }
}

TEST_F(RenderTest, CallerDialog)
{
    TCallerForm form;
    form.Init(nullptr, false, &fixture.cfg());
    form.Load(fixture.cfg().callers().Items(0), *fixture.cfg().callers().Items(0));
    Save(form, "caller");
    TCallerForm inactive;
    inactive.Init(nullptr, false, &fixture.cfg());
    // The second caller, whose device "Pokladna 2" is the printer that is switched off.
    inactive.Load(fixture.cfg().callers().Items(1), *fixture.cfg().callers().Items(1));
    Save(inactive, "caller_inactive_device");
}

TEST_F(RenderTest, TypeDialogs)
{
    TTypeForm type;
    type.Init(nullptr, false, &fixture.cfg());
    type.Load(fixture.cfg().supportedHws().Items(0));
    Save(type, "type");
    TTypeDialogForm chooser;
    chooser.Init(nullptr, false, &fixture.cfg());
    Save(chooser, "type_chooser");
}

TEST_F(RenderTest, DeviceDialogPages)
{
    dlgtest::InstanceForm form;
    form.Init(nullptr, false, &fixture.cfg());
    TLumoHwInstance* device = fixture.cfg().hwInstances().Items(0);
    // Added before Load, so the form is filled when the device already has a second caller besides
    // LEDRA-POS1.
    fixture.AddCaller("LEDRA-POS3", device->id());
    form.Load(device, *device);
    Save(form, "device_common");
    // The first picture takes the page open after Load; this one is chosen by its widget, so it
    // does not depend on the tab order.
    form.PageControlMain()->setCurrentWidget(form.tsDisplay());
    Save(form, "device_display");
}

TEST_F(RenderTest, VisualStyleDialogs)
{
    TVisualStylesForm list;
    list.Init(nullptr, false, &fixture.cfg(), fixture.cfg().hwInstances().Items(0));
    Save(list, "visual_styles");
    dlgtest::StyleForm style;
    style.Init(nullptr, false, &fixture.cfg());
    // Works only for the first device, the one that SetUp gave a style.
    style.Load(*fixture.cfg().hwInstances().Items(0)->visualStyles().Items(0));
    Save(style, "visual_style");
}

// A plain TEST, since the about box takes its texts from setters and needs no configuration.
TEST(Render, AboutBox)
{
    TPOSAboutForm about;
    about.SetDescription("Lumo");
    about.SetVersion("3.0.0.0");
    about.SetInterfaceVersionVisible(true);
    about.SetInterfaceVersion("2.1");
    Save(about, "about");
}

}  // namespace
