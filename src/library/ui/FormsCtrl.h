#pragma once
// Placement of forms in "FrmCFG.ini", and showing a form as a modal-like window
// that does not block its caller.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/IniFile.h"

struct TFormPlacementRec {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t CAWidth = 0;
    std::int32_t CAHeight = 0;
};

inline constexpr const char* FormCfgFileName = "FrmCFG.ini";
constexpr std::int32_t FormCfgMissing = 2147483647;

// The placement file; by default in the user's configuration folder (the
// program's own folder is not writable). An ini file of the profile rules:
// every write replaces its line in the file at once.
std::string FormCfgPath();
void SetFormCfgPath(const std::string& path);

using TFormCfgStore = std::unique_ptr<platform::TIniFile>;

bool FormCfgOpen(TFormCfgStore& store);
bool FormCfgClose(TFormCfgStore& store);
bool FormCfgWritePlacement(const platform::TIniFile& store, const std::string& section,
                           const TFormPlacementRec& rec, bool maximized, int ppi);
bool FormCfgReadPlacement(const platform::TIniFile& store, const std::string& section, TFormPlacementRec& rec,
                          bool& maximized, int& ppi, bool& hasClientSize);
bool FormCfgWriteString(const platform::TIniFile& store, const std::string& section, const std::string& key,
                        const std::string& value);
bool FormCfgReadString(const platform::TIniFile& store, const std::string& section, const std::string& key,
                       const std::string& defaultValue, std::string& value);
bool FormCfgWriteInteger(const platform::TIniFile& store, const std::string& section, const std::string& key,
                         int value);
bool FormCfgReadInteger(const platform::TIniFile& store, const std::string& section, const std::string& key,
                        int defaultValue, int& value);
bool FormCfgWriteBool(const platform::TIniFile& store, const std::string& section, const std::string& key,
                      bool value);
bool FormCfgReadBool(const platform::TIniFile& store, const std::string& section, const std::string& key,
                     bool defaultValue, bool& value);
bool FormCfgDeleteKey(const platform::TIniFile& store, const std::string& section, const std::string& key);

using TDisabledWindows = QList<QPointer<QWidget>>;

// Shows form and disables every other window of the program; the caller goes on.
void BeginWaitWindow(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows);
// Enables the windows again and gives the focus back to the window that had it.
void EndWaitWindow(QWidget* form, QPointer<QWidget>& activeWindow, TDisabledWindows& disabledWindows);
