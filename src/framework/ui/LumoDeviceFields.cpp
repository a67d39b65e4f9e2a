/*
 * Builds and fills the controls that device dialogs share: port and speed lists, number edits,
 * rounding fields and the folder choice. A setting that the offered items lack is added to the
 * list or, as stored text, to the box itself, so that it survives OK. Amounts travel as whole
 * ten-thousandths, turned into the field's number by ShowScaled and back by ScaledValue. Controls
 * are created without a parent and get their owner from the layout they join.
 */
#include "framework/ui/LumoDeviceFields.h"

#include "framework/ui/LumoDialogSupport.h"
#include "framework/ui/LumoNumEdit.h"
#include "platform/SerialPortName.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>
#include <climits>
#include <cmath>


void FillComPorts(TLumoTextList& list, int count)
{
    list.clear();
    for (int port = 1; port <= count; ++port)
        list.push_back({platform::PortNameOfNumber(port), port, nullptr});
}

std::vector<std::string> ComPortNames(const std::string& current, int count)
{
    std::vector<std::string> names;
    for (int port = 1; port <= count; ++port)
        names.push_back(platform::PortNameOfNumber(port));
    if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end())
        names.insert(names.begin(), current);
    return names;
}

void FillComPortSpeeds(TLumoTextList& list, std::span<const std::uint8_t> ordinals)
{
    list.clear();
    for (const std::uint8_t ordinal : ordinals)
        list.push_back({std::to_string(platform::BaudRateOfOrdinal(ordinal)), ordinal, nullptr});
}

void FillComPorts(TLumoTextList& list, int current, int count)
{
    FillComPorts(list, count);
    // With 255 offered ports, a current port of 300 becomes entry 0 and port 1 moves to entry 1,
    // so an entry has to be found by its code, not by its place.
    if (ListIndexOfCode(current, list) < 0)
        list.insert(list.begin(), {platform::PortNameOfNumber(current), current, nullptr});
}

void FillComPortSpeeds(TLumoTextList& list, std::span<const std::uint8_t> ordinals, std::uint8_t current)
{
    FillComPortSpeeds(list, ordinals);
    std::uint8_t back = 0;
    const std::int32_t baud = platform::BaudRateOfOrdinal(current);
    // An ordinal counts as a rate only when its baud rate maps back to the same ordinal; one that
    // comes back as another ordinal, or not at all, adds nothing.
    if (ListIndexOfCode(current, list) < 0 && platform::OrdinalOfBaudRate(baud, back) && back == current)
        list.insert(list.begin(), {std::to_string(baud), current, nullptr});
}

namespace {
// Marks the box's item that stands for a stored text.
constexpr int StoredChoiceRole = Qt::UserRole + 7;
}  // namespace

void ShowStoredChoice(QComboBox& box, const TLumoStoredChoices& kept, const std::string& key)
{
    const QSignalBlocker blocked(&box);
    // Drops the extra item of an earlier call, so repeated calls do not pile them up. Going from
    // the end keeps the indexes still to be visited valid, as removeItem shifts later items down.
    for (int i = box.count() - 1; i >= 0; --i)
        if (box.itemData(i, StoredChoiceRole).toBool())
            box.removeItem(i);
    const TLumoStoredChoices::TChoice* stored = kept.Find(key);
    if (!stored || stored->released)
        return;
    box.addItem(QString::fromStdString(stored->text));
    box.setItemData(box.count() - 1, true, StoredChoiceRole);
    box.setCurrentIndex(box.count() - 1);
}

bool IsStoredChoice(const QComboBox& box, TLumoStoredChoices& kept, const std::string& key)
{
    const bool stored = box.currentIndex() >= 0 && box.itemData(box.currentIndex(), StoredChoiceRole).toBool();
    kept.Choose(key, stored);
    // True also promises that Find gives an entry, which TakeStoredChoice dereferences without a
    // check of its own. A box with no current item counts as a list choice.
    return stored && kept.Find(key);
}

void ShowListChoosing(QComboBox& box, const TLumoTextList& list, int code)
{
    // ShowTextList holds the signals only while it runs, so setCurrentIndex needs this hold. The
    // refill also drops an extra item set by ShowStoredChoice, which has to be called again
    // afterwards.
    const QSignalBlocker blocked(&box);
    ShowTextList(box, list);
    box.setCurrentIndex(IndexOfCodeOrFirst(code, list));
}

int IndexOfCodeOrFirst(int code, const TLumoTextList& list)
{
    const int index = ListIndexOfCode(code, list);
    return index >= 0 ? index : (list.empty() ? -1 : 0);
}

TEdNum* NewDecimalEdit(int decimals, bool nonNegative)
{
    auto* edit = new TEdNum;
    edit->SetxEditMode(enExtended);
    edit->SetxSizeDecimal(decimals);
    edit->SetxPerzistentDecimal(true);
    if (nonNegative)
        edit->SetxMinRangeStr("0");
    return edit;
}

TEdNum* NewIntegerEdit(int minimum)
{
    auto* edit = new TEdNum;
    // The field refuses a minimum above the value it holds.
    edit->SetAsInteger(minimum);
    SetNumEditRange(*edit, minimum, INT32_MAX);
    return edit;
}

