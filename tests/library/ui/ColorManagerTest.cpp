/*
 * Checks the colours derived from the system scheme. TColorsRec computes its colours from a
 * TColorSource, and TColorManager holds such a record, renewing it and signalling OnThemeChange
 * when the application palette changes.
 */
#include "library/ui/ColorManager.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct LineCase {
    TColorValue accent;
    TColorValue line;
};

class LineColorTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineColorTest, LineColorIsAccentLightenedThreeTimes)
{
    TColorSource s;
    s.Highlight = GetParam().accent;
    EXPECT_EQ(TColorsRec(s).LineColor, GetParam().line);
}

// Black rises to 0x7D per channel, while white has no room left and stays as it is.
INSTANTIATE_TEST_SUITE_P(Schemes, LineColorTest,
    ::testing::Values(LineCase{0x962D00, 0xC9947D}, LineCase{0x5E8D75, 0xADC5B9}, LineCase{0x947C7C, 0xC8BCBC},
                      LineCase{0x000000, 0x7D7D7D}, LineCase{0xFFFFFF, 0xFFFFFF}));

TEST(ColorManager, LightAndDarkRoundTiesToEven)
{
    // The percentage is the share of the distance to white that is kept: 255 - 255 * 40 / 100 =
    // 153, which is 0x99.
    EXPECT_EQ(LightColor(0x000000, 40), 0x999999u);
    EXPECT_EQ(DarkColor(0x050505, 50), 0x020202u);   // 2.5 -> 2
    EXPECT_EQ(DarkColor(0x070707, 50), 0x040404u);   // 3.5 -> 4
}

TEST(ColorManager, FrameColoursFollowColourDepth)
{
    TColorSource s;
    s.MoreThan8Bits = false;
    const TColorsRec poor(s);
    EXPECT_EQ(poor.FrameColor1, 0xC0C0C0u);
    EXPECT_EQ(poor.FrameColor2, 0xC0C0C0u);
    s.MoreThan8Bits = true;
    const TColorsRec rich(s);
    EXPECT_EQ(rich.FrameColor1, 0xB4BFC1u);
    EXPECT_EQ(rich.FrameColor2, 0xD5E5E8u);
}

TEST(ColorManager, OwnedComponentHasNoColoursUntilLoaded)
{
    QObject owner;
    auto* m = new TColorManager(&owner);
    // With an owner the colours wait for Loaded; without one they are there at once.
    EXPECT_EQ(m->Colors(), nullptr);
    m->Loaded();
    EXPECT_NE(m->Colors(), nullptr);
    TColorManager free;
    EXPECT_NE(free.Colors(), nullptr);
}

TEST(ColorManager, PaletteChangeRecomputesAndNotifies)
{
    const QPalette saved = QApplication::palette();
    TColorManager m;
    QSignalSpy changed(&m, &TColorManager::OnThemeChange);
    QPalette p = saved;
    // Red is the low byte of a TColorValue, so this is the accent 0x962D00 from the first
    // LineCase.
    p.setColor(QPalette::Highlight, QColor(0, 0x2D, 0x96));
    QApplication::setPalette(p);
    QApplication::processEvents();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(m.Colors()->LineColor, 0xC9947Du);
    // The palette belongs to the whole application, so later tests would see the changed one.
    QApplication::setPalette(saved);
}

} // namespace
