/*
 * Gives the request and response objects their file handling: copying the owned file to a target
 * and removing it in the destructor. The checking and deleting helpers skip an empty name and pass
 * an error_code, so a missing or locked file does not throw out of a destructor.
 */
#include "devices/pegasfm06/POSSPegasFM06Request.h"

#include "library/POSAGlProcs.h"
#include "platform/Guid.h"

#include <filesystem>

namespace pegasfm06 {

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

// An empty folder gives a bare relative name. The GUID keeps the names of parallel requests apart.
std::string NewTempFileName(const std::string& folder)
{
    std::string name = folder;
    if (!name.empty() && name.back() != '/' && name.back() != '\\')
        name += '/';
    return name + platform::NewGuidText() + ".tmp";
}

}  // namespace pegasfm06

TPOSSPegasFM06Request::~TPOSSPegasFM06Request()
{
    pegasfm06::DeleteFileIfAny(fileName);
}

void TPOSSPegasFM06Request::SaveTo(const std::string& target) const
{
    SaveToChecked(target);
}

bool TPOSSPegasFM06Request::SaveToChecked(const std::string& target) const
{
    // Without the file the copy is not attempted and the result is false.
    return pegasfm06::FileExists(fileName) && SafeCopyFile(fileName, target);
}

TPOSSPegasFM06Response::~TPOSSPegasFM06Response()
{
    pegasfm06::DeleteFileIfAny(fileName);
}

void TPOSSPegasFM06Response::SaveTo(const std::string& target) const
{
    if (pegasfm06::FileExists(fileName))
        SafeCopyFile(fileName, target);
}
