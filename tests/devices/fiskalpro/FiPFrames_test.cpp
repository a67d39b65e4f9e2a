// FiP frames, fields, value forms and code tables, byte for byte.
#include "devices/fiskalpro/fip/FiPCommands.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"

#include <gtest/gtest.h>

namespace {

// Adding the bytes one at a time lets zeros stand inside the text, where a C string would end.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// An answer frame of a body: length, body, check byte.
std::string AnswerFrame(const std::string& body)
{
    // Answers start with the length at once; the two bytes of 1 that open a request are not part
    // of them.
    return TFiPCommand::GetLengthField(body) + body + static_cast<char>(TFiPCommand::ComputeLrc(body));
}

TEST(FiPFrame, CommandWithoutFieldsIsTheWordAlone)
{
    TFiPFTCLOSECommand close;
    EXPECT_EQ(close.GetRequestText(), Bytes({1, 1, 0, 7}) + "FTCLOSE" + Bytes({0x44}));
    EXPECT_EQ(TFiPUtils::FormatLogBytes(close.GetRequestText()), "#1#1#0#7#70#84#67#76#79#83#69#68");
}

TEST(FiPFrame, EmptyOnlyFieldSendsTheWordAlone)
{
    TFiPFXREPFCommand report;
    const std::string frame = report.GetRequestText();
    // The length is 6, the word alone: an empty single field adds neither a value nor a separator.
    EXPECT_EQ(frame.substr(2, 2), Bytes({0, 6}));
    EXPECT_EQ(frame.substr(4, 6), "FXREPF");
    EXPECT_EQ(frame.size(), 2u + 2u + 6u + 1u);
}

TEST(FiPFrame, FirstValueFollowsTheWordWithoutSeparator)
{
    TFiPFTOPENCommand open;
    // The value set here is an index into a table, not the text for the line: index 4 is sent as
    // "20".
    open.Request().SetValue(4);
    EXPECT_EQ(open.GetRequestText().substr(4, 8), "FTOPEN20");
}

TEST(FiPFrame, FieldsAreJoinedByBackslash)
{
    TFiPFSGPSCommand gps;
    gps.Request().SetFsgpsType(0);
    // The backslash inside the expression is sent as it stands, so one value fills two fields on
    // the line. Index 0 of the type is sent as "1".
    gps.Request().SetLocationExpression("17.107700\\48.148600");
    const std::string body = "FSGPS1\\17.107700\\48.148600";
    EXPECT_EQ(gps.GetRequestText(), Bytes({1, 1}) + TFiPCommand::GetLengthField(body) + body +
                                        static_cast<char>(TFiPCommand::ComputeLrc(body)));
}

TEST(FiPFrame, LengthFieldIsHighByteFirst)
{
    // 300 is 1 * 256 + 44, so the bytes are 1 and 44.
    EXPECT_EQ(TFiPCommand::GetLengthField(std::string(300, 'x')), Bytes({1, 44}));
    EXPECT_EQ(TFiPCommand::ComputeLrc(""), 0);
    // The check byte is the exclusive or of the body: 0x12 with 0x34 gives 0x26, and an empty body
    // gives 0.
    EXPECT_EQ(TFiPCommand::ComputeLrc(Bytes({0x12, 0x34})), 0x26);
}

TEST(FiPFrame, SuccessAnswerOfACodeCommand)
{
    TFiPFTCLOSECommand close;
    close.ParseResponse(Bytes({0, 1, 6, 6}));
    // This checks the helper AnswerFrame against bytes written by hand.
    EXPECT_EQ(AnswerFrame(Bytes({6})), Bytes({0, 1, 6, 6}));
    EXPECT_FALSE(close.RsData().IsEmpty());
    EXPECT_EQ(close.RsData().Code, 0x06);
    // The rebuilt answer shows the code as its decimal text.
    EXPECT_EQ(close.GetResponseText(), Bytes({0, 1}) + "6" + Bytes({'6'}));
}

// One faulty answer and the number of the text its exception must carry; name labels the case in
// the test list.
struct TBadFrame {
    const char* name;
    std::string answer;
    int text;
};

// The case's name in test listings.
inline void PrintTo(const TBadFrame& c, std::ostream* os)
{
    *os << c.name;
}

class FiPBadAnswer : public testing::TestWithParam<TBadFrame> {};

TEST_P(FiPBadAnswer, RaisesItsText)
{
    TFiPFTCLOSECommand close;
    try {
        // Reaching the next line means that the answer was accepted. An exception unrelated to
        // TFiPException is not caught and fails the test too.
        close.ParseResponse(GetParam().answer);
        FAIL() << "no exception";
    } catch (const TFiPException& e) {
        EXPECT_EQ(std::string(e.what()), TFiPUtils::Text(GetParam().text));
    }
}

// The cases also fix the order of the checks. A refusal with a wrong check byte reports the check
// byte, so the frame is tested before its code is read. An empty body has the valid check byte 0
// and fails later, for lack of data. Code 0x0F is known but means failure, while 9 is not in the
// table at all.
INSTANTIATE_TEST_SUITE_P(
    Frames, FiPBadAnswer,
    testing::Values(TBadFrame{"Refusal", Bytes({0, 1, 0x0C, 0x0C}), FiPText::ParameterRefused},
                    TBadFrame{"RefusalWithWrongCheckByte", Bytes({0, 1, 0x0C, 0x0D}), FiPText::FrameCheckByte},
                    TBadFrame{"TwoBytes", Bytes({0, 1}), FiPText::FrameStructure},
                    TBadFrame{"Empty", "", FiPText::FrameStructure},
                    TBadFrame{"LengthBeyondTheBytes", Bytes({0, 5, 6, 6}), FiPText::FrameStructure},
                    TBadFrame{"CodeOutsideTheTable", Bytes({0, 1, 9, 9}), FiPText::ResultCodeParse},
                    TBadFrame{"EmptyBody", Bytes({0, 0, 0}), FiPText::NoAnswerData},
                    TBadFrame{"UnsuccessfulCode", Bytes({0, 1, 0x0F, 0x0F}), FiPText::CommandFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FiPFrame, BodyBeyondTheLengthFieldIsRefused)
{
    TFiPFTEXTCommand text;
    // The word FTEXT takes 5 bytes, so this text fills the body to exactly 65535, the most that
    // two length bytes can hold. One character more makes 65536, which would wrap to 0, and
    // building the frame throws instead.
    text.Request().SetValue(std::string(0xFFFF - 5, 'x'));
    EXPECT_EQ(text.GetRequestText().substr(2, 2), Bytes({0xFF, 0xFF}));
    text.Request().SetValue(std::string(0xFFFF - 4, 'x'));
    EXPECT_THROW(text.GetRequestText(), TFiPException);
}

TEST(FiPFrame, BytesAfterTheCheckByteAreIgnored)
{
    TFiPFTCLOSECommand close;
    // The length field decides where the frame ends: one byte of body, one check byte, and the two
    // bytes after them are not looked at.
    EXPECT_NO_THROW(close.ParseResponse(Bytes({0, 1, 6, 6, 0x41, 0x42})));
}

TEST(FiPFrame, RequestFrameReadsBack)
{
    TFiPFTOPENCommand open;
    open.Request().SetValue(5);
    TFiPFTOPENCommand copy;
    // The true marks the frame as a request, which has the opening bytes and the command word
    // before its fields. The value sent is turned back into its index.
    copy.ParseFrame(open.GetRequestText(), true);
    EXPECT_EQ(copy.Request().Index, 5);
}

TEST(FiPFields, SplitKeepsInnerEmptyFieldsAndDropsTrailingOne)
{
    TFiPFields fields;
    // Without the C++ escapes the text is 6, two backslashes, abc, one backslash. The pair
    // encloses an empty field that is kept, so later fields hold their places; the last backslash
    // opens no further field.
    TFiPCommand::SplitFields("6\\\\abc\\", "\\", fields);
    EXPECT_EQ(fields, (TFiPFields{"6", "", "abc"}));
    // The list still holds three fields from the call before, so an empty result shows that it is
    // cleared first.
    TFiPCommand::SplitFields("", "\\", fields);
    EXPECT_TRUE(fields.empty());
}

// The raw amount counts ten-thousandths: 125000 is 12.5.
struct TAmountCase {
    const char* name;
    std::int64_t raw;
    int decimals;
    const char* text;
};

// The case's name in test listings.
inline void PrintTo(const TAmountCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiPAmountText : public testing::TestWithParam<TAmountCase> {};

TEST_P(FiPAmountText, IsWritten)
{
    EXPECT_EQ(TFiPUtils::FormatAmount('.', GetParam().decimals, Currency::fromRaw(GetParam().raw)), GetParam().text);
}

// 12350 is 1.2350, halfway between 1.23 and 1.24, and goes away from zero on both sides of it.
// More than four decimals are filled with zeros, as 481486 with six gives 48.148600.
INSTANTIATE_TEST_SUITE_P(Forms, FiPAmountText,
                         testing::Values(TAmountCase{"Amount", 125000, 2, "12.50"},
                                         TAmountCase{"Quantity", 10000, 3, "1.000"},
                                         TAmountCase{"Negative", -30000, 2, "-3.00"},
                                         TAmountCase{"Zero", 0, 2, "0.00"},
                                         TAmountCase{"RoundsHalfAwayFromZero", 12350, 2, "1.24"},
                                         TAmountCase{"NegativeHalfAwayFromZero", -12350, 2, "-1.24"},
                                         TAmountCase{"Rate", 12345, 4, "1.2345"},
                                         TAmountCase{"Coordinate", 481486, 6, "48.148600"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FiPValues, AmountTextsReadBack)
{
    EXPECT_EQ(TFiPUtils::ParseAmount("12.5", '.').raw(), 125000);
    EXPECT_EQ(TFiPUtils::ParseAmount("-3.00", '.').raw(), -30000);
    // Reading rounds otherwise than writing. 10000.5 ten-thousandths go to the even 10000 and
    // 10001.5 to the even 10002, while 10000.51 is past the tie and goes up to 10001.
    EXPECT_EQ(TFiPUtils::ParseAmount("1.00005", '.').raw(), 10000);   // tie to even
    EXPECT_EQ(TFiPUtils::ParseAmount("1.00015", '.').raw(), 10002);   // tie to even
    EXPECT_EQ(TFiPUtils::ParseAmount("1.000051", '.').raw(), 10001);
    EXPECT_THROW(TFiPUtils::ParseAmount("", '.'), platform::EConvertError);
    EXPECT_THROW(TFiPUtils::ParseAmount("1,5", '.'), platform::EConvertError);
    EXPECT_THROW(TFiPUtils::ParseInt("12a"), platform::EConvertError);
    EXPECT_EQ(TFiPUtils::ParseInt("-851"), -851);
}

TEST(FiPValues, DatesAndTimes)
{
    // Day number 1 is the first of January 1900.
    EXPECT_EQ(TFiPUtils::FormatDate(1), "19000101");
    const auto day = EncodeDayNumber(31, 1, 2024);
    EXPECT_EQ(TFiPUtils::FormatDate(day), "20240131");
    EXPECT_EQ(TFiPUtils::ParseDate("20240131"), day);
    // Times are seconds since midnight: 18 * 3600 + 30 * 60 = 66600.
    EXPECT_EQ(TFiPUtils::FormatTime(66600), "1830");
    EXPECT_EQ(TFiPUtils::ParseTime("0905"), 32700);
    TFiPFTEKASADOCDTCommandRqData data;
    // Date and time come in one field: the first eight digits are the day, the last four the hour
    // and minute.
    data.SetRqFields({"202401311830"});
    EXPECT_EQ(data.Date, day);
    EXPECT_EQ(data.Time, 66600);
}

TEST(FiPValues, TextsForTheLine)
{
    // The backslash becomes a space because it separates fields on the line; the tab stays.
    EXPECT_EQ(TFiPUtils::SanitizeText("a\\b\tc"), "a b\tc");
    // Here control characters below 0x20 become spaces as well, the tab among them. Byte 0xE1 must
    // survive, though it is negative where char is signed and a plain comparison with 0x20 would
    // catch it.
    EXPECT_EQ(TFiPUtils::CleanRequestText(std::string("a\\b\tc\x01\x1F\x7F\xE1", 9)), "a b c  \x7F\xE1");
}

TEST(FiPLog, TimeStamps)
{
    EXPECT_EQ(TFiPUtils::FormatTimeStamp({2024, 1, 31, 18, 30, 5, 42}), "31.01.2024 18:30:05.042");
    EXPECT_EQ(TFiPUtils::FormatTimeStamp({}), "30.12.1899 00:00:00.000");
}

TEST(FiPTables, LookupsGiveTheLastIndexForUnknownCodes)
{
    int index = -1;
    EXPECT_FALSE(TFiPUtils::FindResultCode(0x09, index));
    // A failed search still sets the index, to the last entry of the table. A caller that ignores
    // the result thus gets the text for an unknown code, as the check of 0x09 below shows.
    EXPECT_EQ(index, 28);
    EXPECT_TRUE(TFiPUtils::FindResultCode(0x2A, index));
    EXPECT_EQ(index, 23);
    EXPECT_TRUE(TFiPUtils::FindEKasaError(-851, index));
    EXPECT_EQ(index, 39);
    EXPECT_EQ(TFiPUtils::GetEKasaErrorText(index), "Nie je možné zapisovať na CHDU");
    EXPECT_FALSE(TFiPUtils::FindEKasaState(1, index));
    EXPECT_EQ(index, 10);
    EXPECT_TRUE(TFiPUtils::FindEKasaState(6, index));
    EXPECT_EQ(index, 6);
    EXPECT_FALSE(TFiPUtils::FindItemType("z", index));
    EXPECT_EQ(index, 6);
    EXPECT_EQ(TFiPUtils::GetEKasaErrorTextOfCode(-999), "???");
    EXPECT_EQ(TFiPUtils::GetResultTextOfCode(0x09), "neznámy kód výsledku spracovania príkazu");
    EXPECT_EQ(TFiPUtils::GetCommandWord(TFiPCommandKind::FTEKASASTATE), "FTEKASASTATE");
    EXPECT_EQ(TFiPUtils::GetCommandWord(TFiPCommandKind::FSEKASASEND), "FSEKASASEND");
    // Signal names are found by position, not by value: position 3 holds 0X04.
    EXPECT_EQ(TFiPUtils::GetSignalName(3), "0X04");
}

}  // namespace
