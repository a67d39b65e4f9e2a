// The FM4000 command set: the exact bytes of every request, the names the
// log shows, and how the two answers are cut and checked.
#include "devices/fm4000/FT4000Commands.h"
#include "library/PREVDtTm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Checks the commands as plain objects, with no printer or port in between. A request test builds
// a command, fills it through Request() and compares the text it would send; an answer test hands
// raw bytes to ParseResponse() and reads the fields back through Response(). Requests and status
// answers come from tables whose rows each become a test of their own, while the info file answer
// is built line by line by a helper. Each check works on a newly made command, so nothing carries
// over from one to the next. An answer that is refused has to throw TFT4000Exception with the
// exact text expected.
const std::string ESC = "\x1B";

struct RequestCase {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* label;
    // A factory and not a finished command: GoogleTest copies the rows, which a unique_ptr member
    // would forbid, and the command is built only when its test runs.
    std::function<std::unique_ptr<TFT4000Command>()> make;
    std::string bytes;
    std::string name;
};

// C is always given by the caller, since it can't be deduced from a generic lambda. That also
// fixes the type behind auto& in fill, so a row can set fields of the concrete command although
// the base class is returned. Without fill the command keeps its defaults.
template <class C>
std::unique_ptr<TFT4000Command> Make(std::function<void(C&)> fill = {})
{
    auto command = std::make_unique<C>();
    if (fill)
        fill(*command);
    return command;
}

class FT4000Request : public testing::TestWithParam<RequestCase> {};

TEST_P(FT4000Request, GoesOutByteForByte)
{
    const auto& c = GetParam();
    auto command = c.make();
    EXPECT_EQ(command->GetRequestText(), c.bytes);
    EXPECT_EQ(command->GetName(), c.name);
}

