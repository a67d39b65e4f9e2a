// What the FM4000 and eFT4000 drivers send: the request file for the
// vendor's program and the talk for the serial line, byte for byte, for
// every operation kind, the documents with their tender lines and notes,
// and the texts of the eKasa additions.
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "framework/LumoCfg.h"
#include "library/PREVDtTm.h"
#include "../../library/CommaLocale.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using ft4000drv::CRLF;

namespace {

// Kept as a string of its own because a hex escape takes in the hex digits after it: "\x1Bb" would
// be read as one escape, while ESC + "b" is two bytes. Where a literal must hold the byte itself,
// it is split right after it for the same reason.
const std::string ESC = "\x1B";
const std::string Cash1250 = "Hotovos\x9D";  // "Hotovosť" as the printer reads it
// The width of the description column on an FM4000 line: "Chlieb" gets 16 blanks and "Tovar" 17, a
// longer name is cut to 22 letters, and the line of the total has the whole column blank.
const std::string Blanks22(22, ' ');

// The raw value counts ten-thousandths, so 1.20 becomes 12000. The half added away from zero makes
// the truncating cast round to the nearest: -0.20 gives -2000.5 and then -2000. Without it, a
// product a hair below the whole number would lose one unit.
Currency Money(double value)
{
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

using testfiles::ReadFile;

// Joins what the talk's items would send, in their order. Nothing is exchanged with a device, so a
// talk can be compared as bytes as soon as it is built.
template <class F>
std::string Wire(const devstack::TTalk<F>& talk)
{
    std::string out;
    for (int i = 0; i < talk.Count(); ++i)
        out += talk.Items(i).GetSentText();
    return out;
}

// The order of the commands by name. It complements Wire: neighbouring texts run together in the
// bytes, while here a missing, doubled or swapped item shows.
template <class F>
std::string Names(const devstack::TTalk<F>& talk)
{
    std::string out;
    for (int i = 0; i < talk.Count(); ++i)
        out += (i ? "," : "") + talk.Items(i).GetTalkName();
    return out;
}

// One driver with its instance; requests are built as the engine builds them.
template <class Driver, class Instance, class Request>
struct TPrinter {
    // The configuration takes ownership of the new instance and the printer keeps a plain pointer
    // to it, so the configuration must outlive the printer. Both printers of the fixture add an
    // instance with the id "PRN" to the same configuration; Build passes its instance by pointer,
    // so the equal ids do not matter there.
    explicit TPrinter(TLumoCfg& cfg) : driver(&cfg)
    {
        instance = static_cast<Instance*>(cfg.hwInstances().Add(std::make_unique<Instance>(&cfg)));
        instance->SetDefaults();
        instance->SetId("PRN");
    }
    std::unique_ptr<Request> Build(const TPOSORequest& operation, TFT4000CommMode mode, const std::string& tmp)
    {
        auto request = std::make_unique<Request>(tmp);
        // The mode has to be set before the driver builds, as it decides whether the operation
        // ends up as a request file in the folder or as a talk in memory.
        request->SetCommMode(mode);
        driver.BuildFor(*request, operation, nullptr, instance);
        return request;
    }
    Driver driver;
    // Not owned; it lives in the configuration given to the constructor. Tests change its settings
    // directly before they build a request.
    Instance* instance = nullptr;
};
using TFM4000 = TPrinter<TLumoFM4000SupportedHw, TLumoFM4000HwInstance, TPOSSFM4000Request>;
using TEFT4000 = TPrinter<TLumoeFT4000SupportedHw, TLumoeFT4000HwInstance, TPOSSeFT4000Request>;

class Requests : public testing::Test {
protected:
    std::string Tmp() const { return dir.path().toStdString(); }

    // The request file's bytes of an operation, and the talk of the same operation.
    template <class P>
    std::string FileText(P& printer, const TPOSORequest& operation)
    {
        // The file is read while the request object still exists, and its bytes are returned as a
        // copy.
        auto request = printer.Build(operation, FT4000CommMode::file, Tmp());
        return ReadFile(request->FileName);
    }

    // The order of these members matters: the configuration's paths are made from the folder, and
    // both printers register in the configuration. Members are built from top to bottom and
    // destroyed in reverse, so moving one up would use something not yet constructed.
    QTemporaryDir dir;
    TLumoCfg cfg{TVersionCtrl("3.0.0.0"), Tmp() + "/in", Tmp() + "/out", Tmp(), Tmp() + "/archive"};
    TFM4000 fm{cfg};
    TEFT4000 eft{cfg};
};

// Type 1 asks for the detailed report and 0 for the summary. The arguments of the day number are
// day, month, year, so the range reaches the printer as 20240301 to 20240331.
std::unique_ptr<TPOSORequest> ReportIDate(std::uint8_t type)
{
    auto op = std::make_unique<TPOSOReportIDate>();
    op->reportType = type;
    op->dateFrom = EncodeDayNumber(1, 3, 2024);
    op->dateTo = EncodeDayNumber(31, 3, 2024);
    return op;
}

// Uses the same meaning of the type as the report by dates, but other command letters: 0 gives
// "XS" and 1 gives "XP", where the dates have "XD" and "Xd".
std::unique_ptr<TPOSORequest> ReportINumber(std::uint8_t type)
{
    auto op = std::make_unique<TPOSOReportINumber>();
    op->reportType = type;
    op->numberFrom = 5;
    op->numberTo = 12;
    return op;
}

std::unique_ptr<TPOSORequest> Display(std::vector<std::string> lines)
{
    auto op = std::make_unique<TPOSODisplayText>();
    op->lines = std::move(lines);
    return op;
}

// Both ids are texts, so a caller can pass a leading zero, an empty id or one that is no number;
// the driver has to turn them into numbers itself.
std::unique_ptr<TPOSORequest> BillCopy(const std::string& z, const std::string& bill)
{
    auto op = std::make_unique<TPOSOBillCopy>();
    op->reportZId = z;
    op->billId = bill;
    op->billType = 2;
    return op;
}

std::unique_ptr<TPOSORequest> ReportZCopy(const std::string& z)
{
    auto op = std::make_unique<TPOSOReportZCopy>();
    op->reportZId = z;
    return op;
}

// One operation with what it must become in each mode. The operation is given as a function so
// that each row makes its own object when its turn comes.
struct PlainCase {
    const char* what;
    std::function<std::unique_ptr<TPOSORequest>()> make;
    std::string file;       // request file of both printers
    const char* talkName;   // serial talk of both printers
    std::string wire;       // the talk's bytes
};

}  // namespace

TEST_F(Requests, EveryPlainOperationKindAsFileAndAsTalkOnBothPrinters)
{
    // The two texts of a row can differ: the file of a ping ends with CRLF and its talk does not,
    // and the Z report's talk has a status request on each side. Of three display lines just the
    // first is sent, and control bytes in it turn into blanks. Bill copy "0112" loses its leading
    // zero, while the Z report number 112 is filled up with zeros to eleven digits.
    const PlainCase cases[] = {
        {"ping", [] { return std::make_unique<TPOSOPing>(); }, ESC + "!I\r\n", "POSSPing", ESC + "!I"},
        {"getInfo", [] { return std::make_unique<TPOSOGetInfo>(); }, ESC + "!I\r\n", "POSSGetInfo", ESC + "!I"},
        {"X report", [] { return std::make_unique<TPOSOReportX>(); }, ESC + "x", "ReportX", ESC + "x"},
        {"Z report", [] { return std::make_unique<TPOSOReportZ>(); }, ESC + "d", "ReportZ",
         ESC + "I" + ESC + "d" + ESC + "I"},
        {"dates in detail", [] { return ReportIDate(1); }, ESC + "Xd20240301\r20240331\r", "ReportIDate",
         ESC + "Xd20240301\r20240331\r"},
        {"dates in summary", [] { return ReportIDate(0); }, ESC + "XD20240301\r20240331\r", "ReportIDate",
         ESC + "XD20240301\r20240331\r"},
        {"numbers in summary", [] { return ReportINumber(0); }, ESC + "XS5\r12\r", "ReportINumber",
         ESC + "XS5\r12\r"},
        {"numbers in detail", [] { return ReportINumber(1); }, ESC + "XP5\r12\r", "ReportINumber",
         ESC + "XP5\r12\r"},
        {"display without lines", [] { return Display({}); }, ESC + ">\x03", "DisplayText", ESC + ">"},
        {"display of three lines", [] { return Display({"Dobry den", "riadok 2", "riadok 3"}); },
         ESC + ">Dobry den\x03", "DisplayText", ESC + ">Dobry den\x03"},
        {"display line with control bytes", [] { return Display({"A\x1B" "B\rC"}); }, ESC + ">A B C\x03",
         "DisplayText", ESC + ">A B C\x03"},
        {"drawer", [] { return std::make_unique<TPOSOOpenDrawer>(); }, ESC + "o", "POSSOpenDrawer", ESC + "o"},
        {"last copy", [] { return std::make_unique<TPOSOLastBillCopy>(); }, ESC + "c", "POSSLastBillCopy",
         ESC + "c"},
        {"bill copy", [] { return BillCopy("0112", "15"); }, ESC + "Cb112\r15\r", "POSSBillCopy",
         ESC + "Cb112\r15\r"},
        {"Z report copy", [] { return ReportZCopy("112"); }, ESC + "CD00000000112\r", "POSSReportZCopy",
         ESC + "CD00000000112\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto op = c.make();
        EXPECT_EQ(FileText(fm, *op), c.file);
        EXPECT_EQ(FileText(eft, *op), c.file);

        auto fmRequest = fm.Build(*op, FT4000CommMode::comPort, Tmp());
        // Stops the test here on a missing talk, since the next lines dereference it.
        ASSERT_NE(fmRequest->Talk, nullptr);
        EXPECT_EQ(fmRequest->Talk->Name, c.talkName);
        EXPECT_EQ(Wire(*fmRequest->Talk), c.wire);
        // The serial request still carries the name of a request file that was never written.
        EXPECT_FALSE(fmRequest->FileName.empty());
        EXPECT_FALSE(fs::exists(fmRequest->FileName));

        auto eftRequest = eft.Build(*op, FT4000CommMode::comPort, Tmp());
        ASSERT_NE(eftRequest->Talk, nullptr);
        EXPECT_EQ(eftRequest->Talk->Name, c.talkName);
        EXPECT_EQ(Wire(*eftRequest->Talk), c.wire);
    }
}

TEST_F(Requests, StatusAndDocumentKindsMarkTheRequestForTheFileExchange)
{
    struct Case {
        TPOSOOperationType kind;
        // Status is expected for the two kinds that ask about the printer's state, document for
        // the Z report and the cash in. The X report and the drawer are neither, although the X
        // report prints too.
        bool status, fmDocument, eftDocument;
    };
    const Case cases[] = {
        {TPOSOOperationType::Ping, true, false, false},      {TPOSOOperationType::GetInfo, true, false, false},
        {TPOSOOperationType::ReportX, false, false, false},  {TPOSOOperationType::ReportZ, false, true, true},
        {TPOSOOperationType::CashIn, false, true, true},     {TPOSOOperationType::OpenDrawer, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        std::unique_ptr<TPOSORequest> op;
        // The drawer is built by the default branch. A new row in the table needs its own case
        // here, or it would be tested with a drawer request under another kind's name.
        switch (c.kind) {
        case TPOSOOperationType::Ping: op = std::make_unique<TPOSOPing>(); break;
        case TPOSOOperationType::GetInfo: op = std::make_unique<TPOSOGetInfo>(); break;
        case TPOSOOperationType::ReportX: op = std::make_unique<TPOSOReportX>(); break;
        case TPOSOOperationType::ReportZ: op = std::make_unique<TPOSOReportZ>(); break;
        case TPOSOOperationType::CashIn: op = std::make_unique<TPOSOCashIn>(); break;
        default: op = std::make_unique<TPOSOOpenDrawer>(); break;
        }
        auto fmRequest = fm.Build(*op, FT4000CommMode::file, Tmp());
        auto eftRequest = eft.Build(*op, FT4000CommMode::file, Tmp());
        // The status mark is compared on the FM4000 request; for the eFT4000 the test looks at the
        // document mark.
        EXPECT_EQ(fmRequest->StatusFileAnswer, c.status);
        EXPECT_EQ(fmRequest->DocumentKind, c.fmDocument);
        EXPECT_EQ(eftRequest->DocumentKind, c.eftDocument);
    }
}

TEST_F(Requests, ZReportTalkChecksTheCounterBeforeAndAfter)
{
    TPOSOReportZ op;
    auto request = fm.Build(op, FT4000CommMode::comPort, Tmp());
    const auto& talk = *request->Talk;
    EXPECT_EQ(Names(talk), "FileInfoI,ReportZ,FileInfoI");
    // The checks are pointers to items of the talk itself, not copies. The first item is the state
    // before the report and the third the state after it.
    EXPECT_EQ(talk.PreCheckCommandTalk, &talk.Items(0));
    EXPECT_EQ(talk.PostCheckCommandTalk, &talk.Items(2));
    for (int i : {0, 2}) {
        // Both status items carry data that points back to the whole talk, so whoever handles the
        // answer of one item can reach the other commands. The cast gives null if the item holds
        // data of another type.
        auto* carrier = dynamic_cast<TFT4000DokladLikeCheckInfoCarrier*>(talk.Items(i).Data.get());
        ASSERT_NE(carrier, nullptr);
        EXPECT_EQ(carrier->Talk, &talk);
    }
}

TEST_F(Requests, CopyNumbersThatAreNoWholeNumbersRefuseTheRequest)
{
    // Three ways to fail: a letter among the digits, an empty id, and 99999999999, whose eleven
    // digits would fit the places of the Z report copy but whose value is beyond 32 bits. The
    // refusal is an exception, so no request with a wrong number comes out.
    const std::function<std::unique_ptr<TPOSORequest>()> cases[] = {
        [] { return BillCopy("12a", "1"); }, [] { return BillCopy("1", ""); },
        [] { return ReportZCopy("99999999999"); }};
    for (const auto& make : cases)
        EXPECT_THROW(fm.Build(*make(), FT4000CommMode::file, Tmp()), std::invalid_argument);
}

TEST_F(Requests, LocationOfTheRegisterOnlyOnTheEFT4000)
{
    TPOSORegisterLocation gps;
    // The first number is sent as "^GX" and the second as "^GY".
    gps.address.gps = {17.1L, 48.15L, true};
    gps.address.city = "Bratislava";  // GPS wins over the address
    auto fmRequest = fm.Build(gps, FT4000CommMode::file, Tmp());
    // The FM4000 has no such command: its driver leaves the request empty in both modes instead of
    // throwing.
    EXPECT_TRUE(fmRequest->IsEmpty());
    auto fmCom = fm.Build(gps, FT4000CommMode::comPort, Tmp());
    EXPECT_TRUE(fmCom->IsEmpty());

    const std::string gpsText = CRLF + "^GX17.1^k" + CRLF + "^GY48.15^k" + CRLF;
    // In the file the location stands between ESC "G" and ESC "e", and a status request follows it
    // in the same file.
    EXPECT_EQ(FileText(eft, gps), ESC + "G" + gpsText + ESC + "e" + ESC + "I");
    auto com = eft.Build(gps, FT4000CommMode::comPort, Tmp());
    ASSERT_NE(com->Talk, nullptr);
    EXPECT_EQ(com->Talk->Name, "POSSRegisterLocation");
    // On the serial line the text and its kind letter are separate fields of the first command's
    // request data, so they are compared there and not in the sent bytes.
    auto* rq = dynamic_cast<TEFT4000RegisterLocationCommandRqData*>(&com->Talk->Items(0).Command()->RqData());
    ASSERT_NE(rq, nullptr);
    EXPECT_EQ(rq->AddressExpression, gpsText);
    EXPECT_EQ(rq->LocationKind, 'G');

    struct Case {
        const char* what;
        TPOSORegisterLocation location;
        std::string text;
        char kind;
    };
    // The "^" in the street would start a new mark inside the field, so it must come out as a
    // blank. Building number and name stay unset to show that their fields are still written,
    // empty, between "^AB" or "^AN" and "^k".
    TPOSORegisterLocation address;
    address.address.city = "Nitra";
    address.address.street.name = "Hlavná^1";
    address.address.postalCode = "94901";
    // A name alone does not make this an address: the free text is chosen, the kind is 'O' and the
    // name is left out.
    TPOSORegisterLocation other;
    other.misc = "stánok pri vchode";
    other.address.name = "not sent";
    std::string text;
    char kind = 0;
    TLumoeFT4000SupportedHw::BuildLocationText(address, LumoCodePage::CP1250, text, kind);
    EXPECT_EQ(kind, 'A');
    EXPECT_EQ(text, CRLF + "^AMNitra^k" + CRLF + "^AB^k" + CRLF + "^AP94901^k" + CRLF + "^AN^k" + CRLF +
                        "^ASHlavn\xE1 1^k");
    // The same two variables are passed again, so the comparison also shows that the call replaces
    // the earlier text and does not append to it.
    TLumoeFT4000SupportedHw::BuildLocationText(other, LumoCodePage::CP1250, text, kind);
    EXPECT_EQ(kind, 'O');
    EXPECT_EQ(text, CRLF + "^Ost\xE1nok pri vchode^k");
}

// --- documents ---

namespace {

// Adds one piece whose unit price equals its price; a test that needs another quantity, unit or
// note changes the returned item. The reference points to the item held by the sale and is good as
// long as the sale keeps it.
TPOSOSaleItem& AddItem(TPOSOSale& sale, const std::string& mainLine, double price, std::uint8_t vat,
                       TPOSOItemKind kind = TPOSOItemKind::Sale)
{
    auto item = std::make_unique<TPOSOSaleItem>();
    item->description.mainLine = mainLine;
    item->price = Money(price);
    item->unitPrice = Money(price);
    item->quantity = Currency::fromInt(1);
    item->vatLevel = vat;
    item->kind = kind;
    return *sale.items.Add(std::move(item));
}

// Tender ids count from 0 while the printer's tender commands count from 1: id 0 is cash and is
// sent as "P1", id 1 is the card and is sent as "P2".
void AddPayment(TPOSOSalePayments& payments, double amount, std::uint8_t id)
{
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->amount = Money(amount);
    payment->paymentId = id;
    payments.Add(std::move(payment));
}

}  // namespace

TEST_F(Requests, FM4000SaleOfOneItemPaidInCash)
{
    TPOSOSale sale;
    AddItem(sale, "Chlieb", 1.20, 1);
    AddPayment(sale.payments, 1.20, 0);
    // The amount of the item is right-aligned to 10 places and the total to 13. In the file each
    // amount is followed by the name of the cash tender.
    EXPECT_EQ(FileText(fm, sale), ESC + "b" + "Chlieb" + std::string(16, ' ') + ESC + "1" + "      1.20 " + Cash1250 +
                                      CRLF + ESC + "k" + Blanks22 + "         1.20 " + Cash1250 + CRLF + ESC + "P1" +
                                      "1.20 " + Cash1250 + CRLF + ESC + "e");

    auto request = fm.Build(sale, FT4000CommMode::comPort, Tmp());
    const auto& talk = *request->Talk;
    EXPECT_EQ(talk.Name, "POSSSale");
    EXPECT_EQ(Names(talk), "FileInfoI,ZaciatokPokladnicnehoDokladu,NefiskalnaTlac,SumaPolozky1,NefiskalnaTlac,"
                           "KonecnaSuma,UhradaPlatidlom1,KoniecPokladnicnehoDokladu,FileInfoI");
    // The serial text is not the file's text between two status requests: after the item and the
    // total there is just a blank where the file has the tender's name. The tender line has the
    // name in both.
    EXPECT_EQ(Wire(talk), ESC + "I" + ESC + "b" + "Chlieb" + std::string(16, ' ') + ESC + "1" + "      1.20" + " " +
                              CRLF + ESC + "k" + Blanks22 + "         1.20" + " " + CRLF + ESC + "P1" + "1.20" + " " +
                              Cash1250 + CRLF + ESC + "e" + ESC + "I");
    EXPECT_EQ(talk.PreCheckCommandTalk, &talk.Items(0));
    // Index 8 is the last of the nine items, so the state is read once the document is closed.
    EXPECT_EQ(talk.PostCheckCommandTalk, &talk.Items(8));
}

TEST_F(Requests, FM4000ItemLinesByKindWithSignsRoundingAndTotals)
{
    // Item prices are rounded to steps of 0.05, up from a remainder of 0.025. So 1.03 leaves 0.03
    // above 1.00 and becomes 1.05, while 1.02 leaves 0.02 and becomes 1.00. The other rows are
    // whole steps and stay as they are.
    fm.instance->itemRound.minimal = Money(0.05);
    fm.instance->itemRound.upBorder = Money(0.025);
    fm.instance->itemRound.upBorderIncl = true;
    struct Case {
        const char* what;
        double price;
        std::uint8_t vat;
        TPOSOItemKind kind;
        std::string line;  // code and amount text
        std::string total;
    };
    // Prices are given without a sign and the kind puts the minus on the line. The letter after
    // the VAT level tells the kind: A for a refund, B for a discount, C for empty packages.
    const Case cases[] = {
        {"refund", 1.20, 4, TPOSOItemKind::Refund, ESC + "4A     -1.20", "-1.20"},
        {"discount", 0.20, 4, TPOSOItemKind::Discount, ESC + "4B     -0.20", "-0.20"},
        {"empty packages", 0.15, 5, TPOSOItemKind::EmptyPackagesRefund, ESC + "5C     -0.15", "-0.15"},
        {"rounded up", 1.03, 1, TPOSOItemKind::Sale, ESC + "1      1.05", "1.05"},
        {"rounded down", 1.02, 1, TPOSOItemKind::Sale, ESC + "1      1.00", "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPOSOSale sale;
        AddItem(sale, "Tovar", c.price, c.vat, c.kind);
        const std::string text = FileText(fm, sale);
        EXPECT_NE(text.find("Tovar" + std::string(17, ' ') + c.line + " " + Cash1250 + CRLF), std::string::npos)
            << text;
        // The total is made from the rounded and signed line, not from the price given: the item
        // of 1.03 must give a total of 1.05.
        EXPECT_NE(text.find(ESC + "k" + Blanks22 + ft4000drv::PadLeft(c.total, 13)), std::string::npos) << text;
    }
}

TEST_F(Requests, FM4000DocumentFrameWithTitleHeaderFooterNotesClockAndDrawer)
{
    fm.instance->SystemTimeToInternalClockAfterReceipt = true;
    fm.instance->openDrawerAfterReceipt = true;
    // Ten places are narrow enough to show both treatments: the title is wrapped at its blank into
    // "Predaj" and "tovaru ", and the note, in mode 1, is cut to "Poznamka k". Mode 0 drops the
    // item's note altogether.
    fm.instance->nonFiscalLineLength = 10;
    fm.instance->notePrintMode = 1;
    fm.instance->itemNotePrintMode = 0;
    TPOSOSale sale;
    sale.title = "Predaj tovaru\x1B";
    sale.description.headerLines = {"HLAVICKA"};
    sale.description.footerLines = {"PATA"};
    sale.notes = {"Poznamka ktora je dlha", "\x1Bx"};
    auto& item = AddItem(sale, "Mlieko s velmi dlhym nazvom", 0.99, 2);
    item.description.preLines = {"pred"};
    item.description.postLines = {"po"};
    item.notes = {"skryta"};
    AddPayment(sale.payments, 5.00, 0);

    const std::string text = FileText(fm, sale);
    // The clock request holds the time of building, which the test cannot know. Its 27 bytes are
    // cut out from before the two bytes of the drawer command, and just the constant first 8 are
    // compared.
    const std::string clock = text.substr(text.size() - 2 - 27, 27);
    EXPECT_EQ(clock.substr(0, 8), ESC + "t111117");
    EXPECT_EQ(text.substr(text.size() - 2), ESC + "o");
    const std::string body = ESC + "b" + "Predaj" + CRLF + "tovaru " + CRLF + "HLAVICKA" + CRLF + "pred" + CRLF +
                             "Mlieko s velmi dlhym n" + ESC + "2" + "      0.99 " + Cash1250 + CRLF + "po" + CRLF +
                             "PATA" + CRLF + ESC + "k" + Blanks22 + "         0.99 " + Cash1250 + CRLF + ESC + "P1" +
                             "5.00 " + Cash1250 + CRLF + ESC + "P1" + "-4.01 " + Cash1250 + CRLF + "Poznamka k" +
                             CRLF + " x" + CRLF + ESC + "e";
    EXPECT_EQ(text.substr(0, body.size()), body);
    // Closes the gap left by the clock: document, clock and drawer command must make up the whole
    // file, with nothing between them.
    EXPECT_EQ(text.size(), body.size() + 27 + 2);

    // A sale opens the drawer before its last state check, a cash document after it.
    auto request = fm.Build(sale, FT4000CommMode::comPort, Tmp());
    const std::string names = Names(*request->Talk);
    // 101 is the length of the expected ending, which is the same for both orders as they hold the
    // same four names. If a name changes, this number has to change with it.
    EXPECT_EQ(names.substr(names.size() - 101),
              "KoniecPokladnicnehoDokladu,NastavenieDatumuACasuVnutornehoCasovaca,OtvoreniePenaznejZasuvky,FileInfoI");
    TPOSOCashIn cashIn;
    AddPayment(cashIn.payments, 10, 0);
    auto cash = fm.Build(cashIn, FT4000CommMode::comPort, Tmp());
    const std::string cashNames = Names(*cash->Talk);
    EXPECT_EQ(cashNames.substr(cashNames.size() - 101),
              "KoniecPokladnicnehoDokladu,NastavenieDatumuACasuVnutornehoCasovaca,FileInfoI,OtvoreniePenaznejZasuvky");
    // With the drawer command at the end, the check after the document is the last item but one.
    EXPECT_EQ(cash->Talk->PostCheckCommandTalk, &cash->Talk->Items(cash->Talk->Count() - 2));
}

TEST_F(Requests, ClockTextEncodesEachDigitBehindItsMark)
{
    // After "t" and five ones come pairs of a mark and a digit, in the order day, month, two-digit
    // year, hour, minute. For 29.11.2016 18:32 they are 7-2 6-9, 9-1 8-1, ;-1 :-6, 5-1 4-8, 3-3
    // 2-2. The second date shows that one-digit values get a leading zero: day 5 is 7-0 6-5.
    EXPECT_EQ(ft4000drv::ClockText(QDateTime(QDate(2016, 11, 29), QTime(18, 32))), ESC + "t1111172699181;1:651483322");
    EXPECT_EQ(ft4000drv::ClockText(QDateTime(QDate(2009, 1, 5), QTime(7, 4))), ESC + "t1111170659081;0:950473024");
    // The serial clock command is the same request ended by CR.
    auto command = TLumoFM4000SupportedHw::CreateClockCommand(QDateTime(QDate(2016, 11, 29), QTime(18, 32, 59)));
    // The 59 seconds leave no trace: the text is that of 18:32.
    EXPECT_EQ(command->GetRequestText(), ESC + "t1111172699181;1:651483322\r");
}

TEST_F(Requests, FM4000InvoicePaymentAndItsRefund)
{
    for (bool refund : {false, true}) {
        SCOPED_TRACE(refund);
        TPOSOPayment payment;
        auto item = std::make_unique<TPOSOPaymentItem>();
        item->amount = Money(120);
        item->isRefund = refund;
        payment.items.Add(std::move(item));
        const std::string total = refund ? "-120.00" : "120.00";
        const std::string text = FileText(fm, payment);
        // The refund's item line keeps the amount without a minus and is told apart by the code
        // "9A" in place of "0"; the sign appears in the totals and in the tender line. The total
        // is printed twice, to 13 places before the tender and to 10 after it. As the document has
        // no payments, the whole total is taken as cash.
        EXPECT_EQ(text, ESC + "B" + "\xDAhrada faktury" + std::string(8, ' ') + ESC + (refund ? "9A" : "0") +
                            "    120.00 " + Cash1250 + CRLF + ESC + "k" + Blanks22 + ft4000drv::PadLeft(total, 13) +
                            " " + Cash1250 + CRLF + ESC + "P1" + total + " " + Cash1250 + CRLF + ESC + "k" + Blanks22 +
                            ft4000drv::PadLeft(total, 10) + " " + Cash1250 + CRLF + ESC + "e");
        auto request = fm.Build(payment, FT4000CommMode::comPort, Tmp());
        EXPECT_EQ(request->Talk->Name, "POSSPayment");
        EXPECT_EQ(Names(*request->Talk),
                  std::string("FileInfoI,ZaciatokUhradyFaktury,NefiskalnaTlac,") +
                      (refund ? "SumaPolozky9A" : "SumaPolozky0") +
                      ",NefiskalnaTlac,KonecnaSuma,UhradaPlatidlom1,KonecnaSuma,KoniecPokladnicnehoDokladu,FileInfoI");
    }
}

TEST_F(Requests, TenderLinesOfOverpaidAndUnderpaidDocuments)
{
    struct Case {
        const char* what;
        double total;
        std::vector<std::pair<double, std::uint8_t>> payments;
        std::string lines;
    };
    auto line = [](const char* code, const char* amount, const std::string& name) {
        return ESC + "P" + code + amount + " " + name + CRLF;
    };
    const std::string card = "Platobn\xE1 karta";
    // The lines must add up to the total, and cash makes up the difference: 20 paid for 10 gives
    // 20.00 and -10.00, and 4 by card leaves 6.00 in cash, printed first because lines go by
    // tender number. An unknown tender 12 is dropped and its amount falls to cash. A refund
    // overpaid by 5 gets 5.00 back. A card payment of zero still has its line.
    const Case cases[] = {
        {"change", 10, {{20, 0}}, line("1", "20.00", Cash1250) + line("1", "-10.00", Cash1250)},
        {"card and cash", 10, {{4, 1}}, line("1", "6.00", Cash1250) + line("2", "4.00", card)},
        {"no payments", 10, {}, line("1", "10.00", Cash1250)},
        {"unknown tenders", 10, {{10, 12}}, line("1", "10.00", Cash1250)},
        {"refund in cash", -10, {{-10, 0}}, line("1", "-10.00", Cash1250)},
        {"refund unpaid", -10, {}, line("1", "-10.00", Cash1250)},
        {"refund overpaid", -10, {{-15, 0}}, line("1", "-15.00", Cash1250) + line("1", "5.00", Cash1250)},
        {"nothing", 0, {}, ""},
        {"zero card", 5, {{0, 1}}, line("1", "5.00", Cash1250) + line("2", "0.00", card)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPOSOSalePayments payments;
        for (const auto& [amount, id] : c.payments)
            AddPayment(payments, amount, id);
        // Without a talk set, the output object collects the file's text; with one, as below, the
        // same call adds commands to the talk.
        ft4000drv::TDocOut<FT4000Family> out;
        fm.driver.AddTenderLines(out, Money(c.total), payments, *fm.instance);
        EXPECT_EQ(out.file, c.lines);
    }
    // On the serial line the name follows the amount from the command's post text.
    TPOSOSalePayments payments;
    AddPayment(payments, 4, 1);
    TFT4000Talk talk;
    ft4000drv::TDocOut<FT4000Family> out;
    out.talk = &talk;
    fm.driver.AddTenderLines(out, Money(10), payments, *fm.instance);
    EXPECT_EQ(Wire(talk), ESC + "P16.00 " + Cash1250 + CRLF + ESC + "P24.00 " + card + CRLF);
}

TEST_F(Requests, CashDocumentsSkipEmptyAndUnknownTenders)
{
    // Unlike in a sale, the zero payment leaves no line, and the unknown tender is dropped without
    // its 5.00 going to cash. The amounts also stand without the tender's name.
    TPOSOCashIn cashIn;
    AddPayment(cashIn.payments, 100, 0);
    AddPayment(cashIn.payments, 0, 3);
    AddPayment(cashIn.payments, 5, 12);
    EXPECT_EQ(FileText(fm, cashIn), ESC + "V" + ESC + "P1100.00" + CRLF + ESC + "e");
    EXPECT_EQ(FileText(eft, cashIn), ESC + "V^t" + ESC + "P1100.00" + CRLF + ESC + "e");

    auto fmTalk = fm.Build(cashIn, FT4000CommMode::comPort, Tmp());
    EXPECT_EQ(fmTalk->Talk->Name, "POSSCashIn");
    EXPECT_EQ(Names(*fmTalk->Talk), "FileInfoI,VkladDoPokladne,UhradaPlatidlom1,KoniecPokladnicnehoDokladu,FileInfoI");
    EXPECT_EQ(Wire(*fmTalk->Talk), ESC + "I" + ESC + "V" + ESC + "P1100.00" + CRLF + ESC + "e" + ESC + "I");
    auto eftTalk = eft.Build(cashIn, FT4000CommMode::comPort, Tmp());
    // The eFT4000 has one item more than the FM4000: the receipt request, which is the "^t" after
    // the opening command in the file.
    EXPECT_EQ(Names(*eftTalk->Talk),
              "FileInfoI,VkladDoPokladne,BillReceiptRequest,UhradaPlatidlom1,KoniecPokladnicnehoDokladu,FileInfoI");

    // A cash out keeps the amounts as they are: no minus sign.
    TPOSOCashOut cashOut;
    AddPayment(cashOut.payments, 20, 0);
    EXPECT_EQ(FileText(fm, cashOut), ESC + "v" + ESC + "P120.00" + CRLF + ESC + "e");
    EXPECT_EQ(FileText(eft, cashOut), ESC + "v^t" + ESC + "P120.00" + CRLF + ESC + "e");
    EXPECT_EQ(fm.Build(cashOut, FT4000CommMode::comPort, Tmp())->Talk->Name, "POSSCashOut");
}

TEST_F(Requests, NoteLinesByPrintMode)
{
    const std::vector<std::string> notes = {std::string(50, 'n')};
    struct Case {
        TLumoItemTextPrintMode mode;
        std::string text;
    };
    // Mode 0 prints nothing, 1 the first line of a note and 2 the whole note. Fifty letters on a
    // line of 40 give 40, or 40 and 10.
    const Case cases[] = {{0, ""}, {1, std::string(40, 'n') + CRLF}, {2, std::string(40, 'n') + CRLF + std::string(10, 'n') + CRLF}};
    for (const auto& c : cases) {
        ft4000drv::TDocOut<FT4000Family> out;
        TLumoFM4000SupportedHw::AddNoteLines(notes, c.mode, out, 40, LumoCodePage::CP1250);
        EXPECT_EQ(out.file, c.text) << int(c.mode);
    }
    // On the UTF-8 page a note is cut and wrapped by letters, never inside one.
    std::string letters50;
    // Each of these letters takes two bytes in UTF-8, so a limit of 40 bytes would end the line
    // after 20 letters.
    for (int i = 0; i < 50; ++i)
        letters50 += "ď";
    std::string letters40, letters10;
    for (int i = 0; i < 40; ++i)
        letters40 += "ď";
    for (int i = 0; i < 10; ++i)
        letters10 += "ď";
    for (const auto& c : {Case{1, letters40 + CRLF}, Case{2, letters40 + CRLF + letters10 + CRLF}}) {
        ft4000drv::TDocOut<FT4000Family> out;
        TLumoFM4000SupportedHw::AddNoteLines({letters50}, c.mode, out, 40, LumoCodePage::UTF8);
        EXPECT_EQ(out.file, c.text) << int(c.mode);
    }
    // The eFT4000 wraps and cuts its notes four characters inside its line.
    eft.instance->notePrintMode = 2;
    eft.instance->fiscalLineLength = 40;
    TPOSOSale sale;
    sale.notes = {"slovo " + std::string(45, 'x')};
    const std::string text = FileText(eft, sale);
    // The line of 40 leaves 36 places. The note first breaks at its blank after "slovo", then the
    // 45 letters are split after 36; the rest of 9 is not compared.
    EXPECT_NE(text.find(CRLF + "slovo" + CRLF + std::string(36, 'x') + CRLF), std::string::npos) << text;
}

// --- eFT4000 documents ---

TEST_F(Requests, EFT4000SaleLineInFileAndOnTheSerialLine)
{
    TPOSOSale sale;
    auto& item = AddItem(sale, "Chlieb", 1.20, 1);
    item.quantity = Currency::fromInt(2);
    item.unitPrice = Money(0.60);
    item.unitName = "ks";
    const std::string text = FileText(eft, sale);
    // The blanks before the code make the amounts end in one column. The marks do not count: the
    // visible text is 19 long, with 8 blanks and the 4 of "1.20" that is 31. A minus sign
    // therefore takes one blank away.
    const std::string line = "^DChlieb^k" + CRLF + "  ^Q2.0000^k ks x ^J0.60^k " + std::string(8, ' ') + ESC +
                             "1NNN 1.20 EUR" + CRLF;
    // The 4 bytes before the line are ESC, "b" and the receipt mark "^t".
    EXPECT_EQ(text.substr(0, 4 + line.size()), ESC + "b^t" + line);
    // In the file the total follows its command after one blank, while the talk below pads it
    // behind the 22 blank places. With no payments given, the total is paid in cash.
    EXPECT_NE(text.find(ESC + "k 1.20" + CRLF + ESC + "P11.20 EUR" + CRLF + ESC + "e"), std::string::npos) << text;

    auto request = eft.Build(sale, FT4000CommMode::comPort, Tmp());
    const auto& talk = *request->Talk;
    EXPECT_EQ(Names(talk), "FileInfoI,ZaciatokPokladnicnehoDokladu,BillReceiptRequest,PopisPolozky,NefiskalnaTlac,"
                           "MnozstvoPolozky,NefiskalnaTlac,NefiskalnaTlac,NefiskalnaTlac,JednotkovaCenaPolozky,"
                           "NefiskalnaTlac,SumaPolozky\x1B" "1NNN ,NefiskalnaTlac,NefiskalnaTlac,KonecnaSuma,"
                           "UhradaPlatidlom1,KoniecPokladnicnehoDokladu,FileInfoI");
    EXPECT_EQ(Wire(talk), ESC + "I" + ESC + "b^t^DChlieb^k" + CRLF + "  ^Q2.0000^k ks x ^J0.60^k" +
                              std::string(11, ' ') + ESC + "1NNN 1.20" + CRLF + ESC + "k" + Blanks22 +
                              "         1.20 " + CRLF + ESC + "P11.20 EUR" + CRLF + ESC + "e" + ESC + "I");
}

TEST_F(Requests, EFT4000ItemKindsCodesAndSigns)
{
    struct Case {
        const char* what;
        TPOSOItemKind kind;
        std::uint8_t vat;
        double price;
        std::uint8_t reason;
        std::string line;  // after the description line
    };
    // The minus goes to the quantity and the amount while the unit price stays positive: a
    // correction of -3.00 is -1.0000 x 3.00. A discount shows just the quantity 1. For the refund
    // of level 1, the discount of level 2 and the deduction of level 3, the code's digit is the
    // level plus 3, giving 4, 5 and 6; empty packages of level 1 get 8, and level 5 stays 5 with
    // an R at the end.
    const Case cases[] = {
        {"discount", TPOSOItemKind::Discount, 2, 0.20, 0, "  ^Q1^k" + std::string(23, ' ') + ESC + "5BNN -0.20 EUR"},
        {"refund", TPOSOItemKind::Refund, 1, 1.00, 0, "  ^Q-1.0000^k  x ^J1.00^k " + std::string(8, ' ') + ESC +
                                                           "4ANN -1.00 EUR"},
        {"refund of level 5", TPOSOItemKind::Refund, 5, 1.00, 0,
         "  ^Q-1.0000^k  x ^J1.00^k " + std::string(8, ' ') + ESC + "5ANR -1.00 EUR"},
        {"empty packages", TPOSOItemKind::EmptyPackagesRefund, 1, 1.00, 0,
         "  ^Q-1.0000^k  x ^J1.00^k " + std::string(8, ' ') + ESC + "8ANN -1.00 EUR"},
        {"correction lowering", TPOSOItemKind::Correction, 1, -3.00, 0,
         "  ^Q-1.0000^k  x ^J3.00^k " + std::string(8, ' ') + ESC + "1NON -3.00 EUR"},
        {"correction raising", TPOSOItemKind::Correction, 1, 3.00, 0,
         "  ^Q1.0000^k  x ^J3.00^k " + std::string(10, ' ') + ESC + "4AON 3.00 EUR"},
        {"advance deduction", TPOSOItemKind::AdvanceDeduction, 3, 2.00, 0,
         "  ^Q-1.0000^k  x ^J2.00^k " + std::string(8, ' ') + ESC + "6CNN -2.00 EUR"},
        {"tax transfer", TPOSOItemKind::Sale, 3, 2.00, 2,
         "  ^Q1.0000^k  x ^J2.00^k " + std::string(10, ' ') + ESC + "3NNP 2.00 EUR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPOSOSale sale;
        auto& item = AddItem(sale, "Vec", c.price, c.vat, c.kind);
        item.nullVatRateReason = c.reason;
        const std::string text = FileText(eft, sale);
        EXPECT_NE(text.find("^DVec^k" + CRLF + c.line + CRLF), std::string::npos) << text;
    }
}

TEST_F(Requests, EFT4000ReceiptRequestParagonCustomerAndRequestTexts)
{
    TPOSOSale sale;
    sale.receiptRequestType = 1;
    sale.receiptRequest = "jan@example.sk";
    sale.paragon.number = "15";
    sale.paragon.issueDate = EncodeDayNumber(3, 7, 2023);
    // The time is in seconds of the day: 29109 is 08:05:09. Date, time and number are joined
    // without separators, so 3.7.2023 and number 15 give 2023070308050915.
    sale.paragon.issueTime = 8 * 3600 + 5 * 60 + 9;
    sale.registrationId = "SK 2020/123";
    sale.registrationIdType = 3;
    // The "^" and the ESC of the name, and the CR in the unit, each become a blank, so text from
    // the caller cannot end a field early or start a command.
    AddItem(sale, "Ka\x9A" "a^\x1B", 1.00, 1).unitName = "k\rs";
    const std::string text = FileText(eft, sale);
    // The first 50 bytes cover the opening, the e-mail request, the paragon and the item's name.
    // The e-mail mark "^e" stands where other documents have "^t".
    EXPECT_EQ(text.substr(0, 50), ESC + "b^ejan@example.sk^k^P2023070308050915^k^DKa\x9A" "a  ^k");
    EXPECT_NE(text.find("  ^Q1.0000^k k s x ^J1.00^k"), std::string::npos) << text;
    EXPECT_NE(text.find("Odb\xECratel: ^c2SK 2020 123^k" + CRLF + ESC + "e"), std::string::npos) << text;

    auto request = eft.Build(sale, FT4000CommMode::comPort, Tmp());
    const auto& talk = *request->Talk;
    const std::string names = Names(talk);
    EXPECT_EQ(names.substr(0, 71), "FileInfoI,ZaciatokPokladnicnehoDokladu,EmailReceiptRequest^k,Paragon^k,");
    // On the line the "^k" mark follows the command codes of the receipt request and the paragon.
    const std::string wire = Wire(talk);
    EXPECT_NE(wire.find("^e^kjan@example.sk^P^k2023070308050915^DKa\x9A" "a  ^k"), std::string::npos) << wire;
    // The slash of the customer's id stays on the serial line, while the file has a blank for it.
    // The closing "^k" and the line end are missing here as well.
    EXPECT_NE(wire.find("Odb\xECratel: ^c2SK 2020/123" + ESC + "e"), std::string::npos) << wire;
}

// On the UTF-8 page the texts the request carries reach the printer in UTF-8,
// letters no single-byte page holds included, on the line and in the file.
TEST_F(Requests, EFT4000RequestTextsOnTheUtf8Page)
{
    // Set before any request is built, since the texts are encoded during the build.
    eft.instance->SetCodePage(LumoCodePage::UTF8);
    TPOSOSale sale;
    sale.receiptRequestType = 1;
    sale.receiptRequest = "ján@obchod.sk";
    sale.paragon.number = "Pľ-中";
    sale.paragon.issueDate = EncodeDayNumber(3, 7, 2023);
    sale.paragon.issueTime = 8 * 3600 + 5 * 60 + 9;
    sale.registrationId = "SK Ž2020/123";
    sale.registrationIdType = 3;
    AddItem(sale, "Káva", 1.00, 1);
    const std::string text = FileText(eft, sale);
    // The 45 counts bytes, not letters: "á" and "ľ" take two each and the Chinese character three.
    EXPECT_EQ(text.substr(0, 45), ESC + "b^eján@obchod.sk^k^P20230703080509Pľ-中^k") << text;
    // One blank stands for the letter "Ž" of the customer id, as in windows-1250.
    EXPECT_NE(text.find("Odběratel: ^c2SK  2020 123^k" + CRLF + ESC + "e"), std::string::npos) << text;

    const std::string wire = Wire(*eft.Build(sale, FT4000CommMode::comPort, Tmp())->Talk);
    EXPECT_NE(wire.find("^e^kján@obchod.sk^P^k20230703080509Pľ-中^DKáva"), std::string::npos) << wire;
    EXPECT_NE(wire.find("Odběratel: ^c2SK Ž2020/123" + ESC + "e"), std::string::npos) << wire;

    TPOSORegisterLocation location;
    location.address.city = "Košice 中";
    location.address.street.name = "Hlavná";
    std::string locationText;
    char kind = 0;
    TLumoeFT4000SupportedHw::BuildLocationText(location, LumoCodePage::UTF8, locationText, kind);
    // A letter outside windows-1250 survives in the address too, and the parts left empty keep
    // their marks.
    EXPECT_EQ(locationText, CRLF + "^AMKošice 中^k" + CRLF + "^AB^k" + CRLF + "^AP^k" + CRLF + "^AN^k" + CRLF +
                                "^ASHlavná^k");
}

TEST_F(Requests, EFT4000InvoicePaymentRefund)
{
    TPOSOPayment payment;
    payment.number = "FA-7";
    auto item = std::make_unique<TPOSOPaymentItem>();
    item->amount = Money(50);
    item->isRefund = true;
    item->referenceReceiptId = "R-1";
    payment.items.Add(std::move(item));
    // Unlike on the FM4000, the refunded item carries the minus in its own line. The reference to
    // the original receipt follows the blank description column on that same line, and the file
    // has the total once.
    EXPECT_EQ(FileText(eft, payment), ESC + "B^t^IFA-7^k" + CRLF + Blanks22 + "^RR-1^k" + ESC + "9ANN    -50.00 EUR" +
                                          CRLF + ESC + "k" + Blanks22 + "       -50.00 EUR" + CRLF + ESC + "P1-50.00 EUR" +
                                          CRLF + ESC + "e");
    auto request = eft.Build(payment, FT4000CommMode::comPort, Tmp());
    // The talk has the total twice, before and after the tender, where the file has it once.
    EXPECT_EQ(Names(*request->Talk),
              "FileInfoI,ZaciatokUhradyFaktury,BillReceiptRequest,CisloFaktury,ReferenceIdPolozky,"
              "SumaPolozky\x1B" "9ANN ,NefiskalnaTlac,KonecnaSuma,UhradaPlatidlom1,KonecnaSuma,"
              "KoniecPokladnicnehoDokladu,FileInfoI");
}

TEST_F(Requests, BillNumbersFollowInTheirSeries)
{
    struct Case {
        const char* before;
        const char* after;
        bool next;
    };
    // The number is made of letters and a counter of five digits. The next one either raises the
    // counter by one under the same letters or starts at 00001 under the next letters, so
    // ABCDEG00002 after ABCDEF00009 is refused. A repeated number, an empty one on either side and
    // plain digits without the letters do not count as following.
    const Case cases[] = {
        {"ABCDEF00009", "ABCDEF00010", true},  {"ABCDEF00009", "ABCDEG00001", true},
        {"ABCDEF00009", "ABCDEG00002", false}, {"ABCDEF00009", "ABCDEF00009", false},
        {"", "ABCDEF00001", false},            {"ABCDEF00009", "", false},
        {"17", "18", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLumoeFT4000SupportedHw::IsNextBillNumber(c.before, c.after), c.next) << c.before << " " << c.after;
}

TEST_F(Requests, FM4000AmountsFollowTheSystemSeparatorTheEFT4000FileAlwaysUsesAPoint)
{
    // The printers were already made by the fixture when the locale changes here, so the commas
    // below show that the separator is taken when a request is built.
    testing_locale::ScopedCommaLocale comma;
    if (!comma.cLocaleActive())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    TPOSOSale sale;
    AddItem(sale, "Chlieb", 1.20, 1).unitName = "ks";
    AddPayment(sale.payments, 1.20, 0);
    const std::string fmText = FileText(fm, sale);
    EXPECT_NE(fmText.find(ESC + "1      1,20 "), std::string::npos) << fmText;
    EXPECT_NE(fmText.find(ESC + "P11,20 "), std::string::npos) << fmText;

    const std::string eftText = FileText(eft, sale);
    // The amounts in the eFT4000 file keep the point under the same locale.
    EXPECT_NE(eftText.find("^Q1.0000^k ks x ^J1.20^k"), std::string::npos) << eftText;
    EXPECT_NE(eftText.find(ESC + "k 1.20" + CRLF + ESC + "P11.20 EUR"), std::string::npos) << eftText;
    // On the line the eFT4000 sale line and tender amounts follow the system, its totals do not.
    const std::string wire = Wire(*eft.Build(sale, FT4000CommMode::comPort, Tmp())->Talk);
    EXPECT_NE(wire.find("^Q1,0000^k ks x ^J1,20^k"), std::string::npos) << wire;
    EXPECT_NE(wire.find("         1.20 " + CRLF + ESC + "P11,20 EUR"), std::string::npos) << wire;
}

// A request file the system refuses is a failure naming the file (answered -1000 with it), not an
// empty request the engine would answer as a command the printer does not know.
TEST_F(Requests, RequestFileThatCannotBeMadeIsAFailureWithItsCause)
{
    TPOSOReportX op;
    // The folder does not exist, so no file can be made in it. The driver is called directly
    // because Build would create the request itself and lose it with the exception.
    TPOSSFM4000Request request(Tmp() + "/no-such-folder");
    request.SetCommMode(FT4000CommMode::file);
    EXPECT_THROW(fm.driver.BuildFor(request, op, nullptr, fm.instance), devcommon::TRequestFileError);
    // The request outlives the exception and must not look filled: no name or talk of a half-built
    // request may be left for a caller to send.
    EXPECT_TRUE(request.IsEmpty());
    TPOSOSale sale;
    // The mode is not set on this request, and the same failure shows that its initial mode also
    // writes a file.
    TPOSSeFT4000Request document(Tmp() + "/no-such-folder");
    EXPECT_THROW(eft.driver.BuildFor(document, sale, nullptr, eft.instance), devcommon::TRequestFileError);
    EXPECT_TRUE(document.IsEmpty());
}
