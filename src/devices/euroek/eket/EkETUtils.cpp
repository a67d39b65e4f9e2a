/*
 * Translates between the codes on the EkET line and the indexes, numbers, dates and display texts
 * of the program. A code set is a constant table in which the position is the index. A Find
 * function that misses returns false but still sets the index to a default, so callers must look
 * at the result and not at the index. Numbers are read strictly: malformed text raises a
 * conversion error. The Fill functions build lists of names with their indexes, and the IndexOf
 * and At functions translate between such an index and a list position. Nothing here keeps state
 * between calls.
 */
#include "devices/euroek/eket/EkETUtils.h"

#include "deviceedge/CodeTexts.h"
#include "deviceedge/RoundCfg.h"
#include "deviceedge/StackTypes.h"
#include "library/POSAGlProcs.h"
#include "platform/ConvertError.h"
#include "platform/StringResources.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <string_view>

namespace {

// Rows with a bare number are reached through the id arrays further down (VAT types, round types,
// tender symbols), so a changed id must be changed there too.
constexpr platform::ResString Texts[] = {
    {EkETText::NoResponse, "chýbajúca odpoveď"},
    {EkETText::UnknownReturnCode, "neznámy kód výsledku spracovania príkazu"},
    {EkETText::AdjustStyleParse, "ET adjust style parse error"},
    {EkETText::TenderTypeParse, "ET tender type parse error"},
    {EkETText::CurrencyParse, "ET currency parse error"},
    {EkETText::ReceiptStatusParse, "ET receipt status parse error"},
    {EkETText::SpecialRegulationParse, "ET special regulation parse error"},
    {EkETText::CustomerIdTypeParse, "ET customer Id type parse error"},
    {EkETText::EcrModeParse, "ET ecr mode parse error"},
    {EkETText::ReceiptTypeParse, "ET receipt type parse error"},
    {65016, "nezdanitelná"},
    {65017, "zdanitelná"},
    {65018, "faktury"},
    {65019, "dolu"},
    {65020, "nahoru"},
    {65021, "od 5 nahoru"},
    {65022, "čtvrtinové"},
    {65023, "osminové"},
    {EkETText::DataStructure, "ET response command data structure error"},
    {EkETText::ParseError, "ET command parse error"},
    {EkETText::NameMismatch, "ET command name mismatch"},
    {EkETText::ReqResMismatch, "ET command reqres sequence mismatch"},
    {EkETText::BadSuccess, "ET command result bad success"},
    {EkETText::ReportNameParse, "ET report name parse error"},
    {EkETText::PeriodicityParse, "ET fiscal Z periodicity parse error"},
    {EkETText::ItemTypeParse, "ET sale item type parse error"},
    {EkETText::QOperatorParse, "ET sale otem qOperator parse error"},
    {EkETText::AdjustTypeParse, "ET adjust type parse error"},
    {64994, "Hotovosť"},
    {64995, "Šek"},
    {64996, "Karta"},
};

// Indexed by command kind, so the order must follow the kinds. PAYMENT stands at 15 and 16: two
// kinds share one word, and the word alone does not tell them apart.
constexpr std::array<std::string_view, EkETCommandKindCount> CommandWords = {
    "CONNECT",        "DISCONNECT",    "GETDEVINFO",    "GETDEVSTATE", "MAKEREPORT",  "GETFISCALINFO",
    "DUPLICATE",      "GETHEAD",       "GETCOUNT",      "SETHEAD",     "GETREC",      "SETREC",
    "SALEITEM",       "RETURNITEM",    "PRICEADJUST",   "PAYMENT",     "PAYMENT",     "SUBTOTAL",
    "REGISTERINVOICE", "RETURNINVOICE", "SETCUSTOMER",  "SETPARAGON",  "SETREFNUM",   "MEDIUMIN",
    "MEDIUMOUT",      "BEGINRECEIPT"};

// The register's return codes; the first row is the only success.
constexpr devcommon::TCodeText ReturnCodes[] = {
    {0, "príkaz bol vykonaný bez chyby"},
    {393227, "chybná hodnota parametra"},
    {-2147352571, "chýba parameter"},
    {-2147221498, "nákup zaplnený, ukoncite úctenku"},
    {-2147221495, "položka sa v nákupe nenachádza"},
    {-2147221493, "posledná platba nevyrovnala obchodnú transakciu, vykonajte poslednú platbu"},
    {-2147221490, "prekrocený limit hodnotovej prirážky/zlavy"},
    {-2147221489, "prekrocený limit percentuálnej prirážky/zlavy"},
    {-2147221488, "prirážku/zlavu nie je možné aplikovat na nulový alebo záporný medzisúcet"},
    {-2147221487, "prirážku/zlavu nie je možné znova aplikovat"},
    {-2147221486, "prirážku/zlavu nie je možné aplikovat na túto položku"},
    {-2147221485, "prekrocený limit pre množstvo1"},
    {-2147221484, "prekrocený limit pre množstvo2"},
    {-2147221483, "prekrocený limit pre celkové množstvo (q1 * q2)"},
    {-2147221482, "neplatné množstvo"},
    {-2147221481, "prekrocený limit pre jednotkovú cenu"},
    {-2147221480, "neplatná jednotková cena"},
    {-2147221479, "príkaz nemožno vykonat, nákup je platený"},
    {-2147221477, "výber nepovolený"},
    {-2147221476, "nedostatok platidla v zásuvke"},
    {-2147221474, "nemožné predat neaktívne PLU"},
    {-2147221473, "nie je možné zadat inú cenu"},
    {-2147221472, "položka neexistuje"},
    {-2147221471, "nulová cena položky"},
    {-2147221470, "žiaden predaj"},
    {-2147221469, "príkaz nemožný v danom stave"},
    {-2147221467, "PLU nie je vratný obal"},
    {-2147221466, "linkované PLU nie je vratný obal"},
    {-2147221464, "nevhodný spôsob platby"},
    {-2147221463, "cudzia mena sa nedá použit v danom stave"},
    {-2147221456, "položku nemožno zrušit, pretože už má modifikovanú cenu cez modifikáciu medzisúctu"},
    {-2147221446, "popisnú položku nemožno zrušit samostatne"},
    {-2147221445, "popisnú položku nemožno predat samostatne"},
    {-2147221444, "neplatná hodnota platidla"},
    {-2147221441, "neplatná hodnota pre množstvo1"},
    {-2147221440, "neplatná hodnota pre množstvo2"},
    {-2147221439, "neplatná hodnota platby"},
    {-2147221438, "prekrocenie limitu platby"},
    {-2147221437, "prekrocenie limitu výdaja"},
    {-2147221436, "žiadna položka v nákupe"},
    {-2147221423, "pokladník nemá právo na vykonanie operácie"},
    {-2147221422, "nie je definovaná danová hladina pre faktúru"},
    {-2147221421, "nesprávna danová hladina pre PLU"},
    {-2147221406, "doklad bol zamietnutý serverom alebo stornovaný z dôvodu v vnútornej chyby"},
    {-2147221392, "poloha nebola zvolená"},
    {-2147221391, "prirážka nie je podporovaná"},
    {-2147155958, "nie je možné vykonat dennú uzávierku, uzávierka už bola vykonaná"},
    {-2147155957, "nie je možné vykonat mesacnú uzávierku, denná uzávierka ešte nebola vykonaná"},
    {-2147155956, "nie je možné vykonat mesacnú uzávierku, uzávierka už bola vykonaná"},
    {-2147155952, "nepodporovaná príkaz"},
    {-2147155951, "chyba výpoctu kontrolného kódu žurnálu"},
    {-2147155950,
     "Nie je možné vykonat mesacnú Z-uzávierku zásuvky, nebola ešte vykonaná denná Z-Uzávierka zásuvky"},
    {-2147090425, "neexistujúci záznam"},
    {-2147090423, "nepodporovaná tabulka"},
    {-2147090422, "neznámy atribút záznamu"},
    {-2147090420, "hodnotu nie je možné nastavit (read-only atribút alebo nie sú splnené podmienky zmeny)"},
    {-2147090416, "hodnotu nie je možné nastavit, požadovaná zmena je v rozpore s iným nastavením"},
    {-2147090415, "hodnotu nie je možné nastavit, je potrebné vykonat dennú a mesacnú financnú uzávierku"},
    {-2147090414, "hodnotu nie je možné nastavit, je potrebné vykonat dennú financnú uzávierku"},
    {-2147090413, "hodnotu nie je možné nastavit, je potrebné vykonat mesacnú financnú uzávierku"},
    {-2147090412, "príkaz nie je možné vykonat (nie sú splnené podmienky pre vykonanie)"},
    {-2147090408, "hodnotu nie je možné nastavit kvôli duplicite ciarového kódu"},
    {-2147090407, "nepodporovaný alebo chybný formát údajov"},
    {-2147090406, "žiadne grafické logo"},
    {-2147090405, "hlavicka nebola nastavená"},
    {-2147024891, "nesprávne alebo chýbajúce parametre komunikacného príkazu"},
    {-2147024889, "nepodporovaná príkaz"},
    {-2147024887, "príkaz nie je možné vykonat, pokladnica je zaneprázdnená"},
    {-2147024886, "spojenie odmietnuté"},
    {-2146434815, "certifikát v CHDÚ nie je naprogramovaný"},
    {-2146434814, "certifikát v CHDÚ už nie je platný"},
    {-2146434812, "sériové císlo nie je naprogramované"},
    {-2146434811, "pokladnica nie je uvedená do prevádzky"},
    {-2146434809, "DIC nie je naprogramované"},
    {-2146434808, "kód pokladnice nie je naprogramovaný"},
    {-2146434807, "názov spolocnosti nie je naprogramovaný"},
    {-2146434806, "adresa spolocnosti nie je naprogramovaná"},
    {-2130640695, "zdvihnutá hlava"},
    {-2130640693, "chýba papier úctenky"},
    {-2130640679, "neaktívna dan"},
    {-2130640677, "neplatný dátum alebo cas"},
};
// Kept as a signed int because the row indexes are handed out as int; the last row, ReturnCodeRows
// - 1, is also the index given on a miss.
constexpr int ReturnCodeRows = static_cast<int>(std::size(ReturnCodes));

// A code table: the codes by index and the index a miss gives.
template <std::size_t N>
struct TCodeTable {
    // The position of a code is its index, so inserting or moving a code changes what existing
    // indexes mean.
    std::array<std::string_view, N> codes;
    int defaultIndex;

