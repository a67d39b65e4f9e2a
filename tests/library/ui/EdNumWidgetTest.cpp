/*
 * Drives a number field with simulated keys, mouse clicks and clipboard content, then compares its
 * text, value, selection and scroll position with fixed results. Each test builds a Field, whose
 * window first gives focus to a neighbouring widget, so entering the field is a real focus change
 * and its reason decides what gets selected. Typing after a Tab replaces the old value, and
 * several tests count on that. Apart from one English field the locale is Czech, with a no-break
 * space between digit groups and a comma before the decimals.
 */
#include "library/ui/Edit.h"

#include "QtPrinters.h"
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The window owns both child widgets, so the plain pointers need no delete and stay valid for as
// long as the Field lives.
struct Field {
    QWidget window;
    QWidget* before;
    TEdNum* edit;

    explicit Field(const QLocale& locale)
    {
        before = new QWidget(&window);
        before->setFocusPolicy(Qt::StrongFocus);
        edit = new TEdNum(&window);
        edit->setLocale(locale);
        edit->move(0, 30);
        edit->resize(120, 21);
        window.show();
        // Keyboard focus works only in an active window, so showing and activating come before the
        // neighbour takes focus.
        QApplication::setActiveWindow(&window);
        before->setFocus();
    }
    // The focus reason matters: entering by Tab selects the whole number, while a mouse click only
    // places the caret.
    void TabIn() { edit->setFocus(Qt::TabFocusReason); }
};

TEST(EdNumWidget, SeparatorsComeFromTheFieldsLocale)
{
    // Kept for the last check: giving a field its own locale must leave the process default alone.
    const QLocale processLocale;
    Field cs(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    cs.edit->SetxEditMode(enExtended);
    cs.edit->SetxSizeDecimal(2);
    cs.edit->SetValue(1234.5L);
    EXPECT_EQ(cs.edit->Text(), QString("1") + QChar(0xA0) + "234,50");

    Field en(QLocale(QLocale::English, QLocale::UnitedStates));
    en.edit->SetxEditMode(enExtended);
    en.edit->SetxSizeDecimal(2);
    en.edit->SetValue(1234.5L);
    EXPECT_EQ(en.edit->Text(), "1,234.50");
    // The string form ignores locale and decimal setting: no group separator, a point, and no
    // padding zero.
    EXPECT_EQ(en.edit->xValuStr(), "1234.5");
    EXPECT_EQ(QLocale(), processLocale);
}

TEST(EdNumWidget, TabSelectsAllAndTypingReplaces)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    int changes = 0;
    QObject::connect(f.edit, &TEdNum::OnChange, [&] { ++changes; });
    f.TabIn();
    EXPECT_TRUE(f.edit->Model().HasSelection());
    QTest::keyClicks(f.edit, "4321");
    EXPECT_EQ(f.edit->GetAsInteger(), 4321);
    EXPECT_EQ(f.edit->Text(), QString("4") + QChar(0xA0) + "321");
    // One notification per accepted digit: 4, 43, 432, 4321. The first digit replaces the selected
    // content.
    EXPECT_EQ(changes, 4);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(f.edit->GetAsInteger(), 432);
    // A minus typed behind the last digit flips the sign of the whole number instead of going in
    // at the caret, so 432 becomes -432.
    QTest::keyClick(f.edit, Qt::Key_Minus);
    EXPECT_EQ(f.edit->GetAsInteger(), -432);
}

// A field clicked into (no selection) and then Ctrl+A: what is typed
// replaces the whole number instead of going in beside it.
struct SelectAllCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    bool readOnly;
    const char* typed;
    std::int32_t expected;
};

class EdNumSelectAll : public ::testing::TestWithParam<SelectAllCase> {};

