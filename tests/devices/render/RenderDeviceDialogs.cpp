// Renders every page of the device dialogs of the families, their tender
// lists and tender dialogs to PNG files in the build folder (renders/), new
// and filled with long values, so that their look can be checked by eye.
// Each page is also checked for what is seen without a picture: fields that
// cannot show their whole text, and controls that lie on top of each other.
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/ui/EFoxDialogs.h"
#include "devices/efox/ui/FormEFoxInstance.h"
#include "devices/efox/ui/FormEFoxPayments.h"
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/ui/EuroDialogs.h"
#include "devices/euro/ui/FormEuroInstance.h"
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/ui/EuroEkDialogs.h"
#include "devices/euroek/ui/FormEuroEkInstance.h"
#include "devices/euroek/ui/FormEuroEkPayments.h"
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/ui/FiskalProDialogs.h"
#include "devices/fiskalpro/ui/FormFiskalProInstance.h"
#include "devices/fiskalpro/ui/FormFiskalProPayments.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/ui/FM4000Dialogs.h"
#include "devices/fm4000/ui/FormFM4000Instance.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/ui/FPT88Dialogs.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/ui/PegasFM06Dialogs.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "framework/VersionCtrl.h"
#include "framework/ui/LumoDialogSupport.h"
#include "library/POSAGlProcs.h"
#include "library/ui/Edit.h"
#include "library/ui/GMessDlg.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Save creates this folder when needed, so it does not have to exist before the run.
// LUMO_RENDER_DIR is a macro the build has to define.
QString RenderDir()
{
    return QString(LUMO_RENDER_DIR);
}

void Settle()
{
    // Handling a show or resize event can post further layout requests, so one round may leave
    // geometry half done. Positions and sizes are only worth measuring after this has run.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Room for the text of a line edit or a combo box: its edit field.
int TextRoom(QWidget& widget)
{
    // The widget must be a combo box, a TEdNum or a QLineEdit. Anything that is not one of the
    // first two is treated as a line edit without a further check.
    if (auto* box = qobject_cast<QComboBox*>(&widget)) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // The option is filled by hand because QComboBox keeps its own initStyleOption protected.
        // A style may place the edit field differently for editable boxes, so the flag has to
        // match the box.
        option.editable = box->isEditable();
        return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
    }
    // The numeric field is measured from its plain width instead of through the style. A field 60
    // px wide leaves 60 - 4 - 6 = 50 px for digits.
    if (qobject_cast<TEdNum*>(&widget))
        return widget.width() - 4 - 2 * 3;  // border and text margin
    auto* edit = qobject_cast<QLineEdit*>(&widget);
    QStyleOptionFrame option;
    option.initFrom(edit);
    // A line edit without a frame gets line width 0, so the style takes nothing off for a border
    // that is not drawn.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Text margins set on the edit reduce the room too. With contents of 100 px and no text
    // margins, 96 px are left.
    return contents.width() - margins.left() - margins.right() - 4;
}

// The controls of the page the user reaches with the tab key, in that order.
std::vector<QWidget*> TabChain(QWidget& window)
{
    std::vector<QWidget*> chain;
    // The focus chain is a ring that also runs through the window itself, so the walk starts just
    // after the window and ends when it comes back to it.
    QWidget* first = window.nextInFocusChain();
    for (QWidget* widget = first; widget && widget != &window; widget = widget->nextInFocusChain()) {
        // Disabled and hidden controls drop out here, so a field on a page that is not shown never
        // counts as a stop. The tab bar is left out because it switches pages and is no field of
        // one.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            window.isAncestorOf(widget) && !qobject_cast<QTabBar*>(widget))
            chain.push_back(widget);
        // A second way out: if the ring closes at its first widget without passing the window, the
        // loop would otherwise never end.
        if (widget->nextInFocusChain() == first)
            break;
    }
    return chain;
}

