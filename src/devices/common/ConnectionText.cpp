#include "devices/common/ConnectionText.h"

#include "platform/SerialPortName.h"

namespace devcommon {

std::string SerialConnectionText(const std::string& portName, std::uint8_t baudOrdinal)
{
    if (portName.empty())
        return EmptyFieldText("Port");
    const std::string device = platform::ResolveSerialPortName(portName);
    std::string text = "Port " + portName + (device.empty() ? std::string() : " (" + device + ")");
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

std::string MissingFolderText(const std::string& folder)
{
    return "Složka " + folder + " neexistuje.";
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
