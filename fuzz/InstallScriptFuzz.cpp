// Install scripts: lexed, checked, and run when they cannot loop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/Parser.h"
#include "installer/Script.h"
#include "installer/ScriptLib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    installer::TParser parser(text);
    installer::TBaseLibMemory memory;
    installer::TScript script;
    script.Parser = &parser;
    script.Library = &memory;
    if (!parser.CheckSyntax() || !script.Run(installer::rmCheck))
        return 0;
    // Without "while" a script ends by itself.
    if (text.find("while") == std::string::npos)
        script.Run(installer::rmExecute);
    return 0;
}
