/*
 * Builds the Czech sentences that tell a user which port a device uses and why a folder, file or
 * answer was not to be had. They are plain assembly except for the folder text, which first asks
 * the system whether the folder's share is cut or unmounted, since the remedy is then to connect
 * it again.
 */
#include "devices/common/ConnectionText.h"

#include "deviceedge/FileExchange.h"
#include "platform/MountState.h"
#include "platform/SerialPortName.h"

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace devcommon {

std::string SerialConnectionText(const std::string& portName, std::uint8_t baudOrdinal)
{
    if (portName.empty())
        return EmptyFieldText("Port");
    const std::string device = platform::ResolveSerialPortName(portName);
    std::string text = "Port " + portName + (device.empty() ? std::string() : " (" + device + ")");
    // An ordinal without a positive rate leaves the speed out instead of showing 0 Bd.
    const std::int32_t baud = platform::BaudRateOfOrdinal(baudOrdinal);
    if (baud > 0)
        text += ", " + std::to_string(baud) + " Bd";
    return text;
}

std::string EmptyFieldText(const std::string& caption)
{
    return "Položka „" + caption + "“ není vyplněna.";
}

std::string FolderNotFileText(const std::string& caption, const std::string& folder)
{
    return "Položka „" + caption + "“ uvádí složku " + folder + ", ne soubor.";
}

namespace {

// Why the share under the folder is not connected, and what to do: empty
// where the folder is not on a share that is cut or unmounted.
std::string NotConnectedCause(const std::string& folder)
{
    // errno is read right after the failed stat, before another call can overwrite it.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 && errno == ENOTCONN) {
        const std::string reason = std::generic_category().message(ENOTCONN);
        platform::TMountOf mount;
        // Without a mount point there is nothing to name in the commands, so this text starts with
        // a comma; the others start with a blank and the point.
        if (!platform::MountOf(folder, mount) || mount.point.empty())
            return ", která není připojena (" + reason + "): připojte ji znovu";
        return " " + mount.point + " (" + mount.type + "), která není připojena (" + reason +
               "): odpojte ji (fusermount -u " + mount.point + " nebo umount " + mount.point + ") a připojte znovu";
    }
    // Also reached when stat succeeds: an unmounted mount point is still an ordinary folder, so
    // stat alone cannot show it.
    const std::string point = platform::UnmountedMountPoint(folder);
    if (point.empty())
        return {};
    return " " + point + ", která není připojena (přípojný bod z " + platform::MountTableFile +
           ", ke kterému není nic připojeno): připojte ji znovu (mount " + point + ")";
}

}  // namespace

std::string MissingFolderText(const std::string& folder)
{
    const std::string cause = NotConnectedCause(folder);
    if (cause.empty())
        return "Složka " + folder + " neexistuje.";
    return "Složka " + folder + OnShareNotConnectedWords + cause + ", pak požadavek pošlete znovu.";
}

std::string MissingFileText(const std::string& file)
{
    return "Soubor " + file + " neexistuje.";
}

std::string NoAnswerText(const std::string& who, std::int32_t waitMs)
{
    return who + " neodpověděl do " + std::to_string(waitMs) + " ms";
}

}  // namespace devcommon