// Gives a fault message something to find the control by: its object name, or else its class, with
// the caption added for a button. An unnamed push button captioned Close appears as QPushButton
// "Close".
QString NameOf(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return QStringLiteral("%1 \"%2\"").arg(widget->metaObject()->className(), button->text());
    return widget->metaObject()->className();
}

// What a look at the page finds without a picture: a line edit or a combo
// box that cannot show its whole text, a button cut short, controls
// squeezed below their smallest size or stretched far above their height,
// lying on top of each other, a tab order that jumps back up or stops at a
// field that cannot be changed, Enter that is not OK, a window without a
// title.
QStringList Faults(QWidget& window)
{
    // The window must be shown and settled before this call, since both visibility and geometry
    // are read from the live widgets. All faults are collected instead of stopping at the first,
    // so one run lists everything wrong with the page.
    QStringList faults;
    if (window.windowTitle().isEmpty())
        faults << QStringLiteral("no window title");
    // Enter is OK, wherever the user types.
    if (window.findChild<QPushButton*>("bbOK"))
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->isDefault() && button->objectName() != "bbOK")
                faults << NameOf(button) + QStringLiteral(" answers the Enter key instead of OK");
    std::vector<QWidget*> shown;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Controls on tab pages other than the current one are not visible and are skipped, so
        // each page needs its own call with that page in front.
        if (!widget->isVisible())
            continue;
        const QString name = NameOf(widget);
        QString text;
        // The line edit inside an editable combo box is left out here, because its text is judged
        // through the box itself.
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && !qobject_cast<QComboBox*>(edit->parentWidget()))
            text = edit->text();
        if (auto* box = qobject_cast<QComboBox*>(widget))
            text = box->currentText();
        if (auto* number = qobject_cast<TEdNum*>(widget))
            text = number->Text();
        if (!text.isEmpty()) {
            // Compares the width of the text in the widget's own font with the room inside its
            // borders. A text of 120 px in a field with room for 112 is reported, while one that
            // fits exactly is not.
            const int needed = widget->fontMetrics().horizontalAdvance(text);
            const int room = TextRoom(*widget);
            if (needed > room)
                faults << name + QStringLiteral(": \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room);
        }
        // The chosen entry may fit while a longer one in the list would not, so the box is also
        // compared with its size hint.
        if (auto* box = qobject_cast<QComboBox*>(widget); box && box->width() < box->sizeHint().width())
            faults << name + QStringLiteral(": narrower (%1 px) than its longest entry (%2)").arg(box->width()).arg(box->sizeHint().width());
        // Check boxes and radio buttons are abstract buttons as well and are tested here too.
        // Buttons that carry only an icon have no text to cut and are passed over.
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            if (button->width() < button->minimumSizeHint().width())
                faults << name + QStringLiteral(": cut to %1 px of %2").arg(button->width()).arg(button->minimumSizeHint().width());
        }
        // From here on only controls the user works with count. Labels and group boxes would give
        // false overlaps, since a group box always lies under its own fields, and so would the
        // inner edit of a combo box with its box.
        const bool control = qobject_cast<QLineEdit*>(widget) || qobject_cast<TEdNum*>(widget) ||
                             qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget);
        if (!control || qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        if (widget->height() < widget->minimumSizeHint().height())
            faults << name + QStringLiteral(": squeezed to %1 px of %2").arg(widget->height()).arg(widget->minimumSizeHint().height());
        // Whole-number arithmetic: with a size hint of 25 px the limit is 75 / 2 = 37, so a height
        // of 37 passes and 38 is reported.
        if (widget->height() > widget->sizeHint().height() * 3 / 2)
            faults << name + QStringLiteral(": stretched to %1 px of %2").arg(widget->height()).arg(widget->sizeHint().height());
        shown.push_back(widget);
    }
    // Starting b at a + 1 compares each pair once and no control with itself.
    for (std::size_t a = 0; a < shown.size(); ++a)
        for (std::size_t b = a + 1; b < shown.size(); ++b) {
            // Positions are relative to the parent widget, so both are mapped to the window first.
            // Otherwise two fields in different group boxes could seem to overlap. Rectangles that
            // merely touch do not intersect.
            const QRect ra(shown[a]->mapTo(&window, QPoint(0, 0)), shown[a]->size());
            const QRect rb(shown[b]->mapTo(&window, QPoint(0, 0)), shown[b]->size());
            if (ra.intersects(rb))
                faults << QStringLiteral("%1 overlaps %2").arg(NameOf(shown[a]), NameOf(shown[b]));
        }
    // Within the shown page (or the whole dialog without pages), the tab key
    // goes down the rows, and from left to right within a row.
    QWidget* page = &window;
    // Narrowing the check to the current page leaves out buttons outside the tab widget, whose
    // place in the tab order is not judged when there are pages.
    if (auto* pages = window.findChild<QTabWidget*>())
        page = pages->currentWidget();
    std::vector<QWidget*> chain;
    for (QWidget* widget : TabChain(window))
        if (page->isAncestorOf(widget))
            chain.push_back(widget);
    for (QWidget* widget : chain)
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->isReadOnly())
            faults << QStringLiteral("the tab key stops at the read-only %1").arg(NameOf(widget));
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const QRect before(chain[i - 1]->mapTo(&window, QPoint(0, 0)), chain[i - 1]->size());
        const QRect now(chain[i]->mapTo(&window, QPoint(0, 0)), chain[i]->size());
        // Two controls share a row when their vertical spans overlap, so slightly shifted fields
        // still count as one row. With the first at 100 to 123, a next one at 104 to 127 is in the
        // same row and must not start further left. One at 70 to 93 is in another row and is
        // reported, as 70 is above 100.
        const bool sameRow = now.top() < before.bottom() && before.top() < now.bottom();
        if (sameRow ? now.left() < before.left() : now.top() < before.top())
            faults << QStringLiteral("tab goes back from %1 to %2").arg(NameOf(chain[i - 1]), NameOf(chain[i]));
    }
    return faults;
}

