#pragma once
// The library every install script has: its variables and function table
// with the general built-ins for numbers, strings and checks.
#include "installer/Script.h"

namespace installer {

class TBaseLibMemory : public TScriptMemory {
public:
    TBaseLibMemory();

    // The handler behind print; nothing is shown or written anywhere.
    virtual void Print(TScript& script, TScriptValue& result);

protected:
    std::string FPrintSeparator = "\r\n";
};

} // namespace installer
