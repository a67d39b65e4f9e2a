#include "library/ui/Edit.h"
#include "library/ui/LibUiTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

// ---- TMorilEdit ----

TMorilEdit::TMorilEdit(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    const int flash = QApplication::cursorFlashTime();
    caretTimer_.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&caretTimer_, &QTimer::timeout, this, [this] {
        caretOn_ = !caretOn_;
        update();
    });
}

void TMorilEdit::SetxChangeDisabledColor(bool v)
{
    changeDisabledColor_ = v;
    update();
}

void TMorilEdit::SetBorderSingle(bool v)
{
    borderSingle_ = v;
    update();
}

void TMorilEdit::StartCaret()
{
    caretOn_ = true;
    if (QApplication::cursorFlashTime() > 0)
        caretTimer_.start();
    update();
}

void TMorilEdit::StopCaret()
{
    caretTimer_.stop();
    caretOn_ = false;
    update();
}

QRect TMorilEdit::ContentRect() const
{
    return borderSingle_ ? rect().adjusted(2, 2, -2, -2) : rect();
}

void TMorilEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    if (borderSingle_) {
        QStyleOptionFrame opt;
        opt.initFrom(this);
        opt.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this);
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
        p.fillRect(ContentRect(), palette().color(QPalette::Base));
    }
    p.setFont(font());
    QPen text = palette().color(QPalette::Text);
    if (!isEnabled() && changeDisabledColor_)
        text = palette().color(QPalette::Disabled, QPalette::Text);
    p.setPen(text);
    PaintContent(p);
}

// ---- TSpinButton ----

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent)
{
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    up_->setFocusPolicy(Qt::NoFocus);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    down_->setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, &TSpinButton::OnUpClick);
    connect(down_, &QToolButton::clicked, this, &TSpinButton::OnDownClick);
    resize(15, 17);
}

