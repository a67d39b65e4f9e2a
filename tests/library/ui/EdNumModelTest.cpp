/*
 * Exercises the number field's model without a widget. Values come in through SetValue, ApplyValue
 * or LoadValue, through steps, or through typing and pasting, and each test compares the value
 * kept with the text shown. The two can differ: a typed number outside the range stays visible
 * while the last accepted value is kept. OnEdNumChange lets the owner refuse a change, and
 * OnChange reports one that was made. Order matters in the set-up, since mode, decimals, range and
 * value are checked against each other.
 */
#include "library/ui/EdNumModel.h"

#include "QtPrinters.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A decimal field as the VAT and amount dialogs use it: "," decimals, blank groups.
TEdNumModel Decimals(int decimals, long double value)
{
    // The mode comes first because a whole-number field ignores decimals, and the value last so
    // that it is rounded to the decimals already set.
    TEdNumModel m;
    m.ChangeEditMode(enExtended);
    m.ChangeSizeDecimal(decimals);
    m.SetValue(value);
    return m;
}

TEST(EdNumModel, NewFieldHoldsOne)
{
    TEdNumModel m;
    EXPECT_EQ(m.GetValue(), 1);
    EXPECT_EQ(m.Text(), "1");
    EXPECT_EQ(m.GetAsInteger(), 1);
    EXPECT_EQ(m.ValuStr(), "1");
    EXPECT_EQ(m.MinRangeStr(), "-2147483648");
    EXPECT_EQ(m.MaxRangeStr(), "2147483647");
    EXPECT_EQ(m.SizeDecimal(), 0);
}

struct RoundCase {
    TRoundType type;
    long double in;
    long double out;
    const char* text;
};

class EdNumRoundTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(EdNumRoundTest, ValueIsRoundedToDecimalsByRoundType)
{
    const RoundCase& c = GetParam();
    TEdNumModel m;
    m.ChangeEditMode(enExtended);
    m.ChangeSizeDecimal(2);
    m.SetRoundType(c.type);
    m.SetValue(c.in);
    // Most two-decimal values have no exact binary form, hence the tolerance; the text is compared
    // exactly.
    EXPECT_NEAR(double(m.GetValue()), double(c.out), 1e-12);
    EXPECT_EQ(m.Text(), c.text);
}

// RoundDefault takes a half away from zero, so -2.345 gives -2.35. RoundUp lifts 2.341 to 2.35 and
// RoundDown drops 2.349 to 2.34, however near the other neighbour is. -0.001 becomes a plain 0,
// without a minus in the text.
INSTANTIATE_TEST_SUITE_P(Cases, EdNumRoundTest,
    ::testing::Values(RoundCase{RoundDefault, 2.345L, 2.35L, "2,35"}, RoundCase{RoundUp, 2.341L, 2.35L, "2,35"},
                      RoundCase{RoundDown, 2.349L, 2.34L, "2,34"}, RoundCase{RoundDefault, -2.345L, -2.35L, "-2,35"},
                      RoundCase{RoundDefault, 12.5L, 12.5L, "12,50"},
                      RoundCase{RoundDefault, 1234567.891L, 1234567.89L, "1 234 567,89"},
                      RoundCase{RoundDefault, -123456, -123456, "-123 456,00"},
                      RoundCase{RoundDefault, -0.001L, 0, "0,00"}));

TEST(EdNumModel, RefusedValuesLeaveEverything)
{
    TEdNumModel m;
    m.SetMaxValue(100);
    m.SetMinValue(-100);
    m.SetValue(50);
    int changes = 0, asked = 0;
    // The callbacks are attached after the set-up, so the counters see nothing but the four calls
    // below.
    m.OnChange = [&] { ++changes; };
    m.OnEdNumChange = [&](long double, long double, bool& accept) {
        ++asked;
        accept = false;
    };
    EXPECT_EQ(m.ApplyValue(101), EdNumResult::AboveMaximum);
    EXPECT_EQ(m.ApplyValue(-101), EdNumResult::BelowMinimum);
    EXPECT_EQ(m.ApplyValue(60), EdNumResult::Refused);
    EXPECT_EQ(m.ApplyValue(50), EdNumResult::Done);
    // The owner is asked once, for 60. Values outside the range are turned away before that, and
    // 50 is already held, so there is nothing to ask.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(m.GetValue(), 50);
    EXPECT_EQ(m.Text(), "50");
}