void Save(QWidget& window, const QString& name)
{
    QDir().mkpath(RenderDir());
    // The window has to be visible and laid out before it is grabbed, and the same state is then
    // used by Faults below.
    window.show();
    Settle();
    const QPixmap picture = window.grab();
    // A failed ASSERT leaves only this function, so the caller still goes on with its next page,
    // but the fault check of this page is skipped.
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(RenderDir() + "/" + name + ".png")) << name.toStdString();
    const QStringList faults = Faults(window);
    // An EXPECT, so that a page with faults still leaves its picture and the remaining pages are
    // rendered as well.
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n" << faults.join('\n').toStdString();
}

// Every shown page of the device dialog, as it opens and at its smallest.
void SavePages(TBaseInstanceForm& form, const QString& prefix)
{
    form.show();
    Settle();
    // The form must have been through Init and Load before it comes here, so that its pages hold
    // the values to be drawn.
    QTabWidget* pages = form.PageControlMain();
    const auto saveAll = [&](const QString& size) {
        for (int page = 0; page < pages->count(); ++page) {
            // Tabs hidden for the chosen mode are skipped but keep their index, so the numbers in
            // the file names can have gaps.
            if (!pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            // The first arg call fills %1 and %2 together, the next two fill %3 and %4. Prefix
            // "efox_profis" with size "_min" and page 1 gives efox_profis_min_1_ followed by the
            // object name of the page.
            Save(form, QStringLiteral("%1%2_%3_%4").arg(prefix, size).arg(page).arg(pages->widget(page)->objectName()));
        }
    };
    saveAll({});
    // The tightest size the user can drag the dialog to, where cut texts and squeezed fields show
    // up first.
    form.resize(form.minimumSize());
    saveAll(QStringLiteral("_min"));
    form.resize(1000, 700);
    saveAll(QStringLiteral("_large"));
    // Only the page is put back. The form keeps its large size, which is why ExpectNumbersWhole
    // shrinks it again itself.
    pages->setCurrentIndex(0);
}

// A numeric field has no smallest size of its own; below its usual height
// its digits are cut. Every page at the dialog's smallest size is checked.
void ExpectNumbersWhole(TBaseInstanceForm& form, const QString& prefix)
{
    form.show();
    form.resize(form.minimumSize());
    QTabWidget* pages = form.PageControlMain();
    for (int page = 0; page < pages->count(); ++page) {
        if (!pages->isTabVisible(page))
            continue;
        pages->setCurrentIndex(page);
        // A page may get its layout only once it is in front, so its heights are read after the
        // events have been handled.
        Settle();
        for (TEdNum* number : pages->widget(page)->findChildren<TEdNum*>()) {
            if (!number->isVisible())
                continue;
            // Stricter than the squeeze check in Faults, which compares with the minimum size
            // hint: here the full size hint is the lower limit.
            EXPECT_GE(number->height(), number->sizeHint().height())
                << prefix.toStdString() << ": " << number->objectName().toStdString();
        }
    }
    pages->setCurrentIndex(0);
}

// Opens the tender list (through the dialog's own button), saves it, and
// saves the tender dialog of its `row`.
template <class List>
void SaveTenders(const std::function<void()>& openList, const QString& prefix, int row,
                 const std::function<void(List&)>& edit)
{
    TScriptedModalRunner dialogs;
    // The step has to be queued before openList runs, because the list opens as a modal dialog and
    // would otherwise find nobody to answer it.
    dialogs.Then([&](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast if some other dialog opened, so a wrong
        // dialog ends the test instead of being rendered under a false name.
        auto& list = dynamic_cast<List&>(dialog);
        // The row is chosen before edit runs, since that row decides which tender the second
        // dialog shows.
        list.gridPayments->setCurrentRow(row);
        Save(list, prefix + "_tenders");
        // Queued from inside the first step and ahead of edit(list), which opens the tender dialog
        // while the list is still open. The inner step therefore runs nested in the outer one.
        dialogs.Then([&](QDialog& tender) {
            Save(tender, prefix + "_tender");
            if (auto* pages = tender.findChild<QTabWidget*>())
                for (int page = 1; page < pages->count(); ++page) {
                    // Page 0 is already saved as "_tender", so the loop starts at 1. A tender
                    // dialog without tabs yields just the one picture.
                    pages->setCurrentIndex(page);
                    Save(tender, prefix + QStringLiteral("_tender_%1").arg(page));
                }
            return int(QDialog::Rejected);
        });
        // Passed in by the caller because the edit handler is not named alike in all lists:
        // btnEditClick in one family, bbEditClick in others.
        edit(list);
        return int(QDialog::Rejected);
    });
    openList();
    // If a button opened no dialog, no picture would be made and nothing else would fail. This
    // check turns such a silent gap into a failure.
    EXPECT_TRUE(dialogs.AllUsed()) << prefix.toStdString();
}

// GoogleTest builds a new fixture for each test, so every family starts with its own empty folder
// and configuration, and no test sees instances added by another.
class RenderDevices : public testing::Test {
protected:
    RenderDevices()
    {
        // Families and their dialogs are registered before the configuration is created and before
        // instances are added. This runs again for each test in the same process, so the register
        // functions must bear being called repeatedly.
        RegisterFM4000Family();
        RegisterFM4000Dialogs();
        RegisterEFoxFamily();
        RegisterEFoxDialogs();
        RegisterEuroFamily();
        RegisterEuroDialogs();
        RegisterEuroEkFamily();
        RegisterEuroEkDialogs();
        RegisterFiskalProFamily();
        RegisterFiskalProDialogs();
        RegisterFPT88Family();
        RegisterFPT88Dialogs();
        RegisterPegasFM06Family();
        RegisterPegasFM06Dialogs();
        // Of the four folders named for the configuration only tmp is created here.
        fs::create_directories(Path("tmp"));
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"),
                                         Path("archive"));
        cfg->machine().SetArchive(false);
    }
    std::string Path(const std::string& sub) const { return dir.path().toStdString() + "/" + sub; }

    template <class Instance>
    Instance& Add(const std::string& id)
    {
        // The configuration takes over ownership and hands back a pointer to the stored instance.
        // The returned reference is thus good only as long as cfg keeps that instance.
        auto* instance = static_cast<Instance*>(cfg->hwInstances().Add(std::make_unique<Instance>(cfg.get())));
        // Defaults come first, so that they cannot overwrite the id and the active flag set after
        // them.
        instance->SetDefaults();
        instance->SetId(id);
        instance->SetActive(true);
        return *instance;
    }

    // Declared ahead of cfg on purpose of lifetime: members are destroyed in reverse order, so the
    // folder is removed only after the configuration that uses it is gone.
    QTemporaryDir dir;
    std::unique_ptr<TLumoCfg> cfg;
    TScriptedMessDlg messages;
};

