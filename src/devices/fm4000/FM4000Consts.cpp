/*
 * Finds the two captions of the communication modes by their resource ids and turns the result
 * code of a file exchange into a Slovak message.
 */
#include "devices/fm4000/FM4000Consts.h"

#include "platform/StringResources.h"

#include <cstdio>

namespace {

constexpr platform::ResString Texts[] = {
    {TFM4000Consts::FileCaptionId, "souborová"},
    {TFM4000Consts::ComPortCaptionId, "COM port"},
};

}  // namespace

std::string TFM4000Consts::GetCommModeCaption(TFT4000CommMode mode)
{
    return platform::LoadResString(Texts, mode == FT4000CommMode::comPort ? ComPortCaptionId : FileCaptionId);
}

// The leading :: picks the free function; without it the name would resolve to this one-argument
// member and the call would not compile.
void TFM4000Consts::FillCommModeCaptions(TLumoTextList& list)
{
    ::FillCommModeCaptions(GetCommModeCaption(FT4000CommMode::file), GetCommModeCaption(FT4000CommMode::comPort),
                           list);
}

std::string TFM4000Consts::GetProcessingResultText(int code, int beforeNumber, int afterNumber)
{
    switch (code) {
    case -101: return "chýba info.ful súbor z času pred spracovaním požiadavky";
    case -102: return "chýba info.ful súbor z času po spracovaní požiadavky";
    case -103: {
        char buf[128];
        // With 41 before and 43 after, the text ends in "(41-43)".
        std::snprintf(buf, sizeof buf, "neznáma chyba pri spracovaní požiadavky (%d-%d)", beforeNumber, afterNumber);
        return buf;
    }
    default: return {};
    }
}
