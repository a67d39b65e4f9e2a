#pragma once
// The dialog library's small images, drawn in code in the palette's colours.
#include <QPixmap>

// Strip of four 19 x 22 images (normal, disabled, mouse over, pressed) of the
// detail switch: a chevron pointing down while the detail is closed, up while open.
QPixmap DetailButtonGlyph(bool open);
// The 16 x 16 arrow in front of a task link.
QPixmap TaskArrowBitmap();
// Frame i (0..11) of the 32 x 32 turning wheel of the wait window.
QPixmap WaitWheelFrame(int frame);
constexpr int WaitWheelFrameCount = 12;
constexpr int WaitWheelFrameMs = 100;