    // An index outside the table raises std::out_of_range; a negative one becomes a huge size_t
    // and is caught the same way.
    std::string Code(int index) const { return std::string(codes.at(static_cast<std::size_t>(index))); }
    // Compares whole codes with case, so "d" is not found in a table that holds "D".
    bool Find(const std::string& code, int& index) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (codes[i] == code) {
                index = static_cast<int>(i);
                return true;
            }
        // The index is set on a miss too: looking for "X" among the currencies returns false with
        // index 1, which is also the index of "F".
        index = defaultIndex;
        return false;
    }
};

// In these tables the default is the last row, so a table that gains a row at its end needs a new
// default to keep that. With a single row, a hit and a miss both give 0 and only the returned bool
// tells them apart.
constexpr TCodeTable<1> AdjustTypes{{"D"}, 0};
constexpr TCodeTable<2> AdjustStyles{{"P", "V"}, 1};
constexpr TCodeTable<2> ItemTypes{{"N", "C"}, 1};
constexpr TCodeTable<2> QOperators{{"*", "/"}, 1};
constexpr TCodeTable<3> TenderTypes{{"C", "R", "E"}, 2};
constexpr TCodeTable<2> Currencies{{"N", "F"}, 1};
constexpr TCodeTable<4> CustomerIdTypes{{"C", "D", "P", "I"}, 3};
constexpr TCodeTable<2> EcrModes{{"R", "T"}, 1};
constexpr TCodeTable<3> ReceiptTypes{{"S", "R", "C"}, 2};
constexpr TCodeTable<1> ReportNames{{"FISCAL_Z"}, 0};
constexpr TCodeTable<1> ReportPeriodicities{{"DAILY"}, 0};
// Runs parallel to ReceiptStatusTexts: "R" at 0 is the registered receipt, "P" at 5 the open one,
// and the default "N" at 6 the unknown state. A change of order must be made in both.
constexpr TCodeTable<7> ReceiptStatuses{{"R", "S", "J", "V", "U", "P", "N"}, 6};
constexpr TCodeTable<4> Models{{"Euro50Mini", "Euro50Cash", "Euro50Flexy", "Euro150FlexyPlus"}, 3};
// The index is shared with VatTypeNameIds, which holds the display name for the same position.
constexpr TCodeTable<3> VatTypes{{"0", "1", "2"}, 2};
// The index is shared with RoundTypeNameIds, so code "2" at index 2 goes with text 65021.
constexpr TCodeTable<5> RoundTypes{{"0", "1", "2", "3", "4"}, 4};

