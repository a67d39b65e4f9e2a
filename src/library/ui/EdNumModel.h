#pragma once
// The editing rules of the numeric field: value, range, rounding, the display
// text with group and decimal separators, caret, selection and every edit
// operation, without any display. Positions are 1-based: position i lies
// before character i, length + 1 behind the last one.
#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

enum TEditMode { enLongint, enExtended };
enum TRoundType { RoundDefault, RoundUp, RoundDown };

// Result codes of the value operations.
namespace EdNumResult {
constexpr int Done = 0;
constexpr int Refused = 1;          // the change handler refused
constexpr int NotANumber = -1;
constexpr int PlusInfinity = -2;
constexpr int MinusInfinity = -3;
constexpr int TooManyDecimals = -4;
constexpr int MaxBeyondLimit = -5;
constexpr int MinBeyondLimit = -6;
constexpr int BoundsCrossed = -7;
constexpr int AboveMaximum = -8;
constexpr int BelowMinimum = -9;
}

class TEdNumModel {
public:
    // Asked before every change of the value; leaving accept false refuses it.
    using TOnEdNumChange = std::function<void(long double oldValue, long double newValue, bool& accept)>;

    static constexpr int MaxTextLength = 43;
    static constexpr int MaxSizeDecimal = 18;
    static constexpr long double LongintMax = 2147483647.0L;
    static constexpr long double LongintMin = -2147483648.0L;
    static constexpr long double ExtendedMax = 999999999999999999.0L;
    static constexpr long double ExtendedMin = -999999999999999999.0L;

    TEdNumModel();

    // Separators of the field's locale, made usable: a group separator that is
    // a digit, a placeholder, the minus or the decimal separator becomes a
    // blank; then a decimal separator that is a digit, a placeholder, the minus
    // or the group separator becomes ",".
    void SetSeparators(QChar decimal, QChar group);
    QChar DecimalChar() const { return decimal_; }
    QChar GroupChar() const { return group_; }

