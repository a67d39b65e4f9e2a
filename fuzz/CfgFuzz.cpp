// The ".cfg" configuration file: read (with its upgrade and write-back) from
// whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"

namespace {
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/lumo-cfg-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    g_folder = folder;
    // The autostart entry that saving touches stays in the fuzzer's folder.
    setenv("XDG_CONFIG_DIRS", g_folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = g_folder + "/lumo.cfg";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), g_folder + "/In/", g_folder + "/Out/", g_folder + "/Tmp/",
                 g_folder + "/Archive/");
    std::string error;
    cfg.LoadFromFile(path, error);
    // Set-aside copies of damaged files would pile up.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(g_folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
