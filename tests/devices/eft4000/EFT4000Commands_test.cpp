// The eFT4000 command set: the eKasa commands byte for byte, the shared
// commands on the longer table, and answers that begin with ACK or NAK.
#include "devices/eft4000/EFT4000Commands.h"
#include "library/PREVDtTm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Checks the eFT4000 commands in both directions without a device. Each request row builds a
// command through Make, fills its request and compares the bytes and the name it gives. The answer
// tests feed raw strings to ParseResponse, which throws TEFT4000Exception on a bad answer, and
// then read the parsed response. The last tests call TEFT4000Utils directly for the ACK and NAK
// bytes and the receipt line. Carets mark fields in many of the request texts, so plain text put
// into a field is cleaned of its own.
const std::string ESC = "\x1B";

struct RequestCase {
    const char* label;
    std::function<std::unique_ptr<TEFT4000Command>()> make;
    std::string bytes;
    std::string name;
};

// C has to be named by the caller, since the generic lambdas in the table do not reveal it.
// Without fill the command keeps its default request, which is how the empty cases are made.
template <class C>
std::unique_ptr<TEFT4000Command> Make(std::function<void(C&)> fill = {})
{
    auto command = std::make_unique<C>();
    if (fill)
        fill(*command);
    return command;
}

class EFT4000Request : public testing::TestWithParam<RequestCase> {};

