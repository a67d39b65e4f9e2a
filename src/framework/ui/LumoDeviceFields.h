#pragma once
// The fields every device dialog builds the same way: the serial port and
// speed lists, decimal and integer edits that show a currency value in
// ten-thousandths, the rounding group of three fields, the folder chooser,
// and the signal hold while a dialog fills its controls.
#include "framework/LumoHwTypes.h"
#include "framework/LumoStoredChoices.h"
#include "library/ui/Edit.h"
#include "platform/Currency.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QBoxLayout;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QObject;
class QWidget;

// The serial ports every device dialog offers: COM1 to COM255, whatever is
// plugged in (a shop may set up the register before its adapter is there,
// or with the adapter of another till).
inline constexpr int OfferedComPortCount = 255;
// Serial ports COM1 to COM<count>, each holding its number (the dialogs that
// keep a port number).
void FillComPorts(TLumoTextList& list, int count = OfferedComPortCount);
// The same ports by name (the dialogs that keep a port name). A configured
// name that is not among them comes first, so opening and confirming a
// dialog never changes the port the configuration names.
std::vector<std::string> ComPortNames(const std::string& current = {}, int count = OfferedComPortCount);
// The speeds a device takes, as their baud rates, each holding its rate ordinal.
void FillComPortSpeeds(TLumoTextList& list, std::span<const std::uint8_t> ordinals);
// What a list offers when the configuration holds an item it lacks (a port
// number beyond COM255, a speed the device does not take): that item first,
// then the offered ones, so that the dialog shows the setting as it is and
// OK stores it back until the user chooses another. A speed ordinal of no
// rate is nothing to keep: the first offered stands for it, as before.
void FillComPorts(TLumoTextList& list, int current, int count);
void FillComPortSpeeds(TLumoTextList& list, std::span<const std::uint8_t> ordinals, std::uint8_t current);
// An enumerated setting whose stored text the list lacks (an item of a newer
// program, a code beyond the table): the box shows that text as an extra
// last item and chooses it, so that OK stores it back until the user chooses
// another. Call after the box shows its list and current item; nothing when
// the instance keeps no such text for `key`.
void ShowStoredChoice(QComboBox& box, const TLumoStoredChoices& kept, const std::string& key);
// The user's choice in such a box: true when it is the stored text (kept
// again, `value` back to the item it runs as); false for an item of the list
// (the stored text is let go and the caller takes the item).
bool IsStoredChoice(const QComboBox& box, TLumoStoredChoices& kept, const std::string& key);
template <class Value>
bool TakeStoredChoice(const QComboBox& box, TLumoStoredChoices& kept, const std::string& key, Value& value)
{
    if (!IsStoredChoice(box, kept, key))
        return false;
    value = static_cast<Value>(kept.Find(key)->value);
    return true;
}

// Puts the list into the box (again) and chooses the item of `code` (the
// first when none holds it), without the box's change signals.
void ShowListChoosing(QComboBox& box, const TLumoTextList& list, int code);
// The entry of the code, else the first entry (-1 for an empty list).
int IndexOfCodeOrFirst(int code, const TLumoTextList& list);

// A decimal field with its decimals; nonNegative: from 0 up.
TEdNum* NewDecimalEdit(int decimals, bool nonNegative);
// An integer field from `minimum` up to the largest 32-bit value.
TEdNum* NewIntegerEdit(int minimum);
// The longest wait (or port idle time) a device dialog takes, in ms: ten
// minutes. Every wait holds the till while it runs; a few digits typed too
// many must not make it wait for days.
inline constexpr std::int32_t MaxWaitMs = 600000;
// A field of milliseconds to wait: 0 to MaxWaitMs.
TEdNum* NewWaitEdit();
// Currency in ten-thousandths as the field shows it (a stored value as it is,
// see SetNumEditValue), and back; an edited value has the field's decimals.
void ShowScaled(TEdNum& edit, std::int64_t raw);
std::int64_t ScaledValue(const TEdNum& edit);

// Holds back the change signals of the controls while a dialog fills them.
class TSignalsBlocked {
public:
    explicit TSignalsBlocked(const std::vector<QObject*>& controls);

private:
    std::vector<QSignalBlocker> blockers_;
};

// The three fields of one rounding: minimal step (2 decimals), upper border
// (3 decimals) and whether the border is included. Object names are
// en<prefix>Minimal, en<prefix>UpBorder and chb<prefix>UpBorderInclude.
struct TRoundEdits {
    QGroupBox* box = nullptr;
    TEdNum* minimal = nullptr;
    TEdNum* upBorder = nullptr;
    QCheckBox* include = nullptr;

    std::vector<QObject*> Controls() const;
};

// A group box with the rounding fields, added to the layout.
TRoundEdits AddRoundGroup(QBoxLayout& layout, const QString& caption, const QString& prefix);
// The same fields on a widget of their own (a dialog page), without a box.
TRoundEdits AddRoundFields(QWidget& page, const QString& prefix);

// Round: anything with `Currency minimal, upBorder; bool upBorderIncl` (a devcfg::TRoundCfg).
template <class Round>
void ShowRound(const TRoundEdits& edits, const Round& round)
{
    ShowScaled(*edits.minimal, round.minimal.raw());
    ShowScaled(*edits.upBorder, round.upBorder.raw());
    edits.include->setChecked(round.upBorderIncl);
}
// Each field's change reaches only its own value of the rounding that
// target() gives (nothing while it gives none).
void OnRoundChange(const TRoundEdits& edits, QObject* context, std::function<void(Currency)> minimal,
                   std::function<void(Currency)> upBorder, std::function<void(bool)> include);
template <class Round>
void BindRound(const TRoundEdits& edits, QObject* context, std::function<Round*()> target)
{
    OnRoundChange(
        edits, context,
        [target](Currency v) {
            if (Round* r = target())
                r->minimal = v;
        },
        [target](Currency v) {
            if (Round* r = target())
                r->upBorder = v;
        },
        [target](bool v) {
            if (Round* r = target())
                r->upBorderIncl = v;
        });
}

// The platform's folder choice (caption, start folder) -> folder or empty;
// a dialog keeps one as a member that tests replace. The browser opens on
// the start folder when it exists, else where the system opens it; the
// caption is only its title.
using TFolderChooser = std::function<std::string(const std::string& caption, const std::string& startFolder)>;
TFolderChooser SystemFolderChooser(QWidget* parent);
// Asks for a folder (the field's text as the caption and the start) and
// puts it, with a trailing "/", into the field; nothing when none was chosen.
void ChooseFolderInto(QLineEdit& field, const TFolderChooser& choose);
// Runs action on every double click on the widget (a path edit that opens
// the folder browser like its "···" button); the widget keeps its own
// handling of the click.
void OnDoubleClick(QWidget& widget, std::function<void()> action);
