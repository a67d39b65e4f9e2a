/*
 * Declares a QWidget that keeps its appearance in private fields, reached through pairs of getters
 * and setters. The mouse state in pressed_ and mouseInside_ can be read from outside but has no
 * setter, so callers cannot force it. The static ImageIndexFor and LookFor take such state as
 * plain arguments and turn it into an image number and a frame look.
 */
#pragma once
// A flat, self-painted button with a strip of up to four glyph images
// (normal, disabled, mouse over, pressed); raised frame while the mouse is over it.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

enum TGlyphLayout { glGlyphLeft, glGlyphRight, glGlyphTop, glGlyphBottom };
enum TButtonOrientation { boHorizontal, boVertical };
enum TFlatLook { flFlat, flRaised, flSunken };

class TvuFlatBtn : public QWidget {
    Q_OBJECT
public:
    explicit TvuFlatBtn(QWidget* owner = nullptr);

    // The reference is to the button's own pixmap, so a caller that needs the image past the next
    // SetGlyph() or the button's end must take a copy.
    const QPixmap& Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& glyph);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool DrawFrame() const { return drawFrame_; }
    void SetDrawFrame(bool v);
    QColor FrameColor() const { return frameColor_; }
    void SetFrameColor(const QColor& c);
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int n);
    TGlyphLayout GlyphLayout() const { return glyphLayout_; }
    void SetGlyphLayout(TGlyphLayout v);
    TButtonOrientation ButtonOrientation() const { return orientation_; }
    void SetButtonOrientation(TButtonOrientation v);
    QColor A3DTopCl() const { return topColor_; }
    void SetA3DTopCl(const QColor& c);
    QColor A3DBotCl() const { return botColor_; }
    void SetA3DBotCl(const QColor& c);
    bool Elliptic() const { return elliptic_; }
    void SetElliptic(bool v);
    bool AnimateDownButton() const { return animateDown_; }
    // Only stores the flag and asks for no repaint, so a button already on screen keeps its
    // picture until something else repaints it.
    void SetAnimateDownButton(bool v) { animateDown_ = v; }

    bool Pressed() const { return pressed_; }
    bool MouseInside() const { return mouseInside_; }

    // Which image of the strip is shown now: 0 the whole glyph, 1..4 an image of
    // the strip, -1 none.
    int CurrentImageIndex() const;
    // Being static, it reads no member: the choice can be worked out for any combination of states
    // without a widget.
    static int ImageIndexFor(int numGlyphs, bool enabled, bool mouseInside, bool pressed);
    TFlatLook CurrentLook() const;
    // drawFrame_ is not among the arguments, so the look returned is the same whether or not that
    // option is on.
    static TFlatLook LookFor(bool enabled, bool mouseInside, bool pressed, bool animateDown);

    void Click();

signals:
    void clicked();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // QEnterEvent is the Qt 6 signature; under Qt 5 the parameter is a QEvent and override would
    // stop the build.
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QPixmap CurrentImage() const;
    // Writing class before QPainter declares the type on the spot, which spares this header the
    // QPainter include.
    void DrawFrameRect(class QPainter& p, const QRect& r, const QColor& c, int extraLeft) const;
    void DrawCaption(class QPainter& p, const QRect& r, int align, bool sunken) const;
    void UpdateShortcut();

    QPixmap glyph_;
    QString caption_;
    bool drawFrame_ = false;
    QColor frameColor_;
    int numGlyphs_ = 1;
    TGlyphLayout glyphLayout_ = glGlyphLeft;
    TButtonOrientation orientation_ = boHorizontal;
    QColor topColor_;
    QColor botColor_;
    bool elliptic_ = true;
    bool animateDown_ = false;
    bool pressed_ = false;
    bool mouseInside_ = false;
    int shortcutId_ = 0;
};
