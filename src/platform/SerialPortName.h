#pragma once
// Serial ports keep their Windows names ("COM3") in the configuration. On
// Linux, COMN opens the device that <base folder>/ports/COMN links to, when
// that link exists, else /dev/ttyS<N-1>.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Folder holding the COMN links (set once at start-up from the base folder; tests point it elsewhere).
void SetSerialPortLinkFolder(const std::string& folder);
std::string SerialPortLinkFolder();

// "COM" and the number: the name the configuration's port number stands for.
std::string PortNameOfNumber(int portNumber);

// "COM3" or "3" -> device path; empty for a name that is not COMN.
std::string ResolveSerialPortName(const std::string& portName);
std::string ResolveSerialPort(int portNumber);

// The serial component's rate ordinals the device families offer.
namespace SerialSpeed {
inline constexpr std::uint8_t B9600 = 7;
inline constexpr std::uint8_t B38400 = 10;
inline constexpr std::uint8_t B57600 = 12;
inline constexpr std::uint8_t B115200 = 13;
}  // namespace SerialSpeed

// Baud rate of the serial component's rate ordinal (0 custom, 1 110 ... 7 9600
// ... 10 38400 ... 13 115200 ... 15 256000); 9600 for an ordinal outside the table.
std::int32_t BaudRateOfOrdinal(std::uint8_t ordinal);
// The ordinal of a baud rate; false when the table has no such rate.
bool OrdinalOfBaudRate(std::int32_t baud, std::uint8_t& ordinal);

// The "COMN" names whose device exists, sorted by N.
std::vector<std::string> GetSerialPortNames();

}  // namespace platform
