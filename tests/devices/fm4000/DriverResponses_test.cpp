// What the FM4000 and eFT4000 drivers make of the printers' answers: results
// from talks and from the answer files of the vendor's program, bill and
// Z-report numbers, device errors with their texts, and the document-count
// checks around a document, also on the line to the simulated printer.
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "framework/LumoCfg.h"
#include "posa/POSARequest.h"
#include "common/ConfiguredWaits.h"
#include "sim/FT4000PrinterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using sim::TFT4000PrinterSim;

namespace {

// The drivers' response side reads only the device response.
const TPOSARequest& AnyPOSARequest()
{
    // One static object serves every call, so the returned reference stays valid after the
    // function ends.
    static const TPOSARequest request;
    return request;
}

// Base fixture for the response tests. A test writes the files the driver is to judge, or builds a
// talk, hangs them on a response object and passes that to Read, which returns the operation
// result the checks look at. No printer is involved here; OnTheLine adds one.
class Responses : public testing::Test {
protected:
    std::string Tmp() const { return dir.path().toStdString(); }
    // Writes the bytes unchanged under the temporary directory and returns the full path. Using
    // the same name again replaces the earlier content, which the Z-report checks rely on when
    // they rewrite after.copy.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = Tmp() + "/" + name;
        // Binary mode keeps \r\n and embedded zero bytes as given. The stream is a temporary, so
        // the file is flushed and closed before the path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Builds a response in file mode for either printer family. An empty answer name leaves the
    // answer file unset, which stands for a vendor program that gave no answer.
    template <class Response>
    std::unique_ptr<Response> FileResponse(const std::string& answer)
    {
        auto response = std::make_unique<Response>(Tmp());
        response->SetCommMode(FT4000CommMode::file);
        if (!answer.empty())
            response->SetAnswerFileName(answer);
        return response;
    }
    // Driver and Response must belong to the same family, fm with TPOSSFM4000Response and eft with
    // TPOSSeFT4000Response. The result may be null, as for RegisterLocation on the FM4000, so
    // check it before use where that is possible.
    template <class Driver, class Response>
    std::unique_ptr<TPOSOResponse> Read(Driver& driver, Response& response, TPOSOOperationType kind)
    {
        return driver.BuildResponse(AnyPOSARequest(), response, kind, {});
    }

    // Members are built in this order and destroyed in reverse: cfg takes its paths from dir, and
    // both drivers hold a pointer to cfg. Moving dir or cfg further down would hand out objects
    // that do not exist yet.
    QTemporaryDir dir;
    TLumoCfg cfg{TVersionCtrl("3.0.0.0"), Tmp() + "/in", Tmp() + "/out", Tmp(), Tmp() + "/archive"};
    TLumoFM4000SupportedHw fm{&cfg};
    TLumoeFT4000SupportedHw eft{&cfg};
};

// A talk whose command talks ended as given (ok, error, notSent).
std::unique_ptr<TFT4000Talk> TalkOf(const char* name, std::initializer_list<TTalkResult> results)
{
    auto talk = std::make_unique<TFT4000Talk>();
    talk->SetName(name);
    for (auto result : results) {
        // Add takes ownership and returns a pointer to the stored item, so the result can still be
        // set afterwards. The same info-file command is used for each item because the tests tell
        // items apart by position.
        auto* item = talk->Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000InfoFileICommand>()));
        item->SetResult(result);
    }
    // The talk's own result is derived from its items, as a talk that really ran would need: ok,
    // ok, error gives error, and three times ok gives ok.
    talk->SetResult(devstack::ResultOfItems(*talk));
    return talk;
}

}  // namespace

