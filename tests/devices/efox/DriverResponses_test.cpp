// How the EFox driver reads what came back: talk summaries of failed
// commands, the bill and Z report numbers, VeriFi answer codes, and the
// drawer check that switches the printer's own drawer opening off.
#include "EFoxFixture.h"

namespace {

using namespace efoxtest;

// Runs a talk "on paper": each command talk takes the given answer line;
// an answer that fails stops the talk as the communicator would.
void Answer(TPfTalk& talk, const std::vector<std::string>& answers)
{
    // Count() is read again on each pass because a handler called below can insert a command, as
    // the drawer check does with sP. The loop ends at whichever runs out first, so commands beyond
    // the given answers stay unanswered.
    for (int i = 0; i < talk.Count() && i < static_cast<int>(answers.size()); ++i) {
        try {
            talk.Items(i).SetReceived(answers[static_cast<std::size_t>(i)]);
        } catch (const TPfException&) {
            // SetReceived reports a bad answer by throwing. The command's handler is then skipped,
            // the commands after it get no answer, and the early return keeps the ok at the end
            // from overwriting this error.
            talk.SetResult(TTalkResult::error);
            return;
        }
        // The handler runs only after its answer was taken and before the next command gets one,
        // so a command it inserts right behind is the next to be answered.
        if (const auto& after = talk.Items(i).OnAfterExchange)
            after(talk.Items(i));
    }
    // Also reached when there are fewer answers than commands: a short list counts as a talk that
    // went well.
    talk.SetResult(TTalkResult::ok);
}

class DriverResponses : public EFoxFixture {
protected:
    // Carries the request's mode and its shared talk over to a new response, from which the driver
    // builds the result. Call Answer first, since the answers live in that talk. The kind is
    // passed separately and has to match the operation the request was built from.
    std::unique_ptr<TPOSOResponse> Respond(TPOSSEFoxRequest& request, TPOSOOperationType kind)
    {
        TPOSSEFoxResponse response(tmpDir);
        response.SetCommMode(request.commMode());
        response.SetTalk(request.sharedTalk());
        return driver.BuildResponse(posa, response, kind, "id");
    }
    // The VeriFi counterpart of Respond: the answer is a file and there is no talk. The mode is
    // not set, so the response keeps its default one. An empty answer writes no file, though the
    // response still names one.
    std::unique_ptr<TPOSOResponse> RespondVeriFi(const std::string& answer, TPOSOOperationType kind)
    {
        TPOSSEFoxResponse response(tmpDir);
        response.SetFileName(tmpDir + "answer.tmp");
        if (!answer.empty())
            WriteFile(response.fileName(), answer);
        return driver.BuildResponse(posa, response, kind, "id");
    }
};

TEST_F(DriverResponses, SaleGivesTheNextZReportAndTheBillNumber)
{
    TPOSOSale sale;
    auto request = Build(sale, EFoxCommMode::ProFis);
    TPfTalk& talk = *request->talk();
    // The value 0 for property 71 makes the gP handler insert nothing. With 1 it would add sP at
    // index 1, and the answers prepared below would each be one command off.
    std::vector<std::string> answers = {"gP\tRSP\t0\t71\t0\n"};
    // Index 0 is the gP answered above and the last two are the gD queries, so both ends are left
    // out. In a talk of 8 commands this fills indexes 1 to 5. The name comes from the command
    // itself because an answer under another name is refused.
    for (int i = 1; i < talk.Count() - 2; ++i)
        answers.push_back(talk.Items(i).GetTalkName() + "\tRSP\t0\n");
    // The order of the two gD answers matters: the first is read as the last Z report number, the
    // second as the bill number.
    answers.push_back("gD\tRSP\t0\t41\n");
    answers.push_back("gD\tRSP\t0\t120\n");
    Answer(talk, answers);
    auto result = Respond(*request, TPOSOOperationType::Sale);
    auto* own = dynamic_cast<TPOSORsSale*>(result.get());
    // Stops the test here if the result has another type, since own would be null in the lines
    // below.
    ASSERT_TRUE(own);
    EXPECT_EQ(own->result, TPOSOResult::Ok);
    // The answered 41 is the Z report already made; the sale belongs to the one still to come, so
    // 41 + 1 = 42.
    EXPECT_EQ(own->reportZId, "42");
    EXPECT_EQ(own->billId, "120");
}

TEST_F(DriverResponses, ReportZGivesTheAnsweredNumber)
{
    // Set before Build, because the talk is put together there. Without the journal steps the
    // number is asked for right after pZR.
    instance->ExportClearEJAfterZReport = false;
    TPOSOReportZ report;
    auto request = Build(report, EFoxCommMode::ProFis);
    Answer(*request->talk(), {"pZR\tRSP\t0\n", "gD\tRSP\t0\t42\n"});
    auto result = Respond(*request, TPOSOOperationType::ReportZ);
    // Taken as answered, without the added one that a sale gets: this number is the report just
    // printed.
    EXPECT_EQ(static_cast<TPOSORsReportZ&>(*result).reportZId, "42");
}

// An answer of a shape the driver cannot read is a device error, not a crash or a success.
TEST_F(DriverResponses, UnreadableNumbersAreADeviceError)
{
    TPOSOSale sale;
    auto request = Build(sale, EFoxCommMode::ProFis);
    TPfTalk& talk = *request->talk();
    std::vector<std::string> answers = {"gP\tRSP\t0\t71\t0\n"};
    for (int i = 1; i < talk.Count() - 2; ++i)
        answers.push_back(talk.Items(i).GetTalkName() + "\tRSP\t0\n");
    // The result code is 0 and only the number is malformed, so the command itself did not fail at
    // the printer.
    answers.push_back("gD\tRSP\t0\tX41\n");
    answers.push_back("gD\tRSP\t0\t120\n");
    Answer(talk, answers);
    auto result = Respond(*request, TPOSOOperationType::Sale);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // The second gD did answer 120, yet the bill number stays empty: one unreadable number means
    // neither is handed out.
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).billId, "");
}

