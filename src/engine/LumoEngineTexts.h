#pragma once
// Texts of the request engine that reach the answers (details of -1012, -1008, -1013 and -1000).
#include <array>

#include "platform/StringResources.h"

namespace LumoEngineText {
inline constexpr int CommandNotSupported = 65248;
inline constexpr int EKasaDataNotSupported = 65249;
inline constexpr int VatRateMismatch = 65250;
inline constexpr int BadGpsFormat = 65252;
inline constexpr int OutcomeUnknown = 64640;
inline constexpr int AnswerNotWritable = 64650;
inline constexpr int RequestNotStored = 64641;
inline constexpr int RequestUnreadable = 64642;
inline constexpr int IdOfAnotherRequest = 64643;
inline constexpr int NothingReachedDevice = 64644;
inline constexpr int NothingReachedDeviceYet = 64645;
}  // namespace LumoEngineText

inline constexpr std::array<platform::ResString, 11> LumoEngineTexts = {{
    {LumoEngineText::CommandNotSupported, "Zařízení příkaz nepodporuje."},
    {LumoEngineText::EKasaDataNotSupported, "Zařízení nepodporuje zpracování dat specifických pro systém eKasa."},
    {LumoEngineText::VatRateMismatch, "Nezhoda v sazbách DPH požadavku a zařízení."},
    {LumoEngineText::BadGpsFormat, "Nepodporovaný formát GPS souřadnic."},
    {LumoEngineText::OutcomeUnknown,
     "Lumo bylo ukončeno ve chvíli, kdy požadavek zpracovávalo zařízení. Výsledek není znám: ověřte na zařízení, "
     "zda byl požadavek proveden, než jej pošlete znovu."},
    {LumoEngineText::AnswerNotWritable, "Výsledek požadavku nelze zapsat do odpovědi:"},
    {LumoEngineText::RequestNotStored,
     "Lumo nemůže požadavek uložit, a proto jej nezpracovalo; pošlete jej znovu, až bude na disku místo."},
    {LumoEngineText::RequestUnreadable, "Požadavek nelze přečíst, a proto nebyl zpracován:"},
    {LumoEngineText::IdOfAnotherRequest,
     "Id požadavku už patří jinému požadavku tohoto volajícího (jiný druh nebo jiná data), proto se tento "
     "požadavek neprovádí; pošlete jej s novým id."},
    {LumoEngineText::NothingReachedDevice,
     "Zařízení nic z požadavku nepřevzalo (nic mu nebylo odesláno); pošlete jej znovu, až bude zařízení připraveno."},
    // Before a reason that says itself when the request may be sent again.
    {LumoEngineText::NothingReachedDeviceYet, "Zařízení nic z požadavku nepřevzalo (nic mu nebylo odesláno)."},
}};
inline const bool LumoEngineTextsRegistered = platform::RegisterStringTable(LumoEngineTexts);

inline std::string LumoEngineResText(int id) { return platform::LoadResString(LumoEngineTexts, id); }
