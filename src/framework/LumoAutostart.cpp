#include "framework/LumoAutostart.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "library/POSAGlProcs.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* EntryName = "lumo";

// One form of a folder name so that "/a/b" and "/a//b/" match.
std::string FolderKey(const std::string& folder)
{
    return platform::IncludeTrailingPathDelimiter(QDir::cleanPath(QString::fromStdString(folder)).toStdString());
}

// Escapes of the desktop-entry format: a quoted argument escapes the quote,
// backquote, dollar and backslash with a backslash, the string value escapes
// that backslash again, and the
// Exec key writes a literal % as %%.
std::string QuoteExec(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// A value of a string key: backslash, new line and tab escaped.
std::string EscapeValue(const std::string& value)
{
    std::string escaped;
    for (char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else
            escaped += c;
    }
    return escaped;
}

std::string UnescapeValue(const std::string& value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next == 's' ? ' ' : next;
        } else {
            text += value[i];
        }
    }
    return text;
}

// The base folder an entry names; empty when it names none (an entry that
// is not Lumo's, or one written before entries named their folder).
std::string BaseFolderOfEntry(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const std::string prefix = std::string(AutostartBaseFolderKey) + "=";
    while (!in.atEnd()) {
        std::string line = in.readLine().toStdString();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) == 0)
            return FolderKey(UnescapeValue(line.substr(prefix.size())));
    }
    return {};
}

// The Lumo entries of the user's autostart folder.
QStringList LumoEntries(const std::string& folder)
{
    QStringList files;
    const QDir dir(QString::fromStdString(folder));
    for (const QString& name : dir.entryList({QStringLiteral("lumo*.desktop")}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

// "lumo.desktop" for the first base folder, "lumo-<mark>.desktop" (a mark
// made from the folder's name) when that name is taken by another one.
std::string FreeEntryName(const std::string& folder, const std::string& baseFolder)
{
    const std::string first = folder + EntryName + ".desktop";
    if (!QFileInfo::exists(QString::fromStdString(first)))
        return first;
    const QByteArray mark =
        QCryptographicHash::hash(QByteArray::fromStdString(baseFolder), QCryptographicHash::Sha1).toHex().left(8);
    return folder + EntryName + "-" + mark.toStdString() + ".desktop";
}

std::string EntryText(const std::string& baseFolder, const std::string& program)
{
    // The base folder is "Lumo" in PROGRAMDATA: its parent set as PROGRAMDATA
    // brings the started Lumo back to it.
    const std::string withoutSlash = baseFolder.substr(0, baseFolder.size() - 1);
    const std::string parent = fs::path(withoutSlash).parent_path().string();
    return "[Desktop Entry]\nType=Application\nName=Lumo\nComment=" + EscapeValue(baseFolder) +
           "\nExec=env " + QuoteExec("PROGRAMDATA=" + parent) + " " + QuoteExec(program) + "\n" +
           AutostartBaseFolderKey + "=" + EscapeValue(baseFolder) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

}  // namespace

std::string UserAutostartFolder()
{
    const std::string config = platform::UserConfigFolder();
    return config.empty() ? std::string() : config + "autostart/";
}

std::string AutostartFileOf(const std::string& baseFolder)
{
    const std::string key = FolderKey(baseFolder);
    for (const QString& file : LumoEntries(UserAutostartFolder()))
        if (BaseFolderOfEntry(file) == key)
            return file.toStdString();
    return {};
}

bool ApplyLaunchOnStartUp(bool enabled, const std::string& baseFolder, const std::string& program,
                          std::string& error)
{
    error.clear();
    const std::string folder = UserAutostartFolder();
    if (folder.empty() || baseFolder.empty()) {
        error = "Spuštění po přihlášení nelze nastavit: není známa domovská složka uživatele.";
        return false;
    }
    const std::string key = FolderKey(baseFolder);
    if (!enabled) {
        for (const QString& file : LumoEntries(folder)) {
            if (BaseFolderOfEntry(file) != key)
                continue;
            if (std::remove(file.toLocal8Bit().constData()) != 0 && errno != ENOENT) {
                error = "Položku spuštění po přihlášení " + file.toStdString() + " nelze odstranit: " +
                        std::strerror(errno);
                return false;
            }
        }
        return true;
    }
    std::string file = AutostartFileOf(key);
    if (file.empty())
        file = FreeEntryName(folder, key);
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        error = "Složku " + folder + " nelze vytvořit.";
        return false;
    }
    // Whole or not at all: a full disk leaves the entry as it was.
    std::string why;
    if (!platform::SafeWriteFile(file, EntryText(key, program), &why, 0644)) {
        error = "Položku spuštění po přihlášení " + file + " nelze zapsat: " + why;
        return false;
    }
    return true;
}
