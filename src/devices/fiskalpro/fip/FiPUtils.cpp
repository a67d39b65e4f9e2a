/*
 * Keeps the fixed tables of the FiP protocol and converts field values to their text form and
 * back. Tables are addressed by position: a Find method turns a code or name into an index, and
 * the matching Get method turns the index back into the code, name or text. A failed Find still
 * stores the last index and reports the miss only through its result, while a Get with an index
 * outside its table throws TFiPException. The parsers take strict text and raise the conversion
 * error on a malformed one. Nothing here changes shared state, so the calls need no particular
 * order.
 */
#include "devices/fiskalpro/fip/FiPUtils.h"

#include "deviceedge/AmountText.h"
#include "deviceedge/CodeTexts.h"
#include "deviceedge/StackTypes.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"
#include "platform/StringResources.h"

#include <array>
#include <cstdio>
#include <limits>

namespace {

// Text() hands this table to the resource loader. BlockingDocument is a printf pattern that takes
// a string, a number and a string in that order, so any changed wording has to keep the three
// placeholders and their order.
constexpr platform::ResString Texts[] = {
    {FiPText::UnknownEKasaError, "???"},
    {FiPText::BlockingDocument, "UID chybného dokladu: %s; chyba: %d  %s"},
    {FiPText::ResetQuestion, "Skutečne si přejete vykonat RESET zařízení?"},
    {FiPText::ResetDone, "Zařízení bylo resetováno."},
    {FiPText::ResetFailed, "Zařízení nebylo resetováno."},
    {FiPText::ReadingSettings, "načítávání nastavení zařízení"},
    {FiPText::NoAnswerData, "chyba štruktúry dát odpovede príkazu"},
    {FiPText::ResultCodeParse, "result code parse error"},
    {FiPText::CommandFailed, "chyba pri spracovaní príkazu"},
    {FiPText::ParameterRefused, "chyba parametrov príkazu"},
    {FiPText::MissingResponse, "chýbajúca odpoveď"},
    {FiPText::FtopenTypeParse, "FTOPEN type parse error"},
    {FiPText::SignalTypeParse, "signal type parse error"},
    {FiPText::SpecialRegulationParse, "special regulation parse error"},
    {FiPText::ItemTypeParse, "typ polozky parse error"},
    {FiPText::FsgpsTypeParse, "FSGPS type parse error"},
    {FiPText::CustomerIdTypeParse, "FTCUSTID type parse error"},
    {FiPText::MobilityTypeParse, "mobility type parse error"},
    {FiPText::CashInText, "vklad"},
    {FiPText::CashOutText, "výber"},
    {FiPText::InvoicePaymentText, "Úhrada faktúry"},
    {FiPText::InvoicePaymentRefundText, "Storno úhrady faktúry"},
    {FiPText::FrameStructure, "chyba štruktúry dát"},
    {FiPText::FrameCheckByte, "LRC chyba dát príkazu"},
};

// The position is the numeric value of TFiPCommandKind, so both lists must keep the same order:
// FRINFO is 1 and FTOPEN is 5 in each. A word inserted in only one of them shifts all later
// commands. With fewer than 46 words the array would still compile and end in null pointers.
constexpr std::array<const char*, 46> CommandWords = {
    "FRDPK",     "FRINFO",   "FSRST",    "FRPAYINFO", "FTUID",      "FTOPEN",       "FTOTA",        "FTCLOSE",
    "FTREFNR",   "FTEXT",    "FITEMT",   "FITEMQ",    "FITEMP",     "FITEMA",       "FITEMV",       "FITEMU",
    "FIDIST",    "FIDISA",   "FIDISV",   "FPAYI",     "FPAYA",      "FPAYR",        "FPAYE",        "FTDOCINFO",
    "FTVATINFO", "FDCOPY",   "FXREPF",   "FXREPT",    "FXREPDF",    "FXREPDT",      "FZREP",        "FDISPR",
    "FDISPT",    "FTSIGNAL", "FITEMO",   "FITEMG",    "FITEMH",     "FSGPS",        "FTCUSTID",     "FTCUSTOMER",
    "FSEKASASEND", "FTEKASADOCNR", "FTEKASADOCDT", "FTEKASAEMAIL", "FTERRUID", "FTEKASASTATE",
};

// The codes have gaps, so an index is not a code: 0x08 sits at index 7 and 0x0A follows at index
// 8. The last entry, 0x2F at index 28, doubles as the index left by a failed FindResultCode.
constexpr devcommon::TCodeText ResultCodes[] = {
    {0x01, "Paper out"},
    {0x02, "Paper error"},
    {0x03, "FM error nebo funkci nelze provést"},
    {0x04, "Chyba komunikácie"},
    {0x05, "Zrušený posledný doklad"},
    {0x06, "OK"},
    {0x07, "Je treba urobiť Z report"},
    {0x08, "Je treba otvoriť deň"},
    {0x0A, "Chyba pri nastavení času"},
    {0x0B, "Čas už bol nastavený"},
    {0x0C, "Príkaz nie je povolený"},
    {0x0D, "Chyba príkazu master reset"},
    {0x0E, "Iba jeden Z report za deň"},
    {0x0F, "Chyba platby - súčet položiek sa nerovná sume totálu."},
    {0x10, "Prebieha platba kartou"},
    {0x11, "Platba kartou akceptovaná"},
    {0x12, "Platba kartou zamietnutá"},
    {0x14, "Chyba fiškalizácie"},
    {0x1B, "Neplatný index DPH"},
    {0x1C, "Neexistujú dáta pre zadaný interval alebo konflikt DPH za vybrané obdobie."},
    {0x1D, "Nie je možné urobiť Z report v testovacom móde."},
    {0x24, "Neplatná alebo chýbajúca suma dokladu."},
    {0x25, "Ekasa je zablokovaná chybným dokladom"},
    {0x2A, "Ekasa je zablokovaná iným chybným dokladom"},
    {0x2B, "Ekasa : Neplatné číslo zákazníka"},
    {0x2C, "Ekasa : Neplatné ID návratu"},
    {0x2D, "Ekasa : Neplatný text artiklu"},
    {0x2E, "Ekasa : Neplatné referencné číslo"},
    {0x2F, "Ekasa : Neplatný parameter paragónu"},
};

constexpr int FtopenCodes[] = {0, 2, 10, 11, 20, 21, 30};
// Each code equals its own position, so index and code are the same number for signals as long as
// this order stays.
constexpr int SignalCodes[] = {0, 1, 2, 3};
// Runs parallel to SignalCodes by position. The names do not follow the code numbers: code 0 is
// named 0X07 and code 3 is named 0X04.
constexpr const char* SignalNames[] = {"0X07", "0X01", "0X02", "0X04"};
constexpr const char* SpecialRegulations[] = {"", "PDP", "OOD", "CK", "PT", "UD", "ZPS"};
constexpr const char* ItemTypes[] = {"K", "VO", "V", "O", "Z", "OZ", "VP"};
constexpr int FsgpsCodes[] = {1, 2, 3};
constexpr const char* CustomerIdTypes[] = {"ICO", "DIC", "IC_DPH", "INE"};
constexpr const char* MobilityTypes[] = {"PORTABLE", "STANDARD"};
// Code 1 is absent and -1 comes first, so -1 is index 0 and 0 is index 1, while from 2 to 10 index
// and code coincide.
constexpr int EKasaStates[] = {-1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Codes -100 to -132 run without a gap from index 6, so -112 is at index 18. The last entry, -851
// at index 39, is also where a failed FindEKasaError points.
constexpr devcommon::TCodeText EKasaErrors[] = {
    {-1, "Všeobecná chyba systému"},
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
    {-113, "Rozpis DPH nesmie byť vyplnené pre typ dokladu: Úhrada faktúry, Vklad, Výber."},
    {-114, "Typ dokladu: Úhrada faktúry, Vklad, Výber nesmie obsahovat položky."},
    {-115, "Číslo faktúry nesmie byt vyplnené pre typ dokladu: Pokladničný doklad, Neplatný doklad, Vklad, Výber."},
    {-116, "Typ dokladu: Pokladničný doklad, Neplatný doklad musí obsahovať položky."},
    {-117, "Pre typ položky: Vrátená, Opravná musí byt vyplnené Referenčné císlo dokladu, ku ktorému sa vrátenie, "
           "oprava vzťahuje."},
    {-118, "Pre typ položky: Kladná, Vrátené obaly, Zľava, Odpočítaná záloha, Výmena poukazu nesmie byť vyplnené "
           "Referenčné číslo dokladu."},
    {-119, "Rozpis DPH musí byť vyplnený pre typ dokladu: Pokladničný doklad, Neplatný doklad."},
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
    {-851, "Nie je možné zapisovať na CHDU"},
};

// Searches from the front, so the first match wins. Looking up 12 in FtopenCodes finds nothing,
// leaves index 6 and returns false.
template <class T, std::size_t N, class Key>
bool FindIn(const T (&table)[N], const Key& key, int& index)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == key) {
            index = static_cast<int>(i);
            return true;
        }
    // The index stays usable for At() even after a miss. Only the result tells a miss from a real
    // hit on the last entry.
    index = static_cast<int>(N) - 1;
    return false;
}