    // Properties.
    TEditMode EditMode() const { return editMode_; }
    int ChangeEditMode(TEditMode mode);
    int SizeDecimal() const { return sizeDecimal_; }
    int ChangeSizeDecimal(int count);
    bool PerzistentDecimal() const { return perzistent_; }
    void SetPerzistentDecimal(bool v);
    TRoundType RoundType() const { return roundType_; }
    void SetRoundType(TRoundType v) { roundType_ = v; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    bool SkipZero() const { return skipZero_; }
    void SetSkipZero(bool v) { skipZero_ = v; }
    bool KeyUpDownEnabled() const { return keyUpDown_; }
    void SetKeyUpDownEnabled(bool v) { keyUpDown_ = v; }
    // Digits in groups of three (the default); off for numbers that are no
    // amounts (a port, a count, milliseconds), which read better plain.
    bool GroupDigits() const { return groupDigits_; }
    void SetGroupDigits(bool v);
    bool OverflowMode() const { return overflow_; }
    void SetOverflowMode(bool v) { overflow_ = v; }
    TOnEdNumChange OnEdNumChange;
    std::function<void()> OnChange;

    // The value.
    long double GetValue() const { return value_; }
    void SetValue(long double v) { ApplyValue(v); }
    std::int32_t GetAsInteger() const;
    void SetAsInteger(std::int32_t v) { ApplyValue(v); }
    std::string ValuStr() const { return FloatToDotText(value_); }
    void SetValuStr(const std::string& text);
    long double Maximum() const { return max_; }
    long double Minimum() const { return min_; }
    std::string MaxRangeStr() const { return FloatToDotText(max_); }
    void SetMaxRangeStr(const std::string& text);
    std::string MinRangeStr() const { return FloatToDotText(min_); }
    void SetMinRangeStr(const std::string& text);
    int ApplyValue(long double v);
    int CheckValue(long double v);
    int SetMaxValue(long double v);
    int SetMinValue(long double v);

    // A value the program holds (a stored setting, a device's answer): shown
    // as it is, even outside the range or with more decimals than the field
    // takes (those are shown too), and kept as the value until the user
    // changes it: only what the user types is held to the field's decimals.
    // A dialog that writes back what its fields hold then never changes a
    // setting nobody touched. An integer field takes it whole. Refused only
    // when it is no number or beyond the mode's limit.
    int LoadValue(long double v);
    // Both bounds at once, also when the value lies outside them (a stored
    // value stays). Refused beyond the mode's limits or when crossed.
    int SetRange(long double minimum, long double maximum);
    // The value lies outside the range: a held stored value.
    bool ValueOutOfRange() const { return value_ > max_ || value_ < min_; }
    // The user typed (or pasted) a number outside the range: the text shows
    // it, the value stays the last one in range, and the field is to be
    // marked until the text is mended; a dialog refuses its OK meanwhile.
    bool TypedOutOfRange() const { return typedOutOfRange_; }

    // The value with "." and no trailing zeros (12.5, 12, 0.01).
    static std::string FloatToDotText(long double v);
    // A decimal text with "." (blanks around and a leading "+" allowed).
    static bool ParseDotText(const std::string& text, long double& value);

    // Display text, caret and selection.
    const QString& Text() const { return text_; }
    int Caret() const { return caret_; }
    bool HasSelection() const { return anchor_ != caret_; }
    int SelStart() const { return std::min(anchor_, caret_); }
    int SelEnd() const { return std::max(anchor_, caret_); }
    int Anchor() const { return anchor_; }
    QString SelectedText() const;
    // Moves the caret; with extend the selection grows from its anchor, else it ends.
    void SetCaret(int position, bool extend = false);
    void SelectAll();
    void EndSelection() { anchor_ = caret_; }
    // Focus from the keyboard selects everything (not read-only).
    void FocusIn(bool fromKeyboard);
    void FocusOut() { EndSelection(); }

    // Edit operations.
    void KeyLeft(bool shift);
    void KeyRight(bool shift);
    void KeyHome(bool shift);
    void KeyEnd(bool shift);
    void KeyUp();
    void KeyDown();
    void Backspace();
    // Deletes the selection or the character after the caret; with cut the
    // selection is first handed to copied (the clipboard).
    void Delete(bool cut, QString* copied = nullptr);
    // The selected characters as shown, for the clipboard; empty when there is
    // no selection or the field is read-only.
    QString Copy() const;
    void Paste(const QString& clipboardText);
    // A typed character; false when it is not one the field takes.
    bool TypeChar(QChar c);
    void SpinUp();
    void SpinDown();

    // Editing core: replaces the selection (or inserts at the caret) and
    // returns the new caret position; a refused edit changes nothing and
    // returns the old caret.
    int ReplaceSelection(const QString& insert);
    bool LastEditAccepted() const { return lastEditAccepted_; }

    // Display text rules.
    int FixDecimals(QString& text) const;
    void InsertGroupSeparators(int decimalPosition, QString& text) const;

private:
    QString FormatValue(long double v) const;
    // The display text of v with its own decimals (at least the field's).
    QString ExactText(long double v) const;
    // Shows typed text outside the range without taking it as the value.
    void ShowTypedOutOfRange(const QString& text, int caret);
    bool IsDigitLike(QChar c) const;
    bool IsMinusLike(QChar c) const;
    bool Step(bool up);
    void Changed();

    TEditMode editMode_ = enLongint;
    int sizeDecimal_ = 0;
    bool perzistent_ = true;
    TRoundType roundType_ = RoundDefault;
    bool readOnly_ = false;
    bool skipZero_ = false;
    bool keyUpDown_ = true;
    bool overflow_ = false;
    bool groupDigits_ = true;
    long double value_ = 1;
    long double max_ = LongintMax;
    long double min_ = LongintMin;
    QString text_ = "1";
    QChar decimal_ = ',';
    QChar group_ = ' ';
    int caret_ = 2;
    int anchor_ = 2;
    bool lastEditAccepted_ = false;
    bool typedOutOfRange_ = false;
};
