/*
 * Pins down the script language: values and precedence of expressions, error texts with positions,
 * statements, nested runs and string-to-integer conversion. Most tests give a text to
 * ScriptRunner, whose Execute makes a check run over the whole text and then an execute run, and
 * afterwards read variables from Memory. Error texts are converted from windows-1250 to UTF-8
 * before comparison. The conversion cases call TScript::TryValueToInt directly, without a script.
 */
#include "ScriptRunner.h"
#include "installer/CodePage.h"

#include <cctype>
#include <climits>
#include <gtest/gtest.h>

using namespace installer;
using namespace installer::test;

namespace {

struct ValueCase {
    const char* Expression;
    TScriptValue Expected;
};

class ExpressionValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExpressionValues, Evaluate)
{
    ScriptRunner s;
    // Every case finds x as an integer and s as a numeric string, so steps and conversions can be
    // tried on both kinds.
    ASSERT_TRUE(s.Execute(std::string("x = 5; s = \"7\"; r = ") + GetParam().Expression + ";")) << s.ErrorText;
    EXPECT_EQ(s.Var("r"), GetParam().Expected) << GetParam().Expression;
}

// Comparisons give -1 for true and 0 for false. "10" < "9" compares text and is true, while 10 <
// "9" converts the right side and is false. In 1 | 2 ^ 3 & 6 the & binds tightest: 3 & 6 = 2, 2 ^
// 2 = 0, 1 | 0 = 1. The ! operator flips all bits, so !5 is -6. Arithmetic wraps at 32 bits:
// $10000 * $10000 is 2^32, which leaves 0.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionValues, ::testing::Values(
    // The left operand's kind decides.
    ValueCase{"\"1\" + 2", S("12")},
    ValueCase{"1 + \"2\"", I(3)},
    ValueCase{"2 * \"5\"", I(10)},
    ValueCase{"\"10\" < \"9\"", I(-1)},
    ValueCase{"10 < \"9\"", I(0)},
    ValueCase{"\"abc\" == 0", I(0)},
    ValueCase{"\"ab\" < \"abc\"", I(-1)},
    ValueCase{"\"\xE1\" > \"z\"", I(-1)},
    // Precedence and association.
    ValueCase{"1 + 2 * 3", I(7)},
    ValueCase{"10 - 4 - 3", I(3)},
    ValueCase{"2 < 3 & 1", I(1)},
    ValueCase{"1 | 2 ^ 3 & 6", I(1 | (2 ^ (3 & 6)))},
    ValueCase{"-x * 2", I(-10)},
    ValueCase{"!x == 0", I(0)},
    ValueCase{"!5", I(-6)},
    ValueCase{"!0", I(-1)},
    ValueCase{"!-1", I(0)},
    ValueCase{"(1 + 2) * 3", I(9)},
    ValueCase{"+ + \"t\"", S("t")},
    ValueCase{"- -3", I(3)},
    // Arithmetic rules.
    ValueCase{"-7 / 2", I(-3)},
    ValueCase{"-7 % 2", I(-1)},
    ValueCase{"7 % -2", I(1)},
    ValueCase{"2147483647 + 1", I(INT32_MIN)},
    ValueCase{"$10000 * $10000", I(0)},
    ValueCase{"-2147483647 - 1", I(INT32_MIN)},
    ValueCase{"(-2147483647 - 1) / -1", I(INT32_MIN)},
    ValueCase{"(-2147483647 - 1) % -1", I(0)},
    // Literals.
    ValueCase{"$80000000", I(INT32_MIN)},
    ValueCase{"$FFFFFFFF", I(-1)},
    ValueCase{"0x1f", I(31)},
    ValueCase{"2147483647", I(INT32_MAX)},
    // Strings converted where an integer is needed.
    ValueCase{"0 + \" -12\"", I(-12)},
    ValueCase{"0 + \"x10\"", I(16)},
    ValueCase{"0 + \"+4\"", I(4)},
    // Steps and assignments.
    ValueCase{"x++", I(5)},
    ValueCase{"s++", S("7")},
    ValueCase{"++x", I(6)},
    ValueCase{"--s", I(6)},
    ValueCase{"a = b = 1", I(1)}));

TEST(Script, PostfixStepLeavesTheVariableAsAnInteger)
{
    ScriptRunner s;
    // The postfix step returns the old value unconverted, yet stores an integer: "7" becomes 8,
    // not a string.
    ASSERT_TRUE(s.Execute("x = 5; x++; s = \"7\"; s++;")) << s.ErrorText;
    EXPECT_EQ(s.Var("x"), I(6));
    EXPECT_EQ(s.Var("s"), I(8));
}