// Compares whole names byte by byte, so case matters: "vo" does not match "VO". A miss follows the
// same rule as in FindIn.
template <std::size_t N>
bool FindName(const char* const (&table)[N], const std::string& name, int& index)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == table[i]) {
            index = static_cast<int>(i);
            return true;
        }
    index = static_cast<int>(N) - 1;
    return false;
}

// The single bounds check behind the table getters. It returns a reference into the static table,
// which stays valid for the whole run.
template <class T, std::size_t N>
const T& At(const T (&table)[N], int index)
{
    // The negative test comes first, so the cast to an unsigned size only ever sees zero or more.
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        throw TFiPException("FiP table index out of range");
    return table[index];
}

}  // namespace

std::string TFiPUtils::Text(int id)
{
    return platform::LoadResString(Texts, id);
}

std::string TFiPUtils::GetCommandWord(TFiPCommandKind kind)
{
    const auto i = static_cast<std::size_t>(kind);
    // The enum is stored in a byte, so a value cast from a number can lie between 46 and 255. Such
    // a kind takes the fallback instead of reading past the array, and unlike At() it does not
    // throw.
    return i < CommandWords.size() ? CommandWords[i] : "";
}

std::string TFiPUtils::GetTalkStateName(TFiPTalkState state)
{
    switch (state) {
    case TFiPTalkState::notSent: return "notSent";
    case TFiPTalkState::missingResponse: return "missingResponse";
    case TFiPTalkState::ok: return "ok";
    case TFiPTalkState::error: return "error";
    }
    // Reached only by a value outside the four states, for example one cast from a number.
    return {};
}