void TSpinButton::resizeEvent(QResizeEvent*)
{
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

// ---- TEdNum ----

TEdNum::TEdNum(QWidget* parent) : TMorilEdit(parent)
{
    resize(83, 21);
    // Like a line edit, the field keeps its height: a page too low for it
    // must grow instead of cutting the digits.
    setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    model_.OnChange = [this] { emit OnChange(); };
    model_.OnEdNumChange = [this](long double oldValue, long double newValue, bool& accept) {
        if (OnEdNumChange)
            OnEdNumChange(this, oldValue, newValue, accept);
    };
    MeasureChars();
    LayoutText(true);
}

void TEdNum::SetValue(long double v)
{
    model_.SetValue(v);
    LayoutText(true);
}

void TEdNum::SetAsInteger(std::int32_t v)
{
    model_.SetAsInteger(v);
    LayoutText(true);
}

int TEdNum::LoadValue(long double v)
{
    const int code = model_.LoadValue(v);
    LayoutText(true);
    return code;
}

int TEdNum::SetRange(long double minimum, long double maximum)
{
    const int code = model_.SetRange(minimum, maximum);
    LayoutText(false);
    return code;
}

QString TEdNum::BoundText(long double bound) const
{
    QString text = QString::fromStdString(TEdNumModel::FloatToDotText(bound));
    text.replace('.', model_.DecimalChar());
    return text;
}

QString TEdNum::RangeRefusal() const
{
    if (!model_.TypedOutOfRange())
        return {};
    return QString::fromUtf8(OutOfRangeText)
        .arg(BoundText(model_.Minimum()), BoundText(model_.Maximum()));
}

void TEdNum::UpdateRangeMark()
{
    const bool marked = model_.TypedOutOfRange();
    if (marked == rangeMarked_) {
        if (marked)
            setToolTip(RangeRefusal());
        return;
    }
    if (marked)
        ownToolTip_ = toolTip();
    rangeMarked_ = marked;
    setToolTip(marked ? RangeRefusal() : ownToolTip_);
}

void TEdNum::SetxValuStr(const std::string& v)
{
    model_.SetValuStr(v);
    LayoutText(true);
}

void TEdNum::SetxEditMode(TEditMode v)
{
    model_.ChangeEditMode(v);
    LayoutText(true);
}

void TEdNum::SetxSizeDecimal(int v)
{
    model_.ChangeSizeDecimal(v);
    LayoutText(true);
}

void TEdNum::SetxPerzistentDecimal(bool v)
{
    model_.SetPerzistentDecimal(v);
    LayoutText(true);
}

void TEdNum::SetxCharOffset(int v)
{
    charOffset_ = v;
    MeasureChars();
    LayoutText(false);
}

void TEdNum::SetxSpeedButVisible(bool v)
{
    if (v == (spin_ != nullptr))
        return;
    if (v) {
        spin_ = new TSpinButton(this);
        connect(spin_, &TSpinButton::OnUpClick, this, [this] { SpinUp(); });
        connect(spin_, &TSpinButton::OnDownClick, this, [this] { SpinDown(); });
        spin_->show();
        PlaceSpinButton();
    } else {
        delete spin_;
        spin_ = nullptr;
    }
    LayoutText(false);
}

void TEdNum::PlaceSpinButton()
{
    if (!spin_)
        return;
    if (!BorderSingle())
        spin_->setGeometry(width() - 15, 0, 15, height() + 1);
    else
        spin_->setGeometry(width() - 15 - 3, 2, 15, height() - 4);
}

void TEdNum::SpinUp()
{
    model_.SpinUp();
    AfterEdit();
}

void TEdNum::SpinDown()
{
    model_.SpinDown();
    AfterEdit();
}

int TEdNum::RightEdge() const
{
    int edge = width() - 2 * TextMargin;
    if (spin_)
        edge -= spin_->width() + 1;
    return edge;
}

void TEdNum::MeasureChars()
{
    // The separators come from this field's locale; nothing process-wide changes.
    const QLocale loc = locale();
    const QString dp = loc.decimalPoint();
    const QString gs = loc.groupSeparator();
    model_.SetSeparators(dp.isEmpty() ? QChar(',') : dp.front(), gs.isEmpty() ? QChar(' ') : gs.front());
    const QFontMetrics fm(font());
    const QString d(model_.DecimalChar()), g(model_.GroupChar());
    digitWidth_ = fm.horizontalAdvance('0') + charOffset_;
    charHeight_ = fm.height();
    topMargin_ = qMax(0, (height() - charHeight_) / 2 - 1);
    minusWidth_ = fm.horizontalAdvance("-0") - digitWidth_;
    decimalWidth_ = fm.horizontalAdvance("0" + d + "0") - fm.horizontalAdvance("00") + charOffset_;
    groupWidth_ = fm.horizontalAdvance("0" + g + "0") - fm.horizontalAdvance("00");
}

int TEdNum::CharWidth(QChar c) const
{
    if (c == model_.GroupChar())
        return groupWidth_;
    if (c == model_.DecimalChar())
        return decimalWidth_;
    if (c == '-')
        return minusWidth_;
    return digitWidth_;
}

void TEdNum::LayoutText(bool scrollToEnd)
{
    const QString& t = model_.Text();
    const int n = int(t.size());
    x_.assign(std::size_t(n) + 2, 0);
    x_[std::size_t(n) + 1] = RightEdge();
    for (int i = n; i >= 1; --i)
        x_[std::size_t(i)] = x_[std::size_t(i) + 1] - CharWidth(t[i - 1]);
    if (scrollToEnd)
        scroll_ = 0;
    EnsureCaretVisible();
    UpdateRangeMark();
    update();
}

void TEdNum::EnsureCaretVisible()
{
    const int c = std::clamp(model_.Caret(), 1, int(x_.size()) - 1);
    const int xc = x_[std::size_t(c)] + scroll_;
    if (xc < 0)
        scroll_ = -x_[std::size_t(c)];
    else if (xc > RightEdge())
        scroll_ = RightEdge() - x_[std::size_t(c)];
    // Never leave room at either side: the start of the text stays at the left
    // edge or before it, the end at the right edge or beyond.
    scroll_ = qBound(0, scroll_, qMax(0, -x_[1]));
    firstVisible_ = int(x_.size()) - 1;
    for (int i = 1; i < int(x_.size()); ++i)
        if (x_[std::size_t(i)] + scroll_ >= 0) {
            firstVisible_ = i;
            break;
        }
}

int TEdNum::PositionX(int position) const
{
    if (position < 1 || position >= int(x_.size()))
        return -1;
    return TextMargin + x_[std::size_t(position)] + scroll_;
}

int TEdNum::PosFromX(int x) const
{
    const int n = int(model_.Text().size());
    for (int i = firstVisible_; i <= n; ++i) {
        const int left = PositionX(i);
        const int right = PositionX(i + 1);
        if ((left + right) / 2 > x)
            return i;
    }
    return n + 1;
}

void TEdNum::PaintContent(QPainter& p)
{
    const QString& t = model_.Text();
    const int n = int(t.size());
    const bool selection = model_.HasSelection() && hasFocus();
    // A number outside the range: red digits in a red frame.
    const QPen textPen = model_.TypedOutOfRange() ? QPen(QColor(Qt::red)) : p.pen();
    if (model_.TypedOutOfRange()) {
        p.save();
        p.setPen(QPen(QColor(Qt::red), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.restore();
    }
    for (int i = 1; i <= n; ++i) {
        const int left = PositionX(i);
        const int right = PositionX(i + 1);
        if (left < TextMargin || right > TextMargin + RightEdge())
            continue;
        const QRect cell(left, topMargin_, right - left, charHeight_);
        const bool selected = selection && i >= model_.SelStart() && i < model_.SelEnd();
        if (selected) {
            p.fillRect(cell, palette().color(QPalette::Highlight));
            p.setPen(palette().color(QPalette::HighlightedText));
        } else {
            p.setPen(textPen);
        }
        p.drawText(cell, Qt::AlignCenter, QString(t[i - 1]));
    }
    const QColor red(Qt::red);
    p.setPen(red);
    p.setBrush(red);
    const int y = height() - 6;
    if (firstVisible_ > 1) {
        p.drawLine(6, y, 12, y);
        p.drawPolygon(QPolygon({QPoint(3, y), QPoint(6, y - 3), QPoint(6, y + 3)}));
    }
    if (n > 0 && PositionX(n + 1) > TextMargin + RightEdge()) {
        const int r = RightEdge();
        p.drawLine(r - 14, y, r - 7, y);
        p.drawPolygon(QPolygon({QPoint(r - 4, y), QPoint(r - 7, y - 3), QPoint(r - 7, y + 3)}));
    }
    if (hasFocus() && CaretShown()) {
        const int cx = PositionX(model_.Caret());
        if (cx >= 0)
            p.fillRect(QRect(cx, topMargin_, 1, charHeight_), palette().color(QPalette::Text));
    }
}

void TEdNum::AfterEdit(bool scrollToStart)
{
    if (scrollToStart)
        scroll_ = 1 << 20;   // clamped to the start of the text
    LayoutText(false);
}

void TEdNum::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool select = shift && !model_.ReadOnly();
    QClipboard* clipboard = QApplication::clipboard();
    switch (e->key()) {
    case Qt::Key_Left: model_.KeyLeft(select); break;
    case Qt::Key_Right: model_.KeyRight(select); break;
    case Qt::Key_Home: model_.KeyHome(select); break;
    case Qt::Key_End: model_.KeyEnd(select); break;
    case Qt::Key_Up: model_.KeyUp(); break;
    case Qt::Key_Down: model_.KeyDown(); break;
    case Qt::Key_Backspace: model_.Backspace(); break;
    case Qt::Key_Delete: {
        QString cut;
        model_.Delete(shift, &cut);
        if (!cut.isEmpty())
            clipboard->setText(cut);
        break;
    }
    case Qt::Key_Insert:
        if (ctrl && !model_.Copy().isEmpty())
            clipboard->setText(model_.Copy());
        else if (shift && clipboard->mimeData() && clipboard->mimeData()->hasText())
            model_.Paste(clipboard->text());
        break;
    case Qt::Key_X:
        if (ctrl && model_.HasSelection() && !model_.ReadOnly()) {
            QString cut;
            model_.Delete(true, &cut);
            clipboard->setText(cut);
            break;
        }
        [[fallthrough]];
    default:
        if (ctrl && e->key() == Qt::Key_A) {
            // Select all, so that what is typed next replaces the number.
            model_.SelectAll();
            break;
        }
        if (ctrl && e->key() == Qt::Key_C) {
            if (!model_.Copy().isEmpty())
                clipboard->setText(model_.Copy());
            break;
        }
        if (ctrl && e->key() == Qt::Key_V) {
            if (clipboard->mimeData() && clipboard->mimeData()->hasText())
                model_.Paste(clipboard->text());
            break;
        }
        if (!ctrl && !e->text().isEmpty() && model_.TypeChar(e->text().front())) {
            // A sign change shows the start of the number.
            AfterEdit(e->text().front() == '-' || e->text().front() == '+');
            StartCaret();
            return;
        }
        // Tab, Enter and every other key stay with the dialog.
        e->ignore();
        return;
    }
    AfterEdit();
    StartCaret();
}

bool TEdNum::event(QEvent* e)
{
    // Arrow keys belong to the field; Tab and Enter to the dialog.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) ||
            k->matches(QKeySequence::SelectAll)) {
            e->accept();
            return true;
        }
    }
    return TMorilEdit::event(e);
}

