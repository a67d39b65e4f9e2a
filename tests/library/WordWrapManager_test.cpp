/*
 * Checks how text is broken into lines of a given width. SplitWords cuts the text at blanks,
 * WrapText joins the words into lines and cuts words that are too long, and WrapLines does this
 * for a list of texts. The results are read from the manager's Lines, which a new call replaces.
 */
#include "library/WordWrapManager.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

struct WrapCase {
    int width;
    std::string text;
    Lines expected;
};

class WrapTextTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextTest, Wraps)
{
    const WrapCase& c = GetParam();
    TWordWrapManager manager(c.width);
    manager.WrapText(c.text);
    EXPECT_EQ(manager.Lines, c.expected);
}

// Two blanks in a row make an empty word, so in width 5 "ab   cd" fills "ab  " first; " cd" would
// make 7, so the blank at the break goes and "cd" starts a line.
INSTANTIATE_TEST_SUITE_P(
    Widths, WrapTextTest,
    ::testing::Values(
        WrapCase{10, "aaa bbb ccc", {"aaa bbb", "ccc"}},
        WrapCase{7, "aaa bbb ccc", {"aaa bbb", "ccc"}},
        WrapCase{4, "abcdefghij", {"abcd", "efgh", "ij"}},
        WrapCase{4, "abcdefgh", {"abcd", "efgh"}},
        WrapCase{5, "ab   cd", {"ab  ", "cd"}},
        WrapCase{10, " ab", {" ab"}},
        WrapCase{10, "ab ", {"ab"}},
        WrapCase{10, "ab  ", {"ab "}},
        WrapCase{10, "a\r\nb", {"a\r\nb"}},
        WrapCase{10, "", {}},
        WrapCase{3, "ab abcdefg", {"ab", "abc", "def", "g"}},
        WrapCase{1, "a b", {"a", "b"}},
        // A width below 1 would never end; the text stays one line.
        WrapCase{0, "aaa bbb", {"aaa bbb"}},
        WrapCase{-5, "aaa bbb", {"aaa bbb"}}));

TEST(WrapLines, EmptyLinesGiveNoOutput)
{
    TWordWrapManager manager(10);
    manager.WrapLines({"x", "", "y"});
    EXPECT_EQ(manager.Lines, (Lines{"x", "y"}));
    manager.WrapLines({"aaa bbb ccc", "dd"});
    EXPECT_EQ(manager.Lines, (Lines{"aaa bbb", "ccc", "dd"}));
    TWordWrapManager unwrapped(0);
    unwrapped.WrapLines({"a b", "", "c"});
    EXPECT_EQ(unwrapped.Lines, (Lines{"a b", "c"}));
}

TEST(SplitWords, BlanksEndWords)
{
    // The old entry must be gone after the call. Of three blanks the first ends "ab" and the
    // others each end an empty word; a blank at the end adds none.
    Lines words{"stale"};
    TWordWrapManager::SplitWords("ab   cd", words);
    EXPECT_EQ(words, (Lines{"ab", "", "", "cd"}));
    TWordWrapManager::SplitWords(" a ", words);
    EXPECT_EQ(words, (Lines{"", "a"}));
    TWordWrapManager::SplitWords("", words);
    EXPECT_TRUE(words.empty());
}

}  // namespace
