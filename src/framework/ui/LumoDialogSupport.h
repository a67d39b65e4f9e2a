#pragma once
// What every dialog of the configuration shares besides its base class: how
// a modal dialog is run (replaceable, so that tests answer dialogs the way
// they answer message boxes), how a text list reaches a list widget, and the
// colour of edit fields that cannot be changed.
#include <QColor>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/LumoHwTypes.h"

class QComboBox;
class QDialog;
class QLineEdit;
class QListWidget;

// Runs modal dialogs instead of the user.
class IModalRunner {
public:
    virtual ~IModalRunner() = default;
    // The dialog's result (QDialog::Accepted or Rejected).
    virtual int Run(QDialog& dialog) = 0;
};

// Shows the dialog modally through the installed runner, else with exec().
int ExecModal(QDialog& dialog);
// nullptr restores exec(); the runner is not owned.
void SetModalRunner(IModalRunner* runner);

// Answers the dialogs from a queue of steps and keeps the object name of
// every dialog it ran. A step works on the dialog (fills fields, presses
// buttons) and returns the result with which a dialog that is still open
// closes; with an empty queue a dialog is cancelled.
class TScriptedModalRunner : public IModalRunner {
public:
    using TStep = std::function<int(QDialog&)>;

    TScriptedModalRunner();   // installs itself
    ~TScriptedModalRunner() override;  // restores the previous runner
    TScriptedModalRunner(const TScriptedModalRunner&) = delete;
    TScriptedModalRunner& operator=(const TScriptedModalRunner&) = delete;

    void Then(TStep step) { steps_.push_back(std::move(step)); }
    const std::vector<std::string>& Ran() const { return ran_; }
    bool AllUsed() const { return steps_.empty(); }
    int Run(QDialog& dialog) override;

private:
    IModalRunner* previous_;
    std::deque<TStep> steps_;
    std::vector<std::string> ran_;
};

// Replaces the widget's items by the list's captions, in list order, so that
// an item's row is the entry's index in the list.
void ShowTextList(QComboBox& box, const TLumoTextList& list);
void ShowTextList(QListWidget& box, const TLumoTextList& list);

// The index to select after a list was refilled: the remembered one when it
// still exists, otherwise the one before it, otherwise -1.
int SelectListIndex(int remembered, int count);

// Background of an edit field: button face when it cannot be changed,
// window background otherwise.
QColor ReadOnlyColor(bool readOnly);
// A text field the user cannot change, with the background that tells so;
// the tab key passes it.
void SetEditReadOnly(QLineEdit& edit, bool readOnly);
