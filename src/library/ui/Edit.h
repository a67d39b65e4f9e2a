#pragma once
// The numeric field of every configuration dialog: right-aligned number with
// the locale's separators, typing, selection, clipboard, Up/Down stepping and
// an optional spin button. The rules live in TEdNumModel; this is its display.
#include "library/ui/EdNumModel.h"
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QToolButton;

// A single-line field that draws its own text, caret and selection.
class TMorilEdit : public QWidget {
    Q_OBJECT
public:
    explicit TMorilEdit(QWidget* parent = nullptr);

    bool xChangeDisabledColor() const { return changeDisabledColor_; }
    void SetxChangeDisabledColor(bool v);
    bool BorderSingle() const { return borderSingle_; }
    void SetBorderSingle(bool v);

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent* e) override;
    virtual void PaintContent(class QPainter& p) = 0;
    void StartCaret();
    void StopCaret();
    bool CaretShown() const { return caretOn_; }
    QRect ContentRect() const;

    static constexpr int TextMargin = 3;

private:
    bool changeDisabledColor_ = true;
    bool borderSingle_ = true;
    QTimer caretTimer_;
    bool caretOn_ = false;
};

// Up and down halves of the spin button beside the number.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    void OnUpClick();
    void OnDownClick();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

class TEdNum : public TMorilEdit {
    Q_OBJECT
public:
    explicit TEdNum(QWidget* parent = nullptr);

    TEdNumModel& Model() { return model_; }
    const TEdNumModel& Model() const { return model_; }

    long double GetValue() const { return model_.GetValue(); }
    void SetValue(long double v);
    std::int32_t GetAsInteger() const { return model_.GetAsInteger(); }
    void SetAsInteger(std::int32_t v);
    // A value the program holds, shown and kept as it is (see TEdNumModel::LoadValue).
    int LoadValue(long double v);
    // Both bounds; a held value outside them stays.
    int SetRange(long double minimum, long double maximum);
    // The user typed a number outside the range: drawn in red, with the
    // reason as the field's tool tip, until the text is mended.
    bool TypedOutOfRange() const { return model_.TypedOutOfRange(); }
    // Why the shown number cannot be taken, in the shop's words ("Zadejte
    // číslo od 0 do 600000."); empty while it can.
    QString RangeRefusal() const;

    TEditMode xEditMode() const { return model_.EditMode(); }
    void SetxEditMode(TEditMode v);
    int xSizeDecimal() const { return model_.SizeDecimal(); }
    void SetxSizeDecimal(int v);
    bool xPerzistentDecimal() const { return model_.PerzistentDecimal(); }
    void SetxPerzistentDecimal(bool v);
    TRoundType xRoundType() const { return model_.RoundType(); }
    void SetxRoundType(TRoundType v) { model_.SetRoundType(v); }
    std::string xValuStr() const { return model_.ValuStr(); }
    void SetxValuStr(const std::string& v);
    std::string xMaxRangeStr() const { return model_.MaxRangeStr(); }
    void SetxMaxRangeStr(const std::string& v) { model_.SetMaxRangeStr(v); }
    std::string xMinRangeStr() const { return model_.MinRangeStr(); }
    void SetxMinRangeStr(const std::string& v) { model_.SetMinRangeStr(v); }
    bool xReadOnly() const { return model_.ReadOnly(); }
    void SetxReadOnly(bool v) { model_.SetReadOnly(v); }
    bool xSpeedButVisible() const { return spin_ != nullptr; }
    void SetxSpeedButVisible(bool v);
    int xCharOffset() const { return charOffset_; }
    void SetxCharOffset(int v);
    bool SkipZero() const { return model_.SkipZero(); }
    void SetSkipZero(bool v) { model_.SetSkipZero(v); }
    bool KeyUpDownEnabled() const { return model_.KeyUpDownEnabled(); }
    void SetKeyUpDownEnabled(bool v) { model_.SetKeyUpDownEnabled(v); }
    bool OverflowMode() const { return model_.OverflowMode(); }
    void SetOverflowMode(bool v) { model_.SetOverflowMode(v); }
    bool GroupDigits() const { return model_.GroupDigits(); }
    void SetGroupDigits(bool v)
    {
        model_.SetGroupDigits(v);
        LayoutText(true);
    }
    // Asked before every change of the value (sender, old, new, accept).
    std::function<void(TEdNum* sender, long double oldValue, long double newValue, bool& accept)> OnEdNumChange;

    void SpinUp();
    void SpinDown();
    TSpinButton* SpinButton() const { return spin_; }

    // The display text as shown.
    QString Text() const { return model_.Text(); }
    // Left x of every position (1..length + 1) as laid out, and the first shown.
    int PositionX(int position) const;
    int FirstVisible() const { return firstVisible_; }
    int PosFromX(int x) const;
    QSize sizeHint() const override { return {83, 21}; }

protected:
    void PaintContent(class QPainter& p) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    void MeasureChars();
    void LayoutText(bool scrollToEnd);
    void EnsureCaretVisible();
    int CharWidth(QChar c) const;
    int RightEdge() const;
    void PlaceSpinButton();
    void AfterEdit(bool scrollToStart = false);
    void UpdateRangeMark();
    QString BoundText(long double bound) const;

    TEdNumModel model_;
    TSpinButton* spin_ = nullptr;
    int charOffset_ = 0;
    int digitWidth_ = 6;
    int decimalWidth_ = 6;
    int groupWidth_ = 3;
    int minusWidth_ = 6;
    int charHeight_ = 10;
    int topMargin_ = 3;
    std::vector<int> x_;        // x of positions 1..length + 1 before scrolling, index 0 unused
    int scroll_ = 0;            // pixels the text is moved right to show its start
    int firstVisible_ = 1;
    bool mouseSelecting_ = false;
    bool rangeMarked_ = false;
    QString ownToolTip_;   // the dialog's tool tip, back once the text is mended
};
