/*
 * Maps registry-style key paths onto groups of one ini file through QSettings. The constructor
 * turns the path into a group prefix once, and the reads, writes and deletes then join that prefix
 * with the value name in key(). Numbers are stored as text and converted on reading, and the bool
 * accessors go through the integer ones. Writes stay pending in QSettings until it syncs; flush()
 * forces that and reports the outcome.
 */
#include "platform/UserSettings.h"

#include "platform/SpecialFolders.h"

#include <QSettings>
#include <QString>

namespace platform {

std::string UserSettingsFilePath()
{
    return UserConfigFolder() + "lumo/user-registry.ini";
}

UserSettingsKey::UserSettingsKey(const std::string& keyPath)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(UserSettingsFilePath()),
                                            QSettings::IniFormat))
{
    // Joins the parts with single slashes: "\Software\\Lumo" gives "Software/Lumo/". An empty path
    // leaves the prefix empty, so the values then sit at the top level.
    for (char c : keyPath) {
        const char part = c == '\\' ? '/' : c;
        if (part == '/' && (group_.empty() || group_.back() == '/'))
            continue;
        group_ += part;
    }
    if (!group_.empty() && group_.back() != '/')
        group_ += '/';
}

UserSettingsKey::~UserSettingsKey() = default;

std::string UserSettingsKey::key(const std::string& name) const
{
    return group_ + name;
}

bool UserSettingsKey::valueExists(const std::string& name) const
{
    return settings_->contains(QString::fromStdString(key(name)));
}

std::string UserSettingsKey::readString(const std::string& name, const std::string& fallback) const
{
    const QVariant value = settings_->value(QString::fromStdString(key(name)));
    return value.isValid() ? value.toString().toStdString() : fallback;
}

int UserSettingsKey::readInteger(const std::string& name, int fallback) const
{
    const QVariant value = settings_->value(QString::fromStdString(key(name)));
    if (!value.isValid())
        return fallback;
    bool ok = false;
    // Spaces around the number are allowed, so " 12 " gives 12, while "12a" or a number beyond int
    // gives the fallback.
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

bool UserSettingsKey::readBool(const std::string& name, bool fallback) const
{
    return readInteger(name, fallback ? 1 : 0) != 0;
}

void UserSettingsKey::writeString(const std::string& name, const std::string& value)
{
    settings_->setValue(QString::fromStdString(key(name)), QString::fromStdString(value));
}

void UserSettingsKey::writeInteger(const std::string& name, int value)
{
    settings_->setValue(QString::fromStdString(key(name)), QString::number(value));
}

void UserSettingsKey::writeBool(const std::string& name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void UserSettingsKey::deleteValue(const std::string& name)
{
    settings_->remove(QString::fromStdString(key(name)));
}

bool UserSettingsKey::flush(std::string& error)
{
    settings_->sync();
    // sync() returns nothing, so the outcome has to be read from status().
    if (settings_->status() != QSettings::NoError) {
        error = "The settings file " + UserSettingsFilePath() + " cannot be written.";
        return false;
    }
    return true;
}

}  // namespace platform
