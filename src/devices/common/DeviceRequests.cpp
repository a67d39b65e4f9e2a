/*
 * Saves a file request or response by copying its temporary file, which the object goes on owning.
 */
#include "devices/common/DeviceRequests.h"

#include "library/POSAGlProcs.h"

namespace devcommon {

void TFileRequest::SaveTo(const std::string& fileName) const
{
    SafeCopyFile(File.Name(), fileName);
}

void TFileResponse::SaveTo(const std::string& fileName) const
{
    SafeCopyFile(AnswerFile.Name(), fileName);
}

}  // namespace devcommon
