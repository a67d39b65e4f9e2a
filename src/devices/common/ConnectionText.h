#pragma once
// What a hardware instance talks to and why a connection test failed, in the
// words of the device dialogs ("Identifikace HW"), shared by every family.
#include <cstdint>
#include <string>

namespace devcommon {

// "Port COM1 (/dev/ttyUSB0), 9600 Bd": the port, the device it opens, the speed.
std::string SerialConnectionText(const std::string& portName, std::uint8_t baudOrdinal);
// "Položka „Cesta fpc_req.txt“ není vyplněna.": a path or folder field left empty.
std::string EmptyFieldText(const std::string& caption);
// "Složka /x neexistuje." / "Soubor /x neexistuje.": a folder or file that is missing.
std::string MissingFolderText(const std::string& folder);
std::string MissingFileText(const std::string& file);
// "<who> neodpověděl do 20000 ms" (the caller ends the sentence).
std::string NoAnswerText(const std::string& who, std::int32_t waitMs);

}  // namespace devcommon