// ESC is added as a string of its own because a hex escape takes in every hex digit after it:
// "\x1Bd" would not be ESC and then d. The case of the command letters counts too: V puts cash in
// and v takes it out, b starts a receipt and B an invoice payment, Xd is the detailed report by
// date and XD the summary.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, FT4000Request,
    testing::Values(
        RequestCase{"status", [] { return Make<TFT4000StavovaInfoICommand>(); }, ESC + "!I", "StavovaInfoI"},
        RequestCase{"infoFile", [] { return Make<TFT4000InfoFileICommand>(); }, ESC + "I", "FileInfoI"},
        RequestCase{"reportX", [] { return Make<TFT4000ReportXCommand>(); }, ESC + "x", "ReportX"},
        RequestCase{"reportZ", [] { return Make<TFT4000ReportZCommand>(); }, ESC + "d", "ReportZ"},
        RequestCase{"dateDetail",
                    [] {
                        // EncodeDayNumber takes day, month, year, while the request carries year,
                        // month, day: (1, 3, 2024) goes out as 20240301. Each date is closed by
                        // its own carriage return.
                        return Make<TFT4000ReportIDateDetailCommand>([](auto& c) {
                            c.Request().DateFrom = EncodeDayNumber(1, 3, 2024);
                            c.Request().DateTo = EncodeDayNumber(31, 3, 2024);
                        });
                    },
                    ESC + "Xd20240301\r20240331\r", "ReportIDateDetail"},
        RequestCase{"dateSummarySameDay",
                    [] {
                        // A range of one day still sends both ends; the second date is not dropped
                        // when it equals the first.
                        return Make<TFT4000ReportIDateSummaryCommand>([](auto& c) {
                            c.Request().DateFrom = c.Request().DateTo = EncodeDayNumber(5, 1, 2009);
                        });
                    },
                    ESC + "XD20090105\r20090105\r", "ReportIDateSummary"},
        RequestCase{"numberDetail",
                    [] {
                        // Report numbers go out as plain decimals with no padding, 7 as "7", so
                        // the carriage return is what separates the two.
                        return Make<TFT4000ReportINumberDetailCommand>([](auto& c) {
                            c.Request().NumberFrom = 7;
                            c.Request().NumberTo = 1234;
                        });
                    },
                    ESC + "XP7\r1234\r", "ReportINumberDetail"},
        RequestCase{"numberSummary",
                    [] {
                        return Make<TFT4000ReportINumberSummaryCommand>([](auto& c) {
                            c.Request().NumberFrom = 1;
                            c.Request().NumberTo = 2;
                        });
                    },
                    ESC + "XS1\r2\r", "ReportINumberSummary"},
        RequestCase{"lastCopy", [] { return Make<TFT4000KopiaPoslednehoDokladuCommand>(); }, ESC + "c",
                    "KopiaPoslednehoDokladu"},
        RequestCase{"billCopy",
                    [] {
                        // The Z report number comes before the receipt number. The logged name
                        // ends in the second command letter, b here and D for the copy of a Z
                        // report, which keeps the two C commands apart in the log.
                        return Make<TFT4000KopiaDokladuCommand>([](auto& c) {
                            c.Request().ReportZId = 112;
                            c.Request().BillId = 15;
                        });
                    },
                    ESC + "Cb112\r15\r", "KopiaDokladub"},
        RequestCase{"reportZCopy",
                    [] {
                        // The same 112 that a receipt copy sends bare is padded with leading zeros
                        // here.
                        return Make<TFT4000KopiaDennejUzavierkyCommand>(
                            [](auto& c) { c.Request().ReportZId = 112; });
                    },
                    ESC + "CD00000000112\r", "KopiaDokladuD"},
        RequestCase{"receiptStart", [] { return Make<TFT4000ZaciatokPokladnicnehoDokladuCommand>(); }, ESC + "b",
                    "ZaciatokPokladnicnehoDokladu"},
        RequestCase{"invoiceStart", [] { return Make<TFT4000ZaciatokUhradyFakturyCommand>(); }, ESC + "B",
                    "ZaciatokUhradyFaktury"},
        RequestCase{"cashIn", [] { return Make<TFT4000VkladDoPokladneCommand>(); }, ESC + "V", "VkladDoPokladne"},
        RequestCase{"cashOut", [] { return Make<TFT4000VyberZPokladneCommand>(); }, ESC + "v", "VyberZPokladne"},
        RequestCase{"receiptEnd", [] { return Make<TFT4000KoniecPokladnicnehoDokladuCommand>(); }, ESC + "e",
                    "KoniecPokladnicnehoDokladu"},
        RequestCase{"tender",
                    [] {
                        // Raw currency values count ten-thousandths, so 125000 is 12.50. The
                        // payment code runs straight into the amount with nothing between them:
                        // "1" and "12.50" give P112.50. The code is also added to the logged name.
                        return Make<TFT4000UhradaPlatidlomCommand>([](auto& c) {
                            c.Request().PaymentCode = "1";
                            c.Request().Suma = Currency::fromRaw(125000);
                        });
                    },
                    ESC + "P112.50\r\n", "UhradaPlatidlom1"},
        RequestCase{"tenderNegative",
                    [] {
                        // The minus sign stands between the payment code and the amount, and
                        // PostText follows the amount directly, ahead of the line end.
                        return Make<TFT4000UhradaPlatidlomCommand>([](auto& c) {
                            c.Request().PaymentCode = "3";
                            c.Request().Suma = Currency::fromRaw(-125000);
                            c.Request().PostText = "Karta";
                        });
                    },
                    ESC + "P3-12.50Karta\r\n", "UhradaPlatidlom3"},
        RequestCase{"nonFiscal",
                    [] {
                        // The only request in the table with no ESC in front: the text is sent as
                        // it stands, and the line end seen here is the caller's own.
                        return Make<TFT4000NefiskalnaTlacCommand>([](auto& c) { c.Request().Text = "Dakujeme\r\n"; });
                    },
                    "Dakujeme\r\n", "NefiskalnaTlac"},
        RequestCase{"itemRefund",
                    [] {
                        // The VAT code comes first, then the letter of the item kind, then SumaStr
                        // unchanged. No line end is added, and the name carries both the code and
                        // the letter.
                        return Make<TFT4000SumaPolozkyCommand>([](auto& c) {
                            c.Request().VatCode = 2;
                            c.Request().ItemKind = TFT4000ItemKind::refund;
                            c.Request().SumaStr = "Rohlik      -1.00";
                        });
                    },
                    ESC + "2ARohlik      -1.00", "SumaPolozky2A"},
        RequestCase{"itemPositive",
                    [] {
                        // ItemKind is left alone here, and the default sends no letter: the text
                        // follows the VAT code at once.
                        return Make<TFT4000SumaPolozkyCommand>([](auto& c) {
                            c.Request().VatCode = 1;
                            c.Request().SumaStr = "X";
                        });
                    },
                    ESC + "1X", "SumaPolozky1"},
        RequestCase{"itemVoid",
                    [] {
                        return Make<TFT4000SumaPolozkyCommand>([](auto& c) {
                            c.Request().VatCode = 9;
                            c.Request().ItemKind = TFT4000ItemKind::voidItem;
                        });
                    },
                    ESC + "9D", "SumaPolozky9D"},
        RequestCase{"total",
                    [] {
                        // The three texts are joined in the order PreText, SumaStr, PostText
                        // without separators, so the spaces that align the amount must already be
                        // in SumaStr. The command adds the line end itself.
                        return Make<TFT4000KonecnaSumaCommand>([](auto& c) {
                            c.Request().PreText = "Celkem";
                            c.Request().SumaStr = "   12.50";
                            c.Request().PostText = "";
                        });
                    },
                    ESC + "kCelkem   12.50\r\n", "KonecnaSuma"},
        RequestCase{"displayEmpty", [] { return Make<TFT4000TextNaDisplejCommand>(); }, ESC + ">",
                    "TextNaDisplej"},
        RequestCase{"display",
                    [] {
                        // A text is closed by the byte 0x03; the row above, with no text set,
                        // sends neither text nor closing byte.
                        return Make<TFT4000TextNaDisplejCommand>([](auto& c) { c.Request().Text = "Spolu 3.20"; });
                    },
                    ESC + ">Spolu 3.20\x03", "TextNaDisplej"},
        RequestCase{"clock",
                    [] {
                        // After a lead that is the same in all three clock rows, each value goes
                        // out as two digits, each digit behind a marker character of its own. Day
                        // 29 is 7 2 6 9, month 11 is 9 1 8 1, year 16 is ; 1 : 6, hour 18 is 5 1 4
                        // 8 and minute 32 is 3 3 2 2.
                        return Make<TFT4000NastavenieDatumuACasuVnutornehoCasovacaCommand>([](auto& c) {
                            c.Request().Day = 29;
                            c.Request().Month = 11;
                            c.Request().Year = 2016;
                            c.Request().Hour = 18;
                            c.Request().Minute = 32;
                        });
                    },
                    ESC + "t111117269" "9181" ";1:6" "5148" "3322" "\r",
                    "NastavenieDatumuACasuVnutornehoCasovaca"},
        RequestCase{"clockEarly",
                    [] {
                        // Values below ten keep their leading zero, so the length never changes:
                        // day 5 is sent as 7 0 6 5 and minute 4 as 3 0 2 4.
                        return Make<TFT4000NastavenieDatumuACasuVnutornehoCasovacaCommand>([](auto& c) {
                            c.Request().Day = 5;
                            c.Request().Month = 1;
                            c.Request().Year = 2009;
                            c.Request().Hour = 7;
                            c.Request().Minute = 4;
                        });
                    },
                    ESC + "t111117065" "9081" ";0:9" "5047" "3024" "\r",
                    "NastavenieDatumuACasuVnutornehoCasovaca"},
        RequestCase{"clockYear2000",
                    [] {
                        // Only the last two digits of the year are sent, so 2000 becomes 0 and 0.
                        // Hour and minute are not set and go out as zeros.
                        return Make<TFT4000NastavenieDatumuACasuVnutornehoCasovacaCommand>([](auto& c) {
                            c.Request().Day = 1;
                            c.Request().Month = 1;
                            c.Request().Year = 2000;
                        });
                    },
                    ESC + "t111117061" "9081" ";0:0" "5040" "3020" "\r",
                    "NastavenieDatumuACasuVnutornehoCasovaca"},
        RequestCase{"drawer", [] { return Make<TFT4000OtvoreniePenaznejZasuvkyCommand>(); }, "\x1B\x6F",
                    "OtvoreniePenaznejZasuvky"}),
    [](const auto& info) { return std::string(info.param.label); });