int TFiPUtils::ResultCodeCount()
{
    return static_cast<int>(std::size(ResultCodes));
}

std::uint8_t TFiPUtils::GetResultCode(int index)
{
    // The largest code in the table is 0x2F, so narrowing to a byte loses nothing.
    return static_cast<std::uint8_t>(At(ResultCodes, index).code);
}

bool TFiPUtils::FindResultCode(int code, int& index)
{
    // Gives the same outcome as FindIn through two lookups: this one supplies the index with the
    // last entry as fallback, the next one decides the result. Code 0x09 is not in the table, so
    // it leaves 28 and returns false.
    index = devcommon::IndexOfCodeOr(ResultCodes, code, ResultCodeCount() - 1);
    return devcommon::IndexOfCode(ResultCodes, code) >= 0;
}

std::string TFiPUtils::GetResultText(int index)
{
    return At(ResultCodes, index).text;
}

std::string TFiPUtils::GetResultTextOfCode(int code)
{
    return devcommon::CodeText(ResultCodes, code, UnknownResultText);
}

int TFiPUtils::GetFtopenCode(int index) { return At(FtopenCodes, index); }
bool TFiPUtils::FindFtopenType(int code, int& index) { return FindIn(FtopenCodes, code, index); }
int TFiPUtils::GetSignalCode(int index) { return At(SignalCodes, index); }
bool TFiPUtils::FindSignalType(int code, int& index) { return FindIn(SignalCodes, code, index); }
std::string TFiPUtils::GetSignalName(int index) { return At(SignalNames, index); }
std::string TFiPUtils::GetSpecialRegulationName(int index) { return At(SpecialRegulations, index); }
bool TFiPUtils::FindSpecialRegulation(const std::string& name, int& index)
{
    return FindName(SpecialRegulations, name, index);
}
std::string TFiPUtils::GetItemTypeName(int index) { return At(ItemTypes, index); }
bool TFiPUtils::FindItemType(const std::string& name, int& index) { return FindName(ItemTypes, name, index); }
int TFiPUtils::GetFsgpsCode(int index) { return At(FsgpsCodes, index); }
bool TFiPUtils::FindFsgpsType(int code, int& index) { return FindIn(FsgpsCodes, code, index); }
std::string TFiPUtils::GetCustomerIdTypeName(int index) { return At(CustomerIdTypes, index); }
bool TFiPUtils::FindCustomerIdType(const std::string& name, int& index)
{
    return FindName(CustomerIdTypes, name, index);
}
std::string TFiPUtils::GetMobilityTypeName(int index) { return At(MobilityTypes, index); }
bool TFiPUtils::FindMobilityType(const std::string& name, int& index) { return FindName(MobilityTypes, name, index); }
int TFiPUtils::GetEKasaStateCode(int index) { return At(EKasaStates, index); }
bool TFiPUtils::FindEKasaState(int code, int& index) { return FindIn(EKasaStates, code, index); }
int TFiPUtils::GetEKasaErrorCode(int index) { return At(EKasaErrors, index).code; }

