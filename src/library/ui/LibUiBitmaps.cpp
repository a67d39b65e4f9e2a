/*
 * Paints the dialog library's small images at run time on transparent pixmaps. The detail switch
 * and the wait wheel take the palette's highlight colour at the moment of the call, so a pixmap
 * that is kept holds its old colours after a theme change; the task arrow has a fixed blue.
 */
#include "library/ui/LibUiBitmaps.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QtMath>

namespace {

QColor Accent()
{
    return QApplication::palette().color(QPalette::Highlight);
}

// Draws two strokes 5 px apart around the middle of a 19 px cell, at cy - 3 and cy + 2; dy moves
// both down for the pressed look. Changes the painter's pen and brush and leaves them so.
void DrawChevron(QPainter& p, int x0, bool open, const QColor& c, int dy)
{
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    const int cx = x0 + 9, cy = 11 + dy;
    for (int k : {-3, 2}) {
        const int y = cy + k;
        if (open)
            p.drawPolyline(QPolygon({QPoint(cx - 4, y + 3), QPoint(cx, y - 1), QPoint(cx + 4, y + 3)}));
        else
            p.drawPolyline(QPolygon({QPoint(cx - 4, y - 1), QPoint(cx, y + 3), QPoint(cx + 4, y - 1)}));
    }
}

} // namespace

QPixmap DetailButtonGlyph(bool open)
{
    QPixmap strip(76, 22);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Accent();
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    // normal, disabled, mouse over (in a light circle), pressed (shifted)
    DrawChevron(p, 0, open, accent, 0);
    DrawChevron(p, 19, open, grey, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(accent.lighter(180));
    p.drawEllipse(QRect(38 + 1, 2, 17, 17));
    DrawChevron(p, 38, open, accent.darker(120), 0);
    p.setBrush(accent.lighter(160));
    p.drawEllipse(QRect(57 + 1, 3, 17, 17));
    DrawChevron(p, 57, open, accent.darker(140), 1);
    return strip;
}

QPixmap TaskArrowBitmap()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x07, 0x4A, 0xE5));
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(8, 6);
    path.lineTo(8, 2);
    path.lineTo(14, 8);
    path.lineTo(8, 14);
    path.lineTo(8, 10);
    path.lineTo(2, 10);
    path.closeSubpath();
    p.drawPath(path);
    return pm;
}

QPixmap WaitWheelFrame(int frame)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Accent();
    // With the origin at the centre each spoke is the same rectangle, 6 to 15 px out, turned by i
    // times 30 degrees.
    p.translate(16, 16);
    for (int i = 0; i < WaitWheelFrameCount; ++i) {
        // the spoke at the frame's position is darkest, the ones behind it fade
        const int age = (frame - i + WaitWheelFrameCount) % WaitWheelFrameCount;
        QColor c = accent;
        // From 255 for age 0 down to 255 - 11 * 18 = 57, so the oldest spoke is still visible.
        c.setAlpha(255 - age * 18);
        p.save();
        p.rotate(i * 360.0 / WaitWheelFrameCount);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(-2, -15, 4, 9), 2, 2);
        p.restore();
    }
    return pm;
}
