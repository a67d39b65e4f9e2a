/*
 * Draws a flat button that gets its edges only under the mouse or while pressed. The mouse events
 * keep two flags, mouseInside_ and pressed_; from these and the enabled state, LookFor picks the
 * frame and ImageIndexFor the part of the glyph strip, and paintEvent puts both together. Mouse
 * and mnemonic key both end in Click, which emits clicked.
 */
#include "library/ui/vuFltBtn.h"

#include <QEnterEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

TvuFlatBtn::TvuFlatBtn(QWidget* owner) : QWidget(owner)
{
    // The colours are copied once, so a later palette change does not reach them; the setters do.
    frameColor_ = palette().color(QPalette::Dark);
    topColor_ = palette().color(QPalette::Light);
    botColor_ = palette().color(QPalette::Dark);
    resize(75, 25);
}

void TvuFlatBtn::SetGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    int n = 1;
    // A strip of square pictures reveals its count: 64 by 16 gives 4. A ratio of 5 or more, or one
    // that is not whole, counts as a single picture.
    if (!glyph_.isNull() && glyph_.height() > 0 && glyph_.width() % glyph_.height() == 0) {
        const int q = glyph_.width() / glyph_.height();
        if (q >= 1 && q < 5)
            n = q;
    }
    numGlyphs_ = n;
    update();
}

void TvuFlatBtn::SetNumGlyphs(int n)
{
    // Overrides the count found by SetGlyph, so it has to be called after it.
    n = qBound(1, n, 4);
    if (n == numGlyphs_)
        return;
    numGlyphs_ = n;
    update();
}

void TvuFlatBtn::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    UpdateShortcut();
    update();
}

// Each use writes one setter that repaints only when the value really changes.
#define FLAT_SETTER(Name, Type, field)   \
    void TvuFlatBtn::Set##Name(Type v)   \
    {                                     \
        if (field == v)                   \
            return;                       \
        field = v;                        \
        update();                         \
    }
FLAT_SETTER(DrawFrame, bool, drawFrame_)
FLAT_SETTER(FrameColor, const QColor&, frameColor_)
FLAT_SETTER(GlyphLayout, TGlyphLayout, glyphLayout_)
FLAT_SETTER(ButtonOrientation, TButtonOrientation, orientation_)
FLAT_SETTER(A3DTopCl, const QColor&, topColor_)
FLAT_SETTER(A3DBotCl, const QColor&, botColor_)
FLAT_SETTER(Elliptic, bool, elliptic_)
#undef FLAT_SETTER

int TvuFlatBtn::ImageIndexFor(int numGlyphs, bool enabled, bool mouseInside, bool pressed)
{
    // Gives the picture's place in the strip, counted from 1: normal, disabled, mouse over,
    // pressed. 0 means the whole glyph serves for every state, and -1 means there is no picture
    // for this state, so CurrentImage returns an empty one.
    if (numGlyphs <= 1)
        return 0;
    if (!enabled)
        return 2;
    if (!mouseInside)
        return 1;
    if (pressed)
        return numGlyphs == 4 ? 4 : -1;
    return numGlyphs >= 3 ? 3 : -1;
}

int TvuFlatBtn::CurrentImageIndex() const
{
    return ImageIndexFor(numGlyphs_, isEnabled(), mouseInside_, pressed_);
}

TFlatLook TvuFlatBtn::LookFor(bool enabled, bool mouseInside, bool pressed, bool animateDown)
{
    // Disabled wins over both flags. A pressed button looks sunken only with animateDown; without
    // it the button stays raised.
    if ((!pressed && !mouseInside) || !enabled)
        return flFlat;
    if (pressed && animateDown)
        return flSunken;
    return flRaised;
}

TFlatLook TvuFlatBtn::CurrentLook() const
{
    return LookFor(isEnabled(), mouseInside_, pressed_, animateDown_);
}

QPixmap TvuFlatBtn::CurrentImage() const
{
    const int index = CurrentImageIndex();
    if (glyph_.isNull() || index < 0)
        return {};
    if (index == 0)
        return glyph_;
    // With a strip 64 wide and 4 pictures, w is 16 and index 3 is cut out from x = 32.
    const int w = glyph_.width() / numGlyphs_;
    return glyph_.copy((index - 1) * w, 0, w, glyph_.height());
}

void TvuFlatBtn::Click()
{
    pressed_ = false;
    emit clicked();
}

void TvuFlatBtn::UpdateShortcut()
{
    // The old key must be released first, or the mnemonic of the former caption would go on
    // firing. An id of 0 means no key is held.
    if (shortcutId_)
        releaseShortcut(shortcutId_);
    shortcutId_ = 0;
    const QKeySequence seq = QKeySequence::mnemonic(caption_);
    if (!seq.isEmpty())
        shortcutId_ = grabShortcut(seq);
}

bool TvuFlatBtn::event(QEvent* e)
{
    // The id check leaves shortcuts of others to QWidget. A disabled button still consumes its own
    // key but does not click.
    if (e->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(e)->shortcutId() == shortcutId_) {
        if (isEnabled())
            Click();
        return true;
    }
    return QWidget::event(e);
}

void TvuFlatBtn::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (!isEnabled())
        return;
    mouseInside_ = true;
    pressed_ = false;
    update();
}

void TvuFlatBtn::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (!isEnabled())
        return;
    mouseInside_ = false;
    pressed_ = false;
    update();
}

void TvuFlatBtn::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    // A press can come without a counted enterEvent, for example when the button was enabled with
    // the mouse already over it.
    mouseInside_ = true;
    update();
}