// A plain TEST can share the fixture's name because the table's tests are registered under the
// prefix EveryCommand/.
TEST(FT4000Request, DisplayTextFromARequestCarriesNoControlBytes)
{
    TFT4000TextNaDisplejCommand command;
    // The literal is cut after each escape because B and C are hex digits and would be read into
    // it. Both control bytes must turn into spaces: a 0x03 inside the text would end it early, and
    // ESC is what starts a command. The caret is left as it is.
    command.Request().Text = "A\x03" "B\x1B" "C^";
    EXPECT_EQ(command.GetRequestText(), ESC + ">A B C^\x03");
}

struct AnswerCase {
    const char* label;
    std::string raw;
    const char* failure;  // nullptr: accepted
    // This and the next field are compared only for accepted answers; rows with a failure leave
    // them empty.
    std::string serial;
    std::string unparsed;
};

class FT4000StatusAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(FT4000StatusAnswer, IsCheckedByItsDeclaredLength)
{
    const auto& c = GetParam();
    TFT4000StavovaInfoICommand command;
    if (c.failure) {
        try {
            command.ParseResponse(c.raw);
            FAIL() << "accepted";
        } catch (const TFT4000Exception& e) {
            EXPECT_STREQ(e.what(), c.failure);
        }
        // Keeps a refused answer away from the checks below, which hold only after a successful
        // parse.
        return;
    }
    EXPECT_NO_THROW(command.ParseResponse(c.raw));
    EXPECT_EQ(command.Response().FiskalMemorySerial, c.serial);
    EXPECT_EQ(command.Response().Unparsed, c.unparsed);
    // Parsing a status answer sets no acknowledgement code, and the raw answer stays available
    // whole, its length bytes included.
    EXPECT_EQ(command.Response().GetReturnCode(), TAckNakKind::None);
    EXPECT_EQ(command.GetResponseText(), c.raw);
}

