/*
 * Keeps a number and its editable display text in step. Values set by the program, pasted or
 * stepped go through ApplyValue, which rounds, checks range and owner, then rebuilds the text.
 * Typed characters and deletions go the other way: ReplaceSelection edits the text and reads the
 * value back from it. Both paths call Changed after value, text and caret are settled. When a
 * typed number lies outside the range, text_ and value_ deliberately part and typedOutOfRange_
 * marks it.
 */
#include "library/ui/EdNumModel.h"

#include "library/Fce32.h"
#include "library/FloatFce.h"
#include <charconv>
#include <cmath>

namespace {

constexpr QChar Minus('-');
// Stand-ins that mark the caret's character while the text is rebuilt.
constexpr QChar DigitMark('N');
constexpr QChar DecimalMark('S');
constexpr QChar MinusMark('M');

bool IsPlaceholder(QChar c)
{
    return c == DigitMark || c == DecimalMark || c == MinusMark;
}

// RoundUp and RoundDown work on the magnitude: without decimals, -2.1 becomes -3 under RoundUp and
// -2 under RoundDown.
TRoundMode ModeOf(TRoundType t)
{
    switch (t) {
    case RoundUp: return rmAwayFromZero;
    case RoundDown: return rmTowardZero;
    default: return rmHalfAwayFromZero;
    }
}

} // namespace

TEdNumModel::TEdNumModel() = default;

void TEdNumModel::SetSeparators(QChar decimal, QChar group)
{
    auto unusable = [](QChar c, QChar other) { return c.isDigit() || IsPlaceholder(c) || c == Minus || c == other; };
    if (unusable(group, decimal))
        group = ' ';
    if (unusable(decimal, group))
        decimal = ',';
    // The text shown so far follows the new characters.
    QString t = text_;
    // One pass over the old characters survives a swap of the two. From "1.234,5" to "1,234.5",
    // two replaces in a row would merge them into one character.
    for (QChar& c : t) {
        if (c == decimal_)
            c = decimal;
        else if (c == group_)
            c = group;
    }
    decimal_ = decimal;
    group_ = group;
    text_ = t;
}

// Drops the decimals toward zero and keeps the low 32 bits, so a larger extended value wraps:
// 4294967297.9 gives 1.
std::int32_t TEdNumModel::GetAsInteger() const
{
    const std::int64_t whole = std::int64_t(std::trunc(value_));
    return std::int32_t(std::uint32_t(std::uint64_t(whole)));
}

