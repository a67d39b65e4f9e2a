// The installer's archive: its file table and every entry unpacked, as
// Ravinst reads an archive appended to its file or named on its command line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "installer/System.h"
#include "installer/ZlibArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    installer::TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
    installer::TZLibUnpacker unpacker;
    if (unpacker.LoadFileTable(stream) != installer::aeOk)
        return 0;
    for (int i = 0; i < unpacker.Count(); ++i) {
        installer::TZLibPackedFile& entry = unpacker.File(i);
        // An entry never grows past its declared size; the fuzzer's memory
        // limit keeps the declared sizes it tries small.
        if (entry.Size > 64u * 1024 * 1024)
            continue;
        installer::TStringStream out;
        entry.Extract(&out);
        if (out.DataString().size() > entry.Size)
            __builtin_trap();
    }
    return 0;
}
