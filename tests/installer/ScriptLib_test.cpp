/*
 * Checks the built-in functions of the script base library by running one-line scripts through
 * ScriptRunner. Successful calls store their result in the variable r, which is compared by kind
 * and value; failing calls are compared by error text. Scripts and results are windows-1250 bytes,
 * while the expected error texts are UTF-8.
 */
#include "ScriptRunner.h"
#include "installer/CodePage.h"

#include <gtest/gtest.h>

using namespace installer;
using namespace installer::test;

namespace {

struct BuiltinCase {
    const char* Call;
    TScriptValue Expected;
};

class BaseBuiltins : public ::testing::TestWithParam<BuiltinCase> {};

TEST_P(BaseBuiltins, GiveTheirResults)
{
    ScriptRunner s;
    ASSERT_TRUE(s.Execute(std::string("r = ") + GetParam().Call + ";")) << GetParam().Call << ": " << s.ErrorText;
    EXPECT_EQ(s.Var("r"), GetParam().Expected) << GetParam().Call;
}

// A negative start in substr counts from the end and is cut to the beginning: -10 on "sample"
// starts at 0, so two characters give "sa". A negative length drops characters from the end: start
// 1 with length -1 gives "ampl". chr keeps the low byte, 321 - 256 = 65, which is "A".
INSTANTIATE_TEST_SUITE_P(Cases, BaseBuiltins, ::testing::Values(
    BuiltinCase{"abs(-5)", I(5)},
    BuiltinCase{"abs(\"7\")", I(7)},
    BuiltinCase{"abs(-2147483647 - 1)", I(-2147483647 - 1)},
    BuiltinCase{"strlen(12345)", I(5)},
    BuiltinCase{"strlen(\"\xE8\x9A\")", I(2)},
    BuiltinCase{"strpos(\"setup.ini\", \"set\")", I(0)},
    BuiltinCase{"strpos(\"setup.ini\", \"x\")", I(-1)},
    BuiltinCase{"strpos(\"abab\", \"ab\", 1)", I(2)},
    BuiltinCase{"strpos(\"abab\", \"ab\", -3)", I(0)},
    BuiltinCase{"strpos(\"abab\", \"ab\", 4)", I(-1)},
    BuiltinCase{"strpos(\"abab\", \"\")", I(-1)},
    BuiltinCase{"substr(\"setup.ini\", -4)", S(".ini")},
    BuiltinCase{"substr(\"sample\", 1, 3)", S("amp")},
    BuiltinCase{"substr(\"sample\", 1, -1)", S("ampl")},
    BuiltinCase{"substr(\"sample\", -10, 2)", S("sa")},
    BuiltinCase{"substr(\"sample\", 6)", S("")},
    BuiltinCase{"substr(\"sample\", 2, 0)", S("")},
    BuiltinCase{"substr(\"sample\", 4, 10)", S("le")},
    BuiltinCase{"strtolower(\"Setup.INI\")", S("setup.ini")},
    // windows-1250: capital letters with diacritics are lowered too.
    BuiltinCase{"strtolower(\"\xC8\x8A\xBC\xC1\xD7\")", S("\xE8\x9A\xBE\xE1\xD7")},
    BuiltinCase{"print()", S("")},
    BuiltinCase{"print(1, \"a\")", S("1\r\na")},
    BuiltinCase{"assert(2, 2)", I(-1)},
    BuiltinCase{"assert(\"a\", \"a\")", I(-1)},
    BuiltinCase{"chr(65)", S("A")},
    BuiltinCase{"chr(321)", S("A")}));

struct FailingCase {
    const char* Script;
    const char* Error;
};

class FailingBuiltins : public ::testing::TestWithParam<FailingCase> {};

TEST_P(FailingBuiltins, EndTheRunWithTheirText)
{
    ScriptRunner s;
    EXPECT_FALSE(s.Execute(GetParam().Script));
    EXPECT_EQ(Cp1250ToUtf8(s.ErrorText), GetParam().Error) << GetParam().Script;
}

// The second argument of assert is the expected one. The first case fails although both texts read
// 1, because an integer and a string are never equal there.
INSTANTIATE_TEST_SUITE_P(Cases, FailingBuiltins, ::testing::Values(
    FailingCase{"assert(1, \"1\");", "očakávané 1, skutočné 1"},
    FailingCase{"assert(\"b\", \"a\");", "očakávané a, skutočné b"},
    FailingCase{"error(\"stop here\");", "stop here"},
    FailingCase{"error();", ""},
    FailingCase{"r = abs(\"x\");", "nedá sa previesť na celé číslo: x"},
    FailingCase{"r = substr(\"abc\", \"one\");", "nedá sa previesť na celé číslo: one"}));

TEST(BaseBuiltins, ErrorStopsTheStatementsBehindIt)
{
    ScriptRunner s;
    // The failure keeps what ran before it, so a stays set while b is never created.
    EXPECT_FALSE(s.Execute("a = 1; error(\"x\"); b = 2;"));
    EXPECT_EQ(s.Var("a"), I(1));
    EXPECT_EQ(s.Var("b"), S("<missing>"));
}

} // namespace