TEST_P(EdNumSelectAll, CtrlASelectsTheWholeNumber)
{
    const SelectAllCase& c = GetParam();
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetAsInteger(1200);
    f.edit->SetxReadOnly(c.readOnly);
    f.edit->setFocus(Qt::MouseFocusReason);
    // Leaves the caret behind the last digit with nothing selected, so the selection found later
    // can only come from Ctrl+A.
    QTest::keyClick(f.edit, Qt::Key_End);
    ASSERT_FALSE(f.edit->Model().HasSelection());
    // Through the shortcut machinery, as a real key press arrives.
    QTest::keySequence(f.edit, QKeySequence::SelectAll);
    EXPECT_TRUE(f.edit->Model().HasSelection());
    // Character positions start at 1 and the end lies one past the last character: 1200 is shown
    // with a separator as five characters, giving 1 and 6.
    EXPECT_EQ(f.edit->Model().SelStart(), 1);
    EXPECT_EQ(f.edit->Model().SelEnd(), f.edit->Text().size() + 1);
    QTest::keyClicks(f.edit, c.typed);
    // A read-only field still lets its text be selected, but the typed digits are dropped and 1200
    // stays.
    EXPECT_EQ(f.edit->GetAsInteger(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(EdNumWidget, EdNumSelectAll,
                         ::testing::Values(SelectAllCase{"TypingReplacesTheNumber", false, "15000", 15000},
                                           SelectAllCase{"ReadOnlyKeepsItsValue", true, "15000", 1200}),
                         [](const ::testing::TestParamInfo<SelectAllCase>& info) { return std::string(info.param.name); });

TEST(EdNumWidget, ArrowKeysStepAndSpinButtonToo)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetValue(5);
    f.TabIn();
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->GetValue(), 6);
    QTest::keyClick(f.edit, Qt::Key_Down);
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->GetValue(), 4);

    f.edit->SetxSpeedButVisible(true);
    // The spin button exists only while it is switched on. The accessor returns null after it is
    // switched off below, so a pointer taken earlier must not be kept.
    ASSERT_NE(f.edit->SpinButton(), nullptr);
    EXPECT_EQ(f.edit->SpinButton()->width(), 15);
    f.edit->SpinButton()->UpButton()->click();
    EXPECT_EQ(f.edit->GetValue(), 5);
    f.edit->SpinButton()->DownButton()->click();
    EXPECT_EQ(f.edit->GetValue(), 4);
    // The text ends left of the spin button.
    EXPECT_LE(f.edit->PositionX(int(f.edit->Text().size()) + 1), f.edit->SpinButton()->x());
    f.edit->SetxSpeedButVisible(false);
    EXPECT_EQ(f.edit->SpinButton(), nullptr);
}

TEST(EdNumWidget, ClipboardCopyAndPaste)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetxEditMode(enExtended);
    f.edit->SetxSizeDecimal(2);
    f.edit->SetValue(12.5L);
    f.TabIn();
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    // The copy holds the text as displayed, padded to two decimals, not the bare value 12.5.
    EXPECT_EQ(QApplication::clipboard()->text(), "12,50");
    QApplication::clipboard()->setText("-7,25 Kč");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    // Pasting reads the comma as the decimal separator and drops the currency text behind the
    // number.
    EXPECT_EQ(f.edit->GetValue(), -7.25L);
    f.edit->SetxReadOnly(true);
    QApplication::clipboard()->setText("99");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    // Read-only also blocks pasting: the 99 on the clipboard leaves -7.25 in place.
    EXPECT_EQ(f.edit->GetValue(), -7.25L);
}

TEST(EdNumWidget, MouseClickPlacesCaretWithoutSelectingAll)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetValue(123);
    // Middle of the second digit, whose left and right edges are positions 2 and 3. A click one
    // pixel left of it is nearer to the left edge, so the caret lands at 2.
    const int between = (f.edit->PositionX(2) + f.edit->PositionX(3)) / 2;
    QTest::mouseClick(f.edit, Qt::LeftButton, {}, QPoint(between - 1, 10));
    EXPECT_TRUE(f.edit->hasFocus());
    EXPECT_FALSE(f.edit->Model().HasSelection());
    EXPECT_EQ(f.edit->Model().Caret(), 2);
    QTest::mouseDClick(f.edit, Qt::LeftButton, {}, QPoint(between, 10));
    EXPECT_EQ(f.edit->Model().SelStart(), 1);
    // A double click selects the whole number: three digits, from position 1 to one past the end.
    EXPECT_EQ(f.edit->Model().SelEnd(), 4);
}

TEST(EdNumWidget, LongTextScrollsToKeepCaretVisible)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // Far too narrow for fifteen digits, which forces the text to scroll.
    f.edit->resize(40, 21);
    f.edit->SetxEditMode(enExtended);
    f.edit->SetValue(123456789012345.0L);
    EXPECT_GT(f.edit->FirstVisible(), 1);   // the start is hidden, the end shown
    f.TabIn();
    QTest::keyClick(f.edit, Qt::Key_Home);
    EXPECT_EQ(f.edit->FirstVisible(), 1);
    EXPECT_GE(f.edit->PositionX(1), 0);
}

