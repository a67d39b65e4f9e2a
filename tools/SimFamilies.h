#pragma once
// The device types lumo-sim can stand in for: a family's simulated device on
// a pseudo-terminal (the serial types) or the printer vendor's program
// working in folders (the file types), with what Lumo's device dialog needs
// to reach it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {
class TLineDeviceSim;
}

namespace simtool {

// One field of the device dialog and what to enter in it.
struct TSimField {
    std::string label;  // the dialog's own label
    std::string value;
};

// Where a simulator is started.
struct TSimPlace {
    std::string folder;    // the type's own folder (its files, the vendor program's folders), with "/"
    std::string portName;  // serial types: "COMN", the port the dialog names
};

// A simulator that runs until it is destroyed.
struct TRunningSim {
    std::shared_ptr<void> keep;           // the simulator and the fakes it needs
    sim::TLineDeviceSim* line = nullptr;  // serial types: the device on the pseudo-terminal
    std::string what;                     // what runs, in a few words
    std::vector<TSimField> fields;        // the dialog's fields in their order
};

struct TSimFamily {
    std::string name;      // on lumo-sim's command line
    std::string typeName;  // the type in the list of "Přidat" (page "Instalovaná zařízení")
    bool serial = false;
    std::function<TRunningSim(const TSimPlace&)> start;
};

// Every type, serial ones first.
const std::vector<TSimFamily>& SimFamilies();
// The type of that name, or null.
const TSimFamily* FindSimFamily(const std::string& name);

// A text as a POSIX shell reads it literally: in single quotes.
std::string ShellQuoted(const std::string& text);

}  // namespace simtool