// A failed talk becomes DeviceError, and its text names the first failed command by position and
// total. With errors at the second and fourth of four commands the text says 2/4 and leaves the
// fourth out. When nothing failed, the position is 0 and the command name is empty, as in (0/3).
TEST_F(Responses, TalkResultsBecomeDeviceErrorsWithTheFailedCommand)
{
    struct Case {
        const char* what;
        // An initializer_list does not own its values. They live as long as the cases array here,
        // so a Case copied out to outlive that array would be left with a dangling list.
        std::initializer_list<TTalkResult> results;
        TPOSOResult result;
        std::string text;
    };
    using R = TTalkResult;
    const Case cases[] = {
        {"third of three", {R::ok, R::ok, R::error}, TPOSOResult::DeviceError,
         "FT4000Talk(1/1):ReportZ=error; FT4000Command(3/3):FileInfoI=error(None)"},
        {"second and fourth of four", {R::ok, R::error, R::ok, R::error}, TPOSOResult::DeviceError,
         "FT4000Talk(1/1):ReportZ=error; FT4000Command(2/4):FileInfoI=error(None)"},
        {"all done", {R::ok, R::ok, R::ok}, TPOSOResult::Ok, "FT4000Talk(1/1):ReportZ=ok; FT4000Command(0/3):=()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto talk = TalkOf("ReportZ", c.results);
        TPOSSFM4000Response response(Tmp());
        response.SetCommMode(FT4000CommMode::comPort);
        // The response gets a plain pointer while the unique_ptr keeps ownership, so talk is
        // declared first and outlives the response.
        response.SetTalk(talk.get());
        // The kind is ReportX although the talk is called ReportZ. The expected text still says
        // ReportZ, which shows that the name comes from the talk and not from the requested
        // operation.
        auto result = Read(fm, response, TPOSOOperationType::ReportX);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->result, c.result);
        EXPECT_EQ(result->deviceMessage, c.text);
        EXPECT_EQ(result->detailMessage, "");
        EXPECT_EQ(result->id, talk->Id);
    }
}

// Calls the text builder directly, without a response or BuildResponse around it. The prefixes
// must read eFT4000Talk and eFT4000Command, so that a message can be traced to the right printer
// family.
TEST_F(Responses, EFT4000TalkTextNamesItsOwnFamily)
{
    TEFT4000Talk talk;
    talk.SetName("POSSOpenDrawer");
    talk.Add(std::make_unique<TEFT4000CommandTalk>(std::make_unique<TEFT4000OtvoreniePenaznejZasuvkyCommand>()))
        ->SetResult(TTalkResult::error);
    // The item's result was set on its own above, so the talk's result is set by hand here, where
    // TalkOf would derive it from the items.
    talk.SetResult(TTalkResult::error);
    bool failed = false;
    std::string text, returnText;
    TLumoeFT4000SupportedHw::DescribeTalkResult(talk, failed, text, returnText);
    EXPECT_TRUE(failed);
    EXPECT_EQ(text, "eFT4000Talk(1/1):POSSOpenDrawer=error; eFT4000Command(1/1):OtvoreniePenaznejZasuvky=error(None)");
}

// A failed status talk must not leave a half-filled answer: besides the DeviceError, ready stays
// false and the serial number stays empty.
TEST_F(Responses, GetInfoOnTheLineOnlyFromASuccessfulTalk)
{
    TPOSSFM4000Request request(Tmp());
    request.SetCommMode(FT4000CommMode::comPort);
    TLumoFM4000SupportedHw::BuildGetInfoRequest(request);
    // Takes the talk the driver itself built and fails its first command without running it. Only
    // the item is changed; the talk's own result stays as BuildGetInfoRequest left it.
    request.Talk->Items(0).SetResult(TTalkResult::error);
    TPOSSFM4000Response response(Tmp());
    response.SetCommMode(FT4000CommMode::comPort);
    response.SetTalk(request.Talk.get());
    auto result = Read(fm, response, TPOSOOperationType::GetInfo);
    auto& info = dynamic_cast<TPOSORsGetInfo&>(*result);
    EXPECT_EQ(info.result, TPOSOResult::DeviceError);
    EXPECT_FALSE(info.ready);
    EXPECT_EQ(info.serialNumber, "");
}