TEdNum* NewWaitEdit()
{
    auto* edit = NewIntegerEdit(0);
    SetNumEditRange(*edit, 0, MaxWaitMs);
    return edit;
}

void ShowScaled(TEdNum& edit, std::int64_t raw)
{
    edit.LoadValue(static_cast<long double>(raw) / 10000.0L);
}

std::int64_t ScaledValue(const TEdNum& edit)
{
    // Rounds instead of cutting off: 12.35 may be held as slightly less, and truncation would then
    // give 123499 instead of 123500.
    return std::llround(edit.GetValue() * 10000.0L);
}

// Each blocker restores its control's former state when this object is destroyed, so the object
// must stay in scope until the dialog is filled.
TSignalsBlocked::TSignalsBlocked(const std::vector<QObject*>& controls)
{
    blockers_.reserve(controls.size());
    for (QObject* control : controls)
        blockers_.emplace_back(control);
}

std::vector<QObject*> TRoundEdits::Controls() const
{
    // The box is left out: it holds no value, and it is null for fields made by AddRoundFields.
    return {minimal, upBorder, include};
}

namespace {

TRoundEdits BuildRoundFields(QFormLayout& form, const QString& prefix)
{
    TRoundEdits edits;
    edits.minimal = NewDecimalEdit(2, true);
    edits.minimal->setObjectName(QStringLiteral("en%1Minimal").arg(prefix));
    edits.upBorder = NewDecimalEdit(3, true);
    edits.upBorder->setObjectName(QStringLiteral("en%1UpBorder").arg(prefix));
    edits.include = new QCheckBox(QStringLiteral("včetně"));
    edits.include->setObjectName(QStringLiteral("chb%1UpBorderInclude").arg(prefix));
    form.addRow(QStringLiteral("minimální nenulová hodnota"), edits.minimal);
    auto* row = new QHBoxLayout;
    row->addWidget(edits.upBorder);
    row->addWidget(edits.include);
    form.addRow(QStringLiteral("hranice zaokrouhlení nahoru"), row);
    return edits;
}

}  // namespace

TRoundEdits AddRoundGroup(QBoxLayout& layout, const QString& caption, const QString& prefix)
{
    auto* box = new QGroupBox(caption);
    auto* form = new QFormLayout(box);
    TRoundEdits edits = BuildRoundFields(*form, prefix);
    edits.box = box;
    layout.addWidget(box);
    return edits;
}

TRoundEdits AddRoundFields(QWidget& page, const QString& prefix)
{
    // The page must not have a layout yet, since Qt installs only one per widget.
    auto* form = new QFormLayout(&page);
    return BuildRoundFields(*form, prefix);
}

void OnRoundChange(const TRoundEdits& edits, QObject* context, std::function<void(Currency)> minimal,
                   std::function<void(Currency)> upBorder, std::function<void(bool)> include)
{
    // The handlers capture the control pointers, not edits, which may be a passing local of the
    // caller. With 0.05 in the minimal field its handler gets raw 500.
    TEdNum* minimalEdit = edits.minimal;
    TEdNum* upBorderEdit = edits.upBorder;
    OnNumEditChange(*minimalEdit, context,
                    [minimalEdit, minimal] { minimal(Currency::fromRaw(ScaledValue(*minimalEdit))); });
    OnNumEditChange(*upBorderEdit, context,
                    [upBorderEdit, upBorder] { upBorder(Currency::fromRaw(ScaledValue(*upBorderEdit))); });
    QObject::connect(edits.include, &QCheckBox::toggled, context, [include](bool on) { include(on); });
}

TFolderChooser SystemFolderChooser(QWidget* parent)
{
    // The function keeps the bare parent pointer, so it must not be called after the parent is
    // gone. Cancelling gives an empty string.
    return [parent](const std::string& caption, const std::string& startFolder) {
        // A start that is no folder would stand in the browser's name field.
        const QString start = QString::fromStdString(startFolder);
        return QFileDialog::getExistingDirectory(parent, QString::fromStdString(caption),
                                                 QFileInfo(start).isDir() ? start : QString())
            .toStdString();
    };
}

namespace {

// Watches one widget for double clicks; a child of it, freed with it.
class TDoubleClickWatch : public QObject {
public:
    TDoubleClickWatch(QWidget& widget, std::function<void()> action) : QObject(&widget), action_(std::move(action))
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && action_)
            action_();
        // The base filter returns false, so the widget handles the double click itself, after the
        // action has finished.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

}  // namespace

void OnDoubleClick(QWidget& widget, std::function<void()> action)
{
    new TDoubleClickWatch(widget, std::move(action));
}

void ChooseFolderInto(QLineEdit& field, const TFolderChooser& choose)
{
    const std::string text = field.text().toStdString();
    std::string folder = choose(text, text);
    if (folder.empty())
        return;
    // A chosen C:/data becomes C:/data/, while a root such as C:/ already ends in the slash and
    // stays.
    if (folder.back() != '/')
        folder += '/';
    field.setText(QString::fromStdString(folder));
}