// Long enough to strain the id field, with accented letters and a dash outside ASCII, so the
// source must stay in UTF-8 for it to be drawn properly.
const char* LongId = "Pokladna 12 – bar u hlavního vchodu";

TEST_F(RenderDevices, FM4000)
{
    auto& fresh = Add<TLumoFM4000HwInstance>("FM1");
    // Forms live on the stack of the test and so are destroyed before the fixture's cfg, to which
    // Init gives them a pointer.
    TFM4000InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, "fm4000_file");
    ExpectNumbersWhole(form, "fm4000_file");

    auto& filled = Add<TLumoFM4000HwInstance>(LongId);
    // Switches to the serial port, so the second form shows the settings that the new instance
    // does not start with in its pictures named "file".
    filled.commMode = FT4000CommMode::comPort;
    filled.comPort = 12;
    // Seven digits, to check that the numeric fields show a long value whole.
    filled.comPortRsWait = 2000000;
    filled.comPortLifetime = 2000000;
    TFM4000InstanceForm com;
    com.Init(nullptr, false, cfg.get());
    com.Load(&filled, filled);
    SavePages(com, "fm4000_com");
    ExpectNumbersWhole(com, "fm4000_com");
    // List is named explicitly, which lets the two lambdas convert to std::function. It could not
    // be deduced from them.
    SaveTenders<TFM4000PaymentsForm>([&] { com.btnPaymentsClick(); }, "fm4000", 0,
                                     [](TFM4000PaymentsForm& list) { list.bbEditClick(); });
}