// Both families read the status copy alike, so one table runs through both drivers by way of their
// common base class.
TEST_F(Responses, StatusFileGivesReadinessAndTheSerialNumber)
{
    struct Case {
        std::string bytes;
        std::string serial;
    };
    // The first four bytes are the serial number, high byte first: 00 BC 61 4E is 12345678, padded
    // with zeros to ten digits. Three bytes are too few for a number, yet the printer still counts
    // as ready and the result is Ok. The explicit lengths are needed because the first byte is
    // zero and would otherwise end the string at once.
    const Case cases[] = {{std::string("\x00\xBC\x61\x4E\x01\x02", 6), "0012345678"},
                          {std::string("\x00\xBC\x61", 3), ""}};
    for (const auto& c : cases) {
        for (auto* driver : {static_cast<TLumoSupportedHw*>(&fm), static_cast<TLumoSupportedHw*>(&eft)}) {
            std::unique_ptr<TPOSSResponse> response;
            // The response class has to fit the driver that will read it, so it is chosen by
            // comparing the driver's address.
            if (driver == &fm)
                response = FileResponse<TPOSSFM4000Response>(File("fm_sts.copy", c.bytes));
            else
                response = FileResponse<TPOSSeFT4000Response>(File("fm_sts.copy", c.bytes));
            auto result = driver->BuildResponse(AnyPOSARequest(), *response, TPOSOOperationType::GetInfo, {});
            auto& info = dynamic_cast<TPOSORsGetInfo&>(*result);
            EXPECT_EQ(info.result, TPOSOResult::Ok);
            EXPECT_TRUE(info.ready);
            EXPECT_EQ(info.serialNumber, c.serial);
        }
    }
}

// For these kinds the presence of the answer file decides: with one the result is Ok, without one
// it is DeviceError. The result must also report the kind that was asked for.
TEST_F(Responses, AnswerFilesOfPlainKinds)
{
    struct Case {
        TPOSOOperationType kind;
        bool answer;
        TPOSOResult result;
    };
    const Case cases[] = {
        {TPOSOOperationType::ReportX, true, TPOSOResult::Ok},
        {TPOSOOperationType::DisplayText, true, TPOSOResult::Ok},
        {TPOSOOperationType::BillCopy, true, TPOSOResult::Ok},
        {TPOSOOperationType::BillCopy, false, TPOSOResult::DeviceError},
        {TPOSOOperationType::ReportZCopy, false, TPOSOResult::DeviceError},
        // The drawer counts as opened only when the vendor's program answered.
        {TPOSOOperationType::OpenDrawer, true, TPOSOResult::Ok},
        {TPOSOOperationType::OpenDrawer, false, TPOSOResult::DeviceError},
        {TPOSOOperationType::Ping, false, TPOSOResult::DeviceError},
    };
    for (const auto& c : cases) {
        // Packs both inputs into one number for the failure output. The last digit is 1 with an
        // answer and 0 without, so a kind of value 3 with an answer shows as 31.
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.answer);
        auto response = FileResponse<TPOSSFM4000Response>(c.answer ? File("info.copy", "0\r\n") : "");
        auto result = Read(fm, *response, c.kind);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetOperationType(), c.kind);
        EXPECT_EQ(result->result, c.result);
    }
    // A copy in COM mode after a good talk is fine; the FM4000 has no location request.
    auto talk = TalkOf("POSSBillCopy", {TTalkResult::ok});
    TPOSSFM4000Response com(Tmp());
    com.SetCommMode(FT4000CommMode::comPort);
    com.SetTalk(talk.get());
    EXPECT_EQ(Read(fm, com, TPOSOOperationType::BillCopy)->result, TPOSOResult::Ok);
    // An operation the driver has no request for gives a null result and not an error result, so
    // callers have to test the pointer.
    EXPECT_EQ(Read(fm, com, TPOSOOperationType::RegisterLocation), nullptr);
}

