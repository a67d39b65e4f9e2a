#pragma once
// Serial ports keep their Windows names ("COM3") in the configuration. On
// Linux, COMN opens the device that <base folder>/ports/COMN links to, when
// that link exists, else /dev/ttyS<N-1>.
#include <string>
#include <vector>

namespace platform {

// Folder holding the COMN links (set once at start-up from the base folder; tests point it elsewhere).
void SetSerialPortLinkFolder(const std::string& folder);
std::string SerialPortLinkFolder();

// "COM3" or "3" -> device path; empty for a name that is not COMN.
std::string ResolveSerialPortName(const std::string& portName);
std::string ResolveSerialPort(int portNumber);

// The "COMN" names whose device exists, sorted by N.
std::vector<std::string> GetSerialPortNames();

}  // namespace platform
