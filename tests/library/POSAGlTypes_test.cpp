/*
 * Pins down how wire texts and result codes turn into enum values and back. Text goes through the
 * StrTo functions, which fall back to a default kind when nothing matches, and POSAWireName goes
 * the other way, giving an empty text for a value without a name. Result codes map to a message
 * type by range and to a text by lookup.
 */
#include "posa/vocab/POSAGlTypes.h"

#include "platform/StringResources.h"

#include <gtest/gtest.h>

namespace {

TEST(POSAVocabulary, RequestKindsMatchExactly)
{
    // The table is indexed by enum value, so entry i must be the name of the kind numbered i;
    // reordering one without the other fails here.
    for (std::size_t i = 0; i < POSARequestTypeNames.size(); ++i) {
        const auto kind = static_cast<TPOSARequestType>(i);
        EXPECT_EQ(StrToPOSARequestType(POSARequestTypeNames[i]), kind);
        EXPECT_EQ(StrToPOSAResponseType(POSARequestTypeNames[i]), kind);
        EXPECT_EQ(POSAWireName(kind), POSARequestTypeNames[i]);
    }
    EXPECT_EQ(StrToPOSARequestType("sale"), TPOSARequestType::Sale);
    // Matching is exact: a capital or a blank on either side is enough to miss and fall back to
    // Empty.
    for (const char* text : {"Sale", " sale", "sale ", "empty", "", "SALE"})
        EXPECT_EQ(StrToPOSARequestType(text), TPOSARequestType::Empty) << text;
    EXPECT_EQ(POSAWireName(static_cast<TPOSARequestType>(18)), "");
}

TEST(POSAVocabulary, OtherTables)
{
    EXPECT_EQ(StrToPOSANullVatRateReason(""), TPOSANullVatRateReason::None);
    EXPECT_EQ(StrToPOSANullVatRateReason("gift"), TPOSANullVatRateReason::None);
    EXPECT_EQ(StrToPOSANullVatRateReason("antique"), TPOSANullVatRateReason::Antique);
    EXPECT_EQ(StrToPOSASaleItemType("eliminationCorrection"), TPOSASaleItemType::EliminationCorrection);
    // A text that differs in case alone is unknown, and for this enum unknown means Positive.
    EXPECT_EQ(StrToPOSASaleItemType("EliminationCorrection"), TPOSASaleItemType::Positive);
    EXPECT_EQ(StrToPOSAReportIType("detail"), TPOSAReportIType::Detail);
    EXPECT_EQ(StrToPOSAReportIFilterType("number"), TPOSAReportIFilterType::Number);
    EXPECT_EQ(StrToPOSABillType("cash"), TPOSABillType::Cash);
    EXPECT_EQ(StrToPOSARegistrationIdType("taxId"), TPOSARegistrationIdType::TaxId);
    EXPECT_EQ(StrToPOSAReceiptRequestType("email"), TPOSAReceiptRequestType::Email);
    EXPECT_EQ(StrToPOSARegisterType("mobile"), TPOSARegisterType::Mobile);
    EXPECT_EQ(POSAWireName(TPOSAMessageType::Warning), "warning");
    EXPECT_EQ(POSAWireName(TPOSANullVatRateReason::None), "");
}

TEST(POSAVocabulary, VatLevelsAndResponseKinds)
{
    EXPECT_EQ(VatLevelToIndex(4), 4);
    EXPECT_EQ(VatLevelToIndex(0), 0);
    // Levels above 4 fall back to 0 and are not clamped to 4.
    EXPECT_EQ(VatLevelToIndex(5), 0);
    EXPECT_EQ(VatLevelToIndex(255), 0);
    EXPECT_EQ(POSARequestTypeToResponseType(TPOSARequestType::RegisterLocation),
              TPOSARequestType::RegisterLocation);
    EXPECT_EQ(POSARequestTypeToResponseType(static_cast<TPOSARequestType>(18)), TPOSARequestType::Empty);
    EXPECT_EQ(POSARequestTypeToResponseType(TPOSARequestType::Empty), TPOSARequestType::Empty);
}

TEST(POSAResultCodes, MessageTypes)
{
    struct Case { TPOSAResultCode code; TPOSAMessageType type; };
    // Edges of the ranges: negative codes are errors, 0 is information, 1 to 1999 warn, and 2000
    // is information again.
    const Case cases[] = {
        {-1, TPOSAMessageType::Error}, {-1015, TPOSAMessageType::Error}, {0, TPOSAMessageType::Info},
        {1, TPOSAMessageType::Warning}, {1999, TPOSAMessageType::Warning},
        {2000, TPOSAMessageType::Info}, {2001, TPOSAMessageType::Info},
    };
    for (const Case& c : cases)
        EXPECT_EQ(POSAResultCodeToMessageType(c.code), c.type) << c.code;
}

TEST(POSAResultCodes, Texts)
{
    // A code without a text gives an empty one, though MessageTypes above still rates -1015 as an
    // error.
    EXPECT_EQ(POSAResultCodeToText(-1015), "");
    EXPECT_EQ(POSAResultCodeToText(0), "");
    EXPECT_EQ(POSAResultCodeToText(2001), "OK");
    EXPECT_EQ(POSAResultCodeToText(-1000), "Neznámá chyba.");
    EXPECT_EQ(POSAResultCodeToText(-1009), "Chyba při zpracování požadavku v hw instanci.");
    EXPECT_EQ(POSAResultCodeToText(1001), "Chyba při ukládání souboru POSA odpovědi.");
    EXPECT_EQ(platform::LoadResString(65303), "Hodnota ceny položky prodeje mimo povolený rozsah.");
}

TEST(StringTables, NoIdIsClaimedTwiceWithDifferentTexts)
{
    POSAResultCodeToText(2001);
    EXPECT_TRUE(platform::ResourceIdClashes().empty());
}

}  // namespace
