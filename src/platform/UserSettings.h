#pragma once
// Settings of the current user, kept under the same key paths that the
// program used in the user's registry, such as
// "Software\TREVAN SOFTWARE\MessageDialogSetup". They live in one ini file in the user's
// configuration folder:
//     <UserConfigFolder()>lumo/user-registry.ini
// where a key path becomes the group of its values ("\" and "/" both
// separate the parts; a leading separator is ignored). The file is replaced
// through a temporary file and a rename when it is written.
#include <memory>
#include <string>

class QSettings;

namespace platform {

// The ini file holding the current user's settings.
std::string UserSettingsFilePath();

// One key of the current user's settings, opened (and created on the first
// write) by its path.
class UserSettingsKey {
public:
    explicit UserSettingsKey(const std::string& keyPath);
    ~UserSettingsKey();
    UserSettingsKey(const UserSettingsKey&) = delete;
    UserSettingsKey& operator=(const UserSettingsKey&) = delete;

    bool valueExists(const std::string& name) const;
    std::string readString(const std::string& name, const std::string& fallback = {}) const;
    // `fallback` also when the stored text is not a whole number.
    int readInteger(const std::string& name, int fallback = 0) const;
    // Stored as 0 and 1; any other number reads as true.
    bool readBool(const std::string& name, bool fallback = false) const;

    void writeString(const std::string& name, const std::string& value);
    void writeInteger(const std::string& name, int value);
    void writeBool(const std::string& name, bool value);
    void deleteValue(const std::string& name);

    // Writes pending changes; false with a reason when the file cannot be written.
    bool flush(std::string& error);

private:
    std::string key(const std::string& name) const;
    std::unique_ptr<QSettings> settings_;
    std::string group_;
};

}  // namespace platform
