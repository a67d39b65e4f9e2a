/*
 * Names, tests, copies and deletes the temporary files behind an FPT88 request and its answer; the
 * file system calls here report through an error code, so the destructors do not throw because a
 * file is already gone.
 */
#include "devices/fpt88/POSSFPT88Request.h"

#include "library/POSAGlProcs.h"
#include "platform/Guid.h"

#include <filesystem>

namespace fpt88 {

bool FileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

void DeleteFileIfAny(const std::string& name)
{
    std::error_code ec;
    if (!name.empty())
        std::filesystem::remove(name, ec);
}

// Only a name is made, no file; the GUID keeps two requests in one folder apart.
std::string NewTempFileName(const std::string& folder)
{
    std::string name = folder;
    if (!name.empty() && name.back() != '/' && name.back() != '\\')
        name += '/';
    return name + platform::NewGuidText() + ".tmp";
}

}  // namespace fpt88

TPOSSFPT88Request::~TPOSSFPT88Request()
{
    fpt88::DeleteFileIfAny(fileName);
}

void TPOSSFPT88Request::SaveTo(const std::string& target) const
{
    SaveToChecked(target);
}

// False without a source file.
bool TPOSSFPT88Request::SaveToChecked(const std::string& target) const
{
    return fpt88::FileExists(fileName) && SafeCopyFile(fileName, target);
}

TPOSSFPT88Response::~TPOSSFPT88Response()
{
    fpt88::DeleteFileIfAny(fileName);
}

void TPOSSFPT88Response::SaveTo(const std::string& target) const
{
    if (fpt88::FileExists(fileName))
        SafeCopyFile(fileName, target);
}