TEST(Script, ChainedAssignmentSetsEveryVariable)
{
    ScriptRunner s;
    ASSERT_TRUE(s.Execute("a = b = 1;"));
    EXPECT_EQ(s.Var("a"), I(1));
    EXPECT_EQ(s.Var("b"), I(1));
}

struct ErrorCase {
    const char* Script;
    const char* Error;
    int Line, Column;
};

class ScriptErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, StopTheRunWithTextAndPosition)
{
    ScriptRunner s;
    EXPECT_FALSE(s.Execute(GetParam().Script));
    EXPECT_EQ(Cp1250ToUtf8(s.ErrorText), GetParam().Error) << GetParam().Script;
    // The position is that of the token the parser stands on when the error is raised, which may
    // lie behind the cause.
    EXPECT_EQ(s.Where(), std::make_pair(GetParam().Line, GetParam().Column)) << GetParam().Script;
}

// An operator is applied once its right operand has been read, so "a" - 1 is reported at the
// semicolon, column 11, while a bad literal is reported at its own start, column 4. Columns count
// from 0 on the first line and from 1 on later lines: the + in the second line is its 13th
// character and gives 13.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptErrors, ::testing::Values(
    ErrorCase{"r = \"a\" - 1;", "operátor sa nedá použiť na hodnotu", 1, 11},
    ErrorCase{"r = \"5\" * 2;", "operátor sa nedá použiť na hodnotu", 1, 11},
    ErrorCase{"r = \"5\" & 2;", "operátor sa nedá použiť na hodnotu", 1, 11},
    ErrorCase{"r = -\"x\";", "nedá sa previesť na celé číslo: x", 1, 8},
    ErrorCase{"r = 0 == \"abc\";", "nedá sa previesť na celé číslo: abc", 1, 14},
    ErrorCase{"if (\"\") r = 1;", "nedá sa previesť na celé číslo: ", 1, 8},
    ErrorCase{"r = 2147483648;", "nie je celé číslo: 2147483648", 1, 4},
    ErrorCase{"r = $123456789;", "nie je celé číslo: $123456789", 1, 4},
    ErrorCase{"r = 0x;", "nie je celé číslo: 0x", 1, 4},
    ErrorCase{"5;", "očakáva sa príkaz", 1, 0},
    ErrorCase{"a = 1;\n  strlen(1) + 2;", "očakáva sa príkaz", 2, 13},
    ErrorCase{"r = ;", "očakáva sa výraz", 1, 4},
    ErrorCase{"r = ++5;", "očakáva sa premenná", 1, 6},
    ErrorCase{"r = (1;", "očakáva sa )", 1, 6},
    ErrorCase{"if 1", "očakáva sa (", 1, 3},
    ErrorCase{"while (1 r = 2;", "očakáva sa )", 1, 9},
    ErrorCase{"{ r = 1;", "očakáva sa }", 1, 8},
    ErrorCase{"r = nope;", "nie je premenná: nope", 1, 8},
    ErrorCase{"nope++;", "nie je premenná: nope", 1, 4},
    ErrorCase{"r = strlen(1 2);", "očakáva sa )", 1, 13},
    ErrorCase{"r = strlen(\"a\", \"b\");", "príliš veľa parametrov", 1, 16},
    ErrorCase{"r = strpos(\"a\");", "príliš málo parametrov", 1, 14},
    ErrorCase{"r = 1 / 0;", "delenie nulou", 1, 9},
    ErrorCase{"r = 1 % (2 - 2);", "delenie nulou", 1, 15},
    ErrorCase{"r = 1;\n\n r = @;", "neplatný znak: @", 3, 6}));

TEST(Script, CheckRunFindsUnknownFunctionsInBranchesThatNeverRun)
{
    ScriptRunner s;
    // The check run also reads the branch with the false condition, and its failure keeps the
    // execute run from starting, so not even the first assignment happens.
    EXPECT_FALSE(s.Execute("ran = 1; if (0) { nothing(1); }"));
    EXPECT_EQ(Cp1250ToUtf8(s.ErrorText), "nie je funkcia: nothing");
    EXPECT_EQ(s.Var("ran"), S("<missing>")) << "the execute run must not start";
}

TEST(Script, MissingVariableFailsOnlyWhenExecuted)
{
    ScriptRunner s;
    s.SetText("if (0) r = nope else r = 2;");
    // The two runs are made separately to show that a missing variable passes the check. The
    // execute run then skips the branch that reads it.
    EXPECT_TRUE(s.Run(rmCheck));
    EXPECT_TRUE(s.Run(rmExecute)) << s.ErrorText;
    EXPECT_EQ(s.Var("r"), I(2));
}

