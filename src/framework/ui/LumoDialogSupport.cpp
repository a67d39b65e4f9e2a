/*
 * Runs modal dialogs through one replaceable runner and gives lists and edits their shared display
 * rules. ExecModal uses the runner installed by SetModalRunner and falls back to the dialog's own
 * exec when there is none. TScriptedModalRunner installs itself for its lifetime and answers each
 * dialog with the next queued step instead of a user.
 */
#include "framework/ui/LumoDialogSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPalette>

namespace {

IModalRunner*& InstalledRunner()
{
    static IModalRunner* runner = nullptr;
    return runner;
}

}  // namespace

int ExecModal(QDialog& dialog)
{
    if (IModalRunner* runner = InstalledRunner())
        return runner->Run(dialog);
    return dialog.exec();
}

void SetModalRunner(IModalRunner* runner) { InstalledRunner() = runner; }

TScriptedModalRunner::TScriptedModalRunner() : previous_(InstalledRunner()) { SetModalRunner(this); }

// Puts the former runner back, so nested runners have to be destroyed in reverse order of
// creation.
TScriptedModalRunner::~TScriptedModalRunner() { SetModalRunner(previous_); }

int TScriptedModalRunner::Run(QDialog& dialog)
{
    ran_.push_back(dialog.objectName().toStdString());
    // A real modal showing runs the dialog's show handling (window position,
    // filling); the script sees the dialog as the user would.
    dialog.show();
    int result = QDialog::Rejected;
    if (!steps_.empty()) {
        // Taken off the queue before it runs, so a dialog opened inside the step gets the next
        // step. With no steps left the dialog ends as Rejected.
        TStep step = std::move(steps_.front());
        steps_.pop_front();
        result = step(dialog);
    }
    // A step that pressed a button which closed the dialog decided already.
    if (dialog.isVisible())
        dialog.done(result);
    return dialog.result();
}

void ShowTextList(QComboBox& box, const TLumoTextList& list)
{
    const QSignalBlocker blocker(box);
    box.clear();
    for (const TLumoListEntry& entry : list)
        box.addItem(QString::fromStdString(entry.text));
}

void ShowTextList(QListWidget& box, const TLumoTextList& list)
{
    const QSignalBlocker blocker(box);
    box.clear();
    for (const TLumoListEntry& entry : list)
        box.addItem(QString::fromStdString(entry.text));
}

int SelectListIndex(int remembered, int count)
{
    if (remembered >= 0 && remembered < count)
        return remembered;
    // Covers a removed last row: remembered 3 with count 3 gives 2. If more rows are gone, or none
    // was remembered, the answer is -1.
    if (remembered - 1 >= 0 && remembered - 1 < count)
        return remembered - 1;
    return -1;
}

QColor ReadOnlyColor(bool readOnly)
{
    const QPalette palette = QApplication::palette();
    return readOnly ? palette.color(QPalette::Button) : palette.color(QPalette::Base);
}

void SetEditReadOnly(QLineEdit& edit, bool readOnly)
{
    edit.setReadOnly(readOnly);
    // The tab key passes a field that cannot be changed.
    edit.setFocusPolicy(readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    // Changes a copy of the edit's own palette, so that its other colours stay.
    QPalette palette = edit.palette();
    palette.setColor(QPalette::Base, ReadOnlyColor(readOnly));
    edit.setPalette(palette);
}
