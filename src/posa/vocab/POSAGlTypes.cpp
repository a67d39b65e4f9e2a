#include "posa/vocab/POSAGlTypes.h"

namespace {

template <typename Enum, std::size_t N>
Enum Parse(const std::array<std::string_view, N>& names, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text)
            return static_cast<Enum>(i);
    return static_cast<Enum>(0);
}

template <typename Enum, std::size_t N>
std::string Name(const std::array<std::string_view, N>& names, Enum value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? std::string(names[index]) : std::string();
}

struct CodeText {
    TPOSAResultCode code;
    int resourceId;
};

constexpr CodeText kCodeTexts[] = {
    {-1000, 65306}, {-1001, 65307}, {-1002, 65308}, {-1003, 65309}, {-1004, 65310},
    {-1005, 65311}, {-1006, 65280}, {-1007, 65281}, {-1008, 65282}, {-1009, 65283},
    {-1010, 65284}, {-1011, 65285}, {-1012, 65286}, {-1013, 65287}, {1001, 65289},
    {2001, 65305},
};

}  // namespace

const std::array<platform::ResString, 18> POSAResultTexts = {{
    {65306, "Neznámá chyba."},
    {65307, "Neidentifikován typ POSA požadavku."},
    {65308, "Neautorizován POSA požadavek."},
    {65309, "Neidentifikovaný volající."},
    {65310, "Neidentifikována hw instance."},
    {65311, "Neidentifikován typ hw."},
    {65280, "Nedefinována zpráva volajícího."},
    {65281, "Hw instance není připravena."},
    {65282, "Chybí odpověď od hw instance."},
    {65283, "Chyba při zpracování požadavku v hw instanci."},
    {65284, "Nesoulad verze POSA rozhraní."},
    {65285, "Nevalidní konfigurace hw instance."},
    {65286, "Chyba při zpracování požadavku."},
    {65287, "Nevalidní data POSA požadavku."},
    {65289, "Chyba při ukládání souboru POSA odpovědi."},
    {65305, "OK"},
    {65303, "Hodnota ceny položky prodeje mimo povolený rozsah."},
    {65304, "Hodnota slevy položky prodeje mimo povolený rozsah."},
}};

std::string POSAWireName(TPOSARequestType v) { return Name(POSARequestTypeNames, v); }
std::string POSAWireName(TPOSAReportIType v) { return Name(POSAReportITypeNames, v); }
std::string POSAWireName(TPOSAReportIFilterType v) { return Name(POSAReportIFilterTypeNames, v); }
std::string POSAWireName(TPOSAMessageType v) { return Name(POSAMessageTypeNames, v); }
std::string POSAWireName(TPOSASaleItemType v) { return Name(POSASaleItemTypeNames, v); }
std::string POSAWireName(TPOSABillType v) { return Name(POSABillTypeNames, v); }
std::string POSAWireName(TPOSARegistrationIdType v) { return Name(POSARegistrationIdTypeNames, v); }
std::string POSAWireName(TPOSAReceiptRequestType v) { return Name(POSAReceiptRequestTypeNames, v); }
std::string POSAWireName(TPOSARegisterType v) { return Name(POSARegisterTypeNames, v); }
std::string POSAWireName(TPOSANullVatRateReason v) { return Name(POSANullVatRateReasonNames, v); }

TPOSARequestType StrToPOSARequestType(std::string_view text)
{
    return Parse<TPOSARequestType>(POSARequestTypeNames, text);
}

TPOSARequestType StrToPOSAResponseType(std::string_view text)
{
    return Parse<TPOSARequestType>(POSAResponseTypeNames, text);
}

TPOSAReportIType StrToPOSAReportIType(std::string_view text)
{
    return Parse<TPOSAReportIType>(POSAReportITypeNames, text);
}

TPOSAReportIFilterType StrToPOSAReportIFilterType(std::string_view text)
{
    return Parse<TPOSAReportIFilterType>(POSAReportIFilterTypeNames, text);
}

TPOSASaleItemType StrToPOSASaleItemType(std::string_view text)
{
    return Parse<TPOSASaleItemType>(POSASaleItemTypeNames, text);
}

TPOSABillType StrToPOSABillType(std::string_view text)
{
    return Parse<TPOSABillType>(POSABillTypeNames, text);
}

TPOSARegistrationIdType StrToPOSARegistrationIdType(std::string_view text)
{
    return Parse<TPOSARegistrationIdType>(POSARegistrationIdTypeNames, text);
}

TPOSAReceiptRequestType StrToPOSAReceiptRequestType(std::string_view text)
{
    return Parse<TPOSAReceiptRequestType>(POSAReceiptRequestTypeNames, text);
}

TPOSARegisterType StrToPOSARegisterType(std::string_view text)
{
    return Parse<TPOSARegisterType>(POSARegisterTypeNames, text);
}

TPOSANullVatRateReason StrToPOSANullVatRateReason(std::string_view text)
{
    return Parse<TPOSANullVatRateReason>(POSANullVatRateReasonNames, text);
}

std::uint8_t VatLevelToIndex(std::uint8_t vatLevel)
{
    for (std::size_t i = 0; i < POSAVatLevels.size(); ++i)
        if (POSAVatLevels[i] == vatLevel)
            return static_cast<std::uint8_t>(i);
    return 0;
}

TPOSARequestType POSARequestTypeToResponseType(TPOSARequestType requestType)
{
    const auto kind = static_cast<std::uint8_t>(requestType);
    return kind >= 1 && kind <= 17 ? requestType : TPOSARequestType::Empty;
}

TPOSAMessageType POSAResultCodeToMessageType(TPOSAResultCode code)
{
    if (code < 0)
        return TPOSAMessageType::Error;
    if (code >= 1 && code <= 1999)
        return TPOSAMessageType::Warning;
    return TPOSAMessageType::Info;
}

std::string POSAResultCodeToText(TPOSAResultCode code)
{
    for (const CodeText& row : kCodeTexts)
        if (row.code == code)
            return platform::LoadResString(POSAResultTexts, row.resourceId);
    return {};
}