// A number typed outside the range is drawn in red in a red frame, and the
// field's tool tip says what it takes; once mended, the dialog's own tool
// tip is back.
TEST(EdNumWidget, ANumberOutsideTheRangeIsMarkedWithTheReason)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetRange(0, 600000);
    // Without grouping the typed digits and the displayed text are the same, which keeps the
    // comparison below plain.
    f.edit->SetGroupDigits(false);
    f.edit->LoadValue(5000);
    f.edit->setToolTip(QString::fromUtf8("Čekání na odezvu pokladne"));
    const QColor red(Qt::red);
    // The corner pixel belongs to the frame, so its colour tells whether the field is marked.
    EXPECT_NE(f.edit->grab().toImage().pixelColor(0, 0), red);
    f.TabIn();
    // The first digit replaces 5000. Values up to 70000 are in range and only the sixth digit
    // passes 600000; the text is then kept and marked, not refused.
    QTest::keyClicks(f.edit, "700000");
    EXPECT_EQ(f.edit->Text(), "700000");
    EXPECT_TRUE(f.edit->TypedOutOfRange());
    EXPECT_EQ(f.edit->toolTip(), QString::fromUtf8("Zadejte číslo od 0 do 600000."));
    EXPECT_EQ(f.edit->RangeRefusal(), f.edit->toolTip());
    EXPECT_EQ(f.edit->grab().toImage().pixelColor(0, 0), red);
    // Removing one digit gives 70000, back within the range, which clears the mark and the refusal
    // text.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_FALSE(f.edit->TypedOutOfRange());
    EXPECT_EQ(f.edit->GetAsInteger(), 70000);
    EXPECT_EQ(f.edit->toolTip(), QString::fromUtf8("Čekání na odezvu pokladne"));
    EXPECT_TRUE(f.edit->RangeRefusal().isEmpty());
}

// Decimal bounds are said with the field's own decimal separator.
TEST(EdNumWidget, TheReasonUsesTheFieldsDecimalSeparator)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetxEditMode(enExtended);
    f.edit->SetxSizeDecimal(2);
    f.edit->SetRange(0, 99.5L);
    f.edit->SetValue(1);
    f.TabIn();
    QTest::keyClicks(f.edit, "100");
    EXPECT_TRUE(f.edit->TypedOutOfRange());
    // The bound is written as 99,5 although the field shows two decimals: the message does not pad
    // it.
    EXPECT_EQ(f.edit->RangeRefusal(), QString::fromUtf8("Zadejte číslo od 0 do 99,5."));
}

TEST(EdNumWidget, OwnerCanRefuseAChange)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetValue(10);
    // The handler sees the value that would result, not the key pressed: first 2, then 25. A
    // refused value leaves the earlier one standing.
    f.edit->OnEdNumChange = [](TEdNum*, long double, long double nv, bool& accept) { accept = nv <= 20; };
    f.TabIn();
    QTest::keyClicks(f.edit, "25");
    EXPECT_EQ(f.edit->GetValue(), 2);   // "2" was accepted, "25" refused
}

} // namespace

namespace {

TEST(EdNumWidget, PasteWithoutTextOnClipboardChangesNothing)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->SetValue(42);
    f.TabIn();
    // The number is selected at this point, so a paste that removed the selection before looking
    // for text would lose 42. Both paste shortcuts are tried.
    QApplication::clipboard()->clear();
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->GetValue(), 42);
}

TEST(EdNumWidget, SignChangeShowsStartOfNumber)
{
    Field f(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.edit->resize(50, 21);
    f.edit->SetxEditMode(enExtended);
    f.edit->SetValue(123456789012.0L);
    ASSERT_GT(f.edit->FirstVisible(), 1);
    f.TabIn();
    QTest::keyClick(f.edit, Qt::Key_End);
    QTest::keyClick(f.edit, Qt::Key_Minus);
    EXPECT_LT(f.edit->GetValue(), 0);
    // The end was in view before; after the sign change the view goes back to the first character,
    // where the minus stands.
    EXPECT_EQ(f.edit->FirstVisible(), 1);
    EXPECT_GE(f.edit->PositionX(1), 0);
}

} // namespace