// A special regulation needs no code table because its index and its value are the same number, 0
// to 6.
constexpr int SpecialRegulationCount = 7;
// The last valid value, given on a miss like the defaults of the code tables.
constexpr int SpecialRegulationDefault = 6;

constexpr std::array<std::string_view, 7> ReceiptStatusTexts = {
    "úspešne registrovaná na serveri FS",
    "odložená, tzv. \"OFF-LINE DOKLAD\"",
    "zamietnutá serverom FS",
    "anulovaná, z dôvodu vnútornej chyby",
    "anulovaná používatelom",
    "otvorená",
    "neznámy stav, napr. po resete pokladnice",
};

constexpr std::array<std::string_view, 4> ModelNames = {"Euro 50 Mini", "Euro 50 Cash", "Euro 150 Flexy",
                                                        "Euro 150 Flexy Plus"};
constexpr int VatTypeNameIds[] = {65016, 65017, 65018};
constexpr int RoundTypeNameIds[] = {65019, 65020, 65021, 65022, 65023};
constexpr int TenderIds[] = {0, 1, 2};
// The ids do not rise with the index: index 1 takes 64996, the card text, and index 2 takes 64995,
// the cheque text.
constexpr int TenderSymbolIds[] = {64994, 64996, 64995};

// Searches by the stored value and not by the name, and returns the first match. In a list with
// the values 2, 0, 1 the value 0 is at position 1; a value that is not listed gives -1.
int IndexOfValue(int value, const TEkETList& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].value == value)
            return static_cast<int>(i);
    return -1;
}

