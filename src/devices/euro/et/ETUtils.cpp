/*
 * Turns the values of the ET protocol into the text that goes on the line and reads amounts and
 * return codes back. Enumerations, command numbers and return-code rows are plain indexes into
 * constant tables, so the order of the table rows is part of the contract with the constants in
 * the header. An index outside its table gives an empty text or 0 instead of an error. Only
 * ParseAmount raises an exception of its own, a TEEException. The methods are static and keep no
 * state between calls.
 */
#include "devices/euro/et/ETUtils.h"

#include "deviceedge/AmountText.h"
#include "deviceedge/StackTypes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Indexed by the ETCmd constants, so a new command must take the same position here as its number
// there. PaymentAlt1 (16) and PaymentAlt2 (17) are different commands to the program but send the
// same word, so the word alone cannot be mapped back to one kind.
const char* const CommandNames[ETCmd::Count] = {
    "CONNECT",  "DISCONNECT", "GETDEVINFO", "GETDEVSTATE", "MAKEREPORT", "SETTRAINING", "GETFISCALINFO",
    "DUPLICATE", "GETHEAD",   "GETCOUNT",   "SETHEAD",     "GETREC",     "SETREC",      "SALEITEM",
    "RETURNITEM", "PRICEADJUST", "PAYMENT", "PAYMENT",     "SUBTOTAL",   "REGISTERINVOICE", "RETURNINVOICE"};

// One row of the answer table: the number the register returns and its message in Slovak.
struct TReturnCode {
    // 64 bits are needed: a code such as -4278124318 does not fit a 32-bit integer.
    std::int64_t code;
    // Must not be null, because GetReturnCodeText builds a std::string from it.
    const char* text;
};

