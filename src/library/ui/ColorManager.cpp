/*
 * Computes the dialogs' colours from the application palette and keeps them current. TColorManager
 * reads a TColorSource, builds a TColorsRec from it in Init, and installs itself as an event
 * filter on the application. A palette or theme change then refreshes the same record and emits
 * OnThemeChange.
 */
#include "library/ui/ColorManager.h"

#include <QApplication>
#include <QScreen>
#include <cmath>

namespace {

int RoundEven(double x)
{
    return int(std::nearbyint(x));   // the default rounding mode rounds ties to even
}

// Applies f to each channel, with red in the lowest byte, and limits the results to 0..255 so that
// none spills into its neighbour.
TColorValue MapChannels(TColorValue c, int (*f)(int, int), int percent)
{
    const int r = f(int(c & 0xFF), percent);
    const int g = f(int((c >> 8) & 0xFF), percent);
    const int b = f(int((c >> 16) & 0xFF), percent);
    return TColorValue(qBound(0, r, 255)) | (TColorValue(qBound(0, g, 255)) << 8) |
           (TColorValue(qBound(0, b, 255)) << 16);
}

TColorValue Mix(TColorValue a, TColorValue b)
{
    // The halves are whole numbers, so 255 and 0 mix to 127.
    auto ch = [&](int shift) { return (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2; };
    return TColorValue(ch(0)) | (TColorValue(ch(8)) << 8) | (TColorValue(ch(16)) << 16);
}

} // namespace

TColorValue LightColor(TColorValue c, int percent)
{
    return MapChannels(c, [](int x, int p) {
        // At 40 %, a channel of 100 gives 40 + 153 = 193. The two parts are rounded separately: at
        // 50 %, 255 gives 128 + 128 = 256, which MapChannels cuts to 255.
        return RoundEven(x * p / 100.0) + RoundEven(255 - 255 * p / 100.0);
    }, percent);
}

TColorValue DarkColor(TColorValue c, int percent)
{
    return MapChannels(c, [](int x, int p) { return RoundEven(x * p / 100.0); }, percent);
}

TColorSource TColorSource::FromPalette(const QPalette& palette, bool moreThan8Bits)
{
    TColorSource s;
    s.Highlight = ColorToValue(palette.color(QPalette::Highlight));
    s.Window = ColorToValue(palette.color(QPalette::Window));
    s.Base = ColorToValue(palette.color(QPalette::Base));
    s.Button = ColorToValue(palette.color(QPalette::Button));
    s.MoreThan8Bits = moreThan8Bits;
    return s;
}

TColorsRec::TColorsRec(const TColorSource& source)
{
    Refresh(source);
}

void TColorsRec::Refresh(const TColorSource& s)
{
    HighlightLightColor = LightColor(s.Highlight, 40);
    HighlightDarkColor = DarkColor(s.Highlight, 60);
    FrameColor1 = s.MoreThan8Bits ? 0xB4BFC1 : 0xC0C0C0;
    FrameColor2 = s.MoreThan8Bits ? 0xD5E5E8 : 0xC0C0C0;
    GrayColor = 0x808080;
    // The scheme: the palette's accent is its first colour, the rest are mixed
    // from the accent and the window colours.
    BackgroundColor = s.Window;
    SchemeLightColor = LightColor(s.Highlight, 20);
    SchemeDarkColor = DarkColor(s.Highlight, 80);
    SchemeHotColor0 = Mix(s.Button, LightColor(s.Highlight, 30));
    SchemeHotColor1 = LightColor(s.Highlight, 30);
    SchemeHotColor2 = LightColor(s.Highlight, 50);
    SchemeHotColor3 = LightColor(s.Highlight, 70);
    AccentColor = s.Highlight;
    // The next three colours each build on the one before, so their order matters.
    AccentLightColor = LightColor(AccentColor, 80);
    AccentLighterColor = LightColor(AccentLightColor, 80);
    LineColor = LightColor(AccentLighterColor, 80);
    PanelColor = 0xE4F0F2;
}

TColorManager::TColorManager(QObject* owner) : QObject(owner)
{
    if (!owner)
        Init();
}

TColorManager::~TColorManager()
{
    // The application object may already be gone when the manager is destroyed.
    if (hooked_ && qApp)
        qApp->removeEventFilter(this);
}

void TColorManager::Loaded()
{
    // Repeated calls do nothing once the colours exist.
    if (!colors_)
        Init();
}

void TColorManager::Init()
{
    emit OnBeforeInit(this);
    colors_ = std::make_unique<TColorsRec>(CurrentSource());
    if (qApp && !hooked_) {
        qApp->installEventFilter(this);
        hooked_ = true;
    }
}

TColorSource TColorManager::CurrentSource()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to ask, the full-colour frame shades are chosen.
    const bool deep = !screen || screen->depth() > 8;
    return TColorSource::FromPalette(QGuiApplication::palette(), deep);
}

QColor TColorManager::LineQColor() const
{
    // Gray stands in until Init has run.
    return colors_ ? ColorFromValue(colors_->LineColor) : QColor(Qt::gray);
}

bool TColorManager::eventFilter(QObject* watched, QEvent* event)
{
    // An application-wide filter also sees events of other objects; only those sent to the
    // application itself count.
    if (watched == qApp &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange) && colors_) {
        // Refreshing in place keeps pointers from Colors() valid, and doing it before the signal
        // lets receivers read the new colours.
        colors_->Refresh(CurrentSource());
        emit OnThemeChange(this);
    }
    // The event is never consumed, so normal handling goes on.
    return false;
}
