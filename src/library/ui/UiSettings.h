#pragma once
// The per-user settings of the dialogs (the registry of the original platform):
// one settings file in the user's configuration folder, keyed by the same paths.
#include <QSettings>
#include <memory>
#include <string>

// Opens the settings with the group of keyPath ("Software\\Maker\\Dialog") entered.
std::unique_ptr<QSettings> OpenUserSettingsKey(const std::string& keyPath);

// Tests point the settings at a file of their own; an empty name restores the default.
void SetUserSettingsFile(const std::string& fileName);