// Both texts are compared in full with what(), so rewording the exception breaks these tests. The
// second one serves a wrong length in the status answer as well as a wrong number of lines in the
// info file.
const char* NoData = "FT4000 response none data error";
const char* Bad = "FT4000 command result bad success";

// The first two bytes give the length of the data after them, high byte first; the next four are
// the serial number, padded to ten digits; the rest lands in Unparsed. 00 04 00 BC 61 4E is four
// bytes of data, 0x00BC614E = 12345678, read as "0012345678". Declaring ten bytes and bringing
// nine fails, and so does declaring four and bringing five. The explicit sizes are needed because
// the literals hold zero bytes, at which a plain string would stop.
INSTANTIATE_TEST_SUITE_P(
    Answers, FT4000StatusAnswer,
    testing::Values(AnswerCase{"serialOnly", std::string("\x00\x04\x00\xBC\x61\x4E", 6), nullptr, "0012345678", ""},
                    AnswerCase{"tenDataBytes", std::string("\x00\x0A\x00\x00\x30\x39", 6) + "ABCDEF", nullptr,
                               "0000012345", "ABCDEF"},
                    AnswerCase{"emptyData", std::string("\x00\x00", 2), nullptr, "", ""},
                    AnswerCase{"oneByteShort", std::string("\x00\x0A\x00\x00\x30\x39", 6) + "ABCDE", Bad, "", ""},
                    AnswerCase{"oneByteLong", std::string("\x00\x04\x00\x00\x30\x39Z", 7), Bad, "", ""},
                    AnswerCase{"nothing", "", NoData, "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Builds an info file of count lines parted by CR LF, with none after the last. The first three
// lines are always there, so a count below three still gives three.
std::string Lines(int count, const std::string& second = "41", const std::string& third = "7")
{
    std::string out = "F12345";
    out += "\r\n" + second + "\r\n" + third;
    for (int i = 4; i <= count; ++i)
        out += "\r\nline" + std::to_string(i);
    return out;
}

TEST(FT4000InfoFileAnswer, TwentyThreeLinesGiveTheCounters)
{
    TFT4000InfoFileICommand command;
    ASSERT_NO_THROW(command.ParseResponse(Lines(23)));
    const auto& rs = command.Response();
    EXPECT_EQ(rs.IdFiskTlaciarne, "F12345");
    EXPECT_EQ(rs.PoradoveCisloPoklDokl, 41);
    EXPECT_EQ(rs.PoradoveCisloReportZ, 7);
    // The lines after the third are not interpreted: they stay together in Unparsed, line breaks
    // included.
    EXPECT_EQ(rs.Unparsed.substr(0, 7), "line4\r\n");
}

TEST(FT4000InfoFileAnswer, OtherShapesFail)
{
    struct Case {
        std::string raw;
        // The number of lines must be exactly 23, and a line break after the last one is already
        // too much.
        const char* failure;
    } cases[] = {
        {Lines(23) + "\r\n", Bad}, {Lines(22), Bad}, {Lines(24), Bad}, {"X", Bad}, {"", NoData},
    };
    for (const auto& c : cases) {
        TFT4000InfoFileICommand command;
        try {
            command.ParseResponse(c.raw);
            // Does not end the test, unlike FAIL(), so the remaining shapes are still tried; the
            // size in the message tells which one got through.
            ADD_FAILURE() << "accepted: " << c.raw.size() << " bytes";
        } catch (const TFT4000Exception& e) {
            EXPECT_STREQ(e.what(), c.failure);
        }
    }
}

TEST(FT4000InfoFileAnswer, EmptyFourthLineStillPassesAndNonNumbersReadAsZero)
{
    std::string raw = "F1\r\nx\r\n\r\n";  // line 3 empty, line 4 empty
    for (int i = 5; i <= 23; ++i)
        raw += "\r\nl";
    TFT4000InfoFileICommand command;
    ASSERT_NO_THROW(command.ParseResponse(raw));
    // An unreadable counter raises no error, so a caller can't tell it from a real zero.
    EXPECT_EQ(command.Response().PoradoveCisloPoklDokl, 0);
    EXPECT_EQ(command.Response().PoradoveCisloReportZ, 0);
    EXPECT_EQ(command.Response().Unparsed.substr(0, 2), "\r\n");
}

TEST(FT4000Utils, ItemLettersAndIntegers)
{
    EXPECT_EQ(TFT4000Utils::GetItemKindLetter(TFT4000ItemKind::positive), "");
    // The letter for a negative item is checked only here; no row of the request table uses that
    // kind.
    EXPECT_EQ(TFT4000Utils::GetItemKindLetter(TFT4000ItemKind::negative), "C");
    // A leading zero does not mean octal. Text with anything after the digits gives 0 and not the
    // part that could be read, and so does a number too large for a 32-bit int.
    EXPECT_EQ(TFT4000Utils::TryStrToInt("0112"), 112);
    EXPECT_EQ(TFT4000Utils::TryStrToInt("-3"), -3);
    EXPECT_EQ(TFT4000Utils::TryStrToInt("12a"), 0);
    EXPECT_EQ(TFT4000Utils::TryStrToInt("99999999999"), 0);
}

}  // namespace