TEST_F(RenderDevices, EFox)
{
    auto& fresh = Add<TLumoEFoxHwInstance>("EFOX1");
    TEFoxInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, "efox_verifi");
    ExpectNumbersWhole(form, "efox_verifi");

    auto& filled = Add<TLumoEFoxHwInstance>(LongId);
    // ProFis is rendered here with the serial port values, and VeriFi with a long path in the
    // read-only form at the end.
    filled.commMode = EFoxCommMode::ProFis;
    filled.verifiFileName = "/opt/pokladna/verifi/bin/VeriFi.exe";
    filled.comPort = 12;
    filled.comPortSpeed = devstack::SerialSpeed::B115200;
    filled.comPortRsWait = 2000000;
    filled.comPortLifetime = 2000000;
    filled.vatSetup.Level(1)->rate = Currency::fromInt(20);
    filled.vatSetup.Level(2)->rate = Currency::fromInt(10);
    filled.vatSetup.Level(6)->flag = EFoxVatFlag::ReturnablePackages;
    filled.itemQuantityRoundActive = true;
    filled.nonFiscalLineLength = 45;
    filled.autoDrawerOpening = true;
    filled.SetRegPaymentsMaxCount(4);
    TEFoxInstanceForm proFis;
    proFis.Init(nullptr, false, cfg.get());
    proFis.Load(&filled, filled);
    SavePages(proFis, "efox_profis");
    ExpectNumbersWhole(proFis, "efox_profis");
    SaveTenders<TEFoxPaymentsForm>([&] { proFis.btnPaymentsClick(); }, "efox", 0,
                                   [](TEFoxPaymentsForm& list) { list.btnEditClick(); });

    // The tenders registered in the printer.
    filled.paymentsRegMode = EFoxPaymentsRegMode::Reg;
    TEFoxInstanceForm registered;
    registered.Init(nullptr, false, cfg.get());
    registered.Load(&filled, filled);
    // Row 1 is opened this time, where the list without registered tenders used row 0.
    SaveTenders<TEFoxPaymentsForm>([&] { registered.btnPaymentsClick(); }, "efox_registered", 1,
                                   [](TEFoxPaymentsForm& list) { list.btnEditClick(); });

    // A long path to the vendor program; the dialog of a configuration that
    // cannot be changed.
    filled.commMode = EFoxCommMode::VeriFi;
    filled.verifiFileName = "/opt/pokladna/verifi/bin/VeriFi.exe";
    TEFoxInstanceForm readOnly;
    // The second argument opens the form read-only. Line edits that are read-only must then also
    // be out of the tab order, or Faults reports each one it stops at.
    readOnly.Init(nullptr, true, cfg.get());
    readOnly.Load(&filled, filled);
    SavePages(readOnly, "efox_readonly");
    ExpectNumbersWhole(readOnly, "efox_readonly");
}