TEST(Script, WhileLoopsUntilTheConditionTurnsFalse)
{
    ScriptRunner s;
    ASSERT_TRUE(s.Execute("i = 0; n = 0; while (i < 3) { i++; n = n + 10; }")) << s.ErrorText;
    EXPECT_EQ(s.Var("i"), I(3));
    EXPECT_EQ(s.Var("n"), I(30));
}

TEST(Script, WhileWithAnEmptyBodyDoesItsWorkInTheCondition)
{
    ScriptRunner s;
    // The condition assigns 1, 2, 3 and 4 in turn; 4 < 4 is false and ends the loop, leaving i at
    // 4.
    ASSERT_TRUE(s.Execute("i = 0; while ((i = i + 1) < 4);")) << s.ErrorText;
    EXPECT_EQ(s.Var("i"), I(4));
}

TEST(Script, IfElseRunsOneBranch)
{
    ScriptRunner s;
    // There is no semicolon before the first else, because the branch is a single statement and a
    // semicolon would be the next one.
    ASSERT_TRUE(s.Execute("if (1) a = 1 else b = 1; if (0) { c = 1; } else { d = 1; }")) << s.ErrorText;
    EXPECT_EQ(s.Var("a"), I(1));
    EXPECT_EQ(s.Var("b"), S("<missing>"));
    EXPECT_EQ(s.Var("c"), S("<missing>"));
    EXPECT_EQ(s.Var("d"), I(1));
}

TEST(Script, SemicolonIsAStatementOfItsOwnSoItEndsAnIf)
{
    ScriptRunner s;
    // The semicolon closes the whole if, so else turns up where a statement should begin, at
    // column 14.
    EXPECT_FALSE(s.Execute("if (1) a = 1; else b = 1;"));
    EXPECT_EQ(Cp1250ToUtf8(s.ErrorText), "očakáva sa príkaz");
    EXPECT_EQ(s.Where(), std::make_pair(1, 14));
}

TEST(Script, ReturnEndsTheRunSuccessfullyButTheCheckReadsOn)
{
    ScriptRunner s;
    ASSERT_TRUE(s.Execute("a = 1; return 5; b = 2;")) << s.ErrorText;
    EXPECT_EQ(s.Result, I(5));
    EXPECT_EQ(s.Var("b"), S("<missing>"));

    // An execute run would stop at return and succeed; the failure comes from the check run, which
    // reads the text behind it.
    EXPECT_FALSE(s.Execute("return; unknown();"));
    EXPECT_EQ(Cp1250ToUtf8(s.ErrorText), "nie je funkcia: unknown");
}

TEST(Script, TrailingCommaInCallsIsAccepted)
{
    ScriptRunner s;
    ASSERT_TRUE(s.Execute("r = strlen(\"abc\",);")) << s.ErrorText;
    EXPECT_EQ(s.Var("r"), I(3));
}

TEST(Script, VariablesSurviveFromRunToRunAndFailuresRollNothingBack)
{
    ScriptRunner s("n++; if (n == 2) boom = nope;");
    // A step needs an existing variable, so n is created before the first run.
    s.Memory.SetValue("n", I(0));
    // The check run must leave n alone: only the execute run steps it, from 0 to 1.
    EXPECT_TRUE(s.CheckAndRun()) << s.ErrorText;
    EXPECT_EQ(s.Var("n"), I(1));
    // Here n becomes 2 before nope fails, and it stays 2. The next run steps it to 3, skips the if
    // and succeeds.
    EXPECT_FALSE(s.Run(rmExecute));
    EXPECT_EQ(s.Var("n"), I(2));
    EXPECT_TRUE(s.Run(rmExecute));
    EXPECT_EQ(s.Var("n"), I(3));
}

