// Answer files FPConnector, the FPT88 printers' connector program, leaves
// for the program: read and judged the way every request judges its answer.
// A garbled file is a judged error, never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "devices/fpt88/connector/FPT88ConnectorFiles.h"

namespace {

// The answer file of this fuzzing process, removed when the run ends.
struct TFuzzFile {
    std::string name = (std::filesystem::temp_directory_path() /
                        ("lumo-fuzz-fpt88-" + std::to_string(::getpid()) + ".out"))
                           .string();
    ~TFuzzFile()
    {
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
    }
};

const std::string& AnswerFile()
{
    static const TFuzzFile file;
    return file.name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(AnswerFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string echoedId;
    std::vector<std::string> lines;
    int connectorResult = -1;
    if (!fpt88::ReadAnswerFile(AnswerFile(), echoedId, lines, connectorResult))
        return 0;
    int failed = -1, printerError = -1, commands = 0;
    (void)fpt88::CheckAnswer(lines, failed, printerError, commands);
    (void)fpt88::FPT88ConnectorResultText(connectorResult);
    (void)fpt88::FPT88PrinterErrorText(printerError);
    (void)fpt88::PrinterErrorDetail(printerError);
    // Every command deciding, the first, and the last of a three-line request.
    for (const int command : {-1, 0, 2})
        for (const int written : {0, 3})
            (void)fpt88::EvaluateAnswer("{A}", echoedId, lines, connectorResult, command, written);
    return 0;
}