// Compares the info.ful copies taken before and after the document. The second line holds the
// document count and the third the Z-report count, and a sale passes only when the document count
// grew by exactly one. Both no growth (41-41) and growth by two (41-43) are errors. A copy with
// fewer than three lines is treated like one that is not there.
TEST_F(Responses, FM4000DocumentsJudgedByTheInfoFulCopies)
{
    struct Case {
        const char* what;
        const char* before;  // nullptr: no copy
        const char* after;
        TPOSOResult result;
        std::string message;
    };
    // In the last case all digits of a line are joined into one number, whatever stands between
    // them: "No.: 0042 / 6" reads as 426 and "No.: 0042 / 7" as 427, a step of one.
    const Case cases[] = {
        {"counted", "FT4000\r\n41\r\n10\r\n", "FT4000\r\n42\r\n10\r\n", TPOSOResult::Ok, ""},
        {"not counted", "FT4000\r\n41\r\n10\r\n", "FT4000\r\n41\r\n10\r\n", TPOSOResult::DeviceError,
         "neznáma chyba pri spracovaní požiadavky (41-41)"},
        {"two counted", "x\r\n41\r\n10\r\n", "x\r\n43\r\n10\r\n", TPOSOResult::DeviceError,
         "neznáma chyba pri spracovaní požiadavky (41-43)"},
        {"no copy before", nullptr, nullptr, TPOSOResult::DeviceError,
         "chýba info.ful súbor z času pred spracovaním požiadavky"},
        {"short copy after", "x\r\n41\r\n10\r\n", "x\r\n42\r\n", TPOSOResult::DeviceError,
         "chýba info.ful súbor z času po spracovaní požiadavky"},
        {"digits anywhere in the line", "x\r\nNo.: 0042 / 6\r\n10\r\n", "x\r\nNo.: 0042 / 7\r\n10\r\n",
         TPOSOResult::Ok, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sale takes its bill number from the first word of this answer, with leading blanks
        // skipped. That gives 57 in all cases, even in those judged as device errors.
        auto response = FileResponse<TPOSSFM4000Response>(File("info.copy", "  57 rest\r\n"));
        if (c.before)
            response->SetInfoFulBeforeFileName(File("before.copy", c.before));
        if (c.after)
            response->SetInfoFulAfterFileName(File("after.copy", c.after));
        // The result and its message come from the two copies, while billId comes from the answer
        // file, so the two sources are checked independently below.
        auto result = Read(fm, *response, TPOSOOperationType::Sale);
        auto& sale = dynamic_cast<TPOSORsSale&>(*result);
        EXPECT_EQ(sale.result, c.result);
        EXPECT_EQ(sale.deviceMessage, c.message);
        EXPECT_EQ(sale.billId, "57");
    }
    TLumoFM4000SupportedHw::TInfoFulNumbers numbers;
    // With false the document counts are compared: 427 to 428 returns 0 although the Z-report
    // count stays at 3. The numbers read are handed back through the last argument.
    EXPECT_EQ(TLumoFM4000SupportedHw::CompareInfoFulFiles(File("b", "x\r\nNo.: 0042 / 7\r\n3\r\n"),
                                                          File("a", "x\r\n428\r\n3\r\n"), false, numbers),
              0);
    EXPECT_EQ(numbers.beforeDocument, 427);
    EXPECT_EQ(numbers.afterReportZ, 3);
}

// One response is used for the whole test and its files are swapped along the way, so the order of
// the steps matters. The copy from before stays at 41 documents and 10 Z reports throughout.
TEST_F(Responses, FM4000PaymentCashAndZReportFromFiles)
{
    auto response = FileResponse<TPOSSFM4000Response>(File("info.copy", "x"));
    response->SetInfoFulBeforeFileName(File("before.copy", "F\r\n41\r\n10\r\n"));
    response->SetInfoFulAfterFileName(File("after.copy", "F\r\n42\r\n10\r\n"));
    auto payment = Read(fm, *response, TPOSOOperationType::Payment);
    EXPECT_EQ(payment->result, TPOSOResult::Ok);
    // The answer file holds just "x", so the bill number of a payment cannot come from there. It
    // is the document count after the payment, 42.
    EXPECT_EQ(dynamic_cast<TPOSORsPayment&>(*payment).billId, "42");
    // The payment belongs to the Z report that is still to come, hence the count 10 plus one.
    EXPECT_EQ(dynamic_cast<TPOSORsPayment&>(*payment).reportZId, "11");

    // The cash document's answer is read: a first word that is no number is an error of the exchange.
    EXPECT_THROW(Read(fm, *response, TPOSOOperationType::CashIn), std::invalid_argument);
    // A numeric first word is enough for the cash document to pass, because the copies still show
    // 41 followed by 42.
    response->SetAnswerFileName(File("info2.copy", "43"));
    EXPECT_EQ(Read(fm, *response, TPOSOOperationType::CashOut)->result, TPOSOResult::Ok);

    // A Z report moves the Z-report counter.
    response->SetInfoFulAfterFileName(File("after.copy", "F\r\n41\r\n11\r\n"));
    // Here the third line is compared, 10 to 11, while the document count may stay at 41. The
    // number reported is the new count itself, without the plus one used for a payment.
    auto z = Read(fm, *response, TPOSOOperationType::ReportZ);
    EXPECT_EQ(z->result, TPOSOResult::Ok);
    EXPECT_EQ(dynamic_cast<TPOSORsReportZ&>(*z).reportZId, "11");
    response->SetInfoFulAfterFileName(File("after.copy", "F\r\n42\r\n10\r\n"));
    // Now the document count moves and the Z-report count does not. The step from 41 to 42 must
    // not help, and the message shows the Z-report counts, 10-10.
    z = Read(fm, *response, TPOSOOperationType::ReportZ);
    EXPECT_EQ(z->result, TPOSOResult::DeviceError);
    EXPECT_EQ(z->deviceMessage, "neznáma chyba pri spracovaní požiadavky (10-10)");
}

// The eFT4000 is judged by a single copy of the info file read again after the document, not by
// comparing two counts. Its lines are the state, two lines about the document and a closing line;
// a leading line that starts with FM5 is skipped first.
TEST_F(Responses, EFT4000DocumentsJudgedByTheSecondInfoCopy)
{
    struct Case {
        const char* what;
        const char* copy;
        TPOSOResult result;
        std::string billId;
        std::string message;
    };
    // The bill id is the line after the state, or the one after that when the first says OFFLINE.
    // NONE in both means no document, and the message then gives the state code, with its text if
    // the code is known, so 7 stands alone. In the last case skipping the FM5 line leaves three
    // lines, one too few, and the copy counts as absent.
    const Case cases[] = {
        {"eKasa id", "0\r\nO-7A1B\r\nOKP-1\r\nABCDEF00010\r\n", TPOSOResult::Ok, "O-7A1B", ""},
        {"offline after the FM5 line", "FM5 2.1\r\n0\r\nOFFLINE\r\nA1B2-C3D4\r\nABCDEF00010\r\n", TPOSOResult::Ok,
         "A1B2-C3D4", ""},
        {"no document", "-101\r\nNONE\r\nNONE\r\n17\r\n", TPOSOResult::DeviceError, "",
         "chyba stavu dokladu (-101 DIČ v dátovej správe sa nezhoduje s DIČ z certifikátu.)"},
        {"no document, unknown state", "7\r\nNONE\r\nNONE\r\n17\r\n", TPOSOResult::DeviceError, "",
         "chyba stavu dokladu (7)"},
        {"too short", "FM5\r\n0\r\nUID\r\nOKP\r\n", TPOSOResult::DeviceError, "",
         "chýba info.ful súbor z času po spracovaní požiadavky"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first answer does not begin with a number, and the good cases still pass: for this
        // family the document is judged by the second copy.
        auto response = FileResponse<TPOSSeFT4000Response>(File("info.copy", "FM5 answer\r\n"));
        response->SetInfoFileAgainName(File("again.copy", c.copy));
        for (auto kind : {TPOSOOperationType::Sale, TPOSOOperationType::Payment, TPOSOOperationType::CashIn}) {
            auto result = Read(eft, *response, kind);
            EXPECT_EQ(result->result, c.result);
            EXPECT_EQ(result->deviceMessage, c.message);
            // The pointer casts give null for a result of another type, so one loop can serve all
            // three kinds and check just the fields a result has.
            if (auto* sale = dynamic_cast<TPOSORsSale*>(result.get())) {
                EXPECT_EQ(sale->billId, c.billId);
                EXPECT_EQ(sale->reportZId, "");
            }
            if (auto* cash = dynamic_cast<TPOSORsCashIn*>(result.get())) {
                EXPECT_EQ(cash->billId, c.billId);
            }
        }
    }
    // Without the second copy nothing shows the document: the Z report as well.
    auto response = FileResponse<TPOSSeFT4000Response>(File("info.copy", "0"));
    for (auto kind : {TPOSOOperationType::Sale, TPOSOOperationType::ReportZ})
        EXPECT_EQ(Read(eft, *response, kind)->result, TPOSOResult::DeviceError);
    // There are enough lines this time, but the state "x" is neither a number nor an FM5 line.
    // That is thrown as an error of the exchange and not turned into a DeviceError.
    response->SetInfoFileAgainName(File("again.copy", "x\r\nU\r\nO\r\n1\r\n"));
    EXPECT_THROW(Read(eft, *response, TPOSOOperationType::Sale), std::invalid_argument);
}

// --- on the line to the simulated printer ---

namespace {

// Used both for linking the simulator and for the instance's comPort; the two must agree or the
// driver would not reach the printer.
constexpr int Port = 5;

// Adds a simulated printer behind a port in the temporary directory. A test scripts the printer's
// replies, lets the driver build a request, runs it through an instance and then reads the
// response as the file tests do.
class OnTheLine : public Responses {
protected:
    OnTheLine()
    {
        // The base class is complete at this point, so Tmp() can be used. The printer is also
        // destroyed before the directory that holds its port link.
        printer.LinkAsPort(Tmp() + "/ports", Port);
        // A default reply answers the status command however often it is asked, so tests need not
        // know how many times a talk does that.
        printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(1)});
    }
    template <class Instance>
    Instance& AddInstance()
    {
        // The configuration owns the instance, so the returned reference is good as long as cfg
        // keeps it. The cast back is right because the object added is of exactly this type.
        auto* instance = static_cast<Instance*>(cfg.hwInstances().Add(std::make_unique<Instance>(&cfg)));
        // Defaults come first, since the settings below have to replace them.
        instance->SetDefaults();
        instance->SetId("PRN");
        instance->commMode = FT4000CommMode::comPort;
        instance->comPort = Port;
        instance->comPortRsWait = instancetest::UnhurriedAnswerWaitMs;
        return *instance;
    }
    static std::unique_ptr<TPOSOSale> Sale()
    {
        auto sale = std::make_unique<TPOSOSale>();
        auto item = std::make_unique<TPOSOSaleItem>();
        item->description.mainLine = "Chlieb";
        item->price = Currency::fromRaw(12000);
        // With a quantity of one the unit price equals the line price, and the payment below
        // covers the same 12000, so the sale balances.
        item->unitPrice = item->price;
        item->quantity = Currency::fromInt(1);
        item->vatLevel = 1;
        sale->items.Add(std::move(item));
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->amount = Currency::fromRaw(12000);
        sale->payments.Add(std::move(payment));
        return sale;
    }
    TFT4000PrinterSim printer;
};

}  // namespace

