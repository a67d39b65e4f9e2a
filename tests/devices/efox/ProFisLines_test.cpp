// ProFis request lines, answer parsing and the communication log, byte for
// byte against the printer's line format.
#include "devices/efox/profis/PfCommands.h"
#include "library/CommaLocale.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The command is built by a function, so each test run gets a fresh one and the table itself holds
// no command objects.
struct LineCase {
    const char* name;
    std::function<std::unique_ptr<TPfCommand>()> make;
    std::string line;
};

std::string CaseName(const testing::TestParamInfo<LineCase>& info)
{
    return info.param.name;
}

// Rounds to the nearest raw unit of 1/10000, with the half unit taken away from zero: -3 gives
// -30000, which the price format prints as -3.0000.
Currency C(double value)
{
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

// Every expected line is the mnemonic, REQ and the fields, joined by TABs and closed by one LF.
// Prices carry four decimals and quantities three. Fields that were not set are still sent, as
// zeros or as empty text, so the position of each later field stays fixed.
const LineCase LineCases[] = {
    {"CommandWithoutFields", [] { return std::make_unique<TPfPrintReportXCommand>(); }, "pXR\tREQ\n"},
    {"ConnectWithoutFields", [] { return std::make_unique<TPfConnectCommand>(); }, "CONNECT\tREQ\n"},
    {"GetPropertySerialNumber",
     [] { return MakePfCommand<TPfGetPropertyCommand>([](auto& f) { f.propertyID = 11; }); }, "gP\tREQ\t11\n"},
    {"SaleLineOfBread",
     [] {
         // PreLine and PostLine are left unset here. They account for the two TABs after "ks",
         // which must stay even though nothing stands between them and the LF.
         return MakePfCommand<TPfPrintRecItemCommand>([](auto& f) {
             f.Description = "Chlieb";
             f.Price = C(1.2);
             f.Quantity = C(2);
             f.VatID = 1;
             f.UnitPrice = C(0.6);
             f.UnitName = "ks";
         });
     },
     "pRI\tREQ\tChlieb\t1.2000\t2.000\t1\t0.6000\tks\t\t\n"},
    {"EndReceiptWithSeparation",
     [] { return MakePfCommand<TPfEndFiscalReceiptCommand>([](auto& f) { f.Separation = true; }); }, "eFR\tREQ\t1\n"},
    {"UntouchedFieldsKeepInitialValues", [] { return std::make_unique<TPfPrintRecCashCommand>(); },
     "pRC\tREQ\t0.0000\t0\n"},
    {"NegativeAmount",
     [] {
         return MakePfCommand<TPfPrintRecTotalCommand>([](auto& f) {
             f.Total = C(-3);
             f.Payment = C(12.5);
             f.Description = "Hotovost";
         });
     },
     "pRT\tREQ\t-3.0000\t12.5000\tHotovost\t\t\n"},
    {"ItemDescriptionCutTo80AndUnitTo3",
     [] {
         // The cut applies to the text as it is sent: 100 characters become 80 and "kusov" becomes
         // "kus". The numeric fields left alone show up as zeros in their own formats.
         return MakePfCommand<TPfPrintRecItemRefundCommand>([](auto& f) {
             f.Description = std::string(100, 'D');
             f.UnitName = "kusov";
         });
     },
     "pRIR\tREQ\t" + std::string(80, 'D') + "\t0.0000\t0.000\t0\t0.0000\tkus\t\t\n"},
    {"MessageSentWhole",
     [] {
         // Length limits belong to single fields, not to texts in general: the 80 characters
         // allowed for an item description do not apply to a message.
         return MakePfCommand<TPfPrintRecMessageCommand>([](auto& f) {
             f.MessageType = 2;
             f.Message = std::string(120, 'M');
         });
     },
     "pRM\tREQ\t2\t" + std::string(120, 'M') + "\n"},
    {"AdjustmentDescriptionSentWhole",
     [] {
         return MakePfCommand<TPfPrintRecItemAdjustmentCommand>([](auto& f) {
             f.AdjustmentType = 1;
             f.Description = std::string(90, 'Z');
             f.Amount = C(1.23);
             f.VatID = 2;
         });
     },
     "pRIA\tREQ\t1\t" + std::string(90, 'Z') + "\t1.2300\t2\t\t\n"},
    // A TAB, CR or LF inside a text would split the line: they go out as blanks.
    {"ControlBytesInTextsBecomeBlanks",
     [] {
         // Each control byte is replaced by one blank and none is dropped, so CR LF leaves two
         // blanks and a lone TAB in PostLine leaves one. The rule covers other control bytes too,
         // as the 0x01 in PreLine shows. That literal is split in two because "\x01b" would be
         // read as a single hex escape.
         return MakePfCommand<TPfPrintRecItemCommand>([](auto& f) {
             f.Description = "Mlieko\t3.5%\r\nplnotucne";
             f.UnitName = "l\n";
             f.PreLine = "a\x01" "b";
             f.PostLine = "\t";
         });
     },
     "pRI\tREQ\tMlieko 3.5%  plnotucne\t0.0000\t0.000\t0\t0.0000\tl \ta b\t \n"},
    {"DisplayLine",
     [] {
         return MakePfCommand<TPfDisplayTextAtCommand>([](auto& f) {
             f.Row = 2;
             f.Column = 1;
             f.Data = "Spolu 12.50";
         });
     },
     "dTA\tREQ\t2\t1\tSpolu 12.50\n"},
    {"ReportByDate",
     [] {
         // The points travel as text, so the leading zero of the start point survives.
         return MakePfCommand<TPfPrintReportCommand>([](auto& f) {
             f.ReportType = 2;
             f.PrintoutType = 1;
             f.StartPoint = "010320240000";
             f.EndPoint = "310320240000";
         });
     },
     "pR\tREQ\t2\t1\t010320240000\t310320240000\n"},
    {"GetDataWithArgument",
     [] {
         return MakePfCommand<TPfGetDataCommand>([](auto& f) {
             f.DataItem = 26;
             f.OptArg = 3;
         });
     },
     "gD\tREQ\t26\t3\n"},
};

class RequestLine : public testing::TestWithParam<LineCase> {};

TEST_P(RequestLine, IsSentByteForByte)
{
    EXPECT_EQ(GetParam().make()->GetRequestText(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(ProFis, RequestLine, testing::ValuesIn(LineCases), CaseName);

TEST(ProFisAmounts, KeepTheDotUnderADecimalCommaLocale)
{
    testing_locale::ScopedCommaLocale comma;
    EXPECT_EQ(TPfUtils::FormatPrice(C(12.5)), "12.5000");
    EXPECT_EQ(TPfUtils::FormatQuantity(C(1)), "1.000");
    EXPECT_EQ(TPfUtils::FormatPrice(C(-3)), "-3.0000");
    EXPECT_EQ(TPfUtils::FormatQuantity(Currency::fromRaw(12345)), "1.235");
}

// The errorIndex is a position in the error table, not the printer's code: code 224 sits at index
// 13. It is compared only in cases that expect an error.
struct AnswerCase {
    const char* name;
    std::string answer;
    const char* error;  // nullptr: parses
    int errorIndex;
};

std::string AnswerName(const testing::TestParamInfo<AnswerCase>& info)
{
    return info.param.name;
}

// The first check that fails decides the text. A line without its LF is refused although all its
// fields are good, and the mnemonic is compared with regard to case. A failure in the line's form
// leaves the index at 0; only a result code that was read and is not 0 sets it.
const AnswerCase AnswerCases[] = {
    {"SerialNumber", "gP\tRSP\t0\t11\tEFX42\n", nullptr, 0},
    {"WithoutLineFeed", "gP\tRSP\t0\t11\tEFX42", SPfCommandParseError, 0},
    {"Empty", "", SPfCommandParseError, 0},
    {"MnemonicOnly", "gP\n", SPfCommandParseError, 0},
    {"NothingAfterFirstTab", "gP\t\n", SPfCommandParseError, 0},
    {"MnemonicInOtherCase", "GP\tRSP\t0\t11\tEFX42\n", SPfCommandNameMismatch, 0},
    {"RequestMark", "gP\tREQ\t0\t11\tEFX42\n", SPfReqResSequenceMismatch, 0},
    {"NoResultCode", "gP\tRSP\n", SPfResponseDataStructureError, 0},
    {"DayNotClosed", "gP\tRSP\t224\n", SPfResultBadSuccess, 13},
    {"UnknownCode", "gP\tRSP\t999\n", SPfResultBadSuccess, 44},
    {"PropertyIdNotANumber", "gP\tRSP\t0\n", "'' is not a valid integer value", 0},
    {"ResultCodeNotANumber", "gP\tRSP\tOK\t11\tx\n", "'OK' is not a valid integer value", 0},
};

class AnswerLine : public testing::TestWithParam<AnswerCase> {};

// A good answer leaves through the early return. For a bad one, FAIL returns from the test when
// nothing was thrown, so the checks behind the catch run only after a TPfException; any other
// exception type fails the test.
TEST_P(AnswerLine, ParsesOrFailsWithItsText)
{
    TPfCommandTalk talk(std::make_unique<TPfGetPropertyCommand>());
    const auto& c = GetParam();
    if (!c.error) {
        talk.SetReceived(c.answer);
        EXPECT_EQ(talk.result(), TTalkResult::ok);
        const auto* command = talk.CommandAs<TPfGetPropertyCommand>();
        EXPECT_EQ(command->Answer().propertyID, 11);
        EXPECT_EQ(command->Answer().data, "EFX42");
        return;
    }
    try {
        talk.SetReceived(c.answer);
        FAIL() << "no failure";
    } catch (const TPfException& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
    }
    // The outcome has to be stored before the exception leaves SetReceived: the talk keeps the
    // error state and the same text, which the log needs later.
    EXPECT_EQ(talk.result(), TTalkResult::error);
    EXPECT_EQ(talk.report(), c.error);
    EXPECT_EQ(talk.Command()->RsData().ErrorIndex, c.errorIndex);
}

INSTANTIATE_TEST_SUITE_P(ProFis, AnswerLine, testing::ValuesIn(AnswerCases), AnswerName);

// Code 224 makes ParseResponse throw, yet the data field was already read. Raising the error first
// would lose "41" from the answer and from the line that GetResponseText rebuilds out of the
// fields.
TEST(ProFisAnswer, FieldsAreTakenBeforeADeviceErrorIsRaised)
{
    TPfGetDataCommand command;
    EXPECT_THROW(command.ParseResponse("gD\tRSP\t224\t41\n"), TPfException);
    EXPECT_EQ(command.Answer().data, "41");
    EXPECT_EQ(command.GetResponseText(), "gD\tRSP\t224\t41\n");
}

// A text field that is empty and one that is absent both read as "", so callers cannot tell them
// apart. An absent integer field, by contrast, raises an error, as the gP case with a missing
// property id shows.
TEST(ProFisAnswer, EmptyDataFieldAndMissingFields)
{
    TPfGetDataCommand command;
    command.ParseResponse("gD\tRSP\t0\t\n");
    EXPECT_EQ(command.Answer().data, "");
    TPfGetDataCommand bare;
    bare.ParseResponse("gD\tRSP\t0\n");
    EXPECT_EQ(bare.Answer().data, "");
}

// Codes 999 and 297 share table entry 44, so the index alone cannot tell them apart. The received
// number is therefore kept beside it: the message names 999 and the rebuilt line repeats it, while
// the known code 297 gets the message of the table.
TEST(ProFisAnswer, UnknownCodeKeepsItsOwnNumber)
{
    TPfPrintReportZCommand command;
    EXPECT_THROW(command.ParseResponse("pZR\tRSP\t999\n"), TPfException);
    EXPECT_EQ(command.RsData().ErrorIndex, 44);
    EXPECT_EQ(command.RsData().ErrorMessage(), "Neznámy kód chyby 999");
    EXPECT_EQ(command.GetResponseText(), "pZR\tRSP\t999\n");
    TPfPrintReportZCommand known;
    EXPECT_THROW(known.ParseResponse("pZR\tRSP\t297\n"), TPfException);
    EXPECT_EQ(known.RsData().ErrorMessage(), "Interná chyba. Pri vykonávaní príkazu nastala nešpecifikovaná chyba");
}

// The last entry has a code of its own, 297, and doubles as the target for unknown codes. Going
// from code to index and back is therefore lossy: 12345 gives 44, and 44 gives 297.
TEST(ProFisTable, UnknownCodesTakeTheLastEntry)
{
    EXPECT_EQ(TPfUtils::FindErrorIndex(0), 0);
    EXPECT_EQ(TPfUtils::FindErrorIndex(224), 13);
    EXPECT_EQ(TPfUtils::FindErrorIndex(297), 44);
    EXPECT_EQ(TPfUtils::FindErrorIndex(12345), 44);
    EXPECT_EQ(TPfUtils::GetErrorCode(44), 297);
    EXPECT_EQ(TPfUtils::GetErrorMessage(13), "Pred vykonaním príkazu je potrebné vykonat dennú uzávierku");
}

// No port is involved: stamps, answer and talk result are set by hand in place of a communicator.
// The fixed clock makes the stamps predictable, with 45 ms padded to .045.
TEST(ProFisLog, ShowsTalkCommandsAndEscapedLines)
{
    platform::ScopedFixedClock clock({2024, 3, 5, 14, 7, 9, 45});
    TPfTalk talk;
    talk.SetName("POSSGetInfo");
    // The reference is used after another Add, so adding a command must not move the ones already
    // in the talk.
    auto& gp = talk.Add(MakePfCommand<TPfGetPropertyCommand>([](auto& f) { f.propertyID = 11; }));
    talk.Add(std::make_unique<TPfPrintReportXCommand>());
    gp.SetRqAt(platform::Clock::localNow());
    gp.SetRsAt(platform::Clock::localNow());
    gp.SetReceived("gP\tRSP\t0\t11\tEFX42\n");
    talk.SetResult(TTalkResult::ok);

    const std::string log = talk.LogBytes();
    EXPECT_NE(log.find("<?xml version=\"1.0\" encoding=\"windows-1250\"?>"), std::string::npos) << log;
    EXPECT_NE(log.find("<pfCommunication><pfTalk id=\"" + talk.id() + "\" type=\"talk\" name=\"POSSGetInfo\" result=\"ok\">"),
              std::string::npos)
        << log;
    // In the log a TAB is written as /t and an LF as /n, which keeps a whole request or answer
    // inside one attribute.
    EXPECT_NE(log.find("type=\"command\" name=\"gP\" result=\"ok\" sent=\"gP/tREQ/t11/n\" received=\"gP/tRSP/t0/t11/tEFX42/n\" "
                       "rqAt=\"05.03.2024 14:07:09.045\" rsAt=\"05.03.2024 14:07:09.045\""),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<property name=\"Exc.Code\">0</property><property name=\"propertyID\">11</property>"
                       "<property name=\"data\">EFX42</property>"),
              std::string::npos)
        << log;
    // The command that never ran: no "sent", the zero date, code 0 in its answer.
    EXPECT_NE(log.find("name=\"pXR\" result=\"notSent\" rqAt=\"30.12.1899 00:00:00.000\"><pfCommand name=\"pXR\">"
                       "<request raw=\"pXR/tREQ/n\"/><response raw=\"pXR/tRSP/t0/n\">"),
              std::string::npos)
        << log;
    // These two were never added by the test; the talk brings them along itself, and they are
    // logged even when nothing was sent.
    EXPECT_NE(log.find("name=\"CONNECT\""), std::string::npos);
    EXPECT_NE(log.find("name=\"DISCONNECT\""), std::string::npos);
}

// The report attribute carries only the general failure text, so the number and its message have
// to come from Exc.Code. SetReceived throws here, but the talk must remain complete enough to be
// logged afterwards.
TEST(ProFisLog, DeviceErrorShowsItsMessage)
{
    TPfCommandTalk talk(std::make_unique<TPfPrintReportZCommand>());
    EXPECT_THROW(talk.SetReceived("pZR\tRSP\t203\n"), TPfException);
    const std::string log = talk.LogBytes();
    EXPECT_NE(log.find("report=\"command result bad success\""), std::string::npos) << log;
    EXPECT_NE(log.find("<property name=\"Exc.Code\">203 (V tlaciarni ch"), std::string::npos) << log;
}

}  // namespace