bool TFiPUtils::FindEKasaError(int code, int& index)
{
    // Works as in FindResultCode; an unlisted code such as -3 leaves index 39 and returns false.
    index = devcommon::IndexOfCodeOr(EKasaErrors, code, static_cast<int>(std::size(EKasaErrors)) - 1);
    return devcommon::IndexOfCode(EKasaErrors, code) >= 0;
}

std::string TFiPUtils::GetEKasaErrorText(int index)
{
    return At(EKasaErrors, index).text;
}

std::string TFiPUtils::GetEKasaErrorTextOfCode(int code)
{
    // The fallback comes from Text(), so it follows the resource texts, whereas the fallback for
    // result codes is a fixed constant.
    return devcommon::CodeText(EKasaErrors, code, Text(FiPText::UnknownEKasaError));
}

// With six decimals the shared formatter is asked for four places and two zeros are appended, so
// 1.5 becomes 1.500000. Four or fewer decimals go to the formatter unchanged.
std::string TFiPUtils::FormatAmount(char separator, int decimals, Currency value)
{
    // The value carries four decimals; further places are always zeros.
    if (decimals <= 4)
        return devstack::FormatFixedAmount(decimals, value, separator);
    return devstack::FormatFixedAmount(4, value, separator) + std::string(static_cast<std::size_t>(decimals - 4), '0');
}

// Reads the digits into integers, never through floating point, so no binary rounding creeps in.
// The result counts ten-thousandths: "-12.34565" gives 120000 for the whole part and 3456 for the
// first four decimals; the remaining 5 is a tie, 123456 is even and stays, and the sign makes it
// -123456.
Currency TFiPUtils::ParseAmount(const std::string& text, char separator)
{
    std::size_t i = 0;
    bool negative = false;
    // A lone sign passes this step and is refused later, because neither part then holds a digit.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string whole;
    std::string fraction;
    bool seenSeparator = false;
    // Digits go to the whole part until the separator and to the fraction after it. A second
    // separator, a blank, a grouping mark or an exponent letter ends in the conversion error.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            (seenSeparator ? fraction : whole) += c;
        else if (c == separator && !seenSeparator)
            seenSeparator = true;
        else
            platform::RaiseInvalidFloat(text);
    }
    // One side may be missing, so "12." and ".5" are both numbers; a text without a single digit
    // is not.
    if (whole.empty() && fraction.empty())
        platform::RaiseInvalidFloat(text);
    // Leaves a wide margin below the 64-bit maximum. The whole part may reach 9223372036854, so
    // scaling by 10000, adding the fraction and rounding up still fit.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 100;
    std::int64_t raw = 0;
    for (char c : whole) {
        raw = raw * 10 + (c - '0');
        // Tested after each digit, so the value is at most ten times the allowed one when the
        // error is raised and cannot overflow before that.
        if (raw > limit / 10000)
            platform::RaiseInvalidFloat(text);
    }
    raw *= 10000;
    // The first decimal is worth 1000 ten-thousandths, the next 100, and so on. Missing places
    // count as zero: "0.25" adds 2000 and 500.
    std::int64_t scale = 1000;
    for (std::size_t k = 0; k < fraction.size() && k < 4; ++k, scale /= 10)
        raw += (fraction[k] - '0') * scale;
    if (fraction.size() > 4) {
        // Round the rest to the nearest ten-thousandth, a tie to the even one.
        const int first = fraction[4] - '0';
        // Any non-zero digit after the fifth decimal means the rest is more than a tie.
        bool beyond = false;
        for (std::size_t k = 5; k < fraction.size(); ++k)
            beyond = beyond || fraction[k] != '0';
        // "0.00015" has raw 1, a tie on an odd value, and becomes 2. "0.00025" has raw 2 and
        // stays, while "0.000250001" lies beyond the tie and becomes 3.
        if (first > 5 || (first == 5 && (beyond || raw % 2 != 0)))
            ++raw;
    }
    // The sign is applied last, so rounding works on the magnitude and a negative amount mirrors
    // the positive one.
    return Currency::fromRaw(negative ? -raw : raw);
}