// Runs a whole sale over the line. The talk asks for the info file before and after the document,
// and the queued replies are used in that order: 41, then 42. The bill number is therefore 42, and
// the Z-report number is the count 10 plus one.
TEST_F(OnTheLine, FM4000SaleCountedByThePrinterGivesBillAndZReportNumbers)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>();
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "10"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "42", "10"})});
    TPOSSFM4000Request request(Tmp());
    request.SetCommMode(FT4000CommMode::comPort);
    // The sale is a temporary that ends with this statement, so the request must already hold
    // whatever Execute will send.
    fm.BuildFor(request, *Sale(), nullptr, &instance);
    auto response = instance.Execute(request, true);
    ASSERT_NE(response, nullptr);
    auto result = Read(fm, static_cast<TPOSSFM4000Response&>(*response), TPOSOOperationType::Sale);
    auto& sale = dynamic_cast<TPOSORsSale&>(*result);
    EXPECT_EQ(sale.result, TPOSOResult::Ok) << sale.deviceMessage;
    EXPECT_EQ(sale.billId, "42");
    EXPECT_EQ(sale.reportZId, "11");
    EXPECT_EQ(sale.id, request.Talk->Id);
    // The item text must have reached the printer; good counters alone would not prove that the
    // sale was sent.
    EXPECT_NE(printer.Received().find("Chlieb"), std::string::npos);
}