TEST(EdNumModel, NotANumberAndInfinitiesAreRefused)
{
    TEdNumModel m;
    EXPECT_EQ(m.ApplyValue(std::numeric_limits<long double>::quiet_NaN()), EdNumResult::NotANumber);
    EXPECT_EQ(m.ApplyValue(std::numeric_limits<long double>::infinity()), EdNumResult::PlusInfinity);
    EXPECT_EQ(m.ApplyValue(-std::numeric_limits<long double>::infinity()), EdNumResult::MinusInfinity);
    EXPECT_EQ(m.GetValue(), 1);
}

TEST(EdNumModel, ValueTextUsesDotWhateverTheSeparators)
{
    TEdNumModel m = Decimals(2, 0);
    m.SetValuStr("12.5");
    EXPECT_EQ(m.GetValue(), 12.5L);
    EXPECT_EQ(m.ValuStr(), "12.5");
    m.SetValuStr("12,5");
    EXPECT_EQ(m.GetValue(), 12.5L);
    // Text that is no number leaves the value alone, whereas an empty text sets 0.
    m.SetValuStr("abc");
    EXPECT_EQ(m.GetValue(), 12.5L);
    m.SetValuStr("");
    EXPECT_EQ(m.GetValue(), 0);
}

struct DotCase {
    long double v;
    const char* text;
};

class FloatToDotTextTest : public ::testing::TestWithParam<DotCase> {};

TEST_P(FloatToDotTextTest, TrailingZerosGo)
{
    EXPECT_EQ(TEdNumModel::FloatToDotText(GetParam().v), GetParam().text);
}

// The last case has eighteen nines; passing through a double would round it to 1 followed by
// eighteen zeros.
INSTANTIATE_TEST_SUITE_P(Cases, FloatToDotTextTest,
    ::testing::Values(DotCase{12.50L, "12.5"}, DotCase{12, "12"}, DotCase{0.01L, "0.01"}, DotCase{0, "0"},
                      DotCase{-3.25L, "-3.25"}, DotCase{999999999999999999.0L, "999999999999999999"}));

TEST(EdNumModel, RangeTexts)
{
    TEdNumModel m;
    m.ChangeEditMode(enExtended);
    m.SetMaxRangeStr("10");
    EXPECT_EQ(m.MaxRangeStr(), "10");
    // An empty text takes the bound back to the limit of the edit mode.
    m.SetMaxRangeStr("");
    EXPECT_EQ(m.MaxRangeStr(), "999999999999999999");
    m.SetValue(500);
    m.SetMaxRangeStr("100");   // below the value: refused
    EXPECT_EQ(m.MaxRangeStr(), "999999999999999999");
    m.SetMaxRangeStr("x");
    EXPECT_EQ(m.MaxRangeStr(), "999999999999999999");
    m.SetMinRangeStr("-7.5");
    EXPECT_EQ(m.MinRangeStr(), "-7.5");
}

struct BoundCase {
    bool max;
    long double v;
    int code;
};

class EdNumBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(EdNumBoundTest, BoundChangesAreChecked)
{
    TEdNumModel m;   // enLongint, value 1
    // The range -10 to 10 around the new field's value 1 is what the expected codes refer to.
    m.SetMinValue(-10);
    m.SetMaxValue(10);
    const BoundCase& c = GetParam();
    EXPECT_EQ(c.max ? m.SetMaxValue(c.v) : m.SetMinValue(c.v), c.code);
}

// -5 and -6 mean a maximum or minimum beyond the mode's limit, -7 that the bounds would cross, -8
// a maximum below the value and -9 a minimum above it. A maximum of -11 lies below both the
// minimum -10 and the value 1 and gives -7, so crossing is tested before the value.
INSTANTIATE_TEST_SUITE_P(Cases, EdNumBoundTest,
    ::testing::Values(BoundCase{true, 10, 0}, BoundCase{true, 3000000000.0L, -5}, BoundCase{true, -11, -7},
                      BoundCase{true, 0, -8}, BoundCase{true, 20, 0}, BoundCase{false, -3000000000.0L, -6},
                      BoundCase{false, 11, -7}, BoundCase{false, 2, -9}, BoundCase{false, -5, 0}));

