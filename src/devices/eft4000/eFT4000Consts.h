#pragma once
// Texts of the eFT4000 family that are not protocol tables: the captions of
// the communication modes, the results of a file exchange and the errors the
// eKasa system reports for a document.
#include "devices/fm4000/FT4000CommMode.h"

#include <string>

class TeFT4000Consts {
public:
    static constexpr int FileCaptionId = 65147;
    static constexpr int ComPortCaptionId = 65148;

    static std::string GetCommModeCaption(TFT4000CommMode mode);
    static void FillCommModeCaptions(TLumoTextList& list);
    // -102: the answer copy is missing; -104: the document state, with its
    // eKasa text when the state is one of the eKasa errors.
    static std::string GetProcessingResultText(int code, int unused, int stateCode);
    static bool FindEKasaError(int code, int& index);
    static std::string GetEKasaErrorText(int index);
};
