/*
 * Converts a communication mode between its number, its name and its position in a list that
 * FillCommModeCaptions has filled.
 */
#include "devices/fm4000/FT4000CommMode.h"

std::string GetCommModeName(TFT4000CommMode mode)
{
    return mode == FT4000CommMode::comPort ? "comPort" : "file";
}

TFT4000CommMode FindCommMode(const std::string& name)
{
    return name == "comPort" ? FT4000CommMode::comPort : FT4000CommMode::file;
}

void FillCommModeCaptions(const std::string& fileCaption, const std::string& comPortCaption, TLumoTextList& list)
{
    // Emptying the list first lets a dialog refill it without doubling the entries.
    list.clear();
    list.push_back({fileCaption, FT4000CommMode::file, nullptr});
    list.push_back({comPortCaption, FT4000CommMode::comPort, nullptr});
}

TFT4000CommMode GetCommModeAt(int index, const TLumoTextList& list)
{
    return static_cast<TFT4000CommMode>(ListCodeAt(index, list));
}

int IndexOfCommMode(TFT4000CommMode mode, const TLumoTextList& list)
{
    return ListIndexOfCode(mode, list);
}