// The reverse of IndexOfValue. A position outside the list, such as -1 for no selection, gives 0,
// which is a valid index as well, so a caller that must tell the two apart has to check the
// position first.
int ValueAt(const TEkETList& list, int position)
{
    if (position < 0 || position >= static_cast<int>(list.size()))
        return 0;
    return list[static_cast<std::size_t>(position)].value;
}

}  // namespace

std::string TEkETUtils::Text(int resourceId)
{
    return platform::LoadResString(Texts, resourceId);
}

// Does not return, so code behind a failed check is not reached.
void TEkETUtils::Raise(int resourceId)
{
    throw TEkETException(Text(resourceId));
}

std::string TEkETUtils::EscapeForLog(const std::string& text)
{
    return devstack::MarkSeparatorsForLog(text, '\\');
}

std::string TEkETUtils::BlankControlBytes(const std::string& text)
{
    return devstack::BlankControlBytes(text);
}

std::string TEkETUtils::DateTimeToLogText(double dateTime)
{
    return DateTimeToStrMs(false, dateTime);
}

// Produces the form with a point first and then swaps the point, so a text of 12.5 becomes 12,5
// for a comma.
std::string TEkETUtils::CurrencyToText(Currency value, char separator)
{
    std::string text = CurrToStrDot(value);
    if (separator != '.')
        for (char& c : text)
            if (c == '.')
                c = separator;
    return text;
}

// Accepts only the given separator and brings the text into the form with a point that
// StrDotToCurr reads. Empty text is refused as well, so a missing amount is an error and not zero.
Currency TEkETUtils::TextToCurrency(const std::string& text, char separator)
{
    // Blanks are no part of a number on the line.
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos)
        platform::RaiseInvalidFloat(text);
    std::string dotted = text;
    if (separator != '.') {
        // With another separator a point is foreign. For a comma, "1,5" is read as 1.5, but "1.5"
        // is refused; without this test it would pass, because the swap below leaves points alone.
        if (dotted.find('.') != std::string::npos)
            platform::RaiseInvalidFloat(text);
        for (char& c : dotted)
            if (c == separator)
                c = '.';
    }
    // The parser sees the changed copy; raising again here reports the text as it was received.
    try {
        return StrDotToCurr(dotted);
    } catch (const platform::EConvertError&) {
        platform::RaiseInvalidFloat(text);
    }
}

// Takes day, month and the last two digits of the year from positions 0, 3 and 8, so a text such
// as 24.12.2023 gives 241223. Day number 0 stands for no date and gives empty text.
std::string TEkETUtils::ParagonDateToText(TDayNumber date)
{
    const std::string text = DayNumberToStr(date);
    if (text.size() < 10 || date == 0)
        return {};
    return text.substr(0, 2) + text.substr(3, 2) + text.substr(8, 2);
}