// The position of a row matters as well as its code: ETReturnCodeOk names row 0 and
// ETReturnCodeClosingDue row 77, the code -2130640656. A row inserted before them shifts those
// constants. The size is fixed by ETReturnCodeCount, so the count and the list must change
// together; a list that is too short would leave rows with code 0 and a null text.
const TReturnCode ReturnCodes[ETReturnCodeCount] = {
    {0, "operácia bola vykonaná bez chyby"},
    {27682, "do zaplnenia FM ostáva menej ako 30 finančných uzávierok"},
    {93227, "chybná hodnota parametra"},
    {-2147352571, "chýbajúci parameter"},
    {-2147221498, "nákup zaplnený, ukončite účtenku"},
    {-2147221495, "položka sa v nákupe nenachádza"},
    {-2147221493, "posledná platba nevyrovnala obchodnú transakciu, vykonajte poslednú platbu"},
    {-2147221490, "prekročený limit hodnotovej prirážky/zľavy"},
    {-2147221489, "prekročený limit percentuálnej prirážky/zľavy"},
    {-2147221488, "prirážku/zľavu nie je možné aplikovať na nulový alebo záporný medzisúčet"},
    {-2147221487, "prirážku/zľavu nie je možné znova aplikovať"},
    {-2147221486, "prirážku/zľavu nie je možné aplikovať na túto položku"},
    {-2147221485, "prekročený limit pre množstvo1"},
    {-2147221484, "prekročený limit pre množstvo2"},
    {-2147221483, "prekročený limit pre celkové množstvo (q1 * q2)"},
    {-2147221482, "neplatné množstvo"},
    {-2147221481, "prekročený limit pre jednotkovú cenu"},
    {-2147221480, "neplatná jednotková cena"},
    {-2147221479, "operáciu nemožno vykonať, nákup je platený"},
    {-2147221476, "nedostatok platidla v zásuvke"},
    {-2147221474, "nemožné predať neaktívne PLU"},
    {-2147221473, "nie je možné zadať inú cenu"},
    {-2147221472, "položka neexistuje"},
    {-2147221471, "nulová cena položky"},
    {-2147221470, "žiaden predaj"},
    {-2147221469, "operácia nemožná v danom stave"},
    {-2147221467, "PLU nie je vratný obal"},
    {-2147221466, "linkované PLU nie je vratný obal"},
    {-2147221465, "Euro prechod nebol ukončený"},
    {-2147221464, "nevhodný spôsob platby"},
    {-2147221456, "položku nemožno zrušiť, pretože už má modifikovanú cenu cez modifikáciu medzisúčtu"},
    {-2147221446, "popisnú položku nemožno zrušiť samostatne"},
    {-2147221445, "popisnú položku nemožno predať samostatne"},
    {-2147221444, "neplatná hodnota platidla"},
    {-2147221441, "neplatná hodnota pre množstvo1"},
    {-2147221440, "neplatná hodnota pre množstvo2"},
    {-2147221439, "neplatná hodnota platby"},
    {-2147221438, "prekročenie limitu platby"},
    {-2147221437, "prekročenie limitu výdaja"},
    {-2147221436, "žiadna položka v nákupe"},
    {-2147221434, "binárny žurnál je zaplnený"},
    {-2147221423, "pokladník nemá právo na vykonanie operácie"},
    {-2147221422, "nie je definovaná daňová hladina pre faktúru"},
    {-2147221421, "nesprávna daňová hladina pre PLU"},
    {-2147155958, "nie je možné vykonať dennú uzávierku, uzávierka už bola vykonaná"},
    {-2147155957, "nie je možné vykonať mesačnú uzávierku, denná uzávierka ešte nebola vykonaná"},
    {-2147155956, "nie je možné vykonať mesačnú uzávierku, uzávierka už bola vykonaná"},
    {-2147155954, "chyba pri exporte žurnálu na pamäťovú kartu"},
    {-2147155953, "chyba pri exporte binárneho žurnálu na pamäťovú kartu"},
    {-2147155952, "nepodporovaná operácia"},
    {-2147155951, "chyba výpočtu kontrolného kódu žurnálu"},
    {-2147090425, "neexistujúci záznam"},
    {-2147090423, "nepodporovaná tabuľka"},
    {-2147090422, "neznámy atribút záznamu"},
    {-2147090420, "hodnotu nie je možné nastaviť (read-only atribút alebo nie sú splnené podmienky zmeny)"},
    {-2147090416, "hodnotu nie je možné nastaviť, požadovaná zmena je v rozpore s iným nastavením"},
    {-2147090415, "hodnotu nie je možné nastaviť, je potrebné vykonať dennú a mesačnú finančnú uzávierku"},
    {-2147090414, "hodnotu nie je možné nastaviť, je potrebné vykonať dennú finančnú uzávierku"},
    {-2147090413, "hodnotu nie je možné nastaviť, je potrebné vykonať mesačnú finančnú uzávierku"},
    {-2147090412, "operáciu nie je možné vykonať (nie sú splnené podmienky pre vykonanie)"},
    {-2147090408, "hodnotu nie je možné nastaviť kvôli duplicite čiarového kódu"},
    {-2147090407, "nepodporovaný alebo chybný formát údajov"},
    {-2147090406, "žiadne grafické logo"},
    {-2147090405, "hlavička nebola nastavená"},
    {-2147024889, "nepodporovaná operácia"},
    {-2147024887, "operáciu nie je možné vykonať, pokladnica je zaneprázdnená"},
    {-2147024886, "spojenie odmietnuté"},
    {-2130640695, "zdvihnutá hlava"},
    {-2130640694, "chýba papier žurnálu"},
    {-2130640693, "chýba papier účtenky"},
    {-2130640679, "neaktívna daň"},
    {-2130640677, "neplatný dátum alebo čas"},
    {-4278124318LL, "elektronický žurnál je zaplnený na 80%"},
    {-4278124317LL, "elektronický žurnál je zaplnený na 95%"},
    {-4278124316LL, "elektronický žurnál je plný (je ešte možné vykonať uzávierku)"},
    {-2130640667, "elektronický žurnál je plný"},
    {-2130640660, "hodnotu nie je možné nastaviť, pokladnica je už fiskalizovaná"},
    {-2130640656, "je po polnoci, je potrebné urobiť uzávierku"},
    {-2130640654, "nie je možné vykonať dennú uzávierku, uzávierka v daný deň už bola vykonaná"},
    {-2130640640, "batéria vybitá, pripojte adaptér"},
    {-4277534709LL, "binárny žurnál zaplnený na 80%"},
    {-4277534708LL, "binárny žurnál zaplnený na 95%"},
};

// The caller passes the length of its own array as count, and the two must agree. With two
// letters, value 1 gives the second one and value 2 gives an empty text.
std::string Letter(const char* const* letters, int count, std::uint8_t value)
{
    // The value is unsigned, so the upper bound is the only check needed.
    return value < count ? letters[value] : std::string();
}

}  // namespace

std::string TETUtils::EscapeForLog(const std::string& text)
{
    return devstack::MarkSeparatorsForLog(text, '/');
}

std::string TETUtils::FormatAmount(std::int64_t amount)
{
    // The amount is already scaled by 10000, so 125000 is written as 12.5. The point is passed
    // explicitly to keep the text independent of the locale.
    return devstack::FormatGeneralAmount(Currency::fromRaw(amount), '.');
}

