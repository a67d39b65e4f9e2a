// The EE packet layer and commands: conversions, frames, parsing faults,
// the data blocks of the commands byte by byte, the talk structure and its log.
#include "devices/euro/ee/EECommands.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "devices/euro/ee/EEOnlineCommands.h"
#include "devices/euro/ee/EEPackets.h"
#include "devices/euro/ee/EESystemFlags.h"
#include "devices/euro/ee/EETalks.h"
#include "devices/euro/ee/EEUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Builds an amount from its raw count of ten-thousandths: C(10000) is 1.00 and C(1) is 0.0001, the
// smallest step.
Currency C(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

// Takes ints so that zero bytes and values above 127 can be listed plainly. A string literal would
// end at the first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Builds the expected frame without the code under test: lead byte, type, payload length, payload
// and checksum, both numbers low byte first. Frame(3, "\x10") gives FE 03 01 00 10 10 00.
std::string Frame(std::uint8_t type, const std::string& payload)
{
    std::uint32_t sum = 0;
    // unsigned char is needed: where char is signed, bytes above 127 would be subtracted from the
    // sum instead of added.
    for (unsigned char b : payload)
        sum += b;
    return Bytes({0xFE, type, static_cast<int>(payload.size() & 0xFF), static_cast<int>(payload.size() >> 8)}) +
           payload + Bytes({static_cast<int>(sum & 0xFF), static_cast<int>((sum >> 8) & 0xFF)});
}

// Copies the eight bytes as they lie in memory, so the expected block has the byte order of the
// machine that runs the test.
std::string DoubleBytes(double value)
{
    std::string out(8, '\0');
    std::memcpy(out.data(), &value, 8);
    return out;
}

// Gives the text of a TEEException or "no failure", so a table can hold faulty and valid input
// side by side. Exceptions outside that family pass through.
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TEEException& e) {
        return e.what();
    }
    return "no failure";
}

// --- conversions ---

TEST(EEUtils, ChecksumIsTheByteSumModulo65536)
{
    // 300 bytes of 255 add up to 76500; less 65536 that leaves 10964.
    EXPECT_EQ(TEEUtils::Checksum(std::string(300, '\xFF')), 10964);
    EXPECT_EQ(TEEUtils::Checksum(""), 0);
}

TEST(EEUtils, NumbersAreLittleEndian)
{
    EXPECT_EQ(TEEUtils::EncodeU16(0x1234), Bytes({0x34, 0x12}));
    EXPECT_EQ(TEEUtils::DecodeU16(Bytes({0xD0, 0x07})), 2000);
    EXPECT_EQ(TEEUtils::EncodeU32(1234), Bytes({0xD2, 0x04, 0, 0}));
    // The four bytes are read as a signed number, so all ones mean -1 and not 4294967295.
    EXPECT_EQ(TEEUtils::DecodeU32(Bytes({0xFF, 0xFF, 0xFF, 0xFF})), -1);
    EXPECT_EQ(TEEUtils::DecodeAmount(DoubleBytes(12345.0), 2), 123.45);
    // 1.239 with two decimals is 123.9 and travels as 123.0: the fraction is cut off, not rounded.
    EXPECT_EQ(TEEUtils::EncodeAmount(2, 1.239), DoubleBytes(123.0));
}

// raw is the amount in ten-thousandths, decimals the number of places that travel, and expected
// the resulting whole number.
struct ScaleCase {
    const char* name;
    std::uint8_t decimals;
    std::int64_t raw;
    std::int32_t expected;
};

class EEScaleToInt : public testing::TestWithParam<ScaleCase> {};

TEST_P(EEScaleToInt, TruncatesTowardZeroExactly)
{
    EXPECT_EQ(TEEUtils::ScaleToInt(GetParam().decimals, C(GetParam().raw)), GetParam().expected);
}