TEST_F(OnTheLine, FM4000SaleThePrinterDidNotCountIsADeviceError)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>();
    // A default reply and not a queued one, so both readings give 41 and the document seems never
    // to have been counted.
    printer.SetDefaultReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "10"})});
    TPOSSFM4000Request request(Tmp());
    request.SetCommMode(FT4000CommMode::comPort);
    fm.BuildFor(request, *Sale(), nullptr, &instance);
    auto response = instance.Execute(request, true);
    ASSERT_NE(response, nullptr);
    auto result = Read(fm, static_cast<TPOSSFM4000Response&>(*response), TPOSOOperationType::Sale);
    EXPECT_EQ(result->result, TPOSOResult::DeviceError);
    // On the line the count check fails the talk's last command, the second info-file reading,
    // ninth of nine. The two counts appear in that command's text and not in the message used for
    // file copies.
    EXPECT_EQ(result->deviceMessage, "FT4000Talk(1/1):POSSSale=error; "
                                     "FT4000Command(9/9):FileInfoI=error(None; PreObjectNo= 41, PostObjectNo= 41)");
    // No bill number is given for a failed talk, unlike in file mode, where it is read from the
    // answer even then.
    EXPECT_EQ(dynamic_cast<TPOSORsSale&>(*result).billId, "");
}

