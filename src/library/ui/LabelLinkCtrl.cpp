/*
 * Implements a label that acts as a link, and a parser for inline font tags in messages. The label
 * swaps between two fonts as the mouse enters and leaves, and each swap refits its size to the
 * text. With hot tracking on a single click executes the link, with it off a double click does.
 * The parser does not depend on the label: ParseMessageMarkup cuts the tags out of the text and
 * lets ApplyTag turn each into a change of the running font.
 */
#include "library/ui/LabelLinkCtrl.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <climits>
#include <optional>

TLabelLink::TLabelLink(QWidget* owner) : QLabel(owner)
{
    normalFont_ = CurrentFont();
    hotTrackFont_ = normalFont_;
    maxWidth_ = width();
}

TUiFont TLabelLink::CurrentFont() const
{
    return TUiFont{font(), palette().color(foregroundRole())};
}

void TLabelLink::SetCurrentFont(const TUiFont& f)
{
    setFont(f.Font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, f.Color);
    p.setColor(QPalette::Text, f.Color);
    setPalette(p);
}

void TLabelLink::SetHotTrack(bool v)
{
    hotTrack_ = v;
    ApplyFonts();
}

void TLabelLink::SetHotTrackFont(const TUiFont& f)
{
    hotTrackFont_ = f;
    ApplyFonts();
}

void TLabelLink::SetNormalFont(const TUiFont& f)
{
    normalFont_ = f;
    ApplyFonts();
}

void TLabelLink::SetMaxWidth(int w)
{
    maxWidth_ = w;
    FitToWidth();
}

void TLabelLink::ApplyFonts()
{
    if (!linkEnabled_ || !hotTrack_)
        return;
    SetCurrentFont(mouseInside_ ? hotTrackFont_ : normalFont_);
    FitToWidth();
}

// Wraps at maxWidth_ but shrinks to the width the text really takes, so a short link reacts to the
// mouse only over its words. The font must be set before, as the measuring uses it.
void TLabelLink::FitToWidth()
{
    setWordWrap(true);
    const QFontMetrics fm(font());
    const QRect r = fm.boundingRect(QRect(0, 0, qMax(1, maxWidth_), INT_MAX / 4), Qt::TextWordWrap, text());
    resize(r.width(), r.height());
}

void TLabelLink::enterEvent(QEnterEvent* e)
{
    QLabel::enterEvent(e);
    if (!linkEnabled_ || !hotTrack_)
        return;
    mouseInside_ = true;
    ApplyFonts();
}

void TLabelLink::leaveEvent(QEvent* e)
{
    QLabel::leaveEvent(e);
    if (!linkEnabled_ || !hotTrack_)
        return;
    mouseInside_ = false;
    ApplyFonts();
}

void TLabelLink::mousePressEvent(QMouseEvent* e)
{
    QLabel::mousePressEvent(e);
    pressed_ = e->button() == Qt::LeftButton;
}

void TLabelLink::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // A click is a left press and a left release that both fall on the label; dragging off before
    // letting go cancels it.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (!click)
        return;
    emit clicked();
    if (isEnabled() && linkEnabled_ && hotTrack_)
        emit OnLinkLabelExecute(this);
}

void TLabelLink::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLabel::mouseDoubleClickEvent(e);
    if (isEnabled() && linkEnabled_ && !hotTrack_)
        emit OnLinkLabelExecute(this);
}

namespace {

// Decimal, or hexadecimal after "$"; the whole text must convert.
std::optional<int> TagNumber(const QString& s)
{
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    qlonglong v = 0;
    if (s.startsWith('$'))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith('-') || s.startsWith('+') || s.front().isDigit())
        v = s.toLongLong(&ok, 10);
    // toLongLong skips surrounding spaces, hence the separate test for them. Values up to UINT_MAX
    // pass so that eight hex digits fit: $FFFFFFFF is 4294967295 and comes back as -1.
    if (!ok || s.contains(' ') || v < INT_MIN || v > UINT_MAX)
        return std::nullopt;
    return int(static_cast<unsigned>(v));
}

// Applies one tag to the font; false when the text is no tag.
bool ApplyTag(const QString& tag, TUiFont& font, const TUiFont* baseFont)
{
    const QChar kind = tag.front().toUpper();
    const QString rest = tag.mid(1);
    if (kind == 'B' || kind == 'I' || kind == 'U' || kind == '\\') {
        // A letter with more text behind it is no tag, so the word Bold in angle brackets stays in
        // the message as written.
        if (!rest.isEmpty())
            return false;
        if (kind == 'B')
            font.Font.setBold(true);
        else if (kind == 'I')
            font.Font.setItalic(true);
        else if (kind == 'U')
            font.Font.setUnderline(true);
        else if (baseFont)
            font = *baseFont;
        return true;
    }
    if (rest.isEmpty())
        return false;
    if (kind == 'F') {
        font.Font.setFamily(rest);
        return true;
    }
    if (kind == 'C' || kind == 'S') {
        // A number that does not convert leaves the tag in the text, while a size of 0 or less is
        // accepted and removed without changing the font.
        const auto n = TagNumber(rest);
        if (!n)
            return false;
        if (kind == 'C')
            font.Color = ColorFromValue(TColorValue(*n));
        else if (*n > 0)
            font.Font.setPointSize(*n);
        return true;
    }
    return false;
}

} // namespace

// Positions count QString's UTF-16 units, not bytes of the UTF-8 plain, so after an accented
// letter a run's position is no byte offset. Worked case: ab, a B tag, then cd gives p = 3 and q =
// 2; ab goes out, the run starts at 0 + 3 = 3, which is c, and parsing goes on at index 5 with
// offset 2.
void ParseMessageMarkup(const std::string& source, std::string& plain, std::vector<TMarkupRun>* runs,
                        const TUiFont* baseFont)
{
    QString out;
    TUiFont current = baseFont ? *baseFont : TUiFont{};
    QString rest = QString::fromStdString(source);
    int offset = 0;
    while (!rest.isEmpty()) {
        const int p = rest.indexOf('<') + 1;   // 1-based, 0 = none
        int q = 0;                             // ">" counted from the character after "<"
        QString tag;
        if (p > 0) {
            const int gt = rest.indexOf('>', p);
            if (gt >= 0) {
                q = gt - p + 1;
                tag = rest.mid(p, q - 1);
            }
        }
        bool effective = false;
        if (!tag.isEmpty()) {
            TUiFont runFont = current;
            if (ApplyTag(tag, runFont, baseFont)) {
                effective = true;
                if (runs) {
                    runs->push_back(TMarkupRun{offset + p, runFont});
                    current = runFont;
                }
            }
        }
        if (effective) {
            out += rest.left(p - 1);
            rest = rest.mid(p + q);
            offset += p - 1;
        } else if (p > 0 && q > 0) {
            // Passes over the whole bracket pair as text, so that the loop moves on and does not
            // find the same bracket again.
            out += rest.left(p + q);
            rest = rest.mid(p + q);
            offset += p + q;
        } else {
            out += rest;
            break;
        }
    }
    plain = out.toStdString();
}