// Reads the whole text as one decimal number or raises; it serves the return code as well as the
// date and time parts below.
std::int64_t TEkETUtils::TextToInt64(const std::string& text)
{
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over
    // first.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The error code covers text without digits and numbers beyond 64 bits; the pointer test
    // covers leftovers, so "12x" and "12 " are refused and not read as 12.
    if (text.empty() || ec != std::errc() || ptr != last)
        platform::RaiseInvalidInteger(text);
    return value;
}

// Reads DDMMYY, the form ParagonDateToText writes: 241223 becomes day 24, month 12, year 2023.
TDayNumber TEkETUtils::TextToParagonDate(const std::string& text)
{
    const auto part = [&](std::size_t at) {
        // A short text gives what is left of it. For "2412" the year part is empty and TextToInt64
        // raises; for "24122" it is "2", which means 2002. The std::min keeps substr from throwing
        // when the part starts beyond the end.
        const std::string digits = text.size() >= at + 2 ? text.substr(at, 2) : text.substr(std::min(at, text.size()));
        return TextToInt64(digits);
    };
    const std::int64_t day = part(0);
    const std::int64_t month = part(2);
    // Only two digits are sent, so they count from 2000; the century of an earlier date does not
    // survive the way to text and back.
    const std::int64_t year = 2000 + part(4);
    // The limits are tested before the values are narrowed to 16 bits, where a negative one would
    // turn into a large day or month. A date outside them gives 0, which ParagonDateToText shows
    // as empty text. The length of the month is not looked at here.
    if (day < 0 || month < 0 || year < 0 || day > 31 || month > 12)
        return 0;
    return EncodeDayNumber(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
                           static_cast<std::uint16_t>(year));
}

// Takes hours and minutes from positions 0 and 3, so a text that starts with 09:05 gives 0905;
// seconds are dropped. A text too short to hold both gives empty text.
std::string TEkETUtils::ParagonTimeToText(TTimeValue seconds)
{
    const std::string text = TimeValueToStr(seconds, tuSeconds, false);
    if (text.size() < 5)
        return {};
    return text.substr(0, 2) + text.substr(3, 2);
}

// Reads HHMM: "0905" becomes 9 hours and 5 minutes with 0 seconds. Characters after the fourth are
// ignored. With two characters or fewer the minutes part is empty, and TextToInt64 raises for it.
TTimeValue TEkETUtils::TextToParagonTime(const std::string& text)
{
    const std::int64_t hours = TextToInt64(text.substr(0, std::min<std::size_t>(2, text.size())));
    const std::int64_t minutes = TextToInt64(text.size() > 2 ? text.substr(2, 2) : std::string());
    // Two characters hold at most 99, so it is a minus sign, as in "-1", that leads here. The
    // result is then the limit value and not an exception, unlike text that is no number.
    if (hours < 0 || minutes < 0 || hours > 0xFFFF || minutes > 0xFFFF)
        return TimeValueLimit(tuSeconds, false);
    return EncodeTimeValue(static_cast<std::int32_t>(hours), static_cast<std::uint16_t>(minutes), 0, tuSeconds,
                           false);
}

// A kind beyond the table raises std::out_of_range instead of sending a wrong word.
std::string TEkETUtils::CommandWord(std::uint8_t kind)
{
    return std::string(CommandWords.at(kind));
}

std::string TEkETUtils::TalkResultName(TEkETTalkResult result)
{
    return devstack::GetTalkResultName(result);
}

int TEkETUtils::ReturnCodeCount()
{
    return ReturnCodeRows;
}

// The index is not checked; it must lie between 0 and ReturnCodeCount() - 1.
std::int64_t TEkETUtils::ReturnCodeValue(int index)
{
    return ReturnCodes[index].code;
}

std::string TEkETUtils::ReturnCodeMessage(int index)
{
    return devcommon::TextAt(ReturnCodes, index);
}

bool TEkETUtils::FindReturnCode(std::int64_t code, int& index)
{
    // Every code of the table is a 32-bit number.
    const bool inRange = code >= INT32_MIN && code <= INT32_MAX;
    // The range test has to come before the cast: 4294967296 would shrink to 0 and be found as the
    // success code.
    index = inRange ? devcommon::IndexOfCode(ReturnCodes, static_cast<int>(code)) : -1;
    if (index >= 0)
        return true;
    // A miss still leaves an index that can be used for a lookup, but it names the last row, which
    // has nothing to do with the code asked for.
    index = ReturnCodeRows - 1;
    return false;
}