void TvuFlatBtn::mouseReleaseEvent(QMouseEvent* e)
{
    QWidget::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // The flag is saved before it is cleared, because a click needs both press and release on the
    // button. Click comes last, so its handler finds the button already up and may change the
    // glyph.
    const bool wasPressed = pressed_;
    pressed_ = false;
    const bool inside = rect().contains(e->position().toPoint());
    if (inside && mouseInside_)
        update();
    if (wasPressed && inside)
        Click();
}

void TvuFlatBtn::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Glyph, look and caption colours all depend on the enabled state.
    if (e->type() == QEvent::EnabledChange)
        update();
}

void TvuFlatBtn::DrawFrameRect(QPainter& p, const QRect& r, const QColor& c, int extraLeft) const
{
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    // The radius is a quarter of the button's short side: a height of 24 gives 6. The -1 on the
    // right and bottom keeps the outline inside r, since Qt draws it one pixel further. extraLeft
    // applies to square frames only.
    const int corner = orientation_ == boHorizontal ? height() : width();
    if (elliptic_)
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), corner / 4.0, corner / 4.0);
    else
        p.drawRect(r.adjusted(extraLeft, 0, -1, -1));
}

void TvuFlatBtn::DrawCaption(QPainter& p, const QRect& r, int align, bool sunken) const
{
    if (caption_.isEmpty())
        return;
    const int flags = align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const QRect tr = sunken ? r.translated(2, 2) : r;
    if (isEnabled()) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(tr, flags, caption_);
    } else {
        // Disabled text looks engraved: a light copy lies below, and a dark one is drawn over it
        // one pixel up and left.
        p.setPen(palette().color(QPalette::Light));
        p.drawText(tr, flags, caption_);
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(tr.translated(-1, -1), flags, caption_);
    }
}

void TvuFlatBtn::paintEvent(QPaintEvent*)
{
    // Everything is drawn to a pixmap first and copied in one go, which avoids flicker. The
    // parent's background colour makes the flat button blend in.
    QPixmap off(size());
    const QWidget* ownerWidget = parentWidget();
    off.fill(ownerWidget ? ownerWidget->palette().color(ownerWidget->backgroundRole())
                         : palette().color(QPalette::Window));
    QPainter p(&off);
    p.setFont(font());
    const QRect client = rect();
    const QPixmap image = CurrentImage();
    const int W = width(), H = height();
    const int corner = orientation_ == boHorizontal ? H : W;
    const int textWidth = fontMetrics().horizontalAdvance(QString(caption_).remove('&'));
    QRect textRect;
    int align = Qt::AlignHCenter;
    QPoint glyphPos;
    switch (glyphLayout_) {
    case glGlyphLeft:
        glyphPos = {W / 8, H / 2 - image.height() / 2};
        textRect = QRect(QPoint(corner / 4 + 5, 0), QPoint(W, H));
        // The caption is centred unless it would run into the glyph. At 75 by 25 with a picture 16
        // wide, the glyph stands at 9, and text wider than 75 - 16 - 9 - 2 = 48 is set left from
        // 27 instead.
        if (!image.isNull() && textWidth > W - image.width() - glyphPos.x() - 2) {
            textRect = QRect(QPoint(image.width() + W / 8 + 2, 0), QPoint(W, H));
            align = Qt::AlignLeft;
        }
        break;
    case glGlyphRight:
        glyphPos = {W - W / 4, H / 2 - image.height() / 2};
        textRect = QRect(QPoint(0, 0), QPoint(corner / 4 + glyphPos.x(), H));
        // Same rule mirrored: at width 75 the glyph stands at 57, and text wider than 55 is set
        // right, ending before it.
        if (!image.isNull() && textWidth > glyphPos.x() - 2) {
            textRect = QRect(QPoint(0, 0), QPoint(glyphPos.x() - 2, H));
            align = Qt::AlignRight;
        }
        break;
    case glGlyphTop:
        textRect = client;
        glyphPos = {W / 2 - image.width() / 2, H / 8};
        break;
    case glGlyphBottom:
        textRect = client;
        glyphPos = {W / 2 - image.width() / 2, H - H / 4};
        break;
    }
    const TFlatLook look = CurrentLook();
    const QColor face = palette().color(QPalette::Button);
    switch (look) {
    case flFlat:
        DrawCaption(p, textRect, align, false);
        if (drawFrame_)
            DrawFrameRect(p, client, frameColor_, 2);
        p.drawPixmap(glyphPos, image);
        break;
    case flRaised:
        DrawCaption(p, textRect, align, false);
        // The order makes the bevel. The second frame covers the right and bottom edges of the
        // first, and the third covers the inner top and left lines of the second, leaving one
        // light and one dark side. flSunken swaps the two colours.
        DrawFrameRect(p, client, topColor_, 1);
        DrawFrameRect(p, client.adjusted(1, 1, 0, 0), botColor_, 1);
        DrawFrameRect(p, client.adjusted(1, 1, -1, -1), face, 1);
        p.drawPixmap(glyphPos, image);
        break;
    case flSunken:
        DrawCaption(p, textRect, align, true);
        DrawFrameRect(p, client, botColor_, 1);
        DrawFrameRect(p, client.adjusted(1, 1, 0, 0), topColor_, 1);
        DrawFrameRect(p, client.adjusted(1, 1, -1, -1), face, 1);
        // Moves by the same 2 pixels as the sunken caption, so both go down together.
        p.drawPixmap(glyphPos + QPoint(2, 2), image);
        break;
    }
    // The painter has to finish with the pixmap before it is drawn onto the widget.
    p.end();
    QPainter(this).drawPixmap(0, 0, off);
}
