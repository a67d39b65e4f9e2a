#pragma once
// A font as the dialogs think of it: face, size and styles plus its colour.
#include <QColor>
#include <QFont>
#include <cstdint>

struct TUiFont {
    QFont Font;
    QColor Color = Qt::black;
    bool operator==(const TUiFont& o) const { return Font == o.Font && Color == o.Color; }
};

// Colour values of the dialogs' own tables keep red in the low byte.
using TColorValue = std::uint32_t;
inline QColor ColorFromValue(TColorValue v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline TColorValue ColorToValue(const QColor& c)
{
    return TColorValue(c.red()) | (TColorValue(c.green()) << 8) | (TColorValue(c.blue()) << 16);
}