void TEdNum::focusInEvent(QFocusEvent* e)
{
    TMorilEdit::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    model_.FocusIn(r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason ||
                   r == Qt::OtherFocusReason);
    AfterEdit();
    StartCaret();
}

void TEdNum::focusOutEvent(QFocusEvent* e)
{
    TMorilEdit::focusOutEvent(e);
    model_.FocusOut();
    StopCaret();
}

void TEdNum::mousePressEvent(QMouseEvent* e)
{
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    model_.SetCaret(PosFromX(int(e->position().x())));
    mouseSelecting_ = true;
    AfterEdit();
}

void TEdNum::mouseMoveEvent(QMouseEvent* e)
{
    if (!mouseSelecting_ || !(e->buttons() & Qt::LeftButton))
        return;
    const int pos = PosFromX(int(e->position().x()));
    if (pos != model_.Caret()) {
        model_.SetCaret(pos, true);
        AfterEdit();
    }
}

void TEdNum::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    model_.SelectAll();
    AfterEdit();
}

void TEdNum::resizeEvent(QResizeEvent* e)
{
    TMorilEdit::resizeEvent(e);
    PlaceSpinButton();
    MeasureChars();
    LayoutText(false);
}

void TEdNum::changeEvent(QEvent* e)
{
    TMorilEdit::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LocaleChange) {
        MeasureChars();
        LayoutText(false);
    }
}
