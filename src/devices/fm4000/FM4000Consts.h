#pragma once
// Texts of the FM4000 family that are not protocol tables: the captions of
// the communication modes and the results of a file exchange.
#include "devices/fm4000/FT4000CommMode.h"

#include <cstdint>
#include <string>

class TFM4000Consts {
public:
    static constexpr int FileCaptionId = 65259;
    static constexpr int ComPortCaptionId = 65260;

    // The comPort caption for 1, the file caption for anything else.
    static std::string GetCommModeCaption(TFT4000CommMode mode);
    static void FillCommModeCaptions(TLumoTextList& list);
    // -101 and -102: an info.ful copy is missing; -103: the document
    // counters did not move by one (before and after numbers in the text).
    static std::string GetProcessingResultText(int code, int beforeNumber, int afterNumber);
};