// The document count stays at 41 and the Z-report count goes from 10 to 11, which is what a Z
// report is judged by. The reported number is the count after it, 11.
TEST_F(OnTheLine, FM4000ZReportCountsZReports)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>();
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "10"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "11"})});
    TPOSSFM4000Request request(Tmp());
    request.SetCommMode(FT4000CommMode::comPort);
    fm.BuildFor(request, TPOSOReportZ(), nullptr, &instance);
    auto response = instance.Execute(request, true);
    ASSERT_NE(response, nullptr);
    auto result = Read(fm, static_cast<TPOSSFM4000Response&>(*response), TPOSOOperationType::ReportZ);
    EXPECT_EQ(result->result, TPOSOResult::Ok) << result->deviceMessage;
    EXPECT_EQ(dynamic_cast<TPOSORsReportZ&>(*result).reportZId, "11");
}

TEST_F(OnTheLine, EFT4000SaleGivesTheEKasaDocumentId)
{
    auto& instance = AddInstance<TLumoeFT4000HwInstance>();
    // Replaces the FT4000 status set by the fixture, because this instance talks to the other
    // family; it has to be in place before Execute.
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x06', 1)});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand,
                       {TFT4000PrinterSim::InfoFileAnswer(17, {"0", "O-1", "OKP-1", "ABCDEF00009"})});
    // The second reply carries a different document id from the first, so the check on O-E5F6
    // proves that the id is taken from the reading after the sale.
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand,
                       {TFT4000PrinterSim::InfoFileAnswer(17, {"0", "O-E5F6", "OKP-2", "ABCDEF00010"})});
    TPOSSeFT4000Request request(Tmp());
    request.SetCommMode(FT4000CommMode::comPort);
    eft.BuildFor(request, *Sale(), nullptr, &instance);
    auto response = instance.Execute(request, true);
    ASSERT_NE(response, nullptr);
    auto result = Read(eft, static_cast<TPOSSeFT4000Response&>(*response), TPOSOOperationType::Sale);
    auto& sale = dynamic_cast<TPOSORsSale&>(*result);
    EXPECT_EQ(sale.result, TPOSOResult::Ok) << sale.deviceMessage;
    EXPECT_EQ(sale.billId, "O-E5F6");
    // The eFT4000 gives no Z-report number with a sale, so the field stays empty here as it does
    // with files.
    EXPECT_EQ(sale.reportZId, "");
}
