// The EkET lines: request lines byte for byte, answers taken apart and
// judged, the code tables, the value texts and the register's price rounding.
#include "devices/euroek/eket/EkETCommands.h"
#include "devices/euroek/eket/EkETUtils.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using U = TEkETUtils;

// Amounts are written as text in the cases, so they go through the reader that the AmountText
// cases check on its own.
Currency Amount(const char* text)
{
    return U::TextToCurrency(text);
}

// Turns the outcome into a text that can be compared. Any std::exception counts and its type is
// not checked, so callers that care about the type use EXPECT_THROW instead.
std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

// --- answers ---

struct AnswerCase {
    // Becomes part of the test name, so it must be unique within the table and made of letters,
    // digits or underscores.
    const char* name;
    std::string answer;
    std::string failure;  // empty: read without failure
};

class ConnectAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(ConnectAnswer, IsReadOrFailsWithItsText)
{
    TEkETConnectCommand command;
    const std::string failure = FailureOf([&] { command.ParseResponse(GetParam().answer); });
    // An empty failure in the table stands for success and is mapped to the text FailureOf returns
    // in that case.
    EXPECT_EQ(GetParam().failure.empty() ? "no failure" : GetParam().failure, failure);
}

// The rows show which check speaks first. A line without its final LF, or with nothing after the
// word, is a parse error; a missing return code is a structure error; then come the wrong word,
// the wrong marker and the code itself. One LF is taken off the end and nothing else, so with CR
// LF the code text is "0\r" and fails as a number. A single tab after the code is accepted.
INSTANTIATE_TEST_SUITE_P(
    EkET, ConnectAnswer,
    testing::Values(AnswerCase{"Success", "CONNECT\tRSP\t0\n", ""},
                    AnswerCase{"WithoutLf", "CONNECT\tRSP\t0", "ET command parse error"},
                    AnswerCase{"Empty", "", "ET command parse error"},
                    AnswerCase{"WordOnly", "CONNECT\n", "ET command parse error"},
                    AnswerCase{"NoReturnCode", "CONNECT\tRSP\n", "ET response command data structure error"},
                    AnswerCase{"OtherWord", "DISCONNECT\tRSP\t0\n", "ET command name mismatch"},
                    AnswerCase{"RequestMarker", "CONNECT\tREQ\t0\n", "ET command reqres sequence mismatch"},
                    AnswerCase{"KnownFailureCode", "CONNECT\tRSP\t-2147221498\n", "ET command result bad success"},
                    AnswerCase{"UnknownFailureCode", "CONNECT\tRSP\t12345\n", "ET command result bad success"},
                    AnswerCase{"LettersAsCode", "CONNECT\tRSP\tabc\n", "'abc' is not a valid integer value"},
                    AnswerCase{"CrBeforeLf", "CONNECT\tRSP\t0\r\n", "'0\r' is not a valid integer value"},
                    AnswerCase{"TrailingTab", "CONNECT\tRSP\t0\t\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EkETAnswer, FailureCodeKeepsItsCodeAndMessage)
{
    TEkETConnectCommand known;
    EXPECT_THROW(known.ParseResponse("CONNECT\tRSP\t-2147221498\n"), TEkETException);
    // The code is stored before the exception is thrown, so the caller can still read the code and
    // its message from the command afterwards.
    EXPECT_EQ(-2147221498, known.RsData().ReturnCode);
    EXPECT_EQ("nákup zaplnený, ukoncite úctenku", known.RsData().ReturnCodeText());

    TEkETConnectCommand unknown;
    EXPECT_THROW(unknown.ParseResponse("CONNECT\tRSP\t12345\n"), TEkETException);
    // An unknown code keeps its own number; the message alone falls back to the general text.
    EXPECT_EQ(12345, unknown.RsData().ReturnCode);
    EXPECT_EQ("neznámy kód výsledku spracovania príkazu", unknown.RsData().ReturnCodeText());
}

// Values are what follows the tab after the return code. With nothing behind that tab there are no
// values, while a second tab makes an empty first value, so "\t\tA" gives an empty text and A.
TEST(EkETAnswer, TailSplitsIntoValuesWithEmptyOnesBetweenTabs)
{
    TEkETGetRecordCommand trailingTab;
    trailingTab.ParseResponse("GETREC\tRSP\t0\t\n");
    EXPECT_EQ(0, trailingTab.Response().Count());

    TEkETGetRecordCommand doubleTab;
    doubleTab.ParseResponse("GETREC\tRSP\t0\t\tA\n");
    EXPECT_EQ((std::vector<std::string>{"", "A"}), doubleTab.Response().Values);

    TEkETGetRecordCommand three;
    three.ParseResponse("GETREC\tRSP\t0\t2\t1\t0\n");
    EXPECT_EQ(3, three.Response().Count());
    EXPECT_EQ("1", three.Response().Values[1]);
}

// The fields are read first and the return code is judged afterwards. For a failed answer without
// fields the caller therefore gets the status parse error instead of the bad success text.
TEST(EkETAnswer, FiscalInfoFieldsAreReadBeforeTheCodeIsJudged)
{
    TEkETGetFiscalInfoCommand plain;
    plain.ParseResponse("GETFISCALINFO\tRSP\t0\tR\t123\tABC\n");
    EXPECT_EQ(eketRsRegistered, plain.Response().receiptStatus);
    EXPECT_EQ("123", plain.Response().receiptNumber);
    EXPECT_EQ("ABC", plain.Response().receiptID);
    // The two error fields are optional and read as empty when the answer ends before them,
    // whereas the receipt status must be present.
    EXPECT_EQ("", plain.Response().errorCode);
    EXPECT_EQ("", plain.Response().errorDescription);

    TEkETGetFiscalInfoCommand withError;
    withError.ParseResponse("GETFISCALINFO\tRSP\t0\tJ\t7\tID7\tE12\tzamietnute\n");
    EXPECT_EQ(eketRsRejected, withError.Response().receiptStatus);
    EXPECT_EQ("E12", withError.Response().errorCode);
    EXPECT_EQ("zamietnute", withError.Response().errorDescription);

    TEkETGetFiscalInfoCommand badStatus;
    EXPECT_EQ("ET receipt status parse error",
              FailureOf([&] { badStatus.ParseResponse("GETFISCALINFO\tRSP\t0\tQ\t1\t2\n"); }));

    TEkETGetFiscalInfoCommand failedWithoutFields;
    EXPECT_EQ("ET receipt status parse error",
              FailureOf([&] { failedWithoutFields.ParseResponse("GETFISCALINFO\tRSP\t-2147221469\n"); }));
}

// Fields are taken by position, and those missing at the end read as empty without a failure. A
// short answer therefore passes, and callers have to test for an empty serial number themselves.
TEST(EkETAnswer, DeviceInfoAndDuplicateFieldsMissingReadEmpty)
{
    TEkETGetDeviceInfoCommand info;
    info.ParseResponse("GETDEVINFO\tRSP\t0\tEURO\tSK\t1.2\t3\tF\tSN42\n");
    EXPECT_EQ("SN42", info.Response().serialNum);
    EXPECT_EQ("1.2", info.Response().swVersion);

    TEkETGetDeviceInfoCommand shortInfo;
    shortInfo.ParseResponse("GETDEVINFO\tRSP\t0\tEURO\n");
    EXPECT_EQ("EURO", shortInfo.Response().devType);
    EXPECT_EQ("", shortInfo.Response().serialNum);

    TEkETDuplicateCommand duplicate;
    duplicate.ParseResponse("DUPLICATE\tRSP\t0\t12\t345\n");
    EXPECT_EQ("12", duplicate.Response().reportNum);
    EXPECT_EQ("345", duplicate.Response().receiptNum);
}

// This form of the payment sends no fields, but it shares the word PAYMENT with the form that
// does, so the answer is matched by that word.
TEST(EkETAnswer, PaymentWithoutFieldsIsAnsweredAsPayment)
{
    TEkETPaymentAlt2Command payment;
    EXPECT_EQ("PAYMENT\tREQ\n", payment.GetRequestText());
    EXPECT_NO_THROW(payment.ParseResponse("PAYMENT\tRSP\t0\n"));
}

// --- request lines ---

struct LineCase {
    const char* name;
    // A factory instead of a ready command: gtest copies the parameters, which a unique_ptr does
    // not allow, and every test gets a command of its own.
    std::function<std::unique_ptr<TEkETCommand>()> make;
    std::string line;
};

class RequestLine : public testing::TestWithParam<LineCase> {};

TEST_P(RequestLine, IsWrittenByteForByte)
{
    EXPECT_EQ(GetParam().line, GetParam().make()->GetRequestText());
}

// Read back, the line gives the same line again.
TEST_P(RequestLine, ReadsBackIntoTheSameFields)
{
    auto copy = GetParam().make();
    // The second argument says that a request line is expected, so the marker must be REQ. The
    // AnswerMarker case below shows RSP being refused.
    copy->ParseLine(GetParam().line, true);
    EXPECT_EQ(GetParam().line, copy->GetRequestText());
}

// Traces one full item line: the price 1.5, VAT id 1 and regulation 0 are written as numbers, item
// type 0 becomes N, operator 0 becomes *, and the second quantity and the unit name close the
// line.
std::unique_ptr<TEkETCommand> SaleItem()
{
    auto c = std::make_unique<TEkETSaleItemCommand>();
    auto& rq = c->Request();
    rq.SetDescription("Rožok");
    rq.SetUnitPrice(Amount("1.5"));
    rq.SetVatID(1);
    rq.SetSpecialRegulation(0);
    rq.SetItemType(0);
    rq.SetQuantity(Amount("2"));
    rq.SetQOperator(0);
    rq.SetQuantity2(Amount("1"));
    rq.SetUnitName("ks");
    return c;
}

// The lines are compared byte for byte, so the field order, the tabs for empty fields and the
// final LF all belong to what is checked. Fields that a case does not set show their defaults.
INSTANTIATE_TEST_SUITE_P(
    EkET, RequestLine,
    testing::Values(
        LineCase{"Connect", [] { return std::make_unique<TEkETConnectCommand>(); }, "CONNECT\tREQ\n"},
        LineCase{"SaleItem", SaleItem, "SALEITEM\tREQ\tRožok\t1.5\t1\t0\tN\t2\t*\t1\tks\n"},
        LineCase{"ReturnItemEmptyPackages",
                 [] {
                     // Neither the operator nor the unit name is set. The operator defaults to *,
                     // and the empty unit name still keeps its tab before the LF, so the number of
                     // fields stays the same.
                     auto c = std::make_unique<TEkETReturnItemCommand>();
                     c->Request().SetDescription("Fľaša");
                     c->Request().SetUnitPrice(Amount("0.15"));
                     c->Request().SetVatID(2);
                     c->Request().SetSpecialRegulation(2);
                     c->Request().SetItemType(1);
                     c->Request().SetQuantity(Amount("3"));
                     c->Request().SetQuantity2(Amount("1"));
                     return c;
                 },
                 "RETURNITEM\tREQ\tFľaša\t0.15\t2\t2\tC\t3\t*\t1\t\n"},
        LineCase{"MediumInTwoEmptyTexts",
                 [] {
                     // The two texts after the amount stay empty but are still written, which
                     // leaves two tabs before the LF.
                     auto c = std::make_unique<TEkETMediumInCommand>();
                     c->Request().SetValue(Amount("100"));
                     return c;
                 },
                 "MEDIUMIN\tREQ\t100\t\t\n"},
        LineCase{"MediumOut",
                 [] {
                     // Tender type 2 is written as E and the unset currency as N. The negative
                     // amount keeps its sign and the zero before the point.
                     auto c = std::make_unique<TEkETMediumOutCommand>();
                     c->Request().SetTenderType(2);
                     c->Request().SetValue(Amount("-0.5"));
                     return c;
                 },
                 "MEDIUMOUT\tREQ\tE\tN\t-0.5\t\t\n"},
        LineCase{"MakeReportAlwaysFiscalZDaily", [] { return std::make_unique<TEkETMakeReportCommand>(); },
                 "MAKEREPORT\tREQ\tFISCAL_Z\tDAILY\n"},
        LineCase{"SetParagon",
                 [] {
                     // The arguments are day, month and year, so 1 February 2024 is written as
                     // 010224. The time 13:05 becomes 1305 and its seconds are not sent.
                     auto c = std::make_unique<TEkETSetParagonCommand>();
                     c->Request().SetParagonNumber("P-7");
                     c->Request().SetParagonDate(EncodeDayNumber(1, 2, 2024));
                     c->Request().SetParagonTime(EncodeTimeValue(13, 5, 0, tuSeconds, false));
                     return c;
                 },
                 "SETPARAGON\tREQ\tP-7\t010224\t1305\n"},
        LineCase{"PaymentWithFields",
                 [] {
                     // The payment form with fields: tender type 1 becomes R, the currency
                     // defaults to N, and the empty last text keeps its tab.
                     auto c = std::make_unique<TEkETPaymentAlt1Command>();
                     c->Request().SetAmount(Amount("12.5"));
                     c->Request().SetTenderType(1);
                     return c;
                 },
                 "PAYMENT\tREQ\t12.5\tR\tN\t\n"},
        LineCase{"PriceAdjust",
                 [] {
                     // Style 1 is written as V, and the adjust type, which is not set, as D. The
                     // million must come out in plain digits, without an exponent or separators.
                     auto c = std::make_unique<TEkETPriceAdjustCommand>();
                     c->Request().SetAdjustStyle(1);
                     c->Request().SetAmount(Amount("1000000"));
                     return c;
                 },
                 "PRICEADJUST\tREQ\tD\tV\t1000000\n"},
        LineCase{"SetCustomer",
                 [] {
                     // Id type 2 is written as P, and the id itself goes out as given.
                     auto c = std::make_unique<TEkETSetCustomerCommand>();
                     c->Request().SetCustomerIdType(2);
                     c->Request().SetCustomerId("SK2020123456");
                     return c;
                 },
                 "SETCUSTOMER\tREQ\tP\tSK2020123456\n"},
        LineCase{"BeginReceiptRefund",
                 [] {
                     // The same number means a different letter in each field: 1 is T for the ECR
                     // mode and R for the receipt type.
                     auto c = std::make_unique<TEkETBeginReceiptCommand>();
                     c->Request().SetEcrMode(1);
                     c->Request().SetReceiptType(1);
                     c->Request().SetOriginalRefID("O-1");
                     return c;
                 },
                 "BEGINRECEIPT\tREQ\tT\tR\tO-1\n"},
        LineCase{"RegisterInvoice",
                 [] {
                     // Uses 0.0001, the smallest amount Currency can hold, to show that four
                     // decimals are written without an exponent.
                     auto c = std::make_unique<TEkETRegisterInvoiceCommand>();
                     c->Request().SetInvoiceNum("FA2024/1");
                     c->Request().SetInvoicePrice(Amount("0.0001"));
                     return c;
                 },
                 "REGISTERINVOICE\tREQ\tFA2024/1\t0.0001\n"},
        LineCase{"SetHeader",
                 [] {
                     // The column names follow the table name, one field each and in the order of
                     // the vector, so the length of this line varies.
                     auto c = std::make_unique<TEkETSetHeaderCommand>();
                     c->Request().SetTableName("TAXGROUP");
                     c->Request().Members = {"TAXGROUP_RATE", "TAXGROUP_TYPE"};
                     return c;
                 },
                 "SETHEAD\tREQ\tTAXGROUP\tTAXGROUP_RATE\tTAXGROUP_TYPE\n"},
        LineCase{"SetRecord",
                 [] {
                     // The values come after the record id, so here the first 1 is the id and the
                     // second is the value.
                     auto c = std::make_unique<TEkETSetRecordCommand>();
                     c->Request().SetTableName("TAXSETTING");
                     c->Request().SetRecordID("1");
                     c->Request().Values = {"1"};
                     return c;
                 },
                 "SETREC\tREQ\tTAXSETTING\t1\t1\n"},
        LineCase{"GetRecord",
                 [] {
                     auto c = std::make_unique<TEkETGetRecordCommand>();
                     c->Request().SetTableName("PRICECONFIG");
                     c->Request().SetRecordID("1");
                     return c;
                 },
                 "GETREC\tREQ\tPRICECONFIG\t1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row gives one field a code that its table lacks, or, in the last row, the wrong marker. The
// failure text therefore tells which field was refused.
struct BadFieldCase {
    const char* name;
    std::function<std::unique_ptr<TEkETCommand>()> make;
    std::string line;
    std::string failure;
};

class RequestLineReadBack : public testing::TestWithParam<BadFieldCase> {};

TEST_P(RequestLineReadBack, RefusesACodeOutsideItsTable)
{
    auto command = GetParam().make();
    // Reading a request is strict. An unknown letter throws instead of falling back to a default,
    // unlike the table lookups tested further down.
    EXPECT_EQ(GetParam().failure, FailureOf([&] { command->ParseLine(GetParam().line, true); }));
}

INSTANTIATE_TEST_SUITE_P(
    EkET, RequestLineReadBack,
    testing::Values(
        BadFieldCase{"ReportName", [] { return std::make_unique<TEkETMakeReportCommand>(); },
                     "MAKEREPORT\tREQ\tX\tDAILY\n", "ET report name parse error"},
        BadFieldCase{"Periodicity", [] { return std::make_unique<TEkETMakeReportCommand>(); },
                     "MAKEREPORT\tREQ\tFISCAL_Z\tMONTHLY\n", "ET fiscal Z periodicity parse error"},
        BadFieldCase{"SpecialRegulation", [] { return std::make_unique<TEkETSaleItemCommand>(); },
                     "SALEITEM\tREQ\tA\t1\t1\t7\tN\t1\t*\t1\tks\n", "ET special regulation parse error"},
        BadFieldCase{"ItemType", [] { return std::make_unique<TEkETSaleItemCommand>(); },
                     "SALEITEM\tREQ\tA\t1\t1\t0\tX\t1\t*\t1\tks\n", "ET sale item type parse error"},
        BadFieldCase{"QOperator", [] { return std::make_unique<TEkETReturnItemCommand>(); },
                     "RETURNITEM\tREQ\tA\t1\t1\t0\tN\t1\tx\t1\tks\n", "ET sale otem qOperator parse error"},
        BadFieldCase{"AdjustType", [] { return std::make_unique<TEkETPriceAdjustCommand>(); },
                     "PRICEADJUST\tREQ\tU\tV\t1\n", "ET adjust type parse error"},
        BadFieldCase{"AdjustStyle", [] { return std::make_unique<TEkETPriceAdjustCommand>(); },
                     "PRICEADJUST\tREQ\tD\tX\t1\n", "ET adjust style parse error"},
        BadFieldCase{"TenderType", [] { return std::make_unique<TEkETMediumOutCommand>(); },
                     "MEDIUMOUT\tREQ\tX\tN\t1\t\t\n", "ET tender type parse error"},
        BadFieldCase{"Currency", [] { return std::make_unique<TEkETPaymentAlt1Command>(); },
                     "PAYMENT\tREQ\t1\tC\tX\t\n", "ET currency parse error"},
        BadFieldCase{"CustomerIdType", [] { return std::make_unique<TEkETSetCustomerCommand>(); },
                     "SETCUSTOMER\tREQ\tX\t1\n", "ET customer Id type parse error"},
        BadFieldCase{"EcrMode", [] { return std::make_unique<TEkETBeginReceiptCommand>(); },
                     "BEGINRECEIPT\tREQ\tX\tS\t\n", "ET ecr mode parse error"},
        BadFieldCase{"ReceiptType", [] { return std::make_unique<TEkETBeginReceiptCommand>(); },
                     "BEGINRECEIPT\tREQ\tR\tX\t\n", "ET receipt type parse error"},
        BadFieldCase{"AnswerMarker", [] { return std::make_unique<TEkETConnectCommand>(); },
                     "CONNECT\tRSP\n", "ET command reqres sequence mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer had three fields after the code, and the rebuilt line has five, the two missing error
// fields being written as empty. A rebuilt line can therefore differ from the bytes that were
// received.
TEST(EkETAnswer, ResponseLineIsRebuiltFromTheStoredFields)
{
    TEkETGetFiscalInfoCommand command;
    command.ParseResponse("GETFISCALINFO\tRSP\t0\tS\t9\tOFF-1\n");
    EXPECT_EQ("GETFISCALINFO\tRSP\t0\tS\t9\tOFF-1\t\t\n", command.GetResponseText());
}

// --- values ---

struct AmountCase {
    const char* name;
    // Ten-thousandths of a unit: 125000 is 12.5 and 1 is 0.0001.
    std::int64_t raw;
    std::string text;
};

class AmountText : public testing::TestWithParam<AmountCase> {};

TEST_P(AmountText, WritesShortestTextAndReadsItBack)
{
    // Both directions are checked on the same pair, so the text has to be the shortest one and
    // still lose nothing when it is read back.
    EXPECT_EQ(GetParam().text, U::CurrencyToText(Currency::fromRaw(GetParam().raw)));
    EXPECT_EQ(GetParam().raw, U::TextToCurrency(GetParam().text).raw());
}

INSTANTIATE_TEST_SUITE_P(EkET, AmountText,
                         testing::Values(AmountCase{"TwelveAndAHalf", 125000, "12.5"}, AmountCase{"One", 10000, "1"},
                                         AmountCase{"MinusHalf", -5000, "-0.5"},
                                         AmountCase{"Million", 10000000000LL, "1000000"},
                                         AmountCase{"TenThousandth", 1, "0.0001"}, AmountCase{"Zero", 0, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EkETValues, AmountReadingRoundsHalvesToEvenWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The returned pointer may become invalid with the next setlocale call, so the name is copied
    // before the locale is changed.
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma. A reader that followed it would stop at the point in 2.5.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(25000, U::TextToCurrency("2.5").raw());
    // The locale belongs to the whole process, so it is put back as soon as the one check that
    // needs it is done.
    std::setlocale(LC_NUMERIC, saved.c_str());
    // 0.00015 is 1.5 ten-thousandths and goes to 2, the even neighbour. The next line has 2.5,
    // which goes down to 2 by the same rule, where half up would give 3.
    EXPECT_EQ(2, U::TextToCurrency("0.00015").raw());
    EXPECT_EQ(2, U::TextToCurrency("0.00025").raw());
    // A decimal comma and a leading space are both refused: the whole text has to be a number in
    // point notation.
    EXPECT_EQ("'1,5' is not a valid floating point value", FailureOf([] { U::TextToCurrency("1,5"); }));
    EXPECT_EQ("' 1' is not a valid floating point value", FailureOf([] { U::TextToCurrency(" 1"); }));
}

TEST(EkETValues, ParagonDateAndTime)
{
    EXPECT_EQ("050324", U::ParagonDateToText(EncodeDayNumber(5, 3, 2024)));
    EXPECT_EQ(EncodeDayNumber(5, 3, 2024), U::TextToParagonDate("050324"));
    EXPECT_EQ("0907", U::ParagonTimeToText(EncodeTimeValue(9, 7, 0, tuSeconds, false)));
    // The time is held as seconds since midnight: 9 * 3600 + 7 * 60 = 32820.
    EXPECT_EQ(9 * 3600 + 7 * 60, U::TextToParagonTime("0907"));
    // Day 0 stands for no date and gives an empty field instead of a date text.
    EXPECT_EQ("", U::ParagonDateToText(0));
}

TEST(EkETValues, LogTexts)
{
    // The tab and the LF become visible two-character escapes, so a request stays on one line of
    // the log.
    EXPECT_EQ("CONNECT\\tREQ\\n", U::EscapeForLog("CONNECT\tREQ\n"));
    // Time value 0 is the start of the day count, 30 December 1899 at midnight.
    EXPECT_EQ("30.12.1899 00:00:00.000", U::DateTimeToLogText(0));
    EXPECT_EQ("a b c d", U::BlankControlBytes("a\tb\nc\rd"));
    // Every control byte gives one space, not just tabs and line ends, so the length of the text
    // does not change.
    EXPECT_EQ("x y", U::BlankControlBytes(std::string("x\x01y")));
}

// --- rounding ---

struct RoundCase {
    const char* name;
    // Type and place are plain ints here and are narrowed to bytes at the call, so values in the
    // table must fit in 0 to 255.
    int type;
    int place;
    const char* amount;
    const char* rounded;
};

class RoundPrice : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundPrice, RoundsLikeTheRegister)
{
    const auto& c = GetParam();
    // The expected text goes through the same reader as the amount, and the raw integers are
    // compared, so no floating point tolerance is involved.
    EXPECT_EQ(Amount(c.rounded).raw(),
              U::RoundPrice(static_cast<std::uint8_t>(c.type), static_cast<std::uint8_t>(c.place), Amount(c.amount)).raw());
}

// Down cuts toward zero, so -12.99 becomes -12 and not -13. At place 0 the quarters have a step of
// 0.5 with the border at 0.25: 1.25 reaches it and gives 1.5, 1.2 does not and gives 1. The
// eighths have a step of 0.25 with the border at 0.03125, which lies between 1.03 and 1.04. An
// unknown type rounds half up to hundredths whatever the place, so 1.005 gives 1.01. At place 5
// the amount passes through unchanged for each type from 0 to 4.
INSTANTIATE_TEST_SUITE_P(EkET, RoundPrice,
                         testing::Values(RoundCase{"HalfUpReachesHalf", 2, 1, "1.25", "1.3"},
                                         RoundCase{"HalfUpBelowHalf", 2, 1, "1.24", "1.2"},
                                         RoundCase{"DownCuts", 0, 0, "9.99", "9"},
                                         RoundCase{"DownCutsNegativeTowardZero", 0, 0, "-12.99", "-12"},
                                         RoundCase{"UpMovesAnyRemainder", 1, 0, "9.01", "10"},
                                         RoundCase{"QuartersUp", 3, 0, "1.25", "1.5"},
                                         RoundCase{"QuartersDown", 3, 0, "1.2", "1"},
                                         RoundCase{"EighthsDown", 4, 0, "1.03", "1"},
                                         RoundCase{"EighthsUp", 4, 0, "1.04", "1.25"},
                                         RoundCase{"UnknownTypeHundredths", 9, 0, "1.005", "1.01"},
                                         RoundCase{"PlaceFiveDown", 0, 5, "1.2345", "1.2345"},
                                         RoundCase{"PlaceFiveUp", 1, 5, "1.2345", "1.2345"},
                                         RoundCase{"PlaceFiveHalf", 2, 5, "1.2345", "1.2345"},
                                         RoundCase{"PlaceFiveQuarters", 3, 5, "1.2345", "1.2345"},
                                         RoundCase{"PlaceFiveEighths", 4, 5, "1.2345", "1.2345"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- tables ---

TEST(EkETTables, LookupsGiveTheDefaultIndexOnAMiss)
{
    int index = -1;
    EXPECT_TRUE(U::FindModel("Euro50Flexy", index));
    EXPECT_EQ(2, index);
    EXPECT_EQ("Euro 150 Flexy", U::ModelName(index));
    EXPECT_FALSE(U::FindModel("Euro50Plus", index));
    EXPECT_EQ(3, index);
    // The lookup is case-sensitive, so this text is a miss too.
    EXPECT_FALSE(U::FindModel("euro50mini", index));
    EXPECT_EQ(3, index);
    EXPECT_FALSE(U::FindReceiptStatus("X", index));
    EXPECT_EQ(6, index);
    EXPECT_FALSE(U::FindVatType("7", index));
    EXPECT_EQ(2, index);
    EXPECT_FALSE(U::FindRoundType("5", index));
    EXPECT_EQ(4, index);
    // Names have no default: an index past the end gives an empty text.
    EXPECT_EQ("", U::VatTypeName(3));
    EXPECT_EQ("", U::RoundTypeName(5));
    EXPECT_EQ("čtvrtinové", U::RoundTypeName(3));
    EXPECT_EQ("Šek", U::TenderSymbol(2));
    EXPECT_EQ("Karta", U::TenderSymbol(1));
}

TEST(EkETTables, ReturnCodes)
{
    EXPECT_EQ(81, U::ReturnCodeCount());
    int index = -1;
    EXPECT_TRUE(U::FindReturnCode(-2147221406LL, index));
    EXPECT_EQ(43, index);
    EXPECT_FALSE(U::FindReturnCode(1, index));
    // There are 81 rows, and a miss gives the last one, index 80, which supplies the general
    // message.
    EXPECT_EQ(80, index);
    // Two different codes may share a message, so a message cannot be turned back into its code.
    EXPECT_EQ(U::ReturnCodeMessage(49), U::ReturnCodeMessage(66));
    EXPECT_EQ("neplatný dátum alebo cas", U::ReturnCodeText(-2130640677));
    EXPECT_EQ("neznámy kód výsledku spracovania príkazu", U::ReturnCodeText(1));
    // Every row has its own code.
    for (int i = 0; i < U::ReturnCodeCount(); ++i) {
        ASSERT_TRUE(U::FindReturnCode(U::ReturnCodeValue(i), index));
        // The search by code must come back to the same row. If a code appeared twice, one of its
        // rows would be found at the other's index.
        EXPECT_EQ(i, index);
    }
}

// Two command kinds share the word PAYMENT, so the word alone does not tell which of them was
// sent.
TEST(EkETTables, CommandWords)
{
    EXPECT_EQ("PAYMENT", U::CommandWord(eketPaymentAlt1));
    EXPECT_EQ("PAYMENT", U::CommandWord(eketPaymentAlt2));
    EXPECT_EQ("BEGINRECEIPT", U::CommandWord(eketBeginReceipt));
    EXPECT_EQ("SETREFNUM", U::CommandWord(eketSetRefNum));
}

TEST(EkETTables, DialogListsCarryTheirIndexes)
{
    // One list is reused for three fills. Each fill replaces the content: after the round types it
    // has 5 entries, while appending would have given 4 + 3 + 5 = 12.
    TEkETList list;
    U::FillModels(list);
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("Euro 150 Flexy Plus", list[3].text);
    EXPECT_EQ(2, U::IndexOfModel(2, list));
    // A model that is not in the list gives -1, meaning no selection, and not the default index
    // that FindModel sets.
    EXPECT_EQ(-1, U::IndexOfModel(9, list));
    U::FillVatTypes(list);
    EXPECT_EQ("faktury", list[2].text);
    EXPECT_EQ(1, U::VatTypeAt(list, 1));
    U::FillRoundTypes(list);
    EXPECT_EQ(5u, list.size());
    EXPECT_EQ(4, U::IndexOfRoundType(4, list));
}

}  // namespace