// The result of FindReturnCode decides here and not the index; otherwise an unknown code would be
// explained with the message of the last row.
std::string TEkETUtils::ReturnCodeText(std::int32_t code)
{
    int index = 0;
    if (FindReturnCode(code, index))
        return ReturnCodeMessage(index);
    return Text(EkETText::UnknownReturnCode);
}

// The results are passed on in another order: step, inclusive flag and border there, but flag,
// border and step here. Keep this in mind when touching either list of parameters.
void TEkETUtils::GetRoundParams(std::uint8_t roundType, std::uint8_t place, bool& inclusive, double& upperBorder,
                                Currency& minimalStep)
{
    devcfg::GetPriceRoundParams(roundType, place, minimalStep, inclusive, upperBorder);
}

Currency TEkETUtils::RoundPrice(std::uint8_t roundType, std::uint8_t place, Currency amount)
{
    return devcfg::RoundPrice(roundType, place, amount);
}

// The pairs from here on share one contract: the Code function gives the text for the line and
// raises std::out_of_range for a bad index, while the Find function reads a received code and
// reports an unknown one by returning false.
std::string TEkETUtils::AdjustTypeCode(int index) { return AdjustTypes.Code(index); }
bool TEkETUtils::FindAdjustType(const std::string& code, int& index) { return AdjustTypes.Find(code, index); }
std::string TEkETUtils::AdjustStyleCode(int index) { return AdjustStyles.Code(index); }
bool TEkETUtils::FindAdjustStyle(const std::string& code, int& index) { return AdjustStyles.Find(code, index); }
std::string TEkETUtils::ItemTypeCode(int index) { return ItemTypes.Code(index); }
bool TEkETUtils::FindItemType(const std::string& code, int& index) { return ItemTypes.Find(code, index); }
std::string TEkETUtils::QOperatorCode(int index) { return QOperators.Code(index); }
bool TEkETUtils::FindQOperator(const std::string& code, int& index) { return QOperators.Find(code, index); }

// Returns the index itself; the call is there for its check, which raises the same exception type
// as the code tables do.
int TEkETUtils::SpecialRegulationValue(int index)
{
    if (index < 0 || index >= SpecialRegulationCount)
        throw std::out_of_range("special regulation index");
    return index;
}

// A value from 0 to 6 is its own index; 7 or -1 gives false with index 6.
bool TEkETUtils::FindSpecialRegulation(int value, int& index)
{
    if (value >= 0 && value < SpecialRegulationCount) {
        index = value;
        return true;
    }
    index = SpecialRegulationDefault;
    return false;
}

std::string TEkETUtils::TenderTypeCode(int index) { return TenderTypes.Code(index); }
bool TEkETUtils::FindTenderType(const std::string& code, int& index) { return TenderTypes.Find(code, index); }
std::string TEkETUtils::CurrencyCode(int index) { return Currencies.Code(index); }
bool TEkETUtils::FindCurrency(const std::string& code, int& index) { return Currencies.Find(code, index); }
std::string TEkETUtils::CustomerIdTypeCode(int index) { return CustomerIdTypes.Code(index); }
bool TEkETUtils::FindCustomerIdType(const std::string& code, int& index) { return CustomerIdTypes.Find(code, index); }
std::string TEkETUtils::EcrModeCode(int index) { return EcrModes.Code(index); }
bool TEkETUtils::FindEcrMode(const std::string& code, int& index) { return EcrModes.Find(code, index); }
std::string TEkETUtils::ReceiptTypeCode(int index) { return ReceiptTypes.Code(index); }
bool TEkETUtils::FindReceiptType(const std::string& code, int& index) { return ReceiptTypes.Find(code, index); }
std::string TEkETUtils::ReportNameCode(int index) { return ReportNames.Code(index); }
bool TEkETUtils::FindReportName(const std::string& code, int& index) { return ReportNames.Find(code, index); }
std::string TEkETUtils::ReportPeriodicityCode(int index) { return ReportPeriodicities.Code(index); }
bool TEkETUtils::FindReportPeriodicity(const std::string& code, int& index)
{
    return ReportPeriodicities.Find(code, index);
}
std::string TEkETUtils::ReceiptStatusCode(int index) { return ReceiptStatuses.Code(index); }
bool TEkETUtils::FindReceiptStatus(const std::string& code, int& index) { return ReceiptStatuses.Find(code, index); }

