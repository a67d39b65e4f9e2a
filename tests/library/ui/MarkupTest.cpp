/*
 * Checks the parser that turns message markup into plain text with a list of style runs, and the
 * clickable link label. The parser removes tags it understands and leaves others in the text as
 * they stand; each effective tag adds a run with its start position and the complete font in force
 * from there. The label tests send events straight to a label and watch its font and its signal.
 */
#include "library/ui/LabelLinkCtrl.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PlainCase {
    const char* source;
    const char* plain;
    // Number of effective tags, including a reset.
    size_t runs;
};

class MarkupPlainTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(MarkupPlainTest, StripsEffectiveTagsOnly)
{
    const PlainCase& c = GetParam();
    std::string plain;
    std::vector<TMarkupRun> runs;
    ParseMessageMarkup(c.source, plain, &runs, nullptr);
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(runs.size(), c.runs);
}

// Tag letters may be lower case, as in <b>. A tag that is misspelt, unclosed or lacks a usable
// value stays in the text and adds no run: <BI>, a<b, <C>, <Cred> and <S1z> all do. A reset adds a
// run even without a base font.
INSTANTIATE_TEST_SUITE_P(Cases, MarkupPlainTest,
    ::testing::Values(
        PlainCase{"ab<B>cd<I>ef", "abcdef", 2},
        PlainCase{"a<X>b", "a<X>b", 0},
        PlainCase{"a<>b", "a<>b", 0},
        PlainCase{"a<b", "a<b", 0},
        PlainCase{"a<B>b<c", "ab<c", 1},
        PlainCase{"<b>x", "x", 1},
        PlainCase{"<BI>x", "<BI>x", 0},
        PlainCase{"<C$0000FF>x", "x", 1},
        PlainCase{"<Cred>x", "<Cred>x", 0},
        PlainCase{"<C>x", "<C>x", 0},
        PlainCase{"<F>x", "<F>x", 0},
        PlainCase{"<FArial>x", "x", 1},
        PlainCase{"<S12>x<S1z>y", "x<S1z>y", 1},
        PlainCase{"<\\>x", "x", 1},
        PlainCase{"<\\x>y", "<\\x>y", 0},
        PlainCase{"", "", 0},
        PlainCase{"žluťoučký <B>kůň", "žluťoučký kůň", 1}));

TEST(Markup, RunsCarryPositionsAndAccumulatedStyles)
{
    std::string plain;
    std::vector<TMarkupRun> runs;
    ParseMessageMarkup("ab<B>cd<I>ef", plain, &runs, nullptr);
    ASSERT_EQ(runs.size(), 2u);
    // Positions are counted from 1 in the plain text, not in the source: two characters precede
    // the first style, four the second.
    EXPECT_EQ(runs[0].Position, 3);
    EXPECT_TRUE(runs[0].Font.Font.bold());
    EXPECT_FALSE(runs[0].Font.Font.italic());
    EXPECT_EQ(runs[1].Position, 5);
    EXPECT_TRUE(runs[1].Font.Font.bold());
    EXPECT_TRUE(runs[1].Font.Font.italic());
}

TEST(Markup, PositionCountsTextKeptFromIneffectiveTags)
{
    std::string plain;
    std::vector<TMarkupRun> runs;
    ParseMessageMarkup("<X>a<U>b", plain, &runs, nullptr);
    EXPECT_EQ(plain, "<X>ab");
    ASSERT_EQ(runs.size(), 1u);
    // The unknown tag stays in the text and counts: <X>a is four characters, so the underline
    // starts at 5.
    EXPECT_EQ(runs[0].Position, 5);
    EXPECT_TRUE(runs[0].Font.Font.underline());
}

TEST(Markup, ColourHasRedInLowByte)
{
    std::string plain;
    std::vector<TMarkupRun> runs;
    ParseMessageMarkup("<C$0000FF>r<C16711680>b", plain, &runs, nullptr);
    ASSERT_EQ(runs.size(), 2u);
    // The value is read in hexadecimal after a dollar sign, otherwise in decimal. The low byte is
    // red, and 16711680 is FF0000 in hexadecimal, so it gives blue.
    EXPECT_EQ(runs[0].Font.Color, QColor(255, 0, 0));
    EXPECT_EQ(runs[1].Font.Color, QColor(0, 0, 255));
}

