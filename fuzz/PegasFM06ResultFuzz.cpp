// Result files PegasServer, the PegasFM06 printers' server program, leaves
// for the program: read, summed up and searched for the variables the
// program asks for. A garbled file is a judged error (or the conversion
// error of a variable that is no number), never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "deviceedge/DeviceText.h"
#include "devices/pegasfm06/script/PegasFM06Script.h"
#include "platform/ConvertError.h"

namespace {

// The result file of this fuzzing process, removed when the run ends.
struct TFuzzFile {
    std::string name = (std::filesystem::temp_directory_path() /
                        ("lumo-fuzz-pegas-" + std::to_string(::getpid()) + ".res"))
                           .string();
    ~TFuzzFile()
    {
        std::error_code ignored;
        std::filesystem::remove(name, ignored);
    }
};

const std::string& ResultFile()
{
    static const TFuzzFile file;
    return file.name;
}

void ReadVariables(const std::vector<std::string>& lines)
{
    std::string answer;
    std::int32_t number = 0;
    try {
        if (pegasfm06::FindVariableAnswer("E21", lines, answer))
            (void)pegasfm06::ReadTwoFieldVariable("E21", answer, number);
    } catch (const platform::EConvertError&) {
    }
    try {
        if (pegasfm06::FindVariableAnswer("E81", lines, answer))
            (void)pegasfm06::ReadFiveFieldVariable("E81", answer, number);
    } catch (const platform::EConvertError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(ResultFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    bool opened = false;
    const auto lines = devcommon::LoadLines(ResultFile(), opened);
    for (const int commands : {0, 1, 3})
        (void)pegasfm06::SummarizeResult(lines, commands);
    int position = 0, code = 0;
    if (!pegasfm06::FindFailedLine(lines, position, code)) {
        (void)pegasfm06::PegasFM06ErrorText(code);
        (void)pegasfm06::GetResultDetailText(code);
    }
    (void)pegasfm06::StatusLineCount(lines);
    (void)pegasfm06::SerialNumberOfStatus(lines);
    for (const auto& line : lines) {
        (void)pegasfm06::ResultLineCode(line);
        (void)pegasfm06::SplitAnswerFields(line);
    }
    ReadVariables(lines);
    return 0;
}