// Two decimals give "0.00"; zero or fewer give a plain "0" without a dot. The pattern uses a dot
// whatever separator the amounts are formatted with.
std::string TFiPUtils::GetAmountPattern(int decimals)
{
    return decimals <= 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(decimals), '0');
}

std::string TFiPUtils::FormatInt(std::int64_t value)
{
    return std::to_string(value);
}

// Accepts an optional sign followed by decimal digits only; blanks around the number are refused.
// ParseDate and ParseTime read their parts through it, so a stray letter in a date or time raises
// the integer error.
std::int64_t TFiPUtils::ParseInt(const std::string& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size())
        platform::RaiseInvalidInteger(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // The limit is tested before the digit is added, leaving room for the largest digit, 9.
        // The largest accepted magnitude is therefore 9223372036854775799, and negating it cannot
        // overflow.
        if (c < '0' || c > '9' || value > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            platform::RaiseInvalidInteger(text);
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// Gives eight digits as year, month and day, so 31 January 2024 becomes "20240131".
std::string TFiPUtils::FormatDate(std::uint16_t dayNumber)
{
    std::uint16_t day = 0, month = 0, year = 0;
    // The three outputs share one type and come in the order day, month, year, so the compiler
    // would not notice a swap.
    DecodeDayNumber(dayNumber, day, month, year);
    // Three 16-bit values need at most five digits each, so the text and its terminator fit in 16
    // bytes.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", unsigned(year), unsigned(month), unsigned(day));
    return buf;
}

// Reads fixed positions: four characters of year, two of month, two of day. Characters after the
// eighth are ignored, so a time following the date does no harm.
std::uint16_t TFiPUtils::ParseDate(const std::string& text)
{
    const auto part = [&](std::size_t from, std::size_t length) {
        return static_cast<std::uint16_t>(ParseInt(text.size() >= from + length ? text.substr(from, length) : ""));
    };
    const std::uint16_t year = part(0, 4);
    const std::uint16_t month = part(4, 2);
    const std::uint16_t day = part(6, 2);
    // Takes day, month, year, the reverse of the order in the text.
    return EncodeDayNumber(day, month, year);
}

// Turns seconds since midnight into hours and minutes and drops the odd seconds: 66605 is 18:30:05
// and gives "1830".
std::string TFiPUtils::FormatTime(std::int32_t seconds)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d", int(seconds / 3600), int(seconds % 3600 / 60));
    return buf;
}

// Counterpart of FormatTime on whole minutes: "1830" gives 18 * 3600 + 30 * 60 = 66600. Characters
// after the fourth are ignored.
std::int32_t TFiPUtils::ParseTime(const std::string& text)
{
    const auto part = [&](std::size_t from) {
        return static_cast<std::int32_t>(ParseInt(text.size() >= from + 2 ? text.substr(from, 2) : ""));
    };
    return part(0) * 3600 + part(2) * 60;
}

std::string TFiPUtils::SanitizeText(const std::string& text)
{
    std::string out = text;
    // Bytes are replaced one for one, so the length and the position of the other bytes stay the
    // same.
    for (char& c : out)
        if (c == '\\')
            c = ' ';
    return out;
}

std::string TFiPUtils::CleanRequestText(const std::string& text)
{
    return devstack::BlankControlBytes(text, "\\");
}

// Writes each byte as a hash mark and its unpadded decimal value, so 0x06 appears as #6 and 0x1C
// as #28.
std::string TFiPUtils::FormatLogBytes(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 3);
    // The unsigned type matters: where plain char is signed, byte 0xE1 would be logged as -31
    // instead of 225.
    for (unsigned char c : bytes) {
        out += '#';
        out += std::to_string(c);
    }
    return out;
}

std::string TFiPUtils::FormatTimeStamp(const platform::LocalDateTime& at)
{
    return devstack::FormatTimeStamp(at);
}
