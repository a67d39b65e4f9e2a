#pragma once
// Routines the dialogs call through: the message box's item tree and showing
// and hiding a progress window.
#include "library/ui/FormsCtrl.h"
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>

// Texts of log item i: its nesting level, message (markup removed unless
// keepMarkup) and detail text; false when there is no such item.
using TItemTextSource =
    std::function<bool(int index, bool keepMarkup, std::int32_t& level, std::string& msg, std::string& detail)>;
using TOnItemAdded = std::function<void(QTreeWidgetItem* node, const std::string& rawMsg, const std::string& detail)>;

// Roles of a node's data: the log item number (-1 for group nodes) and its image index.
constexpr int ItemNumberRole = Qt::UserRole;
constexpr int ItemImageRole = Qt::UserRole + 1;

void FillItemTree(int first, int last, QTreeWidget* tree, const TItemTextSource& source, bool addRoot,
                  bool keepText, int itemImage, int groupImage, const TOnItemAdded& onItemAdded = {});

using TProgressHook = std::function<void(QWidget* form)>;

void ShowProgressForm(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows,
                      const TProgressHook& hook);
void HideProgressForm(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows);

// Centres a window on the screen it is on.
void CentreOnScreen(QWidget* form);
