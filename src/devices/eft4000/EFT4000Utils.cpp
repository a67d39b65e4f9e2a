/*
 * Holds the eFT4000's command table and the text helpers its commands share. CommandCode and
 * CommandName look a command kind up in the table, FindAckNak and GetAckNakRaw translate between
 * the answer byte and its kind, and FormatReceiptLine splits one sale line into twelve texts.
 * Those texts stay separate so that a caller can send each as its own command, while Joined gives
 * the line in one piece.
 */
#include "devices/eft4000/EFT4000Utils.h"

#include "deviceedge/DeviceText.h"

#include <algorithm>

namespace {

// Rows stand in the order of TEFT4000CommandKind's values, so row 22, KonecnaSuma, is kind 22; a
// new kind needs its row at the same position. Codes such as "\x1B" "d" are split because a hex
// escape takes in every hex digit after it, and d, c, b and e are hex digits.
constexpr devstack::TCommandRow Commands[EFT4000Family::CommandCount] = {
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
    {"^D", "PopisPolozky"},
    {"", "SumaPolozky"},
    {"^Q", "MnozstvoPolozky"},
    {"^J", "JednotkovaCenaPolozky"},
    {"^R", "ReferenceIdPolozky"},
    {"\x1Bk", "KonecnaSuma"},
    {"\x1B>", "TextNaDisplej"},
    {"\x1Bt", "NastavenieDatumuACasuVnutornehoCasovaca"},
    {"\x1Bo", "OtvoreniePenaznejZasuvky"},
    {"^t", "BillReceiptRequest"},
    {"^e", "EmailReceiptRequest"},
    {"^P", "Paragon"},
    {"", "SaleOdberatel"},
    {"^I", "CisloFaktury"},
    {"^G", "RegisterLocation"},
};

}  // namespace

std::string EFT4000Family::CommandCode(std::uint8_t kind)
{
    return devstack::CommandCodeOf(Commands, kind);
}

std::string EFT4000Family::CommandName(std::uint8_t kind)
{
    return devstack::CommandNameOf(Commands, kind);
}

std::string EFT4000Family::NoDataText()
{
    return "eFT4000 response none data error";
}

std::string EFT4000Family::BadSuccessText()
{
    return "eFT4000 command result bad success";
}

std::string TEFT4000PolozkaPredajaDataStruct::Joined() const
{
    std::string out;
    for (const auto& text : Texts)
        out += text;
    return out;
}

TAckNakKind TEFT4000Utils::FindAckNak(const std::string& text)
{
    if (text.empty())
        return TAckNakKind::None;
    if (text == "\x06")
        return TAckNakKind::ACK;
    return TAckNakKind::NAK;
}

// Gives the inverse of FindAckNak: None becomes an empty text, which FindAckNak reads as None
// again.
std::string TEFT4000Utils::GetAckNakRaw(TAckNakKind kind)
{
    switch (kind) {
    case TAckNakKind::ACK: return "\x06";
    case TAckNakKind::NAK: return "\x15";
    default: return {};
    }
}

void TEFT4000Utils::FormatReceiptLine(int lineLength, TEFT4000ItemKind kind, const std::string& extraText1,
                                      Currency quantity, const std::string& extraText2, Currency unitPrice,
                                      const std::string& unitText, Currency amount, const std::string& vatText,
                                      const std::string& name, std::uint8_t codePage,
                                      TEFT4000PolozkaPredajaDataStruct& line)
{
    for (auto& text : line.Texts)
        text.clear();
    std::string quantityText, unit, sign, unitPriceText;
    // An adjust line has quantity 1 and leaves unit, sign and unit price empty, which lets the
    // caller skip those texts.
    if (kind == TEFT4000ItemKind::adjust) {
        quantityText = FormatAmount(0, Currency::fromInt(1));
    } else {
        quantityText = FormatAmount(4, quantity);
        unit = unitText;
        sign = " x ";
        // The unit price is shown without its sign; quantity and amount carry it.
        unitPriceText = FormatAmount(2, unitPrice < Currency() ? -unitPrice : unitPrice);
    }
    const std::string amountText = FormatAmount(2, amount);
    // The widest form a line can take, with room for a discount mark.
    const std::string measured =
        "  " + quantityText + " " + unit + sign + unitPriceText + " " + "" + "" + "-20%" + " " + amountText + " " +
        vatText + "";
    // The filling counts letters in the printer's code page.
    const int filling = std::max(0, lineLength - static_cast<int>(devcommon::LetterCount(measured, codePage)));
    // The order is fixed, as AddSaleItem picks these texts by index: 7 is extraText1, 8 the
    // filling, 9 extraText2. With lineLength 40 and 31 letters measured, the filling is 9 blanks;
    // a line that is too long gets none.
    line.Texts = {devcommon::FirstChars(name, 120, codePage), "  ", quantityText, " ", unit, sign, unitPriceText, extraText1,
                  std::string(static_cast<std::size_t>(filling), ' '), extraText2, amountText, vatText};
}
