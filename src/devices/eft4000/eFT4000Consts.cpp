/*
 * Turns the driver's codes into Slovak texts: captions for the communication modes and messages
 * for the outcome of a document. For a failed document state, GetProcessingResultText looks the
 * state up with FindEKasaError and passes the index it gets to GetEKasaErrorText. The tables are
 * constant, so the calls share no changing state.
 */
#include "devices/eft4000/eFT4000Consts.h"

#include "deviceedge/CodeTexts.h"
#include "platform/StringResources.h"


namespace {

constexpr platform::ResString Texts[] = {
    {TeFT4000Consts::FileCaptionId, "súborová"},
    {TeFT4000Consts::ComPortCaptionId, "COM port"},
};

// Keyed by the eKasa state, not by the processing result: -102 and -104 occur in both sets with
// different meanings. The numbering has gaps, for instance between -2 and -8, so a code cannot
// serve as a position.
constexpr devcommon::TCodeText EKasaErrors[] = {
    {-2, "Zlé vstupné hodnoty."},
    {-8, "Táto verzia integračného rozhrania už nie je naďalej podporovaná."},
    {-10, "Chyba v podpise dátovej správy."},
    {-12, "Nesprávny formát certifikátu."},
    {-13, "Použitý certifikát nie je platný."},
    {-100, "Nesprávna hodnota PKP."},
    {-101, "DIČ v dátovej správe sa nezhoduje s DIČ z certifikátu."},
    {-102, "Kód ORP v dátovej správe sa nezhoduje s kódom ORP z certifikátu."},
    {-103, "Dátum a čas vyhotovenia dokladu je neskorší ako dátum a čas spracovania."},
    {-104, "Dátum a čas vytvorenia dokladu je neskorší ako dátum a čas spracovania."},
    {-105, "Dátum a čas vytvorenia dokladu je skorší ako dátum a čas spracovania."},
    {-106, "Dátum a čas vyhotovenia dokladu je skorší ako dátum a čas spustenia systému."},
    {-107, "Dátum a čas vytvorenia dokladu je skorší ako dátum a čas spustenia systému."},
    {-108, "Dátum a čas vytvorenia údajov o polohe je neskorší ako dátum a čas spracovania."},
    {-109, "Dátum a čas vytvorenia údajov o polohe je skorší ako dátum a čas spracovania."},
    {-110, "Dátum a čas vytvorenia údajov o polohe je skorší ako dátum a čas spustenia systému."},
    {-111, "Nesprávna hodnota OKP."},
    {-112, "Číslo faktúry musí byť vyplnené pre typ dokladu: Úhrada faktúry."},
    {-113, "Rozpis DPH nesmie byt vyplnené pre typ dokladu: Úhrada faktúry, Vklad, Výber."},
    {-114, "Typ dokladu: Úhrada faktúry, Vklad, Výber nesmie obsahovať položky."},
    {-115, "Číslo faktúry nesmie byť vyplnené pre typ dokladu: Pokladničný doklad, Neplatný doklad, Vklad, Výber."},
    {-116, "Typ dokladu: Pokladničný doklad, Neplatný doklad musí obsahovať položky."},
    {-117, "Pre typ položky: Vrátená, Opravná musí byť vyplnené Referenčné číslo dokladu, ku ktorému sa vrátenie, "
           "oprava vzťahuje."},
    {-118, "Pre typ položky: Kladná, Vrátené obaly, Zľava, Odpočítaná záloha, Výmena poukazu nesmie byť vyplnené "
           "Referenčné číslo dokladu."},
    {-119, "Rozpis DPH musí byť vyplnené pre typ dokladu: Pokladničný doklad, Neplatný doklad."},
    {-120, "Suma dane základnej sadzby a Základ základnej sadzby dane musia byť vyplnené obe, alebo ani jedno."},
    {-121, "Suma dane zníženej sadzby a Základ zníženej sadzby dane musia byť vyplnené obe, alebo ani jedno."},
    {-122, "ID kupujúceho a Typ ID kupujúceho musia byť vyplnené obe, alebo ani jedno."},
    {-123, "ID kupujúceho a Typ ID kupujúceho nesmú byť vyplnené pre typ dokladu: Neplatný doklad, Vklad, Výber."},
    {-124, "Číslo paragónu je povinné v prípade evidovania paragónu."},
    {-125, "Číslo paragónu môže byť vyplnené iba v prípade evidovania paragónu."},
    {-126, "Paragón nie je možné zaevidovať pre typ dokladu: Neplatný doklad, Vklad, Výber."},
    {-127, "Typ položky: Kladná nesmie mať zápornú cenu."},
    {-128, "Typ položky: Vrátené obaly, Vrátená, Zľava, Odpočítaná záloha, Výmena poukazu nesmie mať kladnú cenu."},
    {-129, "ID predávajúceho a Typ ID predávajúceho musia byť vyplnené obe, alebo ani jedno."},
    {-130, "Pre priradenie dane: 20, 10 nesmie byť vyplnená Slovná informácia."},
    {-131, "Pre typ položky: Kladná, Vrátené obaly, Vrátená, Zľava, Odpočítaná záloha nesmie byť vyplnené Číslo "
           "jednoúčelového poukazu."},
    {-132, "Nesprávna časová zóna."},
};

}  // namespace

std::string TeFT4000Consts::GetCommModeCaption(TFT4000CommMode mode)
{
    // Every mode other than comPort gets the file caption.
    return platform::LoadResString(Texts, mode == FT4000CommMode::comPort ? ComPortCaptionId : FileCaptionId);
}

// The leading :: in the body calls the free function; without it the name would resolve to this
// two-way overload's own class scope, where no member takes three arguments. The file caption is
// passed before the COM port one.
void TeFT4000Consts::FillCommModeCaptions(TLumoTextList& list)
{
    ::FillCommModeCaptions(GetCommModeCaption(FT4000CommMode::file), GetCommModeCaption(FT4000CommMode::comPort),
                           list);
}

// The two unnamed arguments do not affect the text. The state code matters only when the result is
// -104.
std::string TeFT4000Consts::GetProcessingResultText(int code, int, int stateCode)
{
    if (code == -102)
        return "chýba info.ful súbor z času po spracovaní požiadavky";
    // Any other result, success included, gives an empty text, so callers cannot tell an unknown
    // code from success by it.
    if (code != -104)
        return {};
    // The number is put in first, so a state missing from the table still shows. State -10 gives
    // "chyba stavu dokladu (-10 Chyba v podpise dátovej správy.)", while an unlisted -3 gives just
    // "chyba stavu dokladu (-3)".
    std::string state = std::to_string(stateCode);
    int index = 0;
    if (FindEKasaError(stateCode, index))
        state += " " + GetEKasaErrorText(index);
    return "chyba stavu dokladu (" + state + ")";
}

// On a miss the caller's index stays as it was, so it may be used only after a true result.
bool TeFT4000Consts::FindEKasaError(int code, int& index)
{
    const int at = devcommon::IndexOfCode(EKasaErrors, code);
    if (at < 0)
        return false;
    index = at;
    return true;
}

// Expects the index set by FindEKasaError, not the error code: -10 is the third entry, at position
// 2.
std::string TeFT4000Consts::GetEKasaErrorText(int index)
{
    return devcommon::TextAt(EKasaErrors, index);
}