TEST_F(DriverResponses, FailedCommandIsNamedInTheDeviceText)
{
    AddTender(1, "A");
    AddTender(2, "B");
    TPOSOCashIn cash;
    // Each payment becomes a pRC of its own. Ids 1 and 2 have a tender set up above; id 0 has none
    // added here.
    for (std::uint8_t id : {0, 1, 2}) {
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->paymentId = id;
        payment->amount = Money(1);
        cash.payments.Add(std::move(payment));
    }
    auto request = Build(cash, EFoxCommMode::ProFis);
    // gP, bFR, three pRC and eFR make six. The count is checked first because the expected text
    // below contains it.
    ASSERT_EQ(request->talk()->Count(), 6);
    Answer(*request->talk(), {"gP\tRSP\t0\t71\t0\n", "bFR\tRSP\t0\n", "pRC\tRSP\t214\n"});
    auto result = Respond(*request, TPOSOOperationType::CashIn);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // The command position counts from one: the failing pRC has index 2 and shows as 3/6. The text
    // in brackets belongs to result code 214 and is also the whole detail message.
    EXPECT_EQ(result->deviceMessage, "PfTalk(1/1):POSSCashIn=error; PfCommand(3/6):pRC=error(Jeden z financných "
                                     "parametrov bol poslaný nesprávne)");
    EXPECT_EQ(result->detailMessage, "Jeden z financných parametrov bol poslaný nesprávne");
}

// One way for an answer line to be unreadable, with the report text the talk must record for it.
struct UnreadAnswerCase {
    const char* name;
    const char* answer;  // the third command's (pRC) answer line
    const char* report;  // why it could not be read
};

// Each row spoils one part of a good "pRC, RSP, 0" line: the command name, the answer mark, or the
// result code, which is left out.
const UnreadAnswerCase UnreadAnswerCases[] = {
    {"OtherCommandsAnswer", "bFR\tRSP\t0\n", SPfCommandNameMismatch},
    {"RequestMarkInTheAnswer", "pRC\tREQ\t0\n", SPfReqResSequenceMismatch},
    {"NoResultCode", "pRC\tRSP\n", SPfResponseDataStructureError},
};