TEST(Markup, ResetReturnsToBaseFontOrKeepsFontWithoutOne)
{
    TUiFont base;
    base.Font.setFamily("Serif");
    base.Font.setPointSize(9);
    std::string plain;
    std::vector<TMarkupRun> runs;
    ParseMessageMarkup("<B><S14>x<\\>y", plain, &runs, &base);
    // Adjacent tags each add a run, even with no text between them: bold, then bold at 14 points,
    // then the reset.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].Font.Font.pointSize(), 14);
    EXPECT_TRUE(runs[1].Font.Font.bold());
    EXPECT_EQ(runs[2].Font, base);

    runs.clear();
    ParseMessageMarkup("<B>x<\\>y", plain, &runs, nullptr);
    ASSERT_EQ(runs.size(), 2u);
    // With no base font to return to, the reset still adds a run, but the text stays bold.
    EXPECT_EQ(runs[1].Font, runs[0].Font);
}

TEST(Markup, WithoutRunListOnlyPlainText)
{
    std::string plain;
    // The run list is optional; a null pointer asks for the plain text alone.
    ParseMessageMarkup("<B>bold <I>and italic", plain, nullptr, nullptr);
    EXPECT_EQ(plain, "bold and italic");
}

// ---- link label ----

void Enter(QWidget* w)
{
    // The label is not shown, so no pointer can really enter it. The event is delivered directly
    // and handled before sendEvent returns, so the font can be checked at once.
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &e);
}

void Leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

TEST(LabelLink, HotTrackedLinkSwitchesFontsAndFiresOnSingleClick)
{
    TLabelLink label;
    label.setText("Odkaz");
    label.resize(100, 20);
    label.SetMaxWidth(100);
    TUiFont hot = label.NormalFont();
    // The two fonts differ only in the underline, which therefore tells which one is in use.
    hot.Font.setUnderline(true);
    label.SetHotTrackFont(hot);
    QSignalSpy fired(&label, &TLabelLink::OnLinkLabelExecute);

    Enter(&label);
    EXPECT_TRUE(label.font().underline());
    Leave(&label);
    EXPECT_FALSE(label.font().underline());

    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    // Hot tracking is on unless switched off, and with it a single click is enough.
    EXPECT_EQ(fired.count(), 1);
}

TEST(LabelLink, PlainLinkKeepsFontAndFiresOnDoubleClickOnly)
{
    TLabelLink label;
    label.setText("Odkaz");
    label.resize(100, 20);
    // This changes two things at once: the font no longer follows the mouse, and a single click no
    // longer fires.
    label.SetHotTrack(false);
    TUiFont hot = label.NormalFont();
    hot.Font.setUnderline(true);
    label.SetHotTrackFont(hot);
    QSignalSpy fired(&label, &TLabelLink::OnLinkLabelExecute);

    Enter(&label);
    EXPECT_FALSE(label.font().underline());
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fired.count(), 0);
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fired.count(), 1);
}

TEST(LabelLink, DisabledLinkNeverFiresNorChangesFont)
{
    TLabelLink label;
    label.setText("Odkaz");
    label.resize(100, 20);
    // The label's own link switch stops both the font change and the signal, for single and double
    // clicks alike.
    label.SetLinkEnabled(false);
    TUiFont hot = label.NormalFont();
    hot.Font.setUnderline(true);
    label.SetHotTrackFont(hot);
    QSignalSpy fired(&label, &TLabelLink::OnLinkLabelExecute);
    Enter(&label);
    EXPECT_FALSE(label.font().underline());
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fired.count(), 0);
}

TEST(LabelLink, WrapsAtMaxWidth)
{
    TLabelLink label;
    label.setText("jedna dva tri ctyri pet sest sedm osm devet deset");
    label.SetMaxWidth(60);
    EXPECT_LE(label.width(), 60);
    // Taller than one line of its font, which shows that the text was wrapped and not just cut at
    // 60 pixels.
    EXPECT_GT(label.height(), label.fontMetrics().height());
}

} // namespace