// A built-in that runs the whole script again, as a dialog does with its
// messages while the outer run waits in DialogBox.
class NestingRunner : public ScriptRunner {
public:
    explicit NestingRunner(const std::string& text) : ScriptRunner(text)
    {
        Memory.AddFunction("nest", [this](TScript& s, TScriptValue& r) {
            const TScriptValue first = [&] { TScriptValue v; s.GetArg(1, v); return v; }();
            // The nested run gets a parser of its own, so the outer one keeps its place in the
            // text. The pointer must be put back before this function returns, because inner is a
            // local object.
            TParser* kept = Parser;
            TParser inner(FText);
            Parser = &inner;
            // Raised before the nested run, since the script tests depth to decide whether to nest
            // again; otherwise the recursion would not end.
            Memory.SetValue("depth", I(Var("depth").Int + 1));
            const bool ok = Run(rmExecute);
            Parser = kept;
            TScriptValue afterwards;
            // Reads the same argument a second time. It differs from the first reading if the
            // nested run overwrote the outer call's arguments or left their base moved.
            s.GetArg(1, afterwards);
            r = S(ok && afterwards == first ? "same" : "clobbered");
        }, 1, 2);
        // Assigned after the function is registered, which is early enough because the function
        // reads FText only when a script calls it.
        FText = text;
    }
    std::string FText;
};

TEST(Script, NestedRunsShareVariablesAndLeaveTheOuterArgumentsAlone)
{
    // The outer run raises depth to 1 and the middle run raises it to 2, so the innermost skips
    // the if. All three then append the shared depth, now 2, to log.
    NestingRunner s("if (depth < 2) r = nest(\"arg\" + depth, strlen(\"xyz\")); log = log + depth;");
    s.Memory.SetValue("depth", I(0));
    // Must be a string: the left operand decides, so + joins text instead of adding numbers.
    s.Memory.SetValue("log", S(""));
    ASSERT_TRUE(s.CheckAndRun()) << s.ErrorText;
    EXPECT_EQ(s.Var("r"), S("same"));
    EXPECT_EQ(s.Var("depth"), I(2));
    // The innermost run logs first; the outer runs continue where they were.
    EXPECT_EQ(s.Var("log"), S("222"));
    EXPECT_EQ(s.Args.Count(), 0);
}

TEST(Script, ArgumentStackIsCutBackWhenAnErrorUnwindsACall)
{
    ScriptRunner s;
    // Two arguments have been evaluated when the third fails, so both the stack and its base must
    // return to their state before the call.
    EXPECT_FALSE(s.Execute("r = strpos(\"a\", \"b\", nope);"));
    EXPECT_EQ(s.Args.Count(), 0);
    EXPECT_EQ(s.ArgBase, 0);
}

struct ConversionCase {
    const char* Text;
    bool Ok;
    std::int32_t Value;
};

class StringToInteger : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(StringToInteger, FollowsTheNumberRules)
{
    std::int32_t v = 0;
    EXPECT_EQ(TScript::TryValueToInt(S(GetParam().Text), v), GetParam().Ok) << GetParam().Text;
    // On refusal the content of v is left open, so the value is compared only for accepted texts.
    if (GetParam().Ok) {
        EXPECT_EQ(v, GetParam().Value) << GetParam().Text;
    }
}

// Leading blanks are accepted, trailing ones are not. Hexadecimal may start with $, x or 0x in
// either case, but takes no sign and no ninth digit. Decimal numbers must fit 32 signed bits:
// -2147483648 passes and 2147483648 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, StringToInteger, ::testing::Values(
    ConversionCase{"42", true, 42}, ConversionCase{"  -42", true, -42}, ConversionCase{"$ff", true, 255},
    ConversionCase{"X1", true, 1}, ConversionCase{"0XfF", true, 255}, ConversionCase{"-2147483648", true, INT32_MIN},
    ConversionCase{"2147483648", false, 0}, ConversionCase{"", false, 0}, ConversionCase{"12 ", false, 0},
    ConversionCase{"1a", false, 0}, ConversionCase{"-$1", false, 0}, ConversionCase{"$", false, 0},
    ConversionCase{"$123456789", false, 0}, ConversionCase{"99999999999999999999", false, 0}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) {
        // A readable name from the text itself: letters and digits kept, the rest spelled out.
        std::string name = std::to_string(info.index) + "_";
        // Test names may hold only letters, digits and underscores, and must be unique, which the
        // leading index ensures. For example, "-$1" at index 10 becomes 10_MinusHex1_refused.
        for (const char* c = info.param.Text; *c; ++c) {
            // isalnum is undefined for negative values, which a plain char can have.
            const unsigned char ch = static_cast<unsigned char>(*c);
            if (std::isalnum(ch))
                name += static_cast<char>(ch);
            else if (ch == ' ')
                name += "Blank";
            else if (ch == '-')
                name += "Minus";
            else if (ch == '$')
                name += "Hex";
            else
                name += "X";
        }
        // The loop adds nothing for an empty text, so it gets a word of its own.
        if (!*info.param.Text)
            name += "Empty";
        return name + (info.param.Ok ? "_ok" : "_refused");
    });

} // namespace