TEST_F(RenderDevices, Euro)
{
    auto& fresh = Add<TLumoEuroHwInstance>("EURO1");
    TEuroInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, fresh.isEEType ? "euro_ee" : "euro_et");
    ExpectNumbersWhole(form, fresh.isEEType ? "euro_ee" : "euro_et");

    auto& filled = Add<TLumoEuroHwInstance>(LongId);
    // Takes the opposite of whatever type a new instance has, so both variants are drawn and their
    // file names, euro_ee and euro_et, do not collide whichever is the default.
    filled.SetIsEEType(!fresh.isEEType);
    // Values for both variants are set, so the form has long or unusual content no matter which
    // type was picked above.
    filled.SetEEType(4);
    filled.SetEtExtendedType(3);
    filled.SetEENumber(7);
    filled.SetComPort(12);
    filled.SetRsWait(2000000);
    filled.vatSetup.Level(1)->SetRate(Currency::fromInt(20));
    filled.vatSetup.Level(2)->SetEtType(2);
    filled.SetAcceptZeroPricedItem(true);
    filled.SetNotePrintMode(2);
    TEuroInstanceForm other;
    other.Init(nullptr, false, cfg.get());
    other.Load(&filled, filled);
    SavePages(other, filled.isEEType ? "euro_ee" : "euro_et");
    ExpectNumbersWhole(other, filled.isEEType ? "euro_ee" : "euro_et");
    SaveTenders<TEuroPaymentsForm>([&] { other.btnPaymentsClick(); }, "euro", 0,
                                   [](TEuroPaymentsForm& list) { list.bbEditClick(); });

    // Back to the type of the new instance, so the read-only pictures show that variant too, now
    // with filled values.
    filled.SetIsEEType(fresh.isEEType);
    TEuroInstanceForm readOnly;
    readOnly.Init(nullptr, true, cfg.get());
    readOnly.Load(&filled, filled);
    SavePages(readOnly, "euro_readonly");
    ExpectNumbersWhole(readOnly, "euro_readonly");
}