TEST(EdNumModel, ModeAndDecimalChanges)
{
    TEdNumModel m = Decimals(2, 3000000000.5L);
    EXPECT_EQ(m.ChangeSizeDecimal(19), EdNumResult::TooManyDecimals);
    // The value does not fit a whole-number field, so the change is refused as a whole: decimals
    // and text stay as they were.
    EXPECT_EQ(m.ChangeEditMode(enLongint), EdNumResult::AboveMaximum);
    EXPECT_EQ(m.SizeDecimal(), 2);
    EXPECT_EQ(m.Text(), "3 000 000 000,50");
    TEdNumModel n = Decimals(2, 12.5L);
    // A change of mode that succeeds also resets the decimals to 0 and the range to the new mode's
    // limits.
    EXPECT_EQ(n.ChangeEditMode(enLongint), EdNumResult::Done);
    EXPECT_EQ(n.SizeDecimal(), 0);
    EXPECT_EQ(n.Text(), "12");
    EXPECT_EQ(n.MaxRangeStr(), "2147483647");
    n.ChangeSizeDecimal(3);   // ignored for whole numbers
    EXPECT_EQ(n.SizeDecimal(), 0);

    TEdNumModel d = Decimals(3, 2.345L);
    d.ChangeSizeDecimal(2);
    EXPECT_EQ(d.GetValue(), 2.35L);
    EXPECT_EQ(d.Text(), "2,35");   // the text follows the rounded value
}

TEST(EdNumModel, AsIntegerTruncatesTowardZero)
{
    // Rounding down would give -3 here; dropping the fraction gives -2.
    TEdNumModel m = Decimals(1, -2.7L);
    EXPECT_EQ(m.GetAsInteger(), -2);
    m.SetValue(2.7L);
    EXPECT_EQ(m.GetAsInteger(), 2);
}

// ---- stepping ----

