/*
 * Saves the talk as XML; without a talk, writes no file.
 */
#include "devices/euroek/POSSEuroEkETRequest.h"

void TPOSSEuroEkETRequest::SaveTo(const std::string& fileName) const
{
    if (Talk())
        Talk()->SaveToXml(fileName);
}