// WithParamInterface is used because DriverResponses already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class UnreadAnswer : public DriverResponses, public testing::WithParamInterface<UnreadAnswerCase> {};

// An answer that never parsed names why, in the detail and in the device text.
TEST_P(UnreadAnswer, NamesTheFailureTheTalkRecorded)
{
    TPOSOCashIn cash;
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->amount = Money(1);
    cash.payments.Add(std::move(payment));
    auto request = Build(cash, EFoxCommMode::ProFis);
    Answer(*request->talk(), {"gP\tRSP\t0\t71\t0\n", "bFR\tRSP\t0\n", GetParam().answer});
    // Index 2 is the only pRC, after gP and bFR. The talk's own record is checked before the
    // driver's texts, which are expected to repeat it.
    EXPECT_EQ(request->talk()->Items(2).report(), GetParam().report);
    auto result = Respond(*request, TPOSOOperationType::CashIn);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    EXPECT_EQ(result->detailMessage, GetParam().report);
    // Only the part from the command name on is compared, so this test does not depend on the
    // counters in front of it.
    EXPECT_NE(result->deviceMessage.find(std::string(":pRC=error(") + GetParam().report + ")"), std::string::npos)
        << result->deviceMessage;
}

INSTANTIATE_TEST_SUITE_P(EFox, UnreadAnswer, testing::ValuesIn(UnreadAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverResponses, UnknownResultCodeKeepsItsNumber)
{
    TPOSOReportX report;
    auto request = Build(report, EFoxCommMode::ProFis);
    Answer(*request->talk(), {"pXR\tRSP\t777\n"});
    auto result = Respond(*request, TPOSOOperationType::ReportX);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // Code 777 has no text of its own, so the general text with the number is given and the code
    // is not lost.
    EXPECT_EQ(result->detailMessage, "Neznámy kód chyby 777");
}

TEST_F(DriverResponses, GetInfoReadsTheSerialNumber)
{
    TPOSOGetInfo info;
    auto request = Build(info, EFoxCommMode::ProFis);
    Answer(*request->talk(), {"gP\tRSP\t0\t11\tEFX42\n"});
    auto result = Respond(*request, TPOSOOperationType::GetInfo);
    auto& own = static_cast<TPOSORsGetInfo&>(*result);
    EXPECT_TRUE(own.ready);
    EXPECT_EQ(own.serialNumber, "EFX42");

    // The same operation over VeriFi: the serial number is now the Value of the property named
    // SerialNumber in the answer file.
    auto veriFi = RespondVeriFi("<Response><Result><Code>0</Code></Result><GetPropertyRsp><Property><Name>SerialNumber"
                                "</Name><Value>VF1</Value></Property></GetPropertyRsp></Response>",
                                TPOSOOperationType::GetInfo);
    EXPECT_EQ(static_cast<TPOSORsGetInfo&>(*veriFi).serialNumber, "VF1");
    // Both calls name the same answer.tmp and this one writes nothing, so the earlier answer must
    // not be taken for its own. Over VeriFi even a Ping needs an answer.
    auto missing = RespondVeriFi("", TPOSOOperationType::Ping);
    EXPECT_EQ(missing->result, TPOSOResult::DeviceError);
}

struct VeriFiCase {
    const char* name;
    std::string answer;
    TPOSOResult result;
    std::string device;
    std::string detail;
};

class VeriFiResults : public DriverResponses, public testing::WithParamInterface<VeriFiCase> {};

TEST_P(VeriFiResults, AnswerBecomesTheResult)
{
    // The result code and texts are read alike for all six kinds; the kind is printed so that a
    // failure tells which one differs.
    for (auto kind : {TPOSOOperationType::Sale, TPOSOOperationType::CashIn, TPOSOOperationType::ReportZ,
                      TPOSOOperationType::DisplayText, TPOSOOperationType::OpenDrawer, TPOSOOperationType::Payment}) {
        auto result = RespondVeriFi(GetParam().answer, kind);
        ASSERT_TRUE(result) << int(kind);
        EXPECT_EQ(result->result, GetParam().result) << int(kind);
        EXPECT_EQ(result->deviceMessage, GetParam().device) << int(kind);
        EXPECT_EQ(result->detailMessage, GetParam().detail) << int(kind);
    }
}

// The device text is the answer's Description, or "VeriFi: chyba" with the code when there is
// none, so code 17 gives "VeriFi: chyba 17". A Result without a Code counts as -1. The detail is
// the driver's own text for the code: filled for 224, empty in the other rows.
INSTANTIATE_TEST_SUITE_P(
    EFox, VeriFiResults,
    testing::Values(
        VeriFiCase{"Success", "<Response><Result><Code>0</Code><Description>OK</Description></Result></Response>",
                   TPOSOResult::Ok, "OK", ""},
        VeriFiCase{"DayNotClosed",
                   "<Response><Result><Code>224</Code><Description>Uzávierka</Description></Result></Response>",
                   TPOSOResult::DeviceError, "Uzávierka", "Neprovedena denní závěrka."},
        VeriFiCase{"ResultWithoutCode", "<Response><Result/></Response>", TPOSOResult::DeviceError, "VeriFi: chyba -1",
                   ""},
        VeriFiCase{"CodeWithoutDescription", "<Response><Result><Code>17</Code></Result></Response>",
                   TPOSOResult::DeviceError, "VeriFi: chyba 17", ""},
        // No Response at all is a device error for every kind.
        VeriFiCase{"NoResponse", "<Answer/>", TPOSOResult::DeviceError, "VeriFi neposlal odpoveď.", ""},
        VeriFiCase{"NoFile", "", TPOSOResult::DeviceError, "VeriFi neposlal odpoveď.", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// This answer holds only a result code, so both numbers stay empty, where a ProFis sale takes them
// from its gD answers.
TEST_F(DriverResponses, VeriFiSaleCarriesNoNumbers)
{
    auto result = RespondVeriFi("<Response><Result><Code>0</Code></Result></Response>", TPOSOOperationType::Sale);
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).billId, "");
    EXPECT_EQ(static_cast<TPOSORsSale&>(*result).reportZId, "");
}

TEST_F(DriverResponses, DrawerCheckSwitchesThePrintersOwnOpeningOff)
{
    TPOSOCashIn cash;
    auto on = Build(cash, EFoxCommMode::ProFis);
    // The value 1 says the printer opens the drawer itself. The gP handler then inserts an sP
    // right behind, which sets the same property 71 to 0 before the receipt begins.
    Answer(*on->talk(), {"gP\tRSP\t0\t71\t1\n"});
    EXPECT_EQ(Mnemonics(*on->talk()), "gP,sP,bFR,eFR");
    EXPECT_EQ(on->talk()->Items(1).GetRequestText(), "sP\tREQ\t71\t0\n");
    // Once its handler has run, the gP command holds no data any more, whether or not it inserted
    // an sP.
    EXPECT_EQ(on->talk()->Items(0).data(), nullptr);

    auto off = Build(cash, EFoxCommMode::ProFis);
    Answer(*off->talk(), {"gP\tRSP\t0\t71\t0\n"});
    EXPECT_EQ(Mnemonics(*off->talk()), "gP,bFR,eFR");
    EXPECT_EQ(off->talk()->Items(0).data(), nullptr);
}

// Without a talk there is nothing to read a report or a bill copy from, so the driver returns null
// and callers have to check for it. Ping is the exception: it gets an Ok result without a talk.
TEST_F(DriverResponses, ResponseWithoutTalkGivesNoResult)
{
    TPOSSEFoxResponse response(tmpDir);
    response.SetCommMode(EFoxCommMode::ProFis);
    EXPECT_FALSE(driver.BuildResponse(posa, response, TPOSOOperationType::ReportX, "id"));
    auto ping = driver.BuildResponse(posa, response, TPOSOOperationType::Ping, "id");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->result, TPOSOResult::Ok);
    EXPECT_FALSE(driver.BuildResponse(posa, response, TPOSOOperationType::BillCopy, "id"));
}

}  // namespace