TEST_F(RenderDevices, EuroEk)
{
    auto& fresh = Add<TLumoEuroEkHwInstance>("EK1");
    TEuroEkInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, "euroek_new");
    ExpectNumbersWhole(form, "euroek_new");

    auto& filled = Add<TLumoEuroEkHwInstance>(LongId);
    // The port is a text here, not a number as in the EFox and Euro families.
    filled.comPort = "COM12";
    filled.rsWait = 2000000;
    filled.trainingMode = true;
    filled.eketRoundCfg.SetPriceRoundType(3);
    filled.eketRoundCfg.SetPriceRoundPlace(2);
    filled.vatSetup.Level(1).SetRate(StrDotToCurr("20"));
    filled.vatSetup.Level(2).SetRate(StrDotToCurr("10"));
    filled.vatSetup.Level(2).SetEketType(1);
    TEuroEkInstanceForm other;
    other.Init(nullptr, false, cfg.get());
    other.Load(&filled, filled);
    SavePages(other, "euroek_filled");
    ExpectNumbersWhole(other, "euroek_filled");
    SaveTenders<TEuroEkPaymentsForm>([&] { other.btnPaymentsClick(); }, "euroek", 0,
                                     [](TEuroEkPaymentsForm& list) { list.bbEditClick(); });

    TEuroEkInstanceForm readOnly;
    readOnly.Init(nullptr, true, cfg.get());
    readOnly.Load(&filled, filled);
    SavePages(readOnly, "euroek_readonly");
    ExpectNumbersWhole(readOnly, "euroek_readonly");
}

TEST_F(RenderDevices, FiskalPro)
{
    auto& fresh = Add<TLumoFiskalProHwInstance>("FP1");
    TFiskalProInstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, "fiskalpro_new");
    ExpectNumbersWhole(form, "fiskalpro_new");

    auto& filled = Add<TLumoFiskalProHwInstance>(LongId);
    filled.comPort = "COM12";
    filled.rsWait = 2000000;
    filled.vatSetup.Level(1)->SetRate(Currency::fromInt(20));
    filled.vatSetup.Level(2)->SetRate(Currency::fromRaw(105000));
    filled.paymentsSetup.Items(1).Name = "Platobná karta";
    filled.ftsignalType = 3;
    TFiskalProInstanceForm other;
    other.Init(nullptr, false, cfg.get());
    other.Load(&filled, filled);
    SavePages(other, "fiskalpro_filled");
    ExpectNumbersWhole(other, "fiskalpro_filled");
    // Opens row 1, the same index as the tender renamed above, so that the accented name is meant
    // to appear in the tender dialog.
    SaveTenders<TFiskalProPaymentsForm>([&] { other.btnPaymentsClick(); }, "fiskalpro", 1,
                                        [](TFiskalProPaymentsForm& list) { list.bbEditClick(); });

    TFiskalProInstanceForm readOnly;
    readOnly.Init(nullptr, true, cfg.get());
    readOnly.Load(&filled, filled);
    SavePages(readOnly, "fiskalpro_readonly");
    ExpectNumbersWhole(readOnly, "fiskalpro_readonly");
}