// Takes the index that FindReceiptStatus gives: "P" is found at 5, and text 5 says that the
// receipt is open. After a miss the default index 6 leads to the text for an unknown state.
std::string TEkETUtils::ReceiptStatusText(int index)
{
    return std::string(ReceiptStatusTexts.at(static_cast<std::size_t>(index)));
}

// Only 0 and 1 are valid, and they are returned unchanged; other indexes raise std::out_of_range.
int TEkETUtils::LocationTypeValue(int index)
{
    if (index < 0 || index > 1)
        throw std::out_of_range("location type index");
    return index;
}

std::string TEkETUtils::ModelId(int index) { return Models.Code(index); }
bool TEkETUtils::FindModel(const std::string& id, int& index) { return Models.Find(id, index); }

std::string TEkETUtils::ModelName(int index)
{
    return std::string(ModelNames.at(static_cast<std::size_t>(index)));
}

// Replaces the content of the list. Each entry carries the model index as its value, so the list
// can be sorted without breaking IndexOfModel and ModelAt, which go by that value.
void TEkETUtils::FillModels(TEkETList& list)
{
    list.clear();
    for (int i = 0; i < static_cast<int>(ModelNames.size()); ++i)
        list.push_back({ModelName(i), i});
}

// Gives the position of the model in the list, or -1 when the list does not hold it.
int TEkETUtils::IndexOfModel(int index, const TEkETList& list) { return IndexOfValue(index, list); }
int TEkETUtils::ModelAt(const TEkETList& list, int position) { return ValueAt(list, position); }

std::string TEkETUtils::VatTypeCode(int index) { return VatTypes.Code(index); }
bool TEkETUtils::FindVatType(const std::string& code, int& index) { return VatTypes.Find(code, index); }

// An index outside the table gives empty text here, while VatTypeCode raises for it, so a name can
// be asked for without a check but a code cannot.
std::string TEkETUtils::VatTypeName(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(VatTypeNameIds)))
        return {};
    return Text(VatTypeNameIds[index]);
}

// Names are looked up when the list is filled, and the value beside each name is the VAT type
// index that VatTypeAt returns.
void TEkETUtils::FillVatTypes(TEkETList& list)
{
    list.clear();
    for (int i = 0; i < static_cast<int>(std::size(VatTypeNameIds)); ++i)
        list.push_back({VatTypeName(i), i});
}

int TEkETUtils::IndexOfVatType(int index, const TEkETList& list) { return IndexOfValue(index, list); }
int TEkETUtils::VatTypeAt(const TEkETList& list, int position) { return ValueAt(list, position); }

std::string TEkETUtils::RoundTypeCode(int index) { return RoundTypes.Code(index); }
bool TEkETUtils::FindRoundType(const std::string& code, int& index) { return RoundTypes.Find(code, index); }

// As with the VAT types, a bad index gives an empty name, whereas RoundTypeCode raises.
std::string TEkETUtils::RoundTypeName(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(RoundTypeNameIds)))
        return {};
    return Text(RoundTypeNameIds[index]);
}

// Old entries are cleared first, so filling the same list twice does not double them.
void TEkETUtils::FillRoundTypes(TEkETList& list)
{
    list.clear();
    for (int i = 0; i < static_cast<int>(std::size(RoundTypeNameIds)); ++i)
        list.push_back({RoundTypeName(i), i});
}

int TEkETUtils::IndexOfRoundType(int index, const TEkETList& list) { return IndexOfValue(index, list); }
int TEkETUtils::RoundTypeAt(const TEkETList& list, int position) { return ValueAt(list, position); }

// The index is not checked and must be 0, 1 or 2.
int TEkETUtils::TenderIdValue(int index)
{
    return TenderIds[index];
}

// Searches by id although id and index are equal at present, so callers need not change if the ids
// in TenderIds do.
bool TEkETUtils::FindTenderId(int id, int& index)
{
    for (int i = 0; i < static_cast<int>(std::size(TenderIds)); ++i)
        if (TenderIds[i] == id) {
            index = i;
            return true;
        }
    // An unknown id such as 7 gives false with index 2, the same index as a hit on id 2.
    index = 2;
    return false;
}

// The index must be 0, 1 or 2, as for TenderIdValue; index 1, for example, gives "Karta".
std::string TEkETUtils::TenderSymbol(int index)
{
    return Text(TenderSymbolIds[index]);
}
