// FisRetail request documents byte for byte, the code page of their texts,
// and the readers of VeriFi's answers.
#include "devices/efox/FisRetail.h"
#include "library/CZCnvStr.h"
#include "library/PREVDtTm.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using testfiles::ReadFile;

// Replaces whatever the file held. Binary mode keeps line ends as given, and the temporary stream
// is closed at the end of the statement, so the bytes can be read back as soon as this returns.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The line break is CR LF and stands only after the declaration and at the very end; the elements
// between them run on without any. The strings here are used while DocumentCases is being filled,
// so they have to stay above it: within one source file such objects are initialized from top to
// bottom.
const std::string Head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                         "<Request xmlns=\"urn:efox:fisretail\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xsi:schemaLocation=\"urn:efox:fisretail FisRetail.xsd\">";
const std::string Tail = "</Request>\r\n";

// The parts are joined as they are, with nothing escaped, so the body has to be finished XML.
std::string Doc(const std::string& command, const std::string& device, const std::string& body)
{
    return Head + "<Command>" + command + "</Command><Device>" + device + "</Device>" + body + Tail;
}

// A writer and the exact bytes it must leave in the file whose path it is given. Writers that need
// only the path stand in the table directly; the others are wrapped in a lambda that fixes their
// remaining arguments.
struct DocumentCase {
    const char* name;
    std::function<void(const std::string&)> write;
    std::string bytes;
};

// GoogleTest makes the name a part of the test's name, so it has to be unique in the table and
// consist of letters, digits and underscores.
std::string DocumentName(const testing::TestParamInfo<DocumentCase>& info)
{
    return info.param.name;
}

const std::string FP = "FiscalPrinter";
const std::string EJ = "ElectronicJournal";

