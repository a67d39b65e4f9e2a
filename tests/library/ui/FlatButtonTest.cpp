/*
 * Checks how a flat button divides its glyph strip into images and which image and frame look it
 * picks for its state. The strip's size sets the image count, and the enabled, mouse and press
 * states then select an image index and a look. Static helpers are tested with plain flags, and a
 * live button is then pressed, released and disabled.
 */
#include "library/ui/vuFltBtn.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct GlyphCase {
    int width, height, numGlyphs;
};

class FlatButtonGlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(FlatButtonGlyphTest, StripSizeSetsImageCount)
{
    const GlyphCase& c = GetParam();
    TvuFlatBtn b;
    b.SetGlyph(QPixmap(c.width, c.height));
    EXPECT_EQ(b.NumGlyphs(), c.numGlyphs);
}

// Width divided by height gives the count if it is whole and at most four: 88/22 is 4 and 60/20 is
// 3. Uneven strips such as 45/20, and 100/20 with its five, count as one image.
INSTANTIATE_TEST_SUITE_P(Cases, FlatButtonGlyphTest,
    ::testing::Values(GlyphCase{76, 22, 1}, GlyphCase{88, 22, 4}, GlyphCase{40, 20, 2},
                      GlyphCase{100, 20, 1}, GlyphCase{60, 20, 3}, GlyphCase{20, 20, 1},
                      GlyphCase{45, 20, 1}));

TEST(FlatButton, NumGlyphsCappedAtFour)
{
    TvuFlatBtn b;
    b.SetNumGlyphs(9);
    EXPECT_EQ(b.NumGlyphs(), 4);
}

struct ImageCase {
    int numGlyphs;
    bool enabled, inside, pressed;
    int image;
};

class FlatButtonImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(FlatButtonImageTest, ChoosesImageOfState)
{
    const ImageCase& c = GetParam();
    EXPECT_EQ(TvuFlatBtn::ImageIndexFor(c.numGlyphs, c.enabled, c.inside, c.pressed), c.image);
}

// A single image is index 0 in any state. Otherwise 1 is normal, 2 disabled, 3 under the mouse and
// 4 pressed, with disabled winning over the rest. If the strip has no such image the result is -1,
// as for index 3 of two.
INSTANTIATE_TEST_SUITE_P(Cases, FlatButtonImageTest,
    ::testing::Values(ImageCase{1, false, true, true, 0}, ImageCase{4, true, false, false, 1},
                      ImageCase{4, false, true, true, 2}, ImageCase{4, true, true, false, 3},
                      ImageCase{4, true, true, true, 4}, ImageCase{2, true, true, false, -1},
                      ImageCase{3, true, true, true, -1}, ImageCase{3, true, true, false, 3}));

TEST(FlatButton, LookFollowsMouseAndPress)
{
    EXPECT_EQ(TvuFlatBtn::LookFor(true, false, false, false), flFlat);
    EXPECT_EQ(TvuFlatBtn::LookFor(true, true, false, false), flRaised);
    EXPECT_EQ(TvuFlatBtn::LookFor(true, true, true, false), flRaised);
    // Sunken needs all four flags; pressed without the last one stays raised.
    EXPECT_EQ(TvuFlatBtn::LookFor(true, true, true, true), flSunken);
    EXPECT_EQ(TvuFlatBtn::LookFor(false, true, true, true), flFlat);
}

TEST(FlatButton, MousePressShowsPressedImageAndClickFires)
{
    TvuFlatBtn b;
    b.SetGlyph(QPixmap(76, 19));   // four images of 19 x 19
    ASSERT_EQ(b.NumGlyphs(), 4);
    QSignalSpy clicked(&b, &TvuFlatBtn::clicked);
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(b.CurrentImageIndex(), 4);
    EXPECT_EQ(b.CurrentLook(), flRaised);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(b.Pressed());
    b.setEnabled(false);
    EXPECT_EQ(b.CurrentImageIndex(), 2);
    EXPECT_EQ(b.CurrentLook(), flFlat);
}

} // namespace
