#include "framework/LumoAutostart.h"

#include <QSaveFile>
#include <cstdlib>
#include <filesystem>

#include "framework/LumoAppServices.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* EntryName = "lumo.desktop";

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

// Exec keys quote the path and escape what the desktop-entry format reads.
std::string QuoteExec(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

bool WriteEntry(const std::string& file, const std::string& program)
{
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const std::string text = "[Desktop Entry]\nType=Application\nName=Lumo\nExec=" + QuoteExec(program) +
                             "\nX-GNOME-Autostart-enabled=true\n";
    out.write(text.data(), static_cast<qint64>(text.size()));
    return out.commit();
}

}  // namespace

std::string MachineAutostartFile()
{
    std::string dirs = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg");
    const std::size_t colon = dirs.find(':');
    if (colon != std::string::npos)
        dirs.resize(colon);
    return (fs::path(dirs) / "autostart" / EntryName).string();
}

std::string UserAutostartFile()
{
    const std::string home = EnvOr("HOME", "");
    const std::string config = EnvOr("XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config");
    if (config.empty())
        return {};
    return (fs::path(config) / "autostart" / EntryName).string();
}

void ApplyLaunchOnStartUp(bool enabled)
{
    std::error_code ec;
    fs::remove(MachineAutostartFile(), ec);
    const std::string user = UserAutostartFile();
    if (!user.empty())
        fs::remove(user, ec);
    if (!enabled)
        return;
    const std::string program = GetModuleFileName();
    if (program.empty())
        return;
    if (!WriteEntry(MachineAutostartFile(), program) && !user.empty())
        WriteEntry(user, program);
}