TEST_F(RenderDevices, FPT88)
{
    auto& fresh = Add<TLumoFPT88HwInstance>("FPT1");
    TFPT88InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, "fpt88_new");
    ExpectNumbersWhole(form, "fpt88_new");

    auto& filled = Add<TLumoFPT88HwInstance>(LongId);
    // Long paths are the hardest case for the width check, since Faults reports a line edit that
    // cannot show its whole text.
    filled.FPConnectorInputFileName = "/srv/pokladna/fpconnector/komunikace/fpc_req.txt";
    filled.FPConnectorOutputFileName = "/srv/pokladna/fpconnector/komunikace/fpc_resp.txt";
    filled.responseWaitTime = 2000000;
    filled.checkReadyWaitTime = 2000000;
    filled.vatSetup.Level(1).rate = Currency::fromInt(20);
    filled.vatSetup.Level(2).rate = Currency::fromRaw(105000);
    // Together with the two rates above, these flags put both numeric and special VAT levels on
    // one page.
    filled.vatSetup.Level(3).flag = FPT88VatFlag::NonTaxable;
    filled.vatSetup.Level(4).flag = FPT88VatFlag::NotUsed;
    filled.itemUnitPriceRound.minimal = Currency::fromRaw(1);
    filled.itemUnitPriceRound.upBorder = 0.00005L;
    filled.totalRound.upBorder = 0.005L;
    filled.defaultDrawer = 1;
    filled.autoDrawerOpening = true;
    filled.singleCommandInvoicePayment = true;
    TFPT88InstanceForm other;
    other.Init(nullptr, false, cfg.get());
    other.Load(&filled, filled);
    SavePages(other, "fpt88_filled");
    ExpectNumbersWhole(other, "fpt88_filled");
    SaveTenders<TFPT88PaymentsForm>([&] { other.btnPaymentsClick(); }, "fpt88", 0,
                                    [](TFPT88PaymentsForm& list) { list.bbEditClick(); });

    TFPT88InstanceForm readOnly;
    readOnly.Init(nullptr, true, cfg.get());
    readOnly.Load(&filled, filled);
    SavePages(readOnly, "fpt88_readonly");
    ExpectNumbersWhole(readOnly, "fpt88_readonly");
}

TEST_F(RenderDevices, PegasFM06)
{
    auto& fresh = Add<TLumoPegasFM06HwInstance>("PEGAS1");
    TPegasFM06InstanceForm form;
    form.Init(nullptr, false, cfg.get());
    form.Load(&fresh, fresh);
    SavePages(form, "pegasfm06_new");
    ExpectNumbersWhole(form, "pegasfm06_new");

    auto& filled = Add<TLumoPegasFM06HwInstance>(LongId);
    filled.deviceNo = 99;
    // Folders instead of the file names used for FPT88, again long enough to test the width of
    // their fields.
    filled.PegasServerInputFileDir = "/srv/pokladna/pegasserver/komunikace/vstup/";
    filled.PegasServerOutputFileDir = "/srv/pokladna/pegasserver/komunikace/vystup/";
    filled.responseWaitTime = 2000000;
    filled.checkReadyWaitTime = 2000000;
    filled.vatSetup.Level(1).rate = Currency::fromInt(20);
    filled.vatSetup.Level(2).rate = Currency::fromRaw(105000);
    filled.itemTotalRound.minimal = Currency::fromRaw(100);
    filled.itemTotalRound.upBorder = 0.005L;
    filled.nonFiscalLineLength = 48;
    filled.paymentItemPrefix = "Úhrada faktúry č.";
    filled.saleTrainingModeActive = true;
    filled.defaultDrawer = 1;
    filled.autoDrawerOpening = true;
    // The choices below are moved off plain defaults so that the combo boxes or fields behind them
    // are drawn with other entries.
    filled.displayType = 1;
    filled.grafickaHlavickaType = 1;
    filled.grafickaPatickaType = 1;
    filled.notePrintMode = 1;
    filled.itemNotePrintMode = 2;
    TPegasFM06InstanceForm other;
    other.Init(nullptr, false, cfg.get());
    other.Load(&filled, filled);
    SavePages(other, "pegasfm06_filled");
    ExpectNumbersWhole(other, "pegasfm06_filled");
    SaveTenders<TPegasFM06PaymentsForm>([&] { other.btnPaymentsClick(); }, "pegasfm06", 0,
                                        [](TPegasFM06PaymentsForm& list) { list.bbEditClick(); });

    TPegasFM06InstanceForm readOnly;
    readOnly.Init(nullptr, true, cfg.get());
    // Uses the same filled instance as the editable form, so the two sets of pictures can be
    // compared page by page.
    readOnly.Load(&filled, filled);
    SavePages(readOnly, "pegasfm06_readonly");
    ExpectNumbersWhole(readOnly, "pegasfm06_readonly");
}

}  // namespace
