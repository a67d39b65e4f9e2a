// Answer documents VeriFi, the EFox printers' print manager, leaves for the
// program: read the way each question reads its answer. A garbled document
// gives no answer or no usable code, never a crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "devices/efox/FisRetail.h"

namespace {

// The answer file of this fuzzing process, removed when the run ends.
struct TFuzzFile {
    std::string name = (std::filesystem::temp_directory_path() /
                        ("lumo-fuzz-fisretail-" + std::to_string(::getpid()) + ".xml"))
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
    const auto answer = ReadFisRetailResponse(AnswerFile());
    (void)ReadAccumulators(answer);
    (void)FindAnsweredProperty(answer, "SerialNumber");
    (void)GetResponseErrorText(answer.code);

    int code = 0;
    std::string description, detail, serialNumber;
    bool ready = false, active = false;
    ReadSimpleAnswer(AnswerFile(), code, description);
    ReadSerialNumberAnswer(AnswerFile(), code, description, detail, ready, serialNumber);
    ReadTrainingModeAnswer(AnswerFile(), code, description, active);
    return 0;
}
