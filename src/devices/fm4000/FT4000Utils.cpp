/*
 * Holds the FM4000's command codes, command names and item letters as constant tables, and answers
 * the stack's lookups from them. The stack passes a command kind as a plain number, which serves
 * as the row index, so nothing here keeps state.
 */
#include "devices/fm4000/FT4000Utils.h"


namespace {

// Rows stand in the order of TFT4000CommandKind; a swapped row would send another command. Codes
// such as "\x1B" "d" are split because d is a hex digit and would otherwise join the escape.
constexpr devstack::TCommandRow Commands[FT4000Family::CommandCount] = {
    {"\x1Bx", "ReportX"},
    {"\x1B" "d", "ReportZ"},
    {"\x1BXd", "ReportIDateDetail"},
    {"\x1BXD", "ReportIDateSummary"},
    {"\x1BXP", "ReportINumberDetail"},
    {"\x1BXS", "ReportINumberSummary"},
    {"\x1B!I", "StavovaInfoI"},
    {"\x1BI", "FileInfoI"},
    {"\x1B" "c", "KopiaPoslednehoDokladu"},
    {"\x1B" "C", "KopiaDokladu"},
    {"\x1B" "b", "ZaciatokPokladnicnehoDokladu"},
    {"\x1B" "B", "ZaciatokUhradyFaktury"},
    {"\x1BV", "VkladDoPokladne"},
    {"\x1Bv", "VyberZPokladne"},
    {"\x1B" "e", "KoniecPokladnicnehoDokladu"},
    {"\x1BP", "UhradaPlatidlom"},
    {"", "NefiskalnaTlac"},
    {"\x1B", "SumaPolozky"},
    {"\x1Bk", "KonecnaSuma"},
    {"\x1B>", "TextNaDisplej"},
    {"\x1Bt", "NastavenieDatumuACasuVnutornehoCasovaca"},
    {"\x1Bo", "OtvoreniePenaznejZasuvky"},
};

// Indexed by TFT4000ItemKind: voidItem is 4 and gives "D", positive gives no letter.
constexpr const char* ItemLetters[] = {"", "A", "B", "C", "D"};

}  // namespace

std::string FT4000Family::CommandCode(std::uint8_t kind)
{
    return devstack::CommandCodeOf(Commands, kind);
}

std::string FT4000Family::CommandName(std::uint8_t kind)
{
    return devstack::CommandNameOf(Commands, kind);
}

std::string FT4000Family::NoDataText()
{
    return "FT4000 response none data error";
}

std::string FT4000Family::BadSuccessText()
{
    return "FT4000 command result bad success";
}

std::string TFT4000Utils::GetItemKindLetter(TFT4000ItemKind kind)
{
    const auto i = static_cast<unsigned>(kind);
    return i < std::size(ItemLetters) ? ItemLetters[i] : "";
}