// The name is compared too because some commands work request data into it: payment code 2 gives
// UhradaPlatidlom2.
TEST_P(EFT4000Request, GoesOutByteForByte)
{
    const auto& c = GetParam();
    auto command = c.make();
    EXPECT_EQ(command->GetRequestText(), c.bytes);
    EXPECT_EQ(command->GetName(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, EFT4000Request,
    testing::Values(
        RequestCase{"status", [] { return Make<TEFT4000StavovaInfoICommand>(); }, ESC + "!I", "StavovaInfoI"},
        RequestCase{"infoFile", [] { return Make<TEFT4000InfoFileICommand>(); }, ESC + "I", "FileInfoI"},
        RequestCase{"reportX", [] { return Make<TEFT4000ReportXCommand>(); }, ESC + "x", "ReportX"},
        RequestCase{"reportZ", [] { return Make<TEFT4000ReportZCommand>(); }, ESC + "d", "ReportZ"},
        RequestCase{"dateSummary",
                    [] {
                        return Make<TEFT4000ReportIDateSummaryCommand>([](auto& c) {
                            // EncodeDayNumber takes day, month, year, while the request sends the
                            // year first: 1, 3, 2024 goes out as 20240301. A carriage return ends
                            // each of the two bounds.
                            c.Request().DateFrom = EncodeDayNumber(1, 3, 2024);
                            c.Request().DateTo = EncodeDayNumber(31, 3, 2024);
                        });
                    },
                    ESC + "XD20240301\r20240331\r", "ReportIDateSummary"},
        RequestCase{"dateDetail",
                    [] {
                        return Make<TEFT4000ReportIDateDetailCommand>([](auto& c) {
                            c.Request().DateFrom = EncodeDayNumber(28, 2, 2024);
                            c.Request().DateTo = EncodeDayNumber(29, 2, 2024);
                        });
                    },
                    ESC + "Xd20240228\r20240229\r", "ReportIDateDetail"},
        RequestCase{"numberSummary",
                    [] {
                        return Make<TEFT4000ReportINumberSummaryCommand>([](auto& c) {
                            c.Request().NumberFrom = 10;
                            c.Request().NumberTo = 20;
                        });
                    },
                    ESC + "XS10\r20\r", "ReportINumberSummary"},
        RequestCase{"lastCopy", [] { return Make<TEFT4000KopiaPoslednehoDokladuCommand>(); }, ESC + "c",
                    "KopiaPoslednehoDokladu"},
        RequestCase{"receiptStart", [] { return Make<TEFT4000ZaciatokPokladnicnehoDokladuCommand>(); }, ESC + "b",
                    "ZaciatokPokladnicnehoDokladu"},
        RequestCase{"invoiceStart", [] { return Make<TEFT4000ZaciatokUhradyFakturyCommand>(); }, ESC + "B",
                    "ZaciatokUhradyFaktury"},
        RequestCase{"cashIn", [] { return Make<TEFT4000VkladDoPokladneCommand>(); }, ESC + "V", "VkladDoPokladne"},
        RequestCase{"cashOut", [] { return Make<TEFT4000VyberZPokladneCommand>(); }, ESC + "v", "VyberZPokladne"},
        RequestCase{"receiptEnd", [] { return Make<TEFT4000KoniecPokladnicnehoDokladuCommand>(); }, ESC + "e",
                    "KoniecPokladnicnehoDokladu"},
        RequestCase{"numberDetail",
                    [] {
                        return Make<TEFT4000ReportINumberDetailCommand>([](auto& c) {
                            // The letter after X picks the report: D and d for dates, S and P for
                            // numbers, with the summary first and the detail second in each pair.
                            c.Request().NumberFrom = 3;
                            c.Request().NumberTo = 4;
                        });
                    },
                    ESC + "XP3\r4\r", "ReportINumberDetail"},
        RequestCase{"billCopy",
                    [] {
                        return Make<TEFT4000KopiaDokladuCommand>([](auto& c) {
                            c.Request().ReportZId = 112;
                            c.Request().BillId = 15;
                        });
                    },
                    ESC + "Cb112\r15\r", "KopiaDokladub"},
        RequestCase{"reportZCopy",
                    [] {
                        // Here the report number is padded to nine digits, 9 becoming 000000009,
                        // while the copy of a bill sends its numbers as they are.
                        return Make<TEFT4000KopiaDennejUzavierkyCommand>([](auto& c) { c.Request().ReportZId = 9; });
                    },
                    ESC + "CD000000009\r", "KopiaDokladuD"},
        RequestCase{"tender",
                    [] {
                        return Make<TEFT4000UhradaPlatidlomCommand>([](auto& c) {
                            // The code and the amount stand side by side without a separator: code
                            // 2 and raw 30000, which is 3.00 with four decimals, give P23.00.
                            c.Request().PaymentCode = "2";
                            c.Request().Suma = Currency::fromRaw(30000);
                        });
                    },
                    ESC + "P23.00\r\n", "UhradaPlatidlom2"},
        RequestCase{"nonFiscalKeepsCaret",
                    [] {
                        // Free print text keeps its caret and gets no line end added; the cleaning
                        // done for descriptions does not apply to it.
                        return Make<TEFT4000NefiskalnaTlacCommand>([](auto& c) { c.Request().Text = "a^b\r\n"; });
                    },
                    "a^b\r\n", "NefiskalnaTlac"},
        RequestCase{"descriptionEmpty", [] { return Make<TEFT4000PopisPolozkyCommand>(); }, "^D^k", "PopisPolozky"},
        RequestCase{"description",
                    [] {
                        // A filled description gets a line end behind ^k, while the empty one in
                        // the row above stops at ^k. CisloFaktury follows the same rule.
                        return Make<TEFT4000PopisPolozkyCommand>([](auto& c) { c.Request().Popis = "Chlieb"; });
                    },
                    "^DChlieb^k\r\n", "PopisPolozky"},
        RequestCase{"itemTotal",
                    [] {
                        return Make<TEFT4000SumaPolozkyCommand>([](auto& c) {
                            // One blank is put behind the item code, and the command name takes it
                            // along. With the two blanks that SumaStr brings, three stand before
                            // 1.00.
                            c.Request().ItemCode = "V1234";
                            c.Request().SumaStr = "  1.00 A";
                        });
                    },
                    "V1234   1.00 A", "SumaPolozkyV1234 "},
        RequestCase{"quantity",
                    [] {
                        // Quantity and unit price arrive as ready text and go out unchanged
                        // between their marks, with no line end behind ^k.
                        return Make<TEFT4000MnozstvoPolozkyCommand>(
                            [](auto& c) { c.Request().MnozstvoStr = "2.0000"; });
                    },
                    "^Q2.0000^k", "MnozstvoPolozky"},
        RequestCase{"unitPrice",
                    [] {
                        return Make<TEFT4000JednotkovaCenaPolozkyCommand>(
                            [](auto& c) { c.Request().JednotkovaCenaStr = "1.60"; });
                    },
                    "^J1.60^k", "JednotkovaCenaPolozky"},
        RequestCase{"referenceId",
                    [] {
                        return Make<TEFT4000ReferenceIdPolozkyCommand>(
                            [](auto& c) { c.Request().ReferenceId = "O-1-2"; });
                    },
                    "^RO-1-2^k", "ReferenceIdPolozky"},
        RequestCase{"total",
                    [] {
                        return Make<TEFT4000KonecnaSumaCommand>([](auto& c) { c.Request().SumaStr = "3.20"; });
                    },
                    ESC + "k3.20\r\n", "KonecnaSuma"},
        RequestCase{"display",
                    [] { return Make<TEFT4000TextNaDisplejCommand>([](auto& c) { c.Request().Text = "Ahoj"; }); },
                    ESC + ">Ahoj\x03", "TextNaDisplej"},
        RequestCase{"clock",
                    [] {
                        return Make<TEFT4000NastavenieDatumuACasuVnutornehoCasovacaCommand>([](auto& c) {
                            c.Request().Day = 29;
                            c.Request().Month = 11;
                            c.Request().Year = 2016;
                            c.Request().Hour = 18;
                            c.Request().Minute = 32;
                        });
                    },
                    ESC + "t1111172699181;1:651483322\r", "NastavenieDatumuACasuVnutornehoCasovaca"},
        RequestCase{"drawer", [] { return Make<TEFT4000OtvoreniePenaznejZasuvkyCommand>(); }, ESC + "o",
                    "OtvoreniePenaznejZasuvky"},
        RequestCase{"billReceipt", [] { return Make<TEFT4000BillReceiptRequestCommand>(); }, "^t",
                    "BillReceiptRequest"},
        RequestCase{"emailReceipt",
                    [] {
                        // The ^k comes before the address here rather than after it, and it also
                        // becomes part of the name.
                        return Make<TEFT4000EmailReceiptRequestCommand>(
                            [](auto& c) { c.Request().ReceiptRequestAddress = "a@b.sk"; });
                    },
                    "^e^ka@b.sk", "EmailReceiptRequest^k"},
        RequestCase{"paragon",
                    [] {
                        return Make<TEFT4000ParagonCommand>([](auto& c) {
                            c.Request().IssueDate = EncodeDayNumber(3, 7, 2023);
                            // Time is counted in seconds from midnight: (8 * 60 + 5) * 60 + 9 is
                            // 29109 and goes out as 080509, right behind the date and before the
                            // number.
                            c.Request().IssueTime = (8 * 60 + 5) * 60 + 9;
                            c.Request().Number = "P-77";
                        });
                    },
                    "^P^k20230703080509P-77", "Paragon^k"},
        RequestCase{"paragonTimeOutOfDay",
                    [] {
                        return Make<TEFT4000ParagonCommand>([](auto& c) {
                            c.Request().IssueDate = EncodeDayNumber(3, 7, 2023);
                            // A time outside the day is sent as 000000 instead of failing, and the
                            // unset number adds nothing.
                            c.Request().IssueTime = -1;
                        });
                    },
                    "^P^k20230703000000", "Paragon^k"},
        RequestCase{"customerTaxId",
                    [] {
                        return Make<TEFT4000SaleOdberatelCommand>([](auto& c) {
                            // The digit after ^c tells the kind of id: 1 for Id, 2 for TaxId, 3
                            // for VatId. A request left at its defaults sends 4 and no id.
                            c.Request().OdberatelIdType = TPOSARegistrationIdType::TaxId;
                            c.Request().OdberatelId = "2020123456";
                        });
                    },
                    "^c22020123456", "SaleOdberatel^c2"},
        RequestCase{"customerNone", [] { return Make<TEFT4000SaleOdberatelCommand>(); }, "^c4", "SaleOdberatel^c4"},
        RequestCase{"customerVatId",
                    [] {
                        return Make<TEFT4000SaleOdberatelCommand>([](auto& c) {
                            c.Request().OdberatelIdType = TPOSARegistrationIdType::VatId;
                            c.Request().OdberatelId = "SK1";
                        });
                    },
                    "^c3SK1", "SaleOdberatel^c3"},
        RequestCase{"invoiceNumber",
                    [] {
                        return Make<TEFT4000CisloFakturyCommand>([](auto& c) { c.Request().CisloFaktury = "F-2024-1"; });
                    },
                    "^IF-2024-1^k\r\n", "CisloFaktury"},
        RequestCase{"invoiceNumberEmpty", [] { return Make<TEFT4000CisloFakturyCommand>(); }, "^I^k", "CisloFaktury"},
        RequestCase{"location",
                    [] {
                        return Make<TEFT4000RegisterLocationCommand>([](auto& c) {
                            c.Request().LocationKind = 'A';
                            // The address is a ready expression with its own marks, so its carets
                            // are kept. Its ^k is followed by the one closing the command and by
                            // ESC e, the bytes that receiptEnd sends. The expected text is split
                            // before "e" because the hex escape would otherwise take that letter
                            // as a digit.
                            c.Request().AddressExpression = "^AMBratislava^k";
                        });
                    },
                    "^G^A^AMBratislava^k^k\x1B" "e", "RegisterLocation^A"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EFT4000Request, RequestTextsLoseControlBytesAndCarets)
{
    TEFT4000PopisPolozkyCommand description;
    // One blank replaces the caret and one the ESC byte, so the length does not change and the
    // text cannot end its field early.
    description.Request().Popis = "Mlieko^k\x1B" "e";
    EXPECT_EQ(description.GetRequestText(), "^DMlieko k e^k\r\n");

    TEFT4000SaleOdberatelCommand customer;
    customer.Request().OdberatelIdType = TPOSARegistrationIdType::Id;
    customer.Request().OdberatelId = "12\r\n^34";
    EXPECT_EQ(customer.GetRequestText(), "^c112   34");

    TEFT4000TextNaDisplejCommand display;
    display.Request().Text = "x^y";
    EXPECT_EQ(display.GetRequestText(), ESC + ">x y\x03");
}

struct StatusCase {
    const char* label;
    std::string raw;
    const char* failure;
    TAckNakKind returnCode;
};

// NoData is expected for the empty answer alone; a refusal, an unknown first byte and too few data
// bytes share the Bad text.
const char* NoData = "eFT4000 response none data error";
const char* Bad = "eFT4000 command result bad success";
// The length is given because the bytes start with zeros, where a plain literal would end. With
// the high byte first, 0x3039 is 48 * 256 + 57 = 12345.
const std::string Serial12345 = std::string("\x00\x00\x30\x39", 4);

class EFT4000StatusAnswer : public testing::TestWithParam<StatusCase> {};

TEST_P(EFT4000StatusAnswer, NeedsAckAndTheDeclaredLength)
{
    const auto& c = GetParam();
    TEFT4000StavovaInfoICommand command;
    const char* failure = nullptr;
    try {
        command.ParseResponse(c.raw);
    } catch (const TEFT4000Exception& e) {
        failure = e.what();
    }
    if (c.failure)
        EXPECT_STREQ(failure, c.failure);
    else
        EXPECT_EQ(failure, nullptr) << failure;
    // The return code is set before ParseResponse throws, so it can be read after a failure as
    // well.
    EXPECT_EQ(command.Response().GetReturnCode(), c.returnCode);
}

// An answer is one result byte, a two-byte length with the high byte first, and the data.
// shortOfDeclared announces 4 bytes and brings 3, so it fails although its return code stays ACK.
INSTANTIATE_TEST_SUITE_P(
    Answers, EFT4000StatusAnswer,
    testing::Values(StatusCase{"ack", std::string("\x06\x00\x04", 3) + Serial12345, nullptr, TAckNakKind::ACK},
                    StatusCase{"nak", std::string("\x15\x00\x04", 3) + Serial12345, Bad, TAckNakKind::NAK},
                    StatusCase{"otherByteIsNak", std::string("\x41\x00\x04", 3) + Serial12345, Bad,
                               TAckNakKind::NAK},
                    StatusCase{"shortOfDeclared", std::string("\x06\x00\x04\x00\x00\x30", 6), Bad,
                               TAckNakKind::ACK},
                    StatusCase{"nakWithoutData", std::string("\x15", 1), Bad, TAckNakKind::NAK},
                    StatusCase{"nothing", "", NoData, TAckNakKind::None}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EFT4000StatusAnswer, AckGivesTheSerial)
{
    TEFT4000StavovaInfoICommand command;
    command.ParseResponse(std::string("\x06\x00\x04", 3) + Serial12345);
    // The serial number is filled up with leading zeros to ten digits.
    EXPECT_EQ(command.Response().FiskalMemorySerial, "0000012345");
    EXPECT_EQ(command.Response().Unparsed, "");
    EXPECT_EQ(command.GetResponseText(), std::string("\x06\x00\x04", 3) + Serial12345);
}

// Builds an answer of count lines: four fixed ones, then l5 and onwards, so 17 is 4 + 13. The
// count has to be at least 4, as a smaller one still gives four lines. No line end follows the
// last line.
std::string InfoLines(int count, const std::string& uid = "U-1", const std::string& okp = "OKP-1")
{
    std::string out = "0\r\n" + uid + "\r\n" + okp + "\r\n42";
    for (int i = 5; i <= count; ++i)
        out += "\r\nl" + std::to_string(i);
    return out;
}

TEST(EFT4000InfoFileAnswer, SeventeenLinesPassAndOthersFail)
{
    TEFT4000InfoFileICommand good;
    ASSERT_NO_THROW(good.ParseResponse(InfoLines(17)));
    EXPECT_EQ(good.Response().StavDokladu, "0");
    EXPECT_EQ(good.Response().BillNumber, "42");
    // Surplus lines are not ignored: one or six too many fail just as one too few does.
    for (int lines : {16, 18, 23}) {
        TEFT4000InfoFileICommand bad;
        EXPECT_THROW(bad.ParseResponse(InfoLines(lines)), TEFT4000Exception) << lines;
    }
}

TEST(EFT4000InfoFileAnswer, DocumentIdPrefersTheEKasaId)
{
    // OFFLINE, NONE and an empty first id make GetDocumentId fall back to the second, OKP-1. The
    // comparison is case sensitive, so lower-case offline counts as a real id.
    struct Case {
        std::string uid;
        std::string expected;
    } cases[] = {{"U-9", "U-9"}, {"OFFLINE", "OKP-1"}, {"NONE", "OKP-1"}, {"", "OKP-1"}, {"offline", "offline"}};
    for (const auto& c : cases) {
        TEFT4000InfoFileICommand command;
        ASSERT_NO_THROW(command.ParseResponse(InfoLines(17, c.uid.empty() ? std::string() : c.uid)));
        EXPECT_EQ(command.Response().GetDocumentId(), c.expected) << c.uid;
    }
}

TEST(EFT4000Utils, AckNakBytes)
{
    // No byte at all gives None, which has no raw byte either; a byte that is neither 0x06 nor
    // 0x15, such as 0x07, counts as NAK.
    EXPECT_EQ(TEFT4000Utils::FindAckNak(""), TAckNakKind::None);
    EXPECT_EQ(TEFT4000Utils::FindAckNak("\x06"), TAckNakKind::ACK);
    EXPECT_EQ(TEFT4000Utils::FindAckNak("\x15"), TAckNakKind::NAK);
    EXPECT_EQ(TEFT4000Utils::FindAckNak("\x07"), TAckNakKind::NAK);
    EXPECT_EQ(TEFT4000Utils::GetAckNakRaw(TAckNakKind::ACK), "\x06");
    EXPECT_EQ(TEFT4000Utils::GetAckNakRaw(TAckNakKind::None), "");
}

TEST(EFT4000Utils, ReceiptLineFillsTheLineWidth)
{
    TEFT4000PolozkaPredajaDataStruct line;
    TEFT4000Utils::FormatReceiptLine(40, TEFT4000ItemKind::positive, "", Currency::fromRaw(20000), "",
                                     Currency::fromRaw(-16000), "ks", Currency::fromRaw(32000), " A", "Rohlik",
                                     devcommon::CodePage::CP1250, line);
    // "  2.0000 ks x 1.60 -20% 3.20  A" is 31 wide: 9 blanks fill the line.
    EXPECT_EQ(line.Joined(), "Rohlik  2.0000 ks x 1.60" + std::string(9, ' ') + "3.20 A");

    // On the UTF-8 page the filling counts letters: the unit "ľŕ€" is three
    // letters wide (seven bytes), one more than "ks", so one blank less fills.
    TEFT4000Utils::FormatReceiptLine(40, TEFT4000ItemKind::positive, "", Currency::fromRaw(20000), "",
                                     Currency::fromRaw(-16000), "ľŕ€", Currency::fromRaw(32000), " A", "Rohlík",
                                     devcommon::CodePage::UTF8, line);
    // The longer unit takes a blank from the filling, so the total stays the same: 25 + 8 + 6
    // letters here, 24 + 9 + 6 above, 39 both times.
    EXPECT_EQ(line.Joined(), "Rohlík  2.0000 ľŕ€ x 1.60" + std::string(8, ' ') + "3.20 A");

    TEFT4000Utils::FormatReceiptLine(10, TEFT4000ItemKind::adjust, "<", Currency::fromRaw(20000), ">",
                                     Currency::fromRaw(16000), "ks", Currency::fromRaw(-5000), "", std::string(130, 'n'),
                                     devcommon::CodePage::CP1250, line);
    EXPECT_EQ(line.Texts[0].size(), 120u);
    // The 130 letters of the name are cut to 120 whatever the line width of 10. The adjust kind
    // then prints a plain 1 instead of the quantity 2 and leaves out unit and price; the two marks
    // follow, and raw -5000 comes out as -0.50 with no filling before it.
    EXPECT_EQ(line.Joined().substr(120), "  1 <>-0.50");
}

}  // namespace