// Worked cases: -10050 is -1.005, so -100.5 is cut to -100, and 19990 is 1.999, so 199.9 becomes
// 199. The last two land exactly on the limits of a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(Table, EEScaleToInt,
                         testing::Values(ScaleCase{"NegativeHalfCent", 2, -10050, -100},
                                         ScaleCase{"ThreeDecimalsToTwo", 2, 123450, 1234},
                                         ScaleCase{"PriceJustBelowACent", 2, 19990, 199},
                                         ScaleCase{"NoDecimals", 0, 129999, 12},
                                         ScaleCase{"SixDecimals", 6, 12345, 1234500},
                                         ScaleCase{"LargestThatFits", 2, 214748364700, 2147483647},
                                         ScaleCase{"SmallestThatFits", 2, -214748364800, INT32_MIN}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(EEUtils, AValueBeyondThirtyTwoBitsCannotTravel)
{
    // One cent beyond the largest amount: 21474836.48 would need 2147483648. The next line goes
    // one cent below the smallest.
    EXPECT_THROW(TEEUtils::ScaleToInt(2, C(214748364800)), TEEException);
    EXPECT_THROW(TEEUtils::ScaleToInt(2, C(-214748364900)), TEEException);
    EXPECT_THROW(TEEUtils::ScaleToInt(30, C(1)), TEEException);
    // Zero stays zero at any scale, so it passes with the same 30 decimals that make the smallest
    // other amount fail.
    EXPECT_EQ(TEEUtils::ScaleToInt(30, C(0)), 0);
    // 655.36 would need 65536, one more than two bytes hold, and the negative amount below has no
    // unsigned form. 655.35 is the last that fits.
    EXPECT_THROW(TEEUtils::ScaleToU16(2, C(6553600)), TEEException);
    EXPECT_THROW(TEEUtils::ScaleToU16(2, C(-100)), TEEException);
    EXPECT_EQ(TEEUtils::ScaleToU16(2, C(6553500)), 65535);
    // The message names the amount itself, 25000000, not the scaled 2500000000 that failed to fit.
    EXPECT_EQ(MessageOf([] { TEEUtils::ScaleToInt(2, C(250000000000)); }), "EE value out of range: 25000000");
}

TEST(EEUtils, ScaleFromIntRoundsToTenThousandths)
{
    EXPECT_EQ(TEEUtils::ScaleFromInt(2000, 2), C(200000));
    // 0.123456 is 1234.56 ten-thousandths and is rounded to 1235, unlike ScaleToInt, which
    // truncates. The negative value rounds to the mirrored result.
    EXPECT_EQ(TEEUtils::ScaleFromInt(123456, 6), C(1235));
    EXPECT_EQ(TEEUtils::ScaleFromInt(-123456, 6), C(-1235));
}

TEST(EEUtils, TextsUseTheRegistersLetterSet)
{
    // [ and ` are no letters of the register; Ž (1250: 0x8E) is its last letter.
    EXPECT_EQ(TEEUtils::EncodeText("a[b`Z\x8E\xE1\x01\xA7"), Bytes({'a', ' ', 'b', ' ', 'Z', 156, 123, ' ', ' '}));
    // 123 and 124 come back as code page 1250 letters and 156 as the last letter. 157 lies beyond
    // the set and reads as a space, as do 91 and 0.
    EXPECT_EQ(TEEUtils::DecodeText(Bytes({123, 124, 156, 157, 'x', 91, 0})), "\xE1\xC1\x8E x  ");
}

TEST(EEUtils, LogTexts)
{
    EXPECT_EQ(TEEUtils::TextToLogText(Bytes({254, 0, 1})), "#254#0#1");
    EXPECT_EQ(TEEUtils::TextToLogText(""), "");
    EXPECT_EQ(TEEUtils::FormatDateTime({2024, 3, 7, 9, 5, 4, 12}), "07.03.2024 09:05:04.012");
    // LogText writes only unprintable bytes as numbers and turns letters of code page 1250 into
    // UTF-8, while TextToLogText above writes each byte as a number.
    EXPECT_EQ(TEEUtils::LogText(Bytes({'A', 0, 0xE1})), "A#0\xC3\xA1");
}

// FindAckResult gives a place in the result table, not the code. Codes without an entry still
// return true and share place 104, which also belongs to the real code 255.
TEST(EEUtils, AckCodesMissingFromTheTableReadAsUnknown)
{
    for (int code : {25, 29, 100, 254}) {
        TEEAckResult result = 0;
        EXPECT_TRUE(TEEUtils::FindAckResult(static_cast<std::uint8_t>(code), result));
        EXPECT_EQ(result, 104) << code;
    }
    TEEAckResult result = 0;
    TEEUtils::FindAckResult(27, result);
    // Code 25 has no entry, so later places no longer equal their codes: 27 sits at 26, while 16
    // is still found at 16.
    EXPECT_EQ(result, 26);
    EXPECT_EQ(TEEUtils::GetAckResultText(104), "255 unknown error");
    TEEUtils::FindAckResult(66, result);
    EXPECT_EQ(TEEUtils::GetAckResultText(result), "66 Príkaz nie je podporovaný.");
    TEEUtils::FindAckResult(255, result);
    EXPECT_EQ(result, 104);
}

TEST(EEUtils, ModelTable)
{
    // The position of a letter is the model number, so 'C' is model 0 and 'P' is model 9.
    const std::string typeBytes = "CFGHKLMNOP";
    for (TEEModel m = 0; m < 10; ++m) {
        EXPECT_EQ(TEEUtils::GetModelTypeByte(m), static_cast<std::uint8_t>(typeBytes[m]));
        // Preset to a value that is no model, so the comparison below shows that the search really
        // wrote its result.
        TEEModel found = 99;
        EXPECT_TRUE(TEEUtils::FindModelByTypeByte(static_cast<std::uint8_t>(typeBytes[m]), found));
        EXPECT_EQ(found, m);
        EXPECT_EQ(TEEUtils::UsesFlagsLayoutA(m), m >= 4);
        EXPECT_EQ(TEEUtils::SendsBreak(m), m <= 5);
        bool withFlag = false;
        EXPECT_EQ(TEEUtils::SupportsAdjustSubCommand(m, withFlag), m != 4 && m != 6) << int(m);
        EXPECT_EQ(withFlag, m <= 3);
    }
    TEEModel found = 5;
    EXPECT_FALSE(TEEUtils::FindModelByTypeByte('A', found));
    // A failed search sets the model to 0 instead of leaving 5 in place. As 0 is also a real
    // model, callers have to look at the return value.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(TEEUtils::GetMaxGoodsGroup(0), 10);
    EXPECT_EQ(TEEUtils::GetMaxGoodsGroup(5), 8);
    // The group decides the length of online commands: group 0 has blocks of 27 bytes, group 1 of
    // 31 and group 2 of 37, before the closing sub-command number.
    EXPECT_EQ(TEEUtils::GetNameWidthGroup(4), 0);
    EXPECT_EQ(TEEUtils::GetNameWidthGroup(0), 1);
    EXPECT_EQ(TEEUtils::GetNameWidthGroup(9), 2);
}

// --- frames ---

TEST(EEFrames, BuiltByteForByte)
{
    TEERegnumPacket regnum;
    regnum.Payload().SetEENumber(1);
    EXPECT_EQ(regnum.BuildFrame(), Bytes({0xFE, 0, 1, 0, 1, 1, 0}));

    TEEInitPacket init;
    init.Payload().SetEEType(0);
    init.Payload().SetEECommandNumber(0x0D);
    // The payload is the type byte, the command number and four range bytes left at zero. Its
    // checksum is 0x43 for 'C' plus 0x0D, which makes 0x50.
    EXPECT_EQ(init.BuildFrame(), Bytes({0xFE, 1, 6, 0, 'C', 0x0D, 0, 0, 0, 0, 0x50, 0}));

    TEEAckPacket ack;
    EXPECT_EQ(ack.BuildFrame(), Bytes({0xFE, 3, 1, 0, 0, 0, 0}));
    TEEEocPacket eoc;
    EXPECT_EQ(eoc.BuildFrame(), Bytes({0xFE, 4, 1, 0, 0, 0, 0}));

    TEEDennaUzavierkaCommand closing;
    closing.SetTypUzavierky(EEClosingZ);
    TEEDataBlockPacket block(closing);
    // The data block packet takes its payload from the command: the Z closing gives the single
    // byte 1, which is also the checksum.
    EXPECT_EQ(block.BuildFrame(), Bytes({0xFE, 2, 1, 0, 1, 1, 0}));
}

// message is the full exception text, or "no failure" for a frame that must be accepted.
struct ParseCase {
    const char* name;
    std::string frame;
    std::string message;
};

class EEAckFrameFaults : public testing::TestWithParam<ParseCase> {};

TEST_P(EEAckFrameFaults, AreRefusedInOrder)
{
    TEEAckPacket ack;
    EXPECT_EQ(MessageOf([&] { ack.ParseFrame(GetParam().frame); }), GetParam().message);
}

// The smallest frame is six bytes, four of header and two of checksum; shorter ones fail before
// any field is looked at. Faults of the frame give a plain message, while faults found in the
// payload carry the data parse prefix.
INSTANTIATE_TEST_SUITE_P(
    Table, EEAckFrameFaults,
    testing::Values(
        ParseCase{"Empty", "", "EE packet null data error"},
        ParseCase{"ShorterThanSix", Bytes({0xFE, 3, 1, 0, 0}), "EE packet base length error"},
        ParseCase{"TypeOutsideTheKinds", Bytes({0xFE, 5, 1, 0, 0, 0, 0}), "EE packet type error"},
        ParseCase{"AnotherKindThanExpected", Frame(2, "\x01"), "EE packet type error"},
        ParseCase{"LengthFieldDiffers", Bytes({0xFE, 3, 2, 0, 0, 0, 0}), "EE packet length error"},
        ParseCase{"LeadByteWrong", Bytes({0xFF, 3, 1, 0, 0, 0, 0}), "EE packet leading byte error"},
        ParseCase{"ChecksumWrong", Bytes({0xFE, 3, 1, 0, 0, 1, 0}), "EE packet checksum error"},
        ParseCase{"EmptyPayload", Bytes({0xFE, 3, 0, 0, 0, 0}), "EE packet data parse error : EE packet data length error"},
        ParseCase{"CodeNotZero", Frame(3, "\x10"), "EE packet data parse error : ack result bad success"},
        ParseCase{"CodeZero", Frame(3, std::string(1, '\0')), "no failure"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(EEFrames, AckCheckDecidesInsteadOfCodeZero)
{
    int calls = 0;
    TEEAckPacket lenient([&](TEEAckPacket&, TEEAckPacketData& payload, bool& ok) {
        ++calls;
        // The check replaces the rule that only 0 is good. It accepts 16 alone, so the frame with
        // code 0 that follows is refused.
        ok = payload.code() == 16;
    });
    EXPECT_NO_THROW(lenient.ParseFrame(Frame(3, "\x10")));
    EXPECT_EQ(lenient.Payload().result(), 16);
    EXPECT_EQ(MessageOf([&] { lenient.ParseFrame(Frame(3, std::string(1, '\0'))); }),
              "EE packet data parse error : ack result bad success");
    // One call for each parsed frame, the refused one included.
    EXPECT_EQ(calls, 2);
}

TEST(EEFrames, AnUnknownAckCodeKeepsItsOwnNumber)
{
    TEEAckPacket ack([](TEEAckPacket&, TEEAckPacketData&, bool& ok) { ok = true; });
    // \x19 is 25, a code without a table entry. The result becomes the shared 104, but code()
    // keeps 25, and the log text is made from the code so that the real number is not lost.
    ack.ParseFrame(Frame(3, "\x19"));
    EXPECT_EQ(ack.Payload().result(), 104);
    EXPECT_EQ(ack.Payload().code(), 25);
    EXPECT_EQ(TEEUtils::GetAckCodeText(25), "25 unknown error");
    EXPECT_EQ(TEEUtils::GetAckCodeText(255), "255 unknown error");
    EXPECT_EQ(TEEUtils::GetAckCodeText(16), "16 Predaj nie je začatý – teraz nie je príkaz povolený!!");
    platform::XmlDocument document;
    document.createRoot("x").appendChild(ack.WriteXml(document));
    EXPECT_NE(document.saveToBytes().find("<property name=\"response\">25 unknown error</property>"),
              std::string::npos);
}

TEST(EEFrames, PayloadRules)
{
    TEEEocPacket eoc;
    // An eoc payload needs at least one byte. The first is kept and the second is ignored, while
    // the empty payload below is refused.
    EXPECT_NO_THROW(eoc.ParseFrame(Frame(4, "\x07\x09")));
    EXPECT_EQ(eoc.Payload().dummy(), 7);
    EXPECT_EQ(MessageOf([&] { eoc.ParseFrame(Frame(4, "")); }),
              "EE packet data parse error : EE packet data length error");

    TEEInitPacket init;
    // 'A' is not among the type bytes of the ten models, so the announcement cannot be tied to a
    // model.
    EXPECT_EQ(MessageOf([&] { init.ParseFrame(Frame(1, Bytes({'A', 0x0D, 0, 0, 0, 0}))); }),
              "EE packet data parse error : EE type error");
    // The range values are two bytes each, low byte first: 2 and 1 give 2 + 256 = 258. 'M' is
    // model 6.
    init.ParseFrame(Frame(1, Bytes({'M', 0x81, 1, 0, 2, 1})));
    EXPECT_EQ(init.Payload().eeType(), 6);
    EXPECT_EQ(init.Payload().eeCommandNumber(), 0x81);
    EXPECT_EQ(init.Payload().secondRangeSelect(), 258);

    TEERegnumPacket regnum;
    EXPECT_EQ(MessageOf([&] { regnum.ParseFrame(Frame(0, std::string(1, '\0'))); }),
              "EE packet data parse error : EE number range error");
    // Register numbers run from 1 to 99. The setter refuses 0 and 100 with the plain message,
    // while parsing adds the data parse prefix.
    EXPECT_EQ(MessageOf([&] { regnum.Payload().SetEENumber(100); }), "EE number range error");
    EXPECT_EQ(MessageOf([&] { regnum.Payload().SetEENumber(0); }), "EE number range error");
}

TEST(EEFrames, ADataBlockOfAnotherLengthNeverReachesTheCommand)
{
    // A VAT block is four records of 68 bytes, 272 in all, so 271 is one short. The packet refuses
    // it before calling the command, and the marker text shows that no field was touched.
    TEEReadVATSettingsCommand vat(2);
    vat.Level(0).popis = "untouched";
    TEEDataBlockPacket block(vat);
    EXPECT_EQ(MessageOf([&] { block.ParseFrame(Frame(2, std::string(271, 'x'))); }),
              "EE packet data parse error : EE packet data length error");
    EXPECT_EQ(vat.Level(0).popis, "untouched");
    // Called directly, the command checks the length itself and answers with its own message, so
    // it does not depend on the packet layer for this.
    EXPECT_EQ(MessageOf([&] { vat.SetData(std::string(271, 'x')); }), "EE command data length error");
}

TEST(EEFrames, PacketLogElement)
{
    TEERegnumPacket regnum;
    regnum.Payload().SetEENumber(3);
    platform::XmlDocument document;
    document.createRoot("x").appendChild(regnum.WriteXml(document));
    // The expected text is one piece, which pins the order of the elements as well as their
    // values. The inner data element shows the payload alone, the outer one the whole frame.
    EXPECT_NE(document.saveToBytes().find(
                  "<eePacket name=\"regnum\" raw=\"#254#0#1#0#3#3#0\"><property name=\"leadingByte\">254</property>"
                  "<property name=\"packetType\">regnum</property><property name=\"dataLength\">1</property>"
                  "<property name=\"data\"><data raw=\"#3\"><property name=\"eeNumber\">3</property></data>"
                  "</property><property name=\"checkSum\">3</property></eePacket>"),
              std::string::npos)
        << document.saveToBytes();
}

// --- closing, drawer, cash and VAT ---

TEST(EEReportCommands, DataBlocks)
{
    TEEDennaUzavierkaCommand z;
    z.SetTypUzavierky(EEClosingZ);
    EXPECT_EQ(z.GetData(), "\x01");
    TEEDennaUzavierkaCommand x;
    EXPECT_EQ(x.GetData(), std::string(1, '\0'));
    TEEOtvorenieZasuvkyCommand drawer;
    EXPECT_EQ(drawer.GetData(), std::string(2, '\0'));
    EXPECT_EQ(drawer.GetName(), "Otvorenie zásuvky");

    TEEIntervalovaUzavierkaCommand interval;
    interval.SetTypRozsahu(EERangeNumbers);
    interval.SetDolnaHranica("5");
    interval.SetHornaHranica("12");
    // Each bound fills six characters and is set to the right, so "5" gets five spaces in front. A
    // longer text keeps its first six characters, as the next check shows.
    EXPECT_EQ(interval.GetData(), Bytes({0, 1}) + "     5    12");
    interval.SetDolnaHranica("1234567");
    EXPECT_EQ(interval.GetData().substr(2, 6), "123456");
}

TEST(EECashCommand, WithdrawalByCardByteForByte)
{
    // The arguments are the decimals of the main and of the secondary currency. The chosen
    // currency decides which of them scales the amount.
    TEEVkladVyberCommand cash(2, 3);
    cash.SetTypOperacie(EECashVyber);
    cash.SetDruhPlatidla(2);
    cash.SetSuma(C(123400));
    // One byte of operation, two texts of 24, currency, kind of payment and a four-byte amount.
    // 12.34 with two decimals is 1234, or 0x04D2, so D2 comes first.
    EXPECT_EQ(cash.GetData(), "\x01" + std::string(48, ' ') + Bytes({0, 2, 0xD2, 0x04, 0, 0}));
    cash.SetTypMeny(1);  // the secondary currency has three decimals
    // The same 12.34 with three decimals is 12340. The amount is scaled with the currency in force
    // when the block is built, not when the amount was set.
    EXPECT_EQ(cash.GetData().substr(51), TEEUtils::EncodeU32(12340));
}

TEST(EECashCommand, TextsAreConvertedAndCut)
{
    TEEVkladVyberCommand cash(2, 2);
    cash.SetMenoAutora("J\xE1n[");
    cash.SetDovod(std::string(30, 'r'));
    const std::string data = cash.GetData();
    // The text goes through the register's letter set before it is padded: á becomes 123 and the
    // bracket, which the register lacks, a space.
    EXPECT_EQ(data.substr(1, 5), Bytes({'J', 123, 'n', ' ', ' '}));
    EXPECT_EQ(data.substr(25, 24), std::string(24, 'r'));
}

TEST(EECashCommand, AnAmountBeyondItsFieldFailsWhenSet)
{
    TEEVkladVyberCommand cash(2, 6);
    EXPECT_THROW(cash.SetSuma(C(214748364800)), TEEException);
    // A refused amount leaves the earlier one in place, here the zero of a new command.
    EXPECT_EQ(cash.suma(), Currency());
    cash.SetSuma(C(50000000));  // 5000.00 fits with two decimals ...
    // 5000 with six decimals is 5000000000, beyond 2147483647. Changing the currency must
    // therefore check the amount already set, and on failure the old currency stays.
    EXPECT_THROW(cash.SetTypMeny(1), TEEException);  // ... but not with six
    EXPECT_EQ(cash.typMeny(), 0);
}

TEST(EECashCommand, ReadingBackChecksTheCodesInOrder)
{
    TEEVkladVyberCommand cash(2, 2);
    std::string block = cash.GetData();
    // Three fields are spoiled at once and mended one by one, so each message shows which check
    // comes first: operation, then currency, then kind of payment.
    block[0] = 5;
    block[49] = 5;
    block[50] = 5;
    EXPECT_EQ(MessageOf([&] { cash.SetData(block); }), "EE vklad vyber typ operacie error");
    block[0] = 0;
    EXPECT_EQ(MessageOf([&] { cash.SetData(block); }), "EE typ meny error");
    block[49] = 0;
    EXPECT_EQ(MessageOf([&] { cash.SetData(block); }), "EE druh platidla error");
    block[50] = 1;
    // The amount is signed when read: -250 with two decimals is -2.50.
    block.replace(51, 4, TEEUtils::EncodeU32(-250));
    cash.SetData(block);
    EXPECT_EQ(cash.suma(), C(-25000));
}

TEST(EEVatCommand, ReadsTheFourLevels)
{
    std::string block;
    for (int i = 0; i < 4; ++i) {
        // Each record has ten characters of text, a two-byte rate, three doubles and 32 bytes of
        // remainder. The remainder is filled with the record's own number, so mixed-up levels
        // would show.
        std::string record = std::string("DPH ") + static_cast<char>('A' + i) + "\x7B    ";
        record += i == 0 ? Bytes({0xD0, 0x07}) : Bytes({0xE8, 0x03});
        record += DoubleBytes(12345.0) + DoubleBytes(10000.0) + DoubleBytes(2345.0);
        record += std::string(32, static_cast<char>(i + 1));
        block += record;
    }
    TEEReadVATSettingsCommand vat(2);
    vat.SetData(block);
    // D0 07 is 2000, and with two decimals the rate is 20.00. The other levels carry 1000, which
    // is 10.00.
    EXPECT_EQ(vat.Level(0).sadzba, C(200000));
    EXPECT_EQ(vat.Level(1).sadzba, C(100000));
    // The text keeps its full width with the trailing spaces, and the register's 123 is turned
    // into the á of code page 1250.
    EXPECT_EQ(vat.Level(0).popis, "DPH A\xE1    ");
    EXPECT_EQ(vat.Level(2).zdanitelnaHodnota, C(1234500));
    EXPECT_EQ(vat.Level(3).hodnotaDane, C(234500));
    EXPECT_EQ(vat.Level(3).dummy5, std::string(4, '\x04'));
    EXPECT_EQ(vat.GetData(), block);  // rebuilt for the log without change
}

// --- PC ONLINE ---

using SubFactory = std::function<std::unique_ptr<TEEOnlineSubCommand>(TEEModel)>;

// A factory instead of a ready object, because every model needs its own sub-command and the
// enclosing command takes it over.
struct SubCase {
    const char* name;
    SubFactory make;
};

class EEOnlineLengths : public testing::TestWithParam<SubCase> {};

TEST_P(EEOnlineLengths, FollowTheNameWidthGroup)
{
    // Block lengths by model number: 31 for model 0, 27 for models 4 and 6, and 37 for the others.
    const int expected[10] = {31, 37, 37, 37, 27, 37, 27, 37, 37, 37};
    for (TEEModel model = 0; model < 10; ++model) {
        // This sub-command cannot be built for models 4 and 6; its constructor throws, so the pair
        // has to be skipped here.
        if (std::string(GetParam().name) == "Discount" && (model == 4 || model == 6))
            continue;
        auto sub = GetParam().make(model);
        EXPECT_EQ(static_cast<int>(sub->GetData().size()), expected[model]) << int(model);
        TEEOnlineCommCommand command(false, std::move(sub));
        // The enclosing command adds one byte, the number of the sub-command. The announced length
        // must count it too.
        EXPECT_EQ(static_cast<int>(command.GetData().size()), expected[model] + 1) << int(model);
        EXPECT_EQ(command.GetDataLength(), expected[model] + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EEOnlineLengths,
    testing::Values(
        SubCase{"Sale", [](TEEModel m) { return std::make_unique<TEEPredajOnlSubCommand>(m, 2, 3); }},
        SubCase{"Return", [](TEEModel m) { return std::make_unique<TEEVratenieOnlSubCommand>(m, 2, 3); }},
        SubCase{"Discount", [](TEEModel m) { return std::make_unique<TEEPrirazkaZlavaAltBCommand>(m, 2); }},
        SubCase{"Text", [](TEEModel m) { return std::make_unique<TEETlacNefiskalnehoTextuOnlSubCommand>(m); }},
        SubCase{"Payment", [](TEEModel m) { return std::make_unique<TEEPlatbaOnlSubCommand>(m, 2); }},
        SubCase{"EndOfSale", [](TEEModel m) { return std::make_unique<TEEUkonceniePredajaOnlSubCommand>(m); }},
        SubCase{"Void", [](TEEModel m) { return std::make_unique<TEEAnulaciaUctenkyOnlSubCommand>(m); }},
        SubCase{"InvoicePayment", [](TEEModel m) { return std::make_unique<TEEUhradaFakturyOnlSubCommand>(m, 2); }}),
    [](const testing::TestParamInfo<SubCase>& info) { return std::string(info.param.name); });

TEST(EEOnlineCommands, ItemSaleByteForByte)
{
    auto sale = std::make_unique<TEEPredajOnlSubCommand>(4, 2, 3);  // group 0: names of 14
    sale->SetNazov("Ro\x9Ek\xE1 extra dlh\xFD n\xE1zov");
    sale->SetVratnyObal(true);
    sale->SetIndexPredajnejJednotky(3);
    sale->SetIndexTovarovejSkupiny(5);
    sale->SetIndexDanovejHladiny(1);
    sale->SetCena(C(19990));
    sale->SetMnozstvo(C(15000));
    TEEOnlineCommCommand command(false, std::move(sale));
    // The name is cut to 14 letters. 0x82 joins the 0x80 for returnable packaging with 2 for unit
    // 3. The price 1.999 becomes 199, the quantity 1.5 with three decimals 1500 or 0x05DC; then
    // come two zero bytes and sub-command number 1.
    EXPECT_EQ(command.GetData(), Bytes({'R', 'o', 155, 'k', 123, ' ', 'e', 'x', 't', 'r', 'a', ' ', 'd', 'l'}) +
                                     Bytes({0x82, 5, 1, 199, 0, 0, 0, 0xDC, 0x05, 0, 0, 0, 0, 1}));
    EXPECT_EQ(command.GetName(), "PC ONLINE komunikácia - Predaj");
    EXPECT_EQ(command.GetCommandKind(), EECmd::OnlineComm);
    EXPECT_EQ(TEEOnlineCommCommand(true, std::make_unique<TEEPredajOnlSubCommand>(0, 2, 0)).GetCommandKind(),
              EECmd::OnlineCommFast);
}

TEST(EEOnlineCommands, ShortNamesArePaddedAndReturnsCarryTheirNumber)
{
    auto back = std::make_unique<TEEVratenieOnlSubCommand>(0, 0, 0);
    // The literal is split because a hex escape takes in all following hex digits: "\xBEa" would
    // be read as one number.
    back->SetNazov("F\xBE" "a\x9A" "a");  // Fľaša in code page 1250
    back->SetIndexPredajnejJednotky(0);
    back->SetVratnyObal(true);
    back->SetMnozstvo(C(10000));
    TEEOnlineCommCommand command(false, std::move(back));
    const std::string data = command.GetData();
    // Model 0 has names of 18 characters, so the five letters get 13 spaces. The byte for
    // packaging and unit follows at offset 18.
    EXPECT_EQ(data.substr(0, 18), Bytes({'F', 137, 'a', 147, 'a'}) + std::string(13, ' '));
    EXPECT_EQ(static_cast<unsigned char>(data[18]), 0x80);
    EXPECT_EQ(data.substr(29, 2), std::string(2, '\0'));  // PLU
    EXPECT_EQ(static_cast<unsigned char>(data.back()), 2);
}

TEST(EEOnlineCommands, PricesBeyondTheirFieldFailWhenSet)
{
    TEEPredajOnlSubCommand sale(1, 2, 3);
    EXPECT_THROW(sale.SetCena(C(214748364800)), TEEException);
    // 2147483.648 with three decimals needs 2147483648, one too many. The next line takes one
    // thousandth less and fits exactly.
    EXPECT_THROW(sale.SetMnozstvo(C(21474836480)), TEEException);  // 2147483.648 with three decimals
    EXPECT_NO_THROW(sale.SetMnozstvo(C(21474836470)));
    TEEPrirazkaZlavaAltBCommand discount(0, 2);
    // The rate travels in an unsigned field, so a negative one is refused; amounts are signed and
    // fail only beyond 32 bits.
    EXPECT_THROW(discount.SetSadzba(C(-10000)), TEEException);
    EXPECT_THROW(discount.SetHodnota(C(214748364800)), TEEException);
    TEEPlatbaOnlSubCommand payment(0, 2);
    EXPECT_THROW(payment.SetSuma(C(-214748364900)), TEEException);
    TEEUhradaFakturyOnlSubCommand invoice(0, 2);
    EXPECT_THROW(invoice.SetSuma(C(300000000000)), TEEException);
}

TEST(EEOnlineCommands, DiscountLayoutAndRefusedModels)
{
    TEEPrirazkaZlavaAltBCommand discount(0, 2);  // group 1
    discount.SetAdjustType(1);
    discount.SetAdjustObject(0);
    discount.SetAdjustSource(1);
    discount.SetAdjustMode(1);
    discount.SetHodnota(C(15000));
    // The source stands at offset 2, the rate left at zero takes two bytes, and 1.50 travels as
    // 150 in four. The remaining 21 bytes are reserved and fill the block to 31.
    EXPECT_EQ(discount.GetData(), Bytes({1, 0, 1, 0, 0, 150, 0, 0, 0, 1}) + std::string(21, '\0'));
    for (TEEModel model : {4, 6, 10})
        EXPECT_EQ(MessageOf([&] { TEEPrirazkaZlavaAltBCommand refused(model, 2); }), "unexpected EE type") << int(model);
    // A payment does not check for adjust support, so model 12 fails only when its name width
    // group is looked up, hence the other message.
    EXPECT_EQ(MessageOf([] { TEEPlatbaOnlSubCommand unknown(12, 2); }),
              "not implemented EE online communication group branch");
}

TEST(EEOnlineCommands, ReservedPartsAndCardNumber)
{
    TEEUkonceniePredajaOnlSubCommand end(2);
    // Ending or voiding a receipt has no data of its own, yet the block keeps the full length of
    // the model's group, filled with zeros.
    EXPECT_EQ(end.GetData(), std::string(37, '\0'));
    TEEAnulaciaUctenkyOnlSubCommand voidReceipt(6);
    EXPECT_EQ(voidReceipt.GetData(), std::string(27, '\0'));

    TEEPlatbaOnlSubCommand payment(0, 2);  // group 1: 5 reserved bytes
    payment.SetSuma(C(100000));
    payment.SetSposobPlatby(2);
    EXPECT_EQ(payment.GetData(), Bytes({0xE8, 0x03, 0, 0, 2, 0}) + std::string(20, ' ') + std::string(5, '\0'));
    payment.SetCisloKarty("123");
    // The card number is set to the right in its 20 characters, unlike names, which are padded
    // behind.
    EXPECT_EQ(payment.GetData().substr(6, 20), std::string(17, ' ') + "123");
    // The literal is split so that the 2 is not read into the hex escape. The control character
    // inside the number becomes a space and keeps its place.
    payment.SetCisloKarty("1\x0D" "2");
    EXPECT_EQ(payment.GetData().substr(6, 20), std::string(17, ' ') + "1 2");

    TEETlacNefiskalnehoTextuOnlSubCommand text(1);  // group 2: 22 + 15
    EXPECT_EQ(text.TextWidth(), 22);
    text.SetNefiskalnyText("Dakujeme\x0A");
    // The line feed turns into a space and counts towards the 22 characters of text. The 15
    // reserved bytes are spaces here, not zeros as in the payment.
    EXPECT_EQ(text.GetData(), "Dakujeme " + std::string(13, ' ') + std::string(15, ' '));

    TEEUhradaFakturyOnlSubCommand invoice(4, 2);  // group 0: 16 + 6
    invoice.SetVratenie(true);
    invoice.SetSuma(C(12345600));
    invoice.SetCisloFa("FA-2024/0001-99-ABC");
    // 1234.56 is 123456, or 0x01E240, sent low byte first after the return flag. The invoice
    // number is cut to 16 characters and six reserved spaces complete the 27 bytes.
    EXPECT_EQ(invoice.GetData(), Bytes({1, 0x40, 0xE2, 0x01, 0}) + "FA-2024/0001-99-" + std::string(6, ' '));
}

TEST(EEOnlineCommands, CurrentSaleInfoFollowsTheModelsOrder)
{
    std::string block;
    for (int i = 0; i < 14; ++i)
        block += DoubleBytes(100.0 * (i + 1));
    block += "ABCDEFGH";
    TEEPCOnlineCurrentSaleInfoCommand older(0, 2);
    older.SetData(block);
    EXPECT_EQ(older.celkovaSumaPredaja, 1.0);
    // In the older order the base of level 0 is the eighth double, while the newer order below has
    // it second, right after the total.
    EXPECT_EQ(older.zdanitelnaCiastkaHladina[0], 8.0);  // bytes 57-64
    EXPECT_EQ(older.zdanitelnaCiastkaHladina[1], 2.0);
    EXPECT_EQ(older.danHladina[1], 3.0);
    TEEPCOnlineCurrentSaleInfoCommand newer(4, 2);
    newer.SetData(block);
    EXPECT_EQ(newer.zdanitelnaCiastkaHladina[0], 2.0);  // bytes 9-16
    EXPECT_EQ(newer.danHladina[3], 8.0);
    EXPECT_EQ(newer.dummy7, "ABCDEFGH");
    // The block is rebuilt in the order of the same model, with the eight unnamed bytes kept.
    EXPECT_EQ(newer.GetData(), block);

    TEEPCOnlineCurrentSaleInfoCommand sale(6, 2);
    sale.SetData(DoubleBytes(12345.0) + std::string(104, '\0') + std::string(8, ' '));
    EXPECT_EQ(sale.celkovaSumaPredaja, 123.45);
}

TEST(EEOnlineCommands, ReadingBackChecksTheSubCommandNumber)
{
    TEEOnlineCommCommand command(false, std::make_unique<TEEPredajOnlSubCommand>(0, 2, 0));
    std::string data = command.GetData();
    // 2 is the number of a return. A block that names another sub-command than the one held must
    // not be read into it, although the lengths agree.
    data.back() = 2;
    EXPECT_EQ(MessageOf([&] { command.SetData(data); }), "EE online subCommand type error");
    data.back() = 1;
    // For model 0 the PLU field lies at offset 29, behind an 18-character name, three single bytes
    // and two four-byte numbers. It is always sent as zero, and anything else is refused when
    // read.
    data[29] = 1;
    EXPECT_EQ(MessageOf([&] { command.SetData(data); }), "unexpected index PLU");
    TEEOnlineCommCommand discount(false, std::make_unique<TEEPrirazkaZlavaAltBCommand>(0, 2));
    std::string adjust = discount.GetData();
    adjust[2] = 7;
    EXPECT_EQ(MessageOf([&] { discount.SetData(adjust); }), "EE adjust source error");
}

// --- identification, fiscal data ---

TEST(EEInfoCommands, IdentificationAnswer)
{
    std::string block(84, '\0');
    block.replace(0, 3, "SK\x9D");
    // 0x34 and 0x12, low byte first, are 0x1234 or 4660.
    block[32] = 0x34;
    block[33] = 0x12;
    block.replace(52, 4, Bytes({0, 0, 1, 0}));
    TEEReadIdentificationDataCommand id;
    id.SetData(block);
    EXPECT_EQ(id.verziaFirmware, 4660);
    // This text is not run through the register's letter set, where 0x9D has no letter and would
    // turn into a space.
    EXPECT_EQ(id.kodKrajiny, "SK\x9D");  // kept byte for byte
    EXPECT_EQ(id.celkovaVelkostEZurnalu, 65536);
    EXPECT_EQ(id.GetName(), "Identifikačné parametre pokladnice");

    TEEReadIdentificationDataCommand rebuilt;
    rebuilt.kodKrajiny = "S";
    rebuilt.dummy = "ab";
    const std::string data = rebuilt.GetData();
    ASSERT_EQ(data.size(), 84u);
    // The padding differs by field: the country code gets spaces behind, while the 20 bytes of
    // dummy from offset 64 get zeros in front.
    EXPECT_EQ(data.substr(0, 3), "S  ");
    EXPECT_EQ(data.substr(64), std::string(18, '\0') + "ab");
}

TEST(EEInfoCommands, FiscalDataAnswer)
{
    TEEReadFiscalSaleDataCommand fiscal;
    // Two counters of two bytes each, then 28 bytes of unnamed text, together the 32 that the
    // register answers with.
    fiscal.SetData(Bytes({0x0A, 0, 0x2A, 0}) + std::string(28, 'x'));
    EXPECT_EQ(fiscal.cisloPoslednejZUzavierky, 10);
    EXPECT_EQ(fiscal.cisloPoslednejFiskalnejUctenky, 42);
    fiscal.dummy = "short";
    // The five letters are followed by 23 spaces, so a short text cannot shrink the block.
    EXPECT_EQ(fiscal.GetData().substr(4), "short" + std::string(23, ' '));
}

// --- system flags ---

std::string FlagsBlock(int length, std::initializer_list<int> head)
{
    // Bytes not given in head stay zero. head must not be longer than length, because the loop
    // writes without a bounds check.
    std::string block(static_cast<std::size_t>(length), '\0');
    std::size_t i = 0;
    for (int b : head)
        block[i++] = static_cast<char>(b);
    return block;
}

TEST(EESystemFlags, PrintTaxBitSitsApartInTheLayouts)
{
    TEEReadSystemFlagsAltACommand a(4);
    a.SetData(FlagsBlock(34, {0, 0, 0, 0x04}));
    EXPECT_TRUE(a.tlacDanovychUdajov);
    EXPECT_EQ(a.dummyByte3Bit0to1, 0);
    EXPECT_FALSE(a.dummyByte3Bit3);
    EXPECT_EQ(a.dummyByte3Bit6to7, 0);

    // The same bit 0x04 in byte 3 means printing tax data in layout A, but in layout B it belongs
    // to the unnamed low three bits. There the print bit is 0x08.
    TEEReadSystemFlagsAltBCommand b(0);
    b.SetData(FlagsBlock(40, {0, 0, 0, 0x04}));
    EXPECT_FALSE(b.tlacDanovychUdajov);
    EXPECT_EQ(b.dummyByte3Bit0to2, 4);
}

TEST(EESystemFlags, WritingBackChangesOnlyThePrintTaxBit)
{
    // 0xC5 holds 5 in its low bits and 3 in its top two. 0xFD splits into 1 in the low two bits
    // and 63 above them, so neighbouring fields would show a wrong shift or mask.
    std::string block = FlagsBlock(40, {0xC5, 0x3F, 0xFD, 0x08, 'a', 'b', 7});
    block[39] = 'z';
    TEEReadSystemFlagsAltBCommand read(2);
    read.SetData(block);
    EXPECT_TRUE(read.tlacDanovychUdajov);
    EXPECT_EQ(read.desMiestaZobrazovanieCenyADane, 5);
    EXPECT_EQ(read.desMiestaZaokruhlovanieCeny, 0);
    EXPECT_EQ(read.sposobZaokruhlovania, 3);
    EXPECT_EQ(read.desMiestMnozstva, 1);
    EXPECT_EQ(read.dummyByte2Bit2to7, 63);
    EXPECT_EQ(read.cisloPokladnice, 7);
    EXPECT_EQ(read.GetData(), block);

    TEEWriteSystemFlagsAltBCommand write(2);
    // The write command starts from the block just read and then changes one flag. This order
    // keeps the register's other settings, the unnamed bits included, as they were.
    write.SetData(read.GetData());
    write.SetTlacDanovychUdajov(false);
    std::string expected = block;
    expected[3] = 0;
    EXPECT_EQ(write.GetData(), expected);
    EXPECT_EQ(write.GetCommandKind(), EECmd::SystemFlagsWrite);
}

TEST(EESystemFlags, LayoutAKeepsItsUnnamedBitsAndPadsShortTexts)
{
    // All bits of byte 3 are set, so a bit that is neither named nor kept as dummy would be
    // missing when the block is rebuilt.
    std::string block = FlagsBlock(34, {0, 0, 0, 0xFF});
    TEEReadSystemFlagsAltACommand read(9);
    read.SetData(block);
    EXPECT_EQ(read.GetData(), block);
    read.UnparsedRemains = "xy";
    read.dummyByte4to5 = "q";
    const std::string data = read.GetData();
    // Both short texts are set to the right, this one with a space in front and the remains with
    // zeros. The remains fill the 27 bytes from offset 7 to the end of the 34.
    EXPECT_EQ(data.substr(4, 2), " q");
    EXPECT_EQ(data.substr(7), std::string(25, '\0') + "xy");
}

TEST(EESystemFlags, TheLayoutMustFitTheModel)
{
    // Layout A belongs to models 4 and up, layout B to 0 to 3. The constructor refuses a wrong
    // pair, so bits cannot be read or written in the wrong layout.
    EXPECT_EQ(MessageOf([] { TEEReadSystemFlagsAltACommand wrong(0); }), "EE system flags incorrect command error");
    EXPECT_EQ(MessageOf([] { TEEWriteSystemFlagsAltBCommand wrong(4); }), "EE system flags incorrect command error");
    EXPECT_NO_THROW(TEEReadSystemFlagsAltACommand(4));
}

// --- talks ---

TEST(EETalks, SequencesAndTheirNames)
{
    TEEReadCommandTalk read(0, 1, std::make_unique<TEEReadFiscalSaleDataCommand>());
    ASSERT_EQ(read.GetPacketTalkCount(), 5);
    const char* readNames[] = {"regnum/ack", "init/ack", "regnum/datablock", "ack/eoc", "eoc"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read.GetPacketTalk(i).GetTalkName(), readNames[i]);
    // The frame can be built before anything is sent. Command number 0x9B plus 0x43 for 'C' gives
    // the checksum 0xDE.
    EXPECT_EQ(read.GetPacketTalk(1).GetSentFrame(), Bytes({0xFE, 1, 6, 0, 'C', 0x9B, 0, 0, 0, 0, 0xDE, 0}));

    TEEWriteCommandTalk write(6, 2, std::make_unique<TEEOtvorenieZasuvkyCommand>());
    ASSERT_EQ(write.GetPacketTalkCount(), 4);
    const char* writeNames[] = {"regnum/ack", "init/ack", "datablock/ack", "eoc/eoc"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(write.GetPacketTalk(i).GetTalkName(), writeNames[i]);
    EXPECT_EQ(MessageOf([&] { write.GetPacketTalk(4); }), "out of EE command talk items range");
    EXPECT_EQ(write.GetTalkName(), "Otvorenie zásuvky");
}

TEST(EETalks, AReceivedTextMayBeLookedAtBeforeItIsParsed)
{
    TEERegnumPacket regnum;
    regnum.Payload().SetEENumber(1);
    TEEAckPacket ack;
    TEEPacketTalk packetTalk(regnum, &ack);
    // The callback gets the raw text by reference before parsing and may change it. Here it drops
    // a stray first letter, and the changed text is what GetReceived returns afterwards.
    packetTalk.SetOnReceived([](std::string& text) { text.erase(0, 1); });
    packetTalk.SetReceived("x" + Frame(3, std::string(1, '\0')));
    EXPECT_EQ(packetTalk.result(), TTalkResult::ok);
    EXPECT_EQ(packetTalk.GetReceived(), Frame(3, std::string(1, '\0')));

    TEEPacketTalk silent(regnum, &ack);
    // A failure is both thrown and kept: the exception ends the exchange, while result and report
    // stay on the step for the log.
    EXPECT_EQ(MessageOf([&] { silent.SetReceived(""); }), "EE packet null data error");
    EXPECT_EQ(silent.result(), TTalkResult::error);
    EXPECT_EQ(silent.report(), "EE packet null data error");
}

TEST(EETalks, CommandsMustFitTheSequence)
{
    // Commands are bound to a direction, and the constructor checks it. Number 100 is refused
    // there too, so an unusable talk never gets into a list.
    EXPECT_EQ(MessageOf([] { TEEReadCommandTalk t(0, 1, std::make_unique<TEEOtvorenieZasuvkyCommand>()); }),
              "incorrect EE command in read talk");
    EXPECT_EQ(MessageOf([] { TEEWriteCommandTalk t(0, 1, std::make_unique<TEEReadFiscalSaleDataCommand>()); }),
              "incorrect EE command in write talk");
    EXPECT_EQ(MessageOf([] { TEEWriteCommandTalk t(0, 100, std::make_unique<TEEOtvorenieZasuvkyCommand>()); }),
              "EE number range error");
}

TEST(EETalks, InsertPutsACommandTalkAfterTheRunningOne)
{
    TEETalk talk;
    auto* first = talk.Add(std::make_unique<TEEReadCommandTalk>(0, 1, std::make_unique<TEEReadFiscalSaleDataCommand>()));
    talk.Add(std::make_unique<TEEWriteCommandTalk>(0, 1, std::make_unique<TEEOtvorenieZasuvkyCommand>()));
    // The new talk takes place 1 and the drawer command moves on to 2. Pointers returned by Add
    // and Insert are used only for looking; the talk owns the objects.
    auto* inserted = talk.Insert(talk.IndexOf(first) + 1,
                                 std::make_unique<TEEWriteCommandTalk>(0, 1, std::make_unique<TEEDennaUzavierkaCommand>()));
    EXPECT_EQ(talk.IndexOf(inserted), 1);
    EXPECT_EQ(talk.Count(), 3);
    EXPECT_EQ(talk.Items(2).command().GetCommandKind(), EECmd::OtvorenieZasuvky);
}

TEST(EETalks, LogOfATalkThatWasNotRun)
{
    TEETalk talk;
    talk.SetName("POSSOpenDrawer");
    talk.Add(std::make_unique<TEEWriteCommandTalk>(7, 1, std::make_unique<TEEOtvorenieZasuvkyCommand>()));
    const std::string log = talk.SaveToBytes();
    // The text stops at the opening brace because the identifier behind it is not known
    // beforehand.
    EXPECT_NE(log.find("<eeCommunication><eeTalk id=\"{"), std::string::npos) << log;
    EXPECT_NE(log.find("type=\"talk\" name=\"POSSOpenDrawer\" result=\"notSent\">"), std::string::npos);
    // The name is UTF-8 in the program, but the saved log holds á as the single byte E1.
    EXPECT_NE(log.find("type=\"command\" name=\"Otvorenie z\xE1suvky\" result=\"notSent\">"), std::string::npos);
    EXPECT_EQ(log.find("sent="), std::string::npos);
    // Steps that were not run still show their time stamps, written as zeros, whereas the sent
    // attribute is left out altogether.
    EXPECT_NE(log.find("name=\"eoc/eoc\" result=\"notSent\" rqAt=\"00.00.0000 00:00:00.000\" rsAt="),
              std::string::npos);
    // The command's block stands under the request of the datablock step.
    EXPECT_NE(log.find("<request><eePacket name=\"datablock\""), std::string::npos);
    EXPECT_NE(log.find("<property name=\"command\"><eeCommand raw=\"#0#0\"><property name=\"dummy1\">0</property>"),
              std::string::npos);
}

}  // namespace