struct StepCase {
    const char* name;
    long double min, max, value;
    bool overflow, skipZero, up;
    long double expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of raw
// bytes, so it must stay in the namespace of StepCase.
void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class EdNumStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(EdNumStepTest, Steps)
{
    const StepCase& c = GetParam();
    TEdNumModel m;
    m.SetMinValue(c.min);
    // The value goes in before the maximum, because a maximum below the current value is refused:
    // with the new field's 1, the cases whose maximum is 0 could not be set up.
    m.SetValue(c.value);
    m.SetMaxValue(c.max);
    m.SetMinValue(c.min);
    m.SetValue(c.value);
    m.SetOverflowMode(c.overflow);
    m.SetSkipZero(c.skipZero);
    c.up ? m.KeyUp() : m.KeyDown();
    EXPECT_EQ(m.GetValue(), c.expected) << c.name;
}

// With skipZero a step that lands on 0 goes one further, so -1 becomes 1. If there is nothing
// beyond 0, as with maximum 0, the value stays at -1. Wrapping from 5 to a minimum of 0 moves on
// to 1, and a range of 0 alone has to end without looping.
INSTANTIATE_TEST_SUITE_P(Cases, EdNumStepTest,
    ::testing::Values(StepCase{"up", -5, 5, 2, false, false, true, 3},
                      StepCase{"up at max", -5, 5, 5, false, false, true, 5},
                      StepCase{"up at max wraps", -5, 5, 5, true, false, true, -5},
                      StepCase{"down at min wraps", -5, 5, -5, true, false, false, 5},
                      StepCase{"up over zero", -5, 5, -1, false, true, true, 1},
                      StepCase{"down over zero", -5, 5, 1, false, true, false, -1},
                      StepCase{"up to zero max", -5, 0, -1, false, true, true, -1},
                      StepCase{"wrap onto zero", 0, 5, 5, true, true, true, 1},
                      StepCase{"only zero", 0, 0, 0, true, true, true, 0},
                      StepCase{"down at min", 0, 5, 0, false, false, false, 0}));

TEST(EdNumModel, SkipZeroEndsWhenOwnerRefusesEveryStep)
{
    TEdNumModel m;
    m.SetValue(-1);
    m.SetMinValue(-1);
    m.SetMaxValue(1);
    m.SetSkipZero(true);
    m.SetOverflowMode(true);
    int asked = 0;
    m.OnEdNumChange = [&](long double, long double nv, bool& accept) {
        ++asked;
        // The step from -1 to 0 is accepted, the next one to 1 is not, so the value rests on 0.
        // The limit on asked shows that the model gives up instead of going round the range for
        // ever.
        accept = nv == 0;   // lets the value onto zero only
    };
    m.KeyUp();
    EXPECT_EQ(m.GetValue(), 0);
    EXPECT_LE(asked, 3);
}

TEST(EdNumModel, UpDownKeysCanBeSwitchedOff)
{
    TEdNumModel m;
    m.SetKeyUpDownEnabled(false);
    m.KeyUp();
    EXPECT_EQ(m.GetValue(), 1);
    // The switch covers the arrow keys alone; the spin button still steps.
    m.SpinUp();
    EXPECT_EQ(m.GetValue(), 2);
}

// ---- typing and deleting ----

// Types a sequence of characters; "<" is Backspace, ">" Delete, "[" Home,
// "]" End, "l" Left, "r" Right, "a" selects all.
void Keys(TEdNumModel& m, const QString& keys)
{
    for (QChar k : keys) {
        // These characters are commands here, so a case cannot type them as text.
        if (k == '<')
            m.Backspace();
        else if (k == '>')
            m.Delete(false);
        else if (k == '[')
            m.KeyHome(false);
        else if (k == ']')
            m.KeyEnd(false);
        else if (k == 'l')
            m.KeyLeft(false);
        else if (k == 'r')
            m.KeyRight(false);
        else if (k == 'a')
            m.SelectAll();
        else
            m.TypeChar(k);
    }
}

struct EditCase {
    const char* name;
    int decimals;
    bool perzistent;
    long double start;
    const char* keys;
    const char* text;
    long double value;
    // Caret positions count from 1, which is before the first character; behind "123" the caret is
    // at 4.
    int caret;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class EdNumEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EdNumEditTest, Edits)
{
    const EditCase& c = GetParam();
    TEdNumModel m;
    // Cases with 0 decimals stay in the whole-number mode a new model starts in.
    if (c.decimals > 0) {
        m.ChangeEditMode(enExtended);
        m.ChangeSizeDecimal(c.decimals);
    }
    m.SetPerzistentDecimal(c.perzistent);
    m.SetValue(c.start);
    Keys(m, QString::fromUtf8(c.keys));
    EXPECT_EQ(m.Text(), QString::fromUtf8(c.text)) << c.name;
    EXPECT_NEAR(double(m.GetValue()), double(c.value), 1e-9) << c.name;
    EXPECT_EQ(m.Caret(), c.caret) << c.name;
}

// With persistent decimals the places stay filled: removing the 3 from "12,34" moves the 4 up and
// gives "12,40", and Backspace on the separator just moves the caret. Without them the separator
// can go, which turns "12,50" into 1250, shown as "1 250". A group blank is stepped over in the
// same way: in "1 234" Backspace behind it moves the caret from 3 to 2. A lone "-" is a valid
// state with value 0.
INSTANTIATE_TEST_SUITE_P(Cases, EdNumEditTest,
    ::testing::Values(
        EditCase{"minus behind 12", 0, true, 12, "]-", "-12", -12, 2},
        EditCase{"plus in -12", 0, true, -12, "]+", "12", 12, 1},
        EditCase{"minus over selection", 0, true, 12, "a-", "-", 0, 2},
        EditCase{"minus then digits", 0, true, 12, "a-34", "-34", -34, 4},
        EditCase{"digit behind minus at start", 0, true, -12, "[5", "-512", -512, 3},
        EditCase{"typing groups", 0, true, 0, "a1234567", "1 234 567", 1234567, 10},
        EditCase{"backspace behind group", 0, true, 1234, "]lll<", "1 234", 1234, 2},
        EditCase{"backspace digit regroups", 0, true, 1234, "]<", "123", 123, 4},
        EditCase{"backspace first digit", 0, true, 1234, "]llll<", "234", 234, 1},
        EditCase{"delete digit", 0, true, 1234, "[>", "234", 234, 1},
        EditCase{"decimal ignored without decimals", 0, true, 12, "],5", "125", 125, 4},
        EditCase{"decimal jumps behind separator", 2, true, 12, "[.", "12,00", 12, 4},
        EditCase{"digit after separator overwrites", 2, true, 12, "[.5", "12,50", 12.5, 5},
        EditCase{"typing behind last decimal", 2, true, 12, "]7", "12,00", 12, 6},
        EditCase{"backspace separator moves left", 2, true, 12, "]ll<", "12,00", 12, 3},
        EditCase{"delete before separator moves right", 2, true, 12, "]lll>", "12,00", 12, 4},
        EditCase{"deleting a decimal shifts left", 2, true, 12.34L, "]l<", "12,40", 12.4L, 4},
        EditCase{"all selected then digit", 2, true, 12.34L, "a7", "7,00", 7, 2},
        EditCase{"short decimals without persistence", 2, false, 12.5L, "]<", "12,5", 12.5L, 5},
        EditCase{"separator typed without persistence", 2, false, 12, "a3,4", "3,4", 3.4L, 4},
        EditCase{"separator removed without persistence", 2, false, 12.5L, "]ll<", "1 250", 1250, 4}));

// A number typed outside the range is not cut to what the range lets
// through: the text shows it as typed and says so, the value stays the last
// one in range, and mending the text takes the number again.
TEST(EdNumModel, EditOutsideRangeIsShownButNotTaken)
{
    TEdNumModel m;
    m.SetMaxValue(100);
    m.SetValue(50);
    m.KeyEnd(false);
    m.TypeChar('0');   // 500 > 100
    EXPECT_EQ(m.Text(), "500");
    EXPECT_EQ(m.Caret(), 4);
    EXPECT_TRUE(m.TypedOutOfRange());
    EXPECT_EQ(m.GetValue(), 50);
    // Taking the last 0 away leaves 50, which is in range, so the mark goes as well.
    m.Backspace();
    EXPECT_EQ(m.Text(), "50");
    EXPECT_FALSE(m.TypedOutOfRange());
    EXPECT_EQ(m.GetValue(), 50);
}

TEST(EdNumModel, EditRefusedByTheOwnerChangesNothing)
{
    TEdNumModel m;
    m.SetMaxValue(100);
    m.SetValue(5);
    m.KeyEnd(false);
    // Attached after the value and caret are set, since it would refuse the starting value too.
    m.OnEdNumChange = [](long double, long double, bool& accept) { accept = false; };
    m.TypeChar('1');   // 51: in range, but the owner says no
    EXPECT_EQ(m.Text(), "5");
    EXPECT_EQ(m.Caret(), 2);
    // A refusal by the owner and a number out of range are told apart: the first undoes the edit,
    // the second leaves the text and marks it.
    EXPECT_FALSE(m.LastEditAccepted());
    EXPECT_FALSE(m.TypedOutOfRange());
    m.Backspace();
    EXPECT_EQ(m.Text(), "5");
    EXPECT_EQ(m.GetValue(), 5);
}

// Typing, pasting and the sign key outside the range of a wait field (0 to
// 600000 ms, plain digits).
struct OutOfRangeCase {
    // Also used as the test name, so it may hold letters and digits only and must differ from case
    // to case.
    const char* name;
    const char* keys;     // typed after selecting everything; "v" pastes the clip
    const char* clip;
    const char* text;     // shown
    long double value;    // kept
    bool marked;
};

class EdNumOutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(EdNumOutOfRange, IsShownMarkedAndNotTaken)
{
    const OutOfRangeCase& c = GetParam();
    TEdNumModel m;
    m.SetGroupDigits(false);
    m.SetValue(5000);
    // The value 5000 is set before the range and lies inside it, so it is what remains when a
    // first paste is not taken.
    ASSERT_EQ(m.SetRange(0, 600000), EdNumResult::Done);
    m.SelectAll();
    for (const char* k = c.keys; *k; ++k) {
        if (*k == 'v')
            m.Paste(QString::fromUtf8(c.clip));
        else
            m.TypeChar(QChar(*k));
    }
    EXPECT_EQ(m.Text(), QString::fromUtf8(c.text));
    EXPECT_EQ(m.GetValue(), c.value);
    EXPECT_EQ(m.TypedOutOfRange(), c.marked);
}

// The value kept is the last one in range on the way. Typing 700000 passes 70000 and then exceeds
// 600000, so 70000 remains; 1200015000 leaves the range after 120001. In "7-" the 7 is taken and
// -7 is not. Pasting replaces the whole text even when nothing is selected, which is how 600 mends
// 7000000.
INSTANTIATE_TEST_SUITE_P(
    WaitField, EdNumOutOfRange,
    ::testing::Values(OutOfRangeCase{"TypedAboveTheLongest", "700000", "", "700000", 70000, true},
                      OutOfRangeCase{"TypedOnBeyondTheLongest", "1200015000", "", "1200015000", 120001, true},
                      OutOfRangeCase{"TypedTheLongest", "600000", "", "600000", 600000, false},
                      OutOfRangeCase{"PastedAboveTheLongest", "v", "900 000 ms", "900000", 5000, true},
                      OutOfRangeCase{"PastedInRange", "v", "4044", "4044", 4044, false},
                      OutOfRangeCase{"MinusBelowTheLowest", "7-", "", "-7", 7, true},
                      OutOfRangeCase{"MendedByTypingInRange", "7000000v", "600", "600", 600, false}),
    [](const ::testing::TestParamInfo<OutOfRangeCase>& info) { return std::string(info.param.name); });

TEST(EdNumModel, ASetValueReplacesTypedTextOutsideTheRange)
{
    TEdNumModel m;
    m.SetRange(0, 100);
    m.SetValue(50);
    m.KeyEnd(false);
    m.TypeChar('0');
    ASSERT_TRUE(m.TypedOutOfRange());
    m.SetValue(50);   // the same value: the text follows it again
    EXPECT_EQ(m.Text(), "50");
    EXPECT_FALSE(m.TypedOutOfRange());
    m.KeyEnd(false);
    m.TypeChar('0');
    m.SpinDown();   // a step goes from the value kept
    EXPECT_EQ(m.Text(), "49");
    EXPECT_FALSE(m.TypedOutOfRange());
}

// A value the program holds (a stored setting) is shown and kept as it is,
// also outside the range or finer than the field's decimals, so a dialog
// that stores what its fields hold changes nothing nobody touched.
struct LoadCase {
    const char* name;
    bool decimal;        // an amount with two decimals from 0 up, else plain digits
    long double minimum, maximum;
    long double stored;
    const char* text;
};

class EdNumLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(EdNumLoad, ShowsAndKeepsTheStoredValue)
{
    const LoadCase& c = GetParam();
    TEdNumModel m;
    if (c.decimal) {
        m.ChangeEditMode(enExtended);
        m.ChangeSizeDecimal(2);
    }
    m.SetGroupDigits(false);
    ASSERT_EQ(m.SetRange(c.minimum, c.maximum), EdNumResult::Done);
    int changes = 0;
    // Attached after the range is set, so the one change counted below is the load itself.
    m.OnChange = [&] { ++changes; };
    EXPECT_EQ(m.LoadValue(c.stored), EdNumResult::Done);
    EXPECT_EQ(m.GetValue(), c.stored);
    EXPECT_EQ(m.Text(), QString::fromUtf8(c.text));
    // A loaded value is not marked as typed out of range, even if it is; ValueOutOfRange reports
    // that separately.
    EXPECT_FALSE(m.TypedOutOfRange());
    EXPECT_EQ(m.ValueOutOfRange(), c.stored < c.minimum || c.stored > c.maximum);
    EXPECT_EQ(changes, 1);
    // A range set afterwards (a dialog that sets it by the device type) keeps it too.
    EXPECT_EQ(m.SetRange(c.minimum, c.maximum), EdNumResult::Done);
    EXPECT_EQ(m.GetValue(), c.stored);
}

// At least the field's two decimals are shown, and more when the value needs them: 100.5 reads
// "100,50" and 19.995 reads "19,995". 2147483647 lies above the range but is still within the
// limit of the whole-number mode, so it loads.
INSTANTIATE_TEST_SUITE_P(
    Stored, EdNumLoad,
    ::testing::Values(LoadCase{"WaitAboveTheLongest", false, 0, 600000, 900000, "900000"},
                      LoadCase{"LargestWaitTheFileTakes", false, 0, 600000, 2147483647, "2147483647"},
                      LoadCase{"GroupNumberBelowTheFirst", false, 1, 30, 0, "0"},
                      LoadCase{"DecimalsAboveTheMost", false, 0, 8, 12, "12"},
                      LoadCase{"TenderCountInRange", false, 0, 99, 7, "7"},
                      LoadCase{"NegativeAmountInAFieldFromZero", true, 0, 999999, -5, "-5,00"},
                      LoadCase{"AmountAboveTheMost", true, 0, 100, 100.5L, "100,50"},
                      LoadCase{"AmountInRange", true, 0, 999999, 12.5L, "12,50"},
                      LoadCase{"RateFinerThanTheField", true, 0, 100, 199950 / 10000.0L, "19,995"},
                      LoadCase{"AmountFinerAndAboveTheMost", true, 0, 100, 1234567 / 10000.0L, "123,4567"}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Only what the user types is held to the field's decimals: a stored finer
// value stays until the field is edited, and the edit takes the field's.
TEST(EdNumModel, AFinerStoredValueGivesWayToAnEdit)
{
    TEdNumModel m;
    m.ChangeEditMode(enExtended);
    m.ChangeSizeDecimal(2);
    ASSERT_EQ(m.LoadValue(7125 / 1000.0L), EdNumResult::Done);
    EXPECT_EQ(m.Text(), "7,125");
    m.SetCaret(1);
    // The 1 goes in front of the 7, making 17,125; the edit cuts this to two decimals and does not
    // round it to 17,13.
    EXPECT_TRUE(m.TypeChar('1'));
    EXPECT_EQ(m.Text(), "17,12");
    EXPECT_EQ(m.GetValue(), 1712 / 100.0L);
}

TEST(EdNumModel, LoadValueBeyondTheModesLimitIsRefused)
{
    TEdNumModel m;
    m.SetValue(5);
    // The field's range does not stop a load but the mode's limit does: 4294967296 is more than
    // 2147483647.
    EXPECT_EQ(m.LoadValue(4294967296.0L), EdNumResult::AboveMaximum);
    EXPECT_EQ(m.LoadValue(std::numeric_limits<long double>::quiet_NaN()), EdNumResult::NotANumber);
    EXPECT_EQ(m.GetValue(), 5);
    EXPECT_EQ(m.Text(), "5");
}

TEST(EdNumModel, SetRangeRefusesCrossedBoundsAndTheModesLimits)
{
    TEdNumModel m;
    EXPECT_EQ(m.SetRange(10, 5), EdNumResult::BoundsCrossed);
    // A refused range changes neither bound: the minimum 0 would be fine by itself, yet the old
    // one is still there below.
    EXPECT_EQ(m.SetRange(0, 4294967296.0L), EdNumResult::MaxBeyondLimit);
    EXPECT_EQ(m.SetRange(-4294967296.0L, 0), EdNumResult::MinBeyondLimit);
    EXPECT_EQ(m.MinRangeStr(), "-2147483648");
    EXPECT_EQ(m.MaxRangeStr(), "2147483647");
}

TEST(EdNumModel, TooLongTextIsRefused)
{
    TEdNumModel m;
    m.ChangeEditMode(enExtended);
    m.ChangeSizeDecimal(18);
    m.SetValue(123456789012.5L);   // 12 digits, 3 groups, decimal and 18 decimals: 34 characters
    m.KeyHome(false);
    const QString before = m.Text();
    // Each 9 goes in at the front and adds a digit, and now and then a group character, until the
    // model takes no more.
    for (int i = 0; i < 6; ++i)
        m.TypeChar('9');
    EXPECT_LE(m.Text().size(), TEdNumModel::MaxTextLength);
    m.SelectAll();
    m.KeyHome(false);
    const QString full = m.Text();
    m.TypeChar('9');
    // The check that a further digit changes nothing makes sense only once the text has come
    // within one character of the limit.
    if (full.size() >= TEdNumModel::MaxTextLength - 1) {
        EXPECT_EQ(m.Text(), full);
    }
}

TEST(EdNumModel, PasteTakesDigitsSeparatorAndSign)
{
    struct Case {
        const char* clip;
        long double value;
    };
    // A minus counts only before the first digit, so "x-7" is -7 and "7-" is 7. Blanks and letters
    // are dropped, and a text with two decimal separators is not taken, which leaves the 0 the
    // field started with.
    const Case cases[] = {{"-12,5 Kč", -12.5L}, {"12,5", 12.5L}, {"1 234,50 Kč", 1234.5L}, {"abc", 0},
                          {"x-7", -7}, {"7-", 7}, {"1,2,3", 0}};
    for (const Case& c : cases) {
        TEdNumModel m = Decimals(2, 0);
        m.Paste(QString::fromUtf8(c.clip));
        EXPECT_EQ(m.GetValue(), c.value) << c.clip;
    }
}

TEST(EdNumModel, CopyAndCutTakeTheSelectionAsShown)
{
    TEdNumModel m = Decimals(2, 1234.5L);
    EXPECT_TRUE(m.Copy().isEmpty());
    m.SelectAll();
    EXPECT_EQ(m.Copy(), "1 234,50");
    QString cut;
    m.SetCaret(1);
    // True extends the selection from the caret at 1 up to, but not including, position 3.
    m.SetCaret(3, true);   // "1 " selected
    // The cut text includes the group blank because it is taken as shown; the rest is then grouped
    // afresh as "234,50".
    m.Delete(true, &cut);
    EXPECT_EQ(cut, "1 ");
    EXPECT_EQ(m.Text(), "234,50");
}

TEST(EdNumModel, ReadOnlyFieldTakesNoEdits)
{
    TEdNumModel m = Decimals(2, 12);
    m.SetReadOnly(true);
    // Focus from the keyboard would select everything in an editable field, but not in one that is
    // read-only.
    m.FocusIn(true);
    EXPECT_FALSE(m.HasSelection());
    m.KeyEnd(false);
    Keys(m, "5<>-+");
    m.Paste("99");
    m.KeyUp();
    m.KeyDown();
    m.SelectAll();
    // Even after SelectAll a read-only field has nothing to copy.
    EXPECT_TRUE(m.Copy().isEmpty());
    EXPECT_EQ(m.GetValue(), 12);
    EXPECT_EQ(m.Text(), "12,00");
}

TEST(EdNumModel, FocusFromKeyboardSelectsAll)
{
    TEdNumModel m = Decimals(2, 12);
    m.FocusIn(false);
    EXPECT_FALSE(m.HasSelection());
    m.FocusIn(true);
    // The end lies one past the last character: "12,00" has five, so the selection runs from 1 to
    // 6.
    EXPECT_EQ(m.SelStart(), 1);
    EXPECT_EQ(m.SelEnd(), 6);
    EXPECT_EQ(m.Caret(), 6);
    m.FocusOut();
    EXPECT_FALSE(m.HasSelection());
}

TEST(EdNumModel, UnusableSeparatorsAreReplaced)
{
    struct Case {
        QChar decimal, group, wantDecimal, wantGroup;
    };
    // A digit, a sign or a letter cannot separate, nor can one character serve as both. The
    // decimal sign then falls back to "," and the group to a blank, while a no-break space is
    // accepted for groups.
    const Case cases[] = {{'.', ',', '.', ','}, {'.', '.', '.', ' '}, {'5', ' ', ',', ' '}, {',', 'N', ',', ' '},
                          {'-', '-', ',', ' '}, {',', QChar(0xA0), ',', QChar(0xA0)}};
    for (const Case& c : cases) {
        TEdNumModel m;
        m.SetSeparators(c.decimal, c.group);
        EXPECT_EQ(m.DecimalChar(), c.wantDecimal);
        EXPECT_EQ(m.GroupChar(), c.wantGroup);
    }
}

TEST(EdNumModel, GroupsFollowTheSeparatorsInUse)
{
    TEdNumModel m;
    m.SetSeparators('.', ',');
    m.ChangeEditMode(enExtended);
    m.ChangeSizeDecimal(2);
    m.SetValue(1234.5L);
    EXPECT_EQ(m.Text(), "1,234.50");
    // Puts the caret behind the last character, as positions count from 1.
    m.SetCaret(int(m.Text().size()) + 1);
    // With "." as the decimal sign and "," for groups this reads as -1.2345.
    m.Paste("-1.234,5");   // group characters and anything else are dropped
    EXPECT_NEAR(double(m.GetValue()), -1.23, 1e-12);   // rounded to the field's decimals
}

// Integer fields (a port, milliseconds) show plain digits under any separators,
// also while they are typed; amounts keep their groups.
TEST(EdNumModel, IntegerFieldsWithoutGroupsShowPlainDigits)
{
    TEdNumModel m;
    m.SetSeparators('.', ',');
    m.SetValue(4044);
    EXPECT_EQ(m.Text(), "4,044");
    // Switching groups off rewrites the text at once, without a new value being set.
    m.SetGroupDigits(false);
    EXPECT_EQ(m.Text(), "4044");
    m.SetValue(2147483647);
    EXPECT_EQ(m.Text(), "2147483647");
    // With everything selected the first digit replaces the old number, and the others follow one
    // at a time without a group character slipping in.
    m.SelectAll();
    for (QChar c : QString("100000"))
        ASSERT_TRUE(m.TypeChar(c));
    EXPECT_EQ(m.Text(), "100000");
    EXPECT_EQ(m.GetAsInteger(), 100000);
    m.SpinUp();
    EXPECT_EQ(m.Text(), "100001");

    // Groups are on by default, and the setting made on the other model does not carry over to
    // this one.
    TEdNumModel amount;
    amount.SetSeparators('.', ',');
    amount.ChangeEditMode(enExtended);
    amount.ChangeSizeDecimal(2);
    amount.SetValue(4044.5L);
    EXPECT_EQ(amount.Text(), "4,044.50");
}

} // namespace
