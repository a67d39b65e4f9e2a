#include "devices/common/DeviceRequests.h"

#include "devices/common/DeviceCodePage.h"
#include "framework/LumoHwTypes.h"
#include "library/POSAGlProcs.h"

static_assert(devcommon::Utf8CodePage == LumoCodePage::UTF8, "the device edge and the configuration share the UTF-8 page");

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