// Amounts are written without trailing zeros: raw 125000 is 12.5, and a whole 3 stays "3". Days
// are encoded as day, month, year but written year first, so 1, 3, 2024 becomes 2024-03-01. For
// the journals false selects text and true binary. The tender query spells its element Acumulator,
// with one c, unlike the answers read further below, and repeats it once for each requested id.
const DocumentCase DocumentCases[] = {
    {"SerialNumberQuery", WriteSerialNumberQuery,
     Doc("FS_CMND_GET_PROPERTY", FP, "<GetPropertyReq><Property><Name>SerialNumber</Name></Property></GetPropertyReq>")},
    {"TrainingModeQuery", WriteTrainingModeQuery,
     Doc("FS_CMND_GET_PROPERTY", FP,
         "<GetPropertyReq><Property><Name>TrainingModeActive</Name></Property></GetPropertyReq>")},
    {"BeginTraining", WriteBeginTraining, Doc("FS_CMND_BEGIN_TRAINING", FP, "<BeginTrainingReq/>")},
    {"EndTraining", WriteEndTraining, Doc("FS_CMND_END_TRAINING", FP, "<EndTrainingReq/>")},
    {"ResetPrinter", WriteResetPrinter, Doc("FS_CMND_RESET_PRINTER", FP, "<ResetPrinterReq/>")},
    {"ExportTextJournal", [](const std::string& f) { WriteExportJournal(f, false); },
     Doc("FS_CMND_EXPORT_JOURNAL", EJ, "<ExportJournalReq>EJ_TP_TEXT</ExportJournalReq>")},
    {"ExportBinaryJournal", [](const std::string& f) { WriteExportJournal(f, true); },
     Doc("FS_CMND_EXPORT_JOURNAL", EJ, "<ExportJournalReq>EJ_TP_BINARY</ExportJournalReq>")},
    {"ClearTextJournal", [](const std::string& f) { WriteClearJournal(f, false); },
     Doc("FS_CMND_CLEAR_JOURNAL", EJ, "<ClearJournalReq>EJ_TP_TEXT</ClearJournalReq>")},
    {"ClearBinaryJournal", [](const std::string& f) { WriteClearJournal(f, true); },
     Doc("FS_CMND_CLEAR_JOURNAL", EJ, "<ClearJournalReq>EJ_TP_BINARY</ClearJournalReq>")},
    {"DrawerOpeningOff", [](const std::string& f) { WriteAutomaticDrawerOpening(f, false); },
     Doc("FS_CMND_SET_PROPERTY", FP,
         "<SetPropertyReq><Property><Name>AutomaticDrawerOpening</Name><Value>0</Value></Property></SetPropertyReq>")},
    {"OpenSecondDrawer", [](const std::string& f) { WriteOpenDrawer(f, 2); },
     Doc("FS_CMND_OPEN_DRAWER", FP, "<OpenDrawerReq><Number>2</Number></OpenDrawerReq>")},
    {"DuplicateReceipt", WritePrintDuplicateReceipt,
     Doc("FS_CMND_PRINT_DUPLICATE_RECEIPT", FP, "<PrintDuplicateReceiptReq/>")},
    {"XReport", WritePrintXReport, Doc("FS_CMND_PRINT_XREPORT", FP, "<PrintXReportReq/>")},
    {"ZReport", WritePrintZReport, Doc("FS_CMND_PRINT_ZREPORT", FP, "<PrintZReportReq/>")},
    {"ReportByDate",
     [](const std::string& f) { WritePrintReportByDate(f, true, EncodeDayNumber(1, 3, 2024), EncodeDayNumber(31, 3, 2024)); },
     Doc("FS_CMND_PRINT_REPORT", FP,
         "<PrintReportReq><IntervalReference>ByDate</IntervalReference><DetailScale>FP_RT_DETAILED</DetailScale>"
         "<StartPoint>2024-03-01</StartPoint><EndPoint>2024-03-31</EndPoint></PrintReportReq>")},
    {"ReportByNumber", [](const std::string& f) { WritePrintReportByNumber(f, false, 5, 12); },
     Doc("FS_CMND_PRINT_REPORT", FP,
         "<PrintReportReq><IntervalReference>ByNumber</IntervalReference><DetailScale>FP_RT_SUMMARY</DetailScale>"
         "<StartPoint>5</StartPoint><EndPoint>12</EndPoint></PrintReportReq>")},
    {"DisplayTwoLines", [](const std::string& f) { WriteDisplayText(f, "Dobrý deň", "Spolu 1.20"); },
     Doc("FS_CMND_DISPLAY_TEXT", "CustomerLineDisplay",
         "<DisplayReq><Line Row=\"1\" Column=\"1\">Dobrý deň</Line><Line Row=\"2\" Column=\"1\">Spolu 1.20</Line>"
         "</DisplayReq>")},
    {"CashIn", [](const std::string& f) { WriteCashReceipt(f, true, Currency::fromRaw(125000)); },
     Doc("FS_CMND_PRINT_CASHIN_RECEIPT", FP,
         "<PrintCashInReceiptReq><BeginFiscalReceiptReq><Type>FP_RT_CASH_IN</Type></BeginFiscalReceiptReq>"
         "<PrintRecCashReq>12.5</PrintRecCashReq><EndFiscalReceiptReq><DocSeparation>1</DocSeparation>"
         "</EndFiscalReceiptReq></PrintCashInReceiptReq>")},
    {"CashOut", [](const std::string& f) { WriteCashReceipt(f, false, Currency::fromInt(3)); },
     Doc("FS_CMND_PRINT_CASHOUT_RECEIPT", FP,
         "<PrintCashOutReceiptReq><BeginFiscalReceiptReq><Type>FP_RT_CASH_OUT</Type></BeginFiscalReceiptReq>"
         "<PrintRecCashReq>3</PrintRecCashReq><EndFiscalReceiptReq><DocSeparation>1</DocSeparation>"
         "</EndFiscalReceiptReq></PrintCashOutReceiptReq>")},
    {"PaymentsRegistrationQuery", WritePaymentsRegistrationQuery,
     Doc("FS_CMND_GET_PROPERTY", FP,
         "<GetPropertyReq><Property><Name>PaymentsRegistration</Name></Property></GetPropertyReq>")},
    {"SetPaymentsRegistration", [](const std::string& f) { WriteSetPaymentsRegistration(f, true); },
     Doc("FS_CMND_SET_PROPERTY", FP,
         "<SetPropertyReq><Property><Name>PaymentsRegistration</Name><Value>1</Value></Property></SetPropertyReq>")},
    {"NumPaymentsQuery", WriteNumPaymentsQuery,
     Doc("FS_CMND_GET_PROPERTY", FP, "<GetPropertyReq><Property><Name>NumPayments</Name></Property></GetPropertyReq>")},
    {"SetPaymentType", [](const std::string& f) { WriteSetPaymentTypes(f, "2", "Karta"); },
     Doc("FS_CMND_SET_PAYMENT_TYPES", FP,
         "<SetPaymentTypesReq><Payment><Type>2</Type><Description>Karta</Description></Payment></SetPaymentTypesReq>")},
    {"TenderNamesQuery", [](const std::string& f) { WriteAccumulatorsQuery(f, {"1", "2", "3"}); },
     Doc("FS_CMND_GET_ACCUMULATORS", FP,
         "<GetAccumulatorReq>"
         "<Acumulator><Data><Name>FP_GD_TENDER</Name><DataSpec>1</DataSpec></Data></Acumulator>"
         "<Acumulator><Data><Name>FP_GD_TENDER</Name><DataSpec>2</DataSpec></Data></Acumulator>"
         "<Acumulator><Data><Name>FP_GD_TENDER</Name><DataSpec>3</DataSpec></Data></Acumulator>"
         "</GetAccumulatorReq>")},
};

