#pragma once
// The dialogs' colour set, derived from the application palette (the palette's
// highlight is the accent colour) and computed again when the palette changes.
#include "library/ui/UiFont.h"
#include <QObject>
#include <QPalette>
#include <memory>

// Mixes a colour toward white: p % of the colour, the rest white.
TColorValue LightColor(TColorValue c, int percent);
// Scales a colour toward black.
TColorValue DarkColor(TColorValue c, int percent);

// What the colour set is computed from.
struct TColorSource {
    TColorValue Highlight = 0;   // accent
    TColorValue Window = 0;
    TColorValue Base = 0;
    TColorValue Button = 0;
    bool MoreThan8Bits = true;

    static TColorSource FromPalette(const QPalette& palette, bool moreThan8Bits);
};

class TColorsRec {
public:
    explicit TColorsRec(const TColorSource& source);
    void Refresh(const TColorSource& source);

    TColorValue SchemeHotColor1 = 0;
    TColorValue SchemeHotColor2 = 0;
    TColorValue SchemeHotColor3 = 0;
    TColorValue HighlightLightColor = 0;
    TColorValue SchemeHotColor0 = 0;
    TColorValue HighlightDarkColor = 0;
    TColorValue FrameColor1 = 0;
    TColorValue FrameColor2 = 0;
    TColorValue AccentColor = 0;
    TColorValue AccentLightColor = 0;
    TColorValue AccentLighterColor = 0;
    TColorValue LineColor = 0;
    TColorValue BackgroundColor = 0;
    TColorValue SchemeLightColor = 0;
    TColorValue SchemeDarkColor = 0;
    TColorValue PanelColor = 0;
    TColorValue GrayColor = 0;
};

class TColorManager : public QObject {
    Q_OBJECT
public:
    // Without an owner the colours are computed at once; an owner calls
    // Loaded() when it has finished building itself.
    explicit TColorManager(QObject* owner = nullptr);
    ~TColorManager() override;

    void Loaded();
    const TColorsRec* Colors() const { return colors_.get(); }
    QColor LineQColor() const;

    // The current source: the application palette and the screen depth.
    static TColorSource CurrentSource();

signals:
    void OnBeforeInit(TColorManager* sender);
    void OnThemeChange(TColorManager* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Init();
    std::unique_ptr<TColorsRec> colors_;
    bool hooked_ = false;
};