std::string TEdNumModel::FloatToDotText(long double v)
{
    std::string s = FloatToStrFSep(ffFixed, 18, 18, v, '.');
    // Only a text with a dot is trimmed, "12.500" to "12.5"; without this test "100" would shrink
    // to "1".
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

bool TEdNumModel::ParseDotText(const std::string& text, long double& value)
{
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ')
        ++b;
    while (e > b && text[e - 1] == ' ')
        --e;
    if (b < e && text[b] == '+')
        ++b;
    if (b >= e)
        return false;
    long double v = 0;
    // from_chars ignores the locale and takes no leading plus, hence the skip above. It stops at
    // the first character it cannot use, so the pointer test is what rejects "12x" or "1.2.3".
    const auto r = std::from_chars(text.data() + b, text.data() + e, v, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != text.data() + e)
        return false;
    value = v;
    return true;
}

QString TEdNumModel::FormatValue(long double v) const
{
    std::string s = FloatToStrFSep(ffFixed, 18, sizeDecimal_, v, '.');
    if (s.size() > std::size_t(MaxTextLength))
        s.resize(std::size_t(MaxTextLength));
    QString t = QString::fromStdString(s);
    t.replace('.', decimal_);
    return t;
}

// Stores nothing. The range comes first, so from here the owner is asked only about numbers inside
// it, and not at all when v equals the present value.
int TEdNumModel::CheckValue(long double v)
{
    if (v > max_)
        return EdNumResult::AboveMaximum;
    if (v < min_)
        return EdNumResult::BelowMinimum;
    if (OnEdNumChange && v != value_) {
        bool accept = true;
        OnEdNumChange(value_, v, accept);
        if (!accept)
            return EdNumResult::Refused;
    }
    return EdNumResult::Done;
}

// Every refusal returns before a member is written, so text, value and caret stay as they were.
int TEdNumModel::ApplyValue(long double v)
{
    if (std::isnan(v))
        return EdNumResult::NotANumber;
    if (std::isinf(v))
        return v > 0 ? EdNumResult::PlusInfinity : EdNumResult::MinusInfinity;
    long double rounded = 0;
    try {
        rounded = RoundExtended(ModeOf(roundType_), sizeDecimal_, v);
    } catch (...) {
        return EdNumResult::NotANumber;
    }
    if (std::isnan(rounded))
        return EdNumResult::NotANumber;
    if (rounded == 0)
        rounded = 0;   // a negative value rounded to zero shows no minus
    QString text = FormatValue(rounded);
    // Typed text outside the range gives way to the value set.
    if (rounded == value_ && !typedOutOfRange_)
        return EdNumResult::Done;
    // Equal at this point means that out-of-range text is on show: the text is rebuilt from the
    // kept value without asking the owner or raising OnChange.
    const bool changes = rounded != value_;
    if (changes) {
        const int code = CheckValue(rounded);
        if (code != EdNumResult::Done)
            return code;
    }
    const int p = FixDecimals(text);
    InsertGroupSeparators(p, text);
    text_ = text;
    value_ = rounded;
    typedOutOfRange_ = false;
    caret_ = anchor_ = int(text_.size()) + 1;
    if (changes)
        Changed();
    return EdNumResult::Done;
}

QString TEdNumModel::ExactText(long double v) const
{
    // As many decimals as the value has (to 18 digits), never fewer than the field's.
    const std::string exact = FloatToDotText(v);
    const std::size_t dot = exact.find('.');
    // With two decimals in the field, 1.2345 has six characters and its dot at index 1, so 6 - 1 -
    // 1 = 4 decimals are shown. FixDecimals would cut them back, so the longer path below leaves
    // it out.
    const int decimals = std::max(sizeDecimal_, dot == std::string::npos ? 0 : int(exact.size() - dot - 1));
    if (decimals == sizeDecimal_) {
        QString text = FormatValue(v);
        const int p = FixDecimals(text);
        InsertGroupSeparators(p, text);
        return text;
    }
    std::string s = FloatToStrFSep(ffFixed, 18, decimals, v, '.');
    if (s.size() > std::size_t(MaxTextLength))
        s.resize(std::size_t(MaxTextLength));
    QString text = QString::fromStdString(s);
    text.replace('.', decimal_);
    InsertGroupSeparators(int(text.lastIndexOf(decimal_)) + 1, text);
    return text;
}

int TEdNumModel::LoadValue(long double v)
{
    if (std::isnan(v))
        return EdNumResult::NotANumber;
    if (std::isinf(v))
        return v > 0 ? EdNumResult::PlusInfinity : EdNumResult::MinusInfinity;
    const bool longint = editMode_ == enLongint;
    // Held against the mode's limits, not max_ and min_, so a stored 150 still loads into a field
    // limited to 100.
    if (v > (longint ? LongintMax : ExtendedMax))
        return EdNumResult::AboveMaximum;
    if (v < (longint ? LongintMin : ExtendedMin))
        return EdNumResult::BelowMinimum;
    // An integer field holds whole numbers; a decimal one keeps every decimal
    // the value has, also more than the field takes.
    long double shown = v;
    if (longint) {
        try {
            shown = RoundExtended(ModeOf(roundType_), 0, v);
        } catch (...) {
            return EdNumResult::NotANumber;
        }
    }
    if (std::isnan(shown))
        return EdNumResult::NotANumber;
    if (shown == 0)
        shown = 0;   // no minus on zero
    const bool changes = shown != value_;
    if (changes && OnEdNumChange) {
        bool accept = true;
        OnEdNumChange(value_, shown, accept);
        if (!accept)
            return EdNumResult::Refused;
    }
    text_ = ExactText(shown);
    value_ = shown;
    typedOutOfRange_ = false;
    caret_ = anchor_ = int(text_.size()) + 1;
    if (changes)
        Changed();
    return EdNumResult::Done;
}

int TEdNumModel::SetRange(long double minimum, long double maximum)
{
    const bool longint = editMode_ == enLongint;
    if (maximum > (longint ? LongintMax : ExtendedMax))
        return EdNumResult::MaxBeyondLimit;
    if (minimum < (longint ? LongintMin : ExtendedMin))
        return EdNumResult::MinBeyondLimit;
    if (minimum > maximum)
        return EdNumResult::BoundsCrossed;
    // Written only after all three tests, so a refused call keeps both old bounds.
    min_ = minimum;
    max_ = maximum;
    return EdNumResult::Done;
}

// Changes only the display: value_ stays and no handler is called. The edit still counts as
// accepted because the typed text remains in the field.
void TEdNumModel::ShowTypedOutOfRange(const QString& text, int caret)
{
    text_ = text;
    typedOutOfRange_ = true;
    caret_ = anchor_ = std::clamp(caret, 1, int(text_.size()) + 1);
    lastEditAccepted_ = true;
}

void TEdNumModel::Changed()
{
    if (OnChange)
        OnChange();
}

// An empty text means 0 and passes the same checks as any number; a text that does not parse
// leaves the field as it is.
void TEdNumModel::SetValuStr(const std::string& text)
{
    if (text.empty()) {
        ApplyValue(0);
        return;
    }
    long double v = 0;
    if (ParseDotText(text, v))
        ApplyValue(v);
}

// The present value must stay inside: at 50, a maximum of 40 gives AboveMaximum. Asking for the
// bound already set succeeds before any test.
int TEdNumModel::SetMaxValue(long double v)
{
    const long double limit = editMode_ == enLongint ? LongintMax : ExtendedMax;
    if (v == max_)
        return EdNumResult::Done;
    if (v > limit)
        return EdNumResult::MaxBeyondLimit;
    if (v < min_)
        return EdNumResult::BoundsCrossed;
    if (v < value_)
        return EdNumResult::AboveMaximum;
    max_ = v;
    return EdNumResult::Done;
}

// Mirror of SetMaxValue. The order of the two calls matters: going from 0..10 to 20..30, a minimum
// of 20 counts as crossed while the maximum is still 10. SetRange takes both at once.
int TEdNumModel::SetMinValue(long double v)
{
    const long double limit = editMode_ == enLongint ? LongintMin : ExtendedMin;
    if (v == min_)
        return EdNumResult::Done;
    if (v < limit)
        return EdNumResult::MinBeyondLimit;
    if (v > max_)
        return EdNumResult::BoundsCrossed;
    if (v > value_)
        return EdNumResult::BelowMinimum;
    min_ = v;
    return EdNumResult::Done;
}

void TEdNumModel::SetMaxRangeStr(const std::string& text)
{
    if (text.empty()) {
        SetMaxValue(editMode_ == enExtended ? ExtendedMax : LongintMax);
        return;
    }
    long double v = 0;
    if (ParseDotText(text, v))
        SetMaxValue(v);
}

void TEdNumModel::SetMinRangeStr(const std::string& text)
{
    if (text.empty()) {
        SetMinValue(editMode_ == enExtended ? ExtendedMin : LongintMin);
        return;
    }
    long double v = 0;
    if (ParseDotText(text, v))
        SetMinValue(v);
}

// Success resets both bounds to the mode's widest, so a narrower range has to be set after the
// mode.
int TEdNumModel::ChangeEditMode(TEditMode mode)
{
    editMode_ = mode;
    if (mode == enExtended) {
        max_ = ExtendedMax;
        min_ = ExtendedMin;
        return EdNumResult::Done;
    }
    if (value_ > LongintMax)
        return EdNumResult::AboveMaximum;
    if (value_ < LongintMin)
        return EdNumResult::BelowMinimum;
    max_ = LongintMax;
    min_ = LongintMin;
    sizeDecimal_ = 0;
    FixDecimals(text_);
    caret_ = std::min(caret_, int(text_.size()) + 1);
    anchor_ = caret_;
    return EdNumResult::Done;
}

int TEdNumModel::ChangeSizeDecimal(int count)
{
    if (editMode_ == enLongint)
        return EdNumResult::Done;
    if (count > MaxSizeDecimal || count < 0)
        return EdNumResult::TooManyDecimals;
    sizeDecimal_ = count;
    // The text is built again from the rounded value, so that the two agree.
    try {
        // Neither the owner nor OnChange hears of this rounding, for example when 1.26 becomes 1.3
        // at one decimal.
        value_ = RoundExtended(ModeOf(roundType_), sizeDecimal_, value_);
    } catch (...) {
    }
    QString text = FormatValue(value_);
    const int p = FixDecimals(text);
    InsertGroupSeparators(p, text);
    text_ = text;
    typedOutOfRange_ = false;
    caret_ = std::min(caret_, int(text_.size()) + 1);
    anchor_ = caret_;
    return EdNumResult::Done;
}

void TEdNumModel::SetGroupDigits(bool v)
{
    if (v == groupDigits_)
        return;
    groupDigits_ = v;
    QString raw = text_;
    // InsertGroupSeparators only adds characters, so the old ones come out first; with grouping
    // off it adds none.
    raw.remove(group_);
    const int p = FixDecimals(raw);
    InsertGroupSeparators(p, raw);
    text_ = raw;
    caret_ = anchor_ = int(text_.size()) + 1;
}

void TEdNumModel::SetPerzistentDecimal(bool v)
{
    perzistent_ = v;
    QString raw = text_;
    raw.remove(group_);
    const int p = FixDecimals(raw);
    InsertGroupSeparators(p, raw);
    text_ = raw;
    caret_ = std::min(caret_, int(text_.size()) + 1);
    anchor_ = caret_;
}

bool TEdNumModel::IsDigitLike(QChar c) const
{
    return c.isDigit() || c == DigitMark;
}

bool TEdNumModel::IsMinusLike(QChar c) const
{
    return c == Minus || c == MinusMark;
}

// Returns the 1-based position of the decimal character, or length + 1 when there is none, which
// InsertGroupSeparators takes as the end of the whole part. With two decimals, "12,5" is filled to
// "12,50" if decimals are persistent, and "12,567" is cut, not rounded, to "12,56".
int TEdNumModel::FixDecimals(QString& text) const
{
    int p = int(text.size()) + 1;
    for (int i = int(text.size()); i >= 1; --i)
        if (text[i - 1] == decimal_ || text[i - 1] == DecimalMark) {
            p = i;
            break;
        }
    const bool haveDecimal = p <= int(text.size());
    if (sizeDecimal_ > 0) {
        if (!haveDecimal && perzistent_)
            text += decimal_;
        if (p <= int(text.size())) {
            const int decimals = int(text.size()) - p;
            if (decimals < sizeDecimal_ && perzistent_)
                text += QString(sizeDecimal_ - decimals, '0');
            else if (decimals > sizeDecimal_)
                text.truncate(p + sizeDecimal_);
        }
    } else if (haveDecimal) {
        text.truncate(p - 1);
    }
    return p;
}

// Walks from the decimal character to the front. In "1234567,00" the third digit is at position 5
// and the sixth at 2; each gets a separator before it, giving "1 234 567,00". An insert shifts
// only characters already passed, so i stays valid. The test of the preceding character keeps a
// separator from following a minus.
void TEdNumModel::InsertGroupSeparators(int decimalPosition, QString& text) const
{
    if (!groupDigits_)
        return;
    int digits = 0;
    for (int i = std::min(decimalPosition, int(text.size()) + 1) - 1; i >= 1; --i) {
        if (!IsDigitLike(text[i - 1]))
            continue;
        ++digits;
        if (digits % 3 == 0 && i >= 2 && IsDigitLike(text[i - 2]))
            text.insert(i - 1, group_);
    }
}

QString TEdNumModel::SelectedText() const
{
    return text_.mid(SelStart() - 1, SelEnd() - SelStart());
}

void TEdNumModel::SetCaret(int position, bool extend)
{
    // Clamping here lets the arrow keys pass caret_ - 1 or caret_ + 1 without testing the ends.
    caret_ = std::clamp(position, 1, int(text_.size()) + 1);
    if (!extend)
        anchor_ = caret_;
}

void TEdNumModel::SelectAll()
{
    anchor_ = 1;
    caret_ = int(text_.size()) + 1;
}

void TEdNumModel::FocusIn(bool fromKeyboard)
{
    if (fromKeyboard) {
        if (!readOnly_)
            SelectAll();
        else
            SetCaret(int(text_.size()) + 1);
    }
}

void TEdNumModel::KeyLeft(bool shift)
{
    SetCaret(caret_ - 1, shift);
}

void TEdNumModel::KeyRight(bool shift)
{
    SetCaret(caret_ + 1, shift);
}

void TEdNumModel::KeyHome(bool shift)
{
    SetCaret(1, shift);
}

void TEdNumModel::KeyEnd(bool shift)
{
    SetCaret(int(text_.size()) + 1, shift);
}

void TEdNumModel::KeyUp()
{
    if (keyUpDown_)
        SpinUp();
}

void TEdNumModel::KeyDown()
{
    if (keyUpDown_)
        SpinDown();
}

// Rebuilds the whole text, since an edit can move decimals, sign and groups. A placeholder for the
// character before the edit lets the caret be found again. Typing 5 behind "1 234" goes through
// "123N", "1234N" and "12 34N" to "12 345" with the caret at 7. value_ is written only after the
// new number has passed the checks.
int TEdNumModel::ReplaceSelection(const QString& insert)
{
    lastEditAccepted_ = false;
    QString text = text_;
    const int selStart = SelStart();
    const int selEnd = SelEnd();

    // 1. Mark the character before the selection (the one before a group character).
    int marked = selStart - 1;
    if (marked >= 1 && text[marked - 1] == group_)
        --marked;
    QChar markedChar;
    if (marked >= 1) {
        markedChar = text[marked - 1];
        text[marked - 1] = markedChar == decimal_ ? DecimalMark : (IsMinusLike(markedChar) ? MinusMark : DigitMark);
    } else {
        marked = 0;
    }

    // 2. The raw text: no group characters, no selected characters (a selected
    // decimal character stays while the decimals are persistent).
    QString raw;
    int insertAt = 0;
    for (int i = 1; i <= int(text.size()); ++i) {
        const QChar c = text[i - 1];
        if (c == group_)
            continue;
        const bool selected = i >= selStart && i < selEnd;
        // With "12,00" fully selected only the comma stays; typing 5 gives "5," and step 4 fills
        // it to "5,00".
        if (selected && !(c == decimal_ && perzistent_))
            continue;
        raw += c;
        if (i == marked)
            insertAt = int(raw.size());
    }

    // 3. Insert, with the placeholder moving to the last inserted character.
    bool tracking = marked > 0;
    if (!insert.isEmpty()) {
        // The old mark gets its character back before the last inserted character becomes the
        // mark, so raw holds one mark at most.
        if (marked > 0)
            raw[insertAt - 1] = markedChar;
        QString ins = insert;
        const QChar last = ins.back();
        ins.back() = last == decimal_ ? DecimalMark : (IsMinusLike(last) ? MinusMark : DigitMark);
        markedChar = last;
        raw.insert(insertAt, ins);
        tracking = true;
    }

    // 4. Decimals and groups.
    FixDecimals(raw);

    // 6. One minus at most, and in front.
    int minusCount = 0;
    bool markIsMinus = false;
    QString unsigned_;
    for (QChar c : raw) {
        if (IsMinusLike(c)) {
            ++minusCount;
            markIsMinus = markIsMinus || c == MinusMark;
        } else {
            unsigned_ += c;
        }
    }
    // A minus typed behind "5" moves to the front, and one typed into "-5" merges with the sign
    // already there. The mark wins over the plain minus, so the caret lands right behind the sign.
    if (minusCount > 0)
        raw = (markIsMinus ? QString(MinusMark) : QString(Minus)) + unsigned_;
    // Searched again because dropping a second minus moves the decimal character to the left.
    int p = int(raw.size()) + 1;
    for (int i = int(raw.size()); i >= 1; --i)
        if (raw[i - 1] == decimal_ || raw[i - 1] == DecimalMark) {
            p = i;
            break;
        }
    InsertGroupSeparators(p, raw);

    // 5. The caret goes behind the placeholder, which gets its character back.
    int newCaret = 1;
    const int markAt = [&] {
        for (int i = 0; i < int(raw.size()); ++i)
            if (IsPlaceholder(raw[i]))
                return i;
        return -1;
    }();
    if (markAt >= 0) {
        raw[markAt] = markedChar;
        // markAt is 0-based and the caret 1-based, so the place behind the mark is markAt + 2.
        newCaret = markAt + 2;
    } else if (tracking) {
        // FixDecimals cut the mark off: a digit typed behind "1,23" with two decimals is dropped
        // and the caret stays at the end.
        newCaret = int(raw.size()) + 1;
    }

    // 7. The result must be a number the range and the owner accept.
    if (raw.size() > MaxTextLength)
        return caret_;
    QString number = raw;
    number.remove(group_);
    number.replace(decimal_, '.');
    long double v = 0;
    // An emptied field or a lone minus counts as 0, which must still pass range and owner.
    if (number.isEmpty() || number == "-") {
        v = 0;
    } else {
        const std::string s = number.toStdString();
        if (!ParseDotText(s, v) || s.front() == '+' || s.front() == ' ')
            return caret_;
    }
    const int check = CheckValue(v);
    // With a maximum of 100, a 0 typed behind "50" shows "500" while value_ stays 50.
    if (check == EdNumResult::AboveMaximum || check == EdNumResult::BelowMinimum) {
        // Shown as typed, not cut to what the range lets through: the field
        // says so and the value waits for a number in range.
        ShowTypedOutOfRange(raw, newCaret);
        // caret_ is already the new position here; at the other early returns it is still the old
        // one.
        return caret_;
    }
    if (check != EdNumResult::Done)
        return caret_;

    // 8. Accepted.
    text_ = raw;
    value_ = v;
    typedOutOfRange_ = false;
    caret_ = anchor_ = std::clamp(newCaret, 1, int(text_.size()) + 1);
    lastEditAccepted_ = true;
    Changed();
    return caret_;
}

void TEdNumModel::Backspace()
{
    if (readOnly_)
        return;
    if (!HasSelection()) {
        if (caret_ <= 1)
            return;
        const QChar before = text_[caret_ - 2];
        // Group characters belong to the layout and a persistent decimal character would be kept
        // anyway, so the caret only steps over them.
        if (before == group_ || (before == decimal_ && perzistent_)) {
            KeyLeft(false);
            return;
        }
        // Selects one character for ReplaceSelection to remove. If the edit is refused, the old
        // caret comes back and SetCaret drops this selection again.
        anchor_ = caret_ - 1;
    }
    SetCaret(ReplaceSelection(QString()));
}

// With cut but no selection, the next character is deleted and copied stays untouched.
void TEdNumModel::Delete(bool cut, QString* copied)
{
    if (readOnly_)
        return;
    if (!HasSelection()) {
        if (caret_ > int(text_.size()))
            return;
        const QChar after = text_[caret_ - 1];
        if (after == group_ || (after == decimal_ && perzistent_)) {
            KeyRight(false);
            return;
        }
        anchor_ = caret_ + 1;
    } else if (cut && copied) {
        *copied = SelectedText();
    }
    SetCaret(ReplaceSelection(QString()));
}

QString TEdNumModel::Copy() const
{
    if (readOnly_ || !HasSelection())
        return {};
    return SelectedText();
}

// Replaces the whole value, not just the selection, and rounds where typed decimals are cut. Group
// characters and other text are dropped: with a comma as decimal, "1.234,50 EUR" becomes 1234.50.
void TEdNumModel::Paste(const QString& clipboardText)
{
    if (readOnly_)
        return;
    std::string number;
    bool negative = false;
    bool digitSeen = false;
    for (QChar c : clipboardText) {
        if (c.isDigit() && c.unicode() < 128) {
            number += char(c.unicode());
            digitSeen = true;
        } else if (c == decimal_) {
            number += '.';
        } else if (!digitSeen && (c == Minus || c == QChar(0x2212))) {
            // A minus in front of the number is its sign.
            negative = true;
        }
    }
    if (negative && digitSeen)
        number.insert(number.begin(), '-');
    if (number.empty()) {
        ApplyValue(0);
        return;
    }
    long double v = 0;
    if (!ParseDotText(number, v))
        return;
    const int code = ApplyValue(v);
    if (code != EdNumResult::AboveMaximum && code != EdNumResult::BelowMinimum)
        return;
    // A pasted number outside the range is shown as pasted, like a typed one.
    long double rounded = v;
    // ApplyValue refused without handing back its rounded number, so it is worked out again for
    // the display.
    try {
        rounded = RoundExtended(ModeOf(roundType_), sizeDecimal_, v);
    } catch (...) {
    }
    QString text = FormatValue(rounded);
    const int p = FixDecimals(text);
    InsertGroupSeparators(p, text);
    if (text.size() <= MaxTextLength)
        ShowTypedOutOfRange(text, int(text.size()) + 1);
}

// True means that the key belongs to the field, not that the text changed: a read-only field or a
// refused edit returns true as well.
bool TEdNumModel::TypeChar(QChar c)
{
    const bool decimalLike = c == ',' || c == '.' || c == decimal_;
    if (!(c.isDigit() && c.unicode() < 128) && c != '+' && c != Minus && !decimalLike)
        return false;
    if (readOnly_)
        return true;
    if (c == Minus) {
        if (text_.isEmpty())
            return true;
        int newCaret = ReplaceSelection(QString(Minus));
        // After an accepted edit the text already starts with a minus and this is skipped. While
        // out-of-range text is on show, value_ is not the number in text_, so its sign is left
        // alone.
        if (!typedOutOfRange_ && !text_.startsWith(Minus) && CheckValue(-value_) == EdNumResult::Done) {
            text_.prepend(Minus);
            value_ = -value_;
            newCaret = caret_ + 1;
            Changed();
        }
        SetCaret(newCaret);
        return true;
    }
    // A plus is never put into the text; it only takes away a leading minus.
    if (c == '+') {
        if (text_.isEmpty())
            return true;
        if (HasSelection())
            ReplaceSelection(QString());
        SetCaret(1);
        if (!typedOutOfRange_ && text_.startsWith(Minus) && CheckValue(-value_) == EdNumResult::Done) {
            text_.remove(0, 1);
            value_ = -value_;
            Changed();
        }
        SetCaret(1);
        return true;
    }
    if (decimalLike) {
        if (sizeDecimal_ == 0)
            return true;
        // A second decimal character is not inserted. The caret jumps behind the existing one, in
        // "12,50" to position 4, before the 5.
        const int at = int(text_.lastIndexOf(decimal_));
        if (at >= 0) {
            SetCaret(at + 2);
            return true;
        }
        SetCaret(ReplaceSelection(QString(decimal_)));
        return true;
    }
    if (!HasSelection() && caret_ == 1 && text_.startsWith(Minus))
        SetCaret(2);
    SetCaret(ReplaceSelection(QString(c)));
    return true;
}

bool TEdNumModel::Step(bool up)
{
    const long double before = value_;
    const long double bound = up ? max_ : min_;
    const long double other = up ? min_ : max_;
    const long double next = up ? value_ + 1 : value_ - 1;
    if (overflow_) {
        // In a range of 1 to 10, a step up from 10 goes to 1 and a step down from 1 goes to 10.
        ApplyValue(value_ == bound ? other : next);
    } else {
        // Where the range ends at a skipped zero there is nothing beyond to land on, so in 0 to 10
        // a step down from 1 stays at 1.
        if (skipZero_ && bound == 0 && next == 0)
            return false;
        if (up ? max_ > value_ : min_ < value_)
            ApplyValue(next);
    }
    // Comparing values makes a refusal by range or owner read as no move, which ends the loops in
    // SpinUp and SpinDown.
    return value_ != before;
}

void TEdNumModel::SpinUp()
{
    if (readOnly_)
        return;
    // Stepping over zero takes one more step; a step that changes nothing (a
    // range of only zero, or an owner that refuses) ends it, so at most one
    // walk over the range is made.
    bool moved = Step(true);
    // With overflow and a range of 0 to 5, up from 5 lands on 0 and then goes on to 1. The stop at
    // zero is a full change, so both handlers see it.
    for (int guard = 0; skipZero_ && moved && value_ == 0 && guard < 2; ++guard)
        moved = Step(true);
}

void TEdNumModel::SpinDown()
{
    if (readOnly_)
        return;
    bool moved = Step(false);
    // Mirror of SpinUp: from 1 in a range of -5 to 5, the value passes 0 and ends at -1.
    for (int guard = 0; skipZero_ && moved && value_ == 0 && guard < 2; ++guard)
        moved = Step(false);
}