// Collects the digits as a positive integer, pads or rounds it to four decimals and applies the
// sign last. "12.5" gives 125000, "5." gives 50000 and ".5" gives 5000. An empty text, a lone
// sign, a blank, an exponent, a second point or a value too large for the scaled integer raises
// TEEException.
std::int64_t TETUtils::ParseAmount(const std::string& text)
{
    // Read digit by digit: the text's own decimals decide, not a binary fraction.
    const auto fail = [&text]() -> std::int64_t {
        // The lambda never returns normally; its declared result type only lets the callers write
        // "return fail()".
        throw TEEException("'" + text + "' is not a valid floating point value");
    };
    std::size_t at = 0;
    // The sign is remembered apart from the digits, so "-0.5" keeps its minus although its whole
    // part is 0.
    const bool negative = !text.empty() && (text[0] == '-' || text[0] == '+') ? text[0] == '-' : false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        ++at;
    std::int64_t raw = 0;
    // From the separator on, this counts the decimals taken into raw, and it stops at 4.
    int decimals = -1;  // -1: before the separator
    bool anyDigit = false, roundUp = false, exactHalf = false, beyondHalf = false;
    int rest = 0;       // digits after the fourth decimal
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // Only the first point is accepted here. A second one falls through to the digit test
        // below and is refused.
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return fail();
        anyDigit = true;
        const int digit = c - '0';
        if (decimals < 4) {
            // Checked before multiplying, because signed overflow is undefined. The 9 leaves room
            // for the largest digit that can be added.
            if (raw > (INT64_MAX - 9) / 10)
                return fail();
            raw = raw * 10 + digit;
            if (decimals >= 0)
                ++decimals;
        } else {
            // The fifth decimal decides between below, at and above one half. Later digits matter
            // only if that digit was 5, where one that is not zero lifts the value above the half.
            if (rest == 0) {
                exactHalf = digit == 5;
                roundUp = digit > 5;
                beyondHalf = false;
            } else if (digit != 0) {
                beyondHalf = true;
            }
            ++rest;
        }
    }
    // Catches texts that pass the loop without a number, such as "", "-" and ".".
    if (!anyDigit)
        return fail();
    // Fills up the missing decimals: "3" is multiplied by 10 four times to 30000, "12.5" three
    // times to 125000. A text with four or more decimals skips this loop, so padding and rounding
    // never meet in one call.
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
        if (raw > INT64_MAX / 10 - 1)
            return fail();
        raw *= 10;
    }
    // An exact half goes to the even neighbour: "12.34565" stays 123456, while "12.34575" becomes
    // 123458. "12.345651" is above the half and becomes 123457.
    if (roundUp || (exactHalf && (beyondHalf || raw % 2 != 0)))
        ++raw;
    // Rounding was done on the magnitude, so a negative text gives exactly the negated result of
    // the positive one.
    return negative ? -raw : raw;
}

std::string TETUtils::GetCommandName(TETCommandType kind)
{
    // A number from ETCmd::Count upwards gives an empty word.
    return kind < ETCmd::Count ? CommandNames[kind] : std::string();
}

std::int64_t TETUtils::GetReturnCode(int index)
{
    // The 0 for an index out of range is also the code of row 0, so the result cannot tell the two
    // apart; a caller that needs to know must check the index itself.
    return index >= 0 && index < ETReturnCodeCount ? ReturnCodes[index].code : 0;
}

std::string TETUtils::GetReturnCodeText(int index)
{
    return index >= 0 && index < ETReturnCodeCount ? ReturnCodes[index].text : std::string();
}

// Searches from the top, since the rows are not sorted by code. The index found is the one
// GetReturnCode, GetReturnCodeText and the ETReturnCode constants use.
bool TETUtils::FindReturnCode(std::int64_t code, int& index)
{
    for (int i = 0; i < ETReturnCodeCount; ++i)
        if (ReturnCodes[i].code == code) {
            // Written only on a match; for an unknown code the caller's index keeps its former
            // value.
            index = i;
            return true;
        }
    return false;
}

std::string TETUtils::GetReportNameLetter(TETReportName value)
{
    // The position in each of the following letter arrays is the numeric value of its enumeration,
    // and the count given to Letter has to grow with the array.
    static const char* const letters[] = {"FISCAL_Z"};
    return Letter(letters, 1, value);
}

std::string TETUtils::GetReportPeriodicityLetter(TETReportPeriodicity value)
{
    static const char* const letters[] = {"DAILY"};
    return Letter(letters, 1, value);
}

std::string TETUtils::GetItemTypeLetter(TETItemType value)
{
    static const char* const letters[] = {"N", "C"};
    return Letter(letters, 2, value);
}

std::string TETUtils::GetQuantityOperatorLetter(TETQuantityOperator value)
{
    static const char* const letters[] = {"*", "/"};
    return Letter(letters, 2, value);
}

std::string TETUtils::GetAdjustTypeLetter(TETAdjustType value)
{
    static const char* const letters[] = {"D", "S"};
    return Letter(letters, 2, value);
}

std::string TETUtils::GetAdjustStyleLetter(TETAdjustStyle value)
{
    static const char* const letters[] = {"P", "V"};
    return Letter(letters, 2, value);
}

std::string TETUtils::GetTenderTypeLetter(TETTenderType value)
{
    static const char* const letters[] = {"C", "R", "E"};
    return Letter(letters, 3, value);
}

std::string TETUtils::GetCurrencyLetter(TETCurrency value)
{
    static const char* const letters[] = {"N", "F"};
    return Letter(letters, 2, value);
}