class RequestDocument : public testing::TestWithParam<DocumentCase> {
protected:
    // Each test gets a directory of its own, removed together with the fixture.
    QTemporaryDir dir;
};

TEST_P(RequestDocument, IsWrittenByteForByte)
{
    const std::string file = dir.path().toStdString() + "/rq.tmp";
    // The file exists before the writer runs, so a writer that appended to it, or left it alone,
    // would fail the comparison.
    WriteFile(file, "an older document of that name");
    GetParam().write(file);
    EXPECT_EQ(ReadFile(file), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(FisRetail, RequestDocument, testing::ValuesIn(DocumentCases), DocumentName);

// Texts come in the instance's code page and must print as the same letters.
struct CodePageCase {
    const char* name;
    // The number the driver code uses for the page: 1 to 4, paired with their names in the list of
    // values below.
    std::uint8_t codePage;
};

class InstanceCodePage : public testing::TestWithParam<CodePageCase> {};

TEST_P(InstanceCodePage, DecodesToTheSameLetters)
{
    // The literal is split after each escape that is followed by an a, because a is a hex digit
    // too: "\xC8aj" would be read as one longer escape.
    const std::string cp1250 = "\xC8" "aj \x9A" "alvia \xBE" "adov\xFD \x9D";  // Čaj šalvia ľadový ť
    const auto page = GetParam().codePage;
    // The sample is first brought into the page under test, as an instance would hold it.
    // ConvertCodePage serves pages 1 to 3, with 3 as the source, so for CP1250 source and target
    // are the same; UTF-8 has its own conversion.
    const std::string device = page == 4 ? platform::Cp1250ToUtf8(cp1250) : ConvertCodePage(cp1250, 3, page);
    // The result is UTF-8 whatever the page was, so one expected text serves all four.
    EXPECT_EQ(FisRetailText(device, page), "Čaj šalvia ľadový ť");
}

INSTANTIATE_TEST_SUITE_P(FisRetail, InstanceCodePage,
                         testing::Values(CodePageCase{"MJK", 1}, CodePageCase{"CP852", 2}, CodePageCase{"CP1250", 3},
                                         CodePageCase{"UTF8", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FisRetailText, ControlBytesBecomeBlanks)
{
    // Each control byte becomes one blank and none are merged or trimmed: CR LF gives two, and the
    // final \x01 leaves a blank at the end. Seven bytes go in and seven come out.
    EXPECT_EQ(FisRetailText("a\tb\r\nc\x01", 3), "a b  c ");
}

// A UTF-8 instance whose text is broken still gives a document VeriFi can read.
TEST(FisRetailText, BrokenUtf8BecomesTheReplacementCharacter)
{
    // C4 8D is a complete letter and stays. C3 opens a two-byte sequence, but the bracket cannot
    // continue it, so only C3 is replaced, by EF BF BD, and the bracket is kept.
    EXPECT_EQ(FisRetailText("\xC4\x8D" "aj \xC3(", 4), "čaj \xEF\xBF\xBD(");
}

TEST(FisRetailValues, DateAndDetail)
{
    // Day and month are filled up to two digits: 5 and 3 give 03-05.
    EXPECT_EQ(GetFisRetailDateText(EncodeDayNumber(5, 3, 2024)), "2024-03-05");
    EXPECT_EQ(GetDetailScaleText(true), "FP_RT_DETAILED");
    EXPECT_EQ(GetDetailScaleText(false), "FP_RT_SUMMARY");
    EXPECT_EQ(GetResponseErrorText(224), "Neprovedena denní závěrka.");
    // A code without a text of its own gives an empty string, so callers can tell that there is
    // nothing to add.
    EXPECT_EQ(GetResponseErrorText(1), "");
}

// An answer file and what the reader must make of it. No case expects a failure of the call
// itself: the outcome lies in the fields alone.
struct AnswerCase {
    const char* name;
    std::string file;  // empty: no file at all
    // Tells only whether a Response root was found; it can be true while the code is still -1.
    bool hasResponse;
    int code;
    std::string description;
};

// The code is -1 whenever no number could be read: no Result, no Code, or a Code such as x1. A
// Description is kept even then, as in ResultWithoutCode. A namespace on the root does not matter,
// but another root name means no response at all, even with a Code of 0 inside. Text in front of
// the root spoils the document in the same way.
const AnswerCase AnswerCases[] = {
    {"Success", "<Response><Result><Code>0</Code><Description>OK</Description></Result></Response>", true, 0, "OK"},
    {"SuccessWithoutDescription", "<Response><Result><Code>0</Code></Result></Response>", true, 0, ""},
    {"DayNotClosed",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?><Response xmlns=\"urn:efox:fisretail\"><Result><Code>224</Code>"
     "<Description>Treba uzávierku</Description></Result></Response>",
     true, 224, "Treba uzávierku"},
    {"ResultWithoutCode", "<Response><Result><Description>?</Description></Result></Response>", true, -1, "?"},
    {"NoResult", "<Response/>", true, -1, ""},
    {"CodeNotANumber", "<Response><Result><Code>x1</Code></Result></Response>", true, -1, ""},
    {"OtherRoot", "<Answer><Result><Code>0</Code></Result></Answer>", false, -1, ""},
    {"NotXml", "garbage <Response>", false, -1, ""},
    {"NoFile", "", false, -1, ""},
};

class VeriFiAnswer : public testing::TestWithParam<AnswerCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(VeriFiAnswer, IsReadIntoCodeAndDescription)
{
    const std::string file = dir.path().toStdString() + "/rs.tmp";
    // For an empty text the file is not created, so the reader is given the name of a file that
    // does not exist.
    if (!GetParam().file.empty())
        WriteFile(file, GetParam().file);
    const auto answer = ReadFisRetailResponse(file);
    EXPECT_EQ(answer.HasResponse(), GetParam().hasResponse);
    EXPECT_EQ(answer.code, GetParam().code);
    EXPECT_EQ(answer.description, GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(FisRetail, VeriFiAnswer, testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tests of the readers that take more than the code from an answer, such as a serial number, the
// training mode or tender names.
class Answers : public testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        // The counter gives each answer a new name, rs1.tmp, rs2.tmp and so on, so a test can read
        // several answers without one replacing another.
        const std::string file = dir.path().toStdString() + "/rs" + std::to_string(++n) + ".tmp";
        WriteFile(file, bytes);
        return file;
    }
    QTemporaryDir dir;
    int n = 0;
};

TEST_F(Answers, SerialNumberOfAnotherPropertyIsEmptyButThePrinterIsReady)
{
    // The same variables go through all three calls, so each call has to set them anew; the last
    // one must turn ready back to false.
    int code = 0;
    std::string description, detail, serial;
    bool ready = false;
    ReadSerialNumberAnswer(Write("<Response><Result><Code>0</Code></Result><GetPropertyRsp><Property><Name>Other</Name>"
                                 "<Value>X</Value></Property></GetPropertyRsp></Response>"),
                           code, description, detail, ready, serial);
    // Ready follows from the code 0 alone; a property of another name only leaves the serial
    // number empty.
    EXPECT_TRUE(ready);
    EXPECT_EQ(serial, "");
    ReadSerialNumberAnswer(Write("<Response><Result><Code>0</Code></Result><GetPropertyRsp><Property>"
                                 "<Name>SerialNumber</Name><Value>EFX9</Value></Property></GetPropertyRsp></Response>"),
                           code, description, detail, ready, serial);
    EXPECT_TRUE(ready);
    EXPECT_EQ(serial, "EFX9");
    ReadSerialNumberAnswer(Write("<Response><Result><Code>224</Code><Description>Z</Description></Result></Response>"),
                           code, description, detail, ready, serial);
    // Code 224 means not ready. The detail comes from the reader's own text for that code, not
    // from the Description, which is just "Z" here.
    EXPECT_FALSE(ready);
    EXPECT_EQ(code, 224);
    EXPECT_EQ(detail, "Neprovedena denní závěrka.");
}

TEST_F(Answers, TrainingModeIsActiveOnlyForTheValueOne)
{
    const auto read = [&](const std::string& property) {
        int code = 0;
        std::string description;
        // Starts as true so that the false results below prove that the reader did set it.
        bool active = true;
        ReadTrainingModeAnswer(Write("<Response><Result><Code>0</Code></Result><GetPropertyRsp><Property>"
                                     "<Name>TrainingModeActive</Name>" + property + "</Property></GetPropertyRsp></Response>"),
                               code, description, active);
        return active;
    };
    EXPECT_TRUE(read("<Value>1</Value>"));
    // The value is compared as a number and not as text, so a leading blank or zero does no harm.
    EXPECT_TRUE(read("<Value> 1</Value>"));
    EXPECT_TRUE(read("<Value>01</Value>"));
    EXPECT_FALSE(read("<Value>0</Value>"));
    // Other numbers do not count as active; neither do a missing Value element or a word such as
    // yes, checked below.
    EXPECT_FALSE(read("<Value>2</Value>"));
    EXPECT_FALSE(read(""));
    EXPECT_FALSE(read("<Value>yes</Value>"));
}

TEST_F(Answers, TenderNamesComeOnlyFromAccumulatorsSpelledWithTwoCs)
{
    // The same content as a good answer, but with the element spelled as in the query, with one c.
    const auto wrong = ReadFisRetailResponse(
        Write("<Response><Result><Code>0</Code></Result><GetAccumulatorRsp><Acumulator><Data><Name>FP_GD_TENDER</Name>"
              "<DataSpec>1</DataSpec><Value>Hotovosť</Value></Data></Acumulator></GetAccumulatorRsp></Response>"));
    // The answer itself is readable and its code is 0, so an empty list is no sign of a failed
    // request.
    EXPECT_TRUE(ReadAccumulators(wrong).empty());
    // Three accumulators, of which the middle one is no FP_GD_TENDER and must be left out.
    const auto right = ReadFisRetailResponse(
        Write("<Response><Result><Code>0</Code></Result><GetAccumulatorRsp>"
              "<Accumulator><Data><Name>FP_GD_TENDER</Name><DataSpec>1</DataSpec><Value>Hotovosť</Value></Data></Accumulator>"
              "<Accumulator><Data><Name>FP_GD_OTHER</Name><DataSpec>2</DataSpec><Value>X</Value></Data></Accumulator>"
              "<Accumulator><Data><Name>FP_GD_TENDER</Name><DataSpec>3</DataSpec><Value>Karta</Value></Data></Accumulator>"
              "</GetAccumulatorRsp></Response>"));
    const auto tenders = ReadAccumulators(right);
    // Stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(tenders.size(), 2u);
    EXPECT_EQ(tenders[0].id, 1);
    EXPECT_EQ(tenders[0].name, "Hotovosť");
    // The id comes from DataSpec and not from the position: the second tender kept has id 3.
    EXPECT_EQ(tenders[1].id, 3);
}

}  // namespace
