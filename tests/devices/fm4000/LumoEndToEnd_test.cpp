// A sale from Ledra through the built program to the printer and back: the
// request file handed to `lumo` reaches the simulated FM4000 on its serial
// line, or the fake vendor program in file mode, and the answer carries the
// printed document's number and its Z report.
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "sim/FT4000PrinterSim.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "common/ConfiguredWaits.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/TestFiles.h"
#include "sim/PosaRequests.h"
#include "common/ShopLetters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;
using sim::TFT4000PrinterSim;

namespace {

constexpr int Port = 4;

class Program : public testing::Test {
protected:
    Program()
    {
        RegisterFM4000Family();
        RegisterEFT4000Family();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"rq", "rs"});
    }

    // The configuration the shop would have made in the dialogs: caller LEDRA printing on PRN.
    template <class Instance>
    Instance& Configure(TLumoCfg& cfg, TFT4000CommMode mode)
    {
        programtest::AddCaller(cfg, "LEDRA", "PRN");
        auto* instance = &programtest::AddInstance<Instance>(cfg, "PRN");
        instance->commMode = mode;
        instance->comPort = Port;
        instance->comPortRsWait = instancetest::UnhurriedAnswerWaitMs;
        instance->fmCommRqDir = base + "rq/";
        instance->fmCommRsDir = base + "rs/";
        instance->responseWaitTime = 5000;
        instance->quickCheckReadyWaitTime = 2000;
        instance->checkReadyWaitTime = 5000;
        instance->checkReadyRecoveryTimeout = 10;
        instance->tmRsDataFileBeforePostCheckTimeout = 100;
        return *instance;
    }
    void Save(TLumoCfg& cfg) { programtest::SaveProgramCfg(cfg, base); }
    std::unique_ptr<TLumoCfg> NewCfg() { return programtest::NewProgramCfg(base); }

    // Runs `lumo <request file>` and returns the answer it delivered.
    std::string RunSale()
    {
        const std::string request = dir.path().toStdString() + "/sale.arq";
        fs::copy_file(std::string(LUMO_TEST_DATA_DIR) + "/sale.arq", request);
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/sale.ars");
    }

    // Runs `lumo` on one of the shared Ledra requests (sim::PosaRequestText) and returns the answer.
    std::string Run(const std::string& name)
    {
        const std::string request = dir.path().toStdString() + "/" + name + ".arq";
        testfiles::WriteFile(request, sim::PosaRequestText(name, "LEDRA"));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/" + name + ".ars");
    }

    QTemporaryDir dir;
    std::string base;
};

TEST_F(Program, SaleReachesThePrinterOnItsSerialLine)
{
    TFT4000PrinterSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(12345678)});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "7"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "42", "7"})});
    auto cfg = NewCfg();
    Configure<TLumoFM4000HwInstance>(*cfg, FT4000CommMode::comPort);
    Save(*cfg);

    const std::string answer = RunSale();
    // The printer's last Z report is 7: the sale belongs to Z report 8.
    EXPECT_NE(answer.find("<data><billId>42</billId><reportZId>8</reportZId></data>"), std::string::npos) << answer;
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    const std::string received = printer.Received();
    EXPECT_NE(received.find("\x1B" "b"), std::string::npos);
    EXPECT_NE(received.find("\x1BP1" "1.20"), std::string::npos) << received;
}

TEST_F(Program, SaleReachesTheVendorProgramInFileMode)
{
    sim::TFakeVendorBehaviour behaviour;
    behaviour.infoText = "101\r\n";
    sim::TFakeFT4000VendorProgram vendor(base + "rq", base + "rs", behaviour);
    vendor.SetCounters(100, 10);
    auto cfg = NewCfg();
    Configure<TLumoFM4000HwInstance>(*cfg, FT4000CommMode::file);
    Save(*cfg);

    const std::string answer = RunSale();
    EXPECT_NE(answer.find("<data><billId>101</billId><reportZId>11</reportZId></data>"), std::string::npos) << answer;
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    const auto requests = vendor.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "\x1B!I\r\n");
    EXPECT_EQ(requests[1].substr(0, 2), "\x1B" "b");
}

TEST_F(Program, EFT4000SaleInFileModeAnswersTheEKasaDocument)
{
    sim::TFakeFT4000VendorProgram vendor(base + "rq", base + "rs");
    auto cfg = NewCfg();
    Configure<TLumoeFT4000HwInstance>(*cfg, FT4000CommMode::file);
    Save(*cfg);

    const std::string answer = RunSale();
    EXPECT_NE(answer.find("<data><billId>UID-1</billId><reportZId/></data>"), std::string::npos) << answer;
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
}

TEST_F(Program, SaleThePrinterDidNotCountIsAnsweredAsADeviceError)
{
    TFT4000PrinterSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(12345678)});
    printer.SetDefaultReply(TFT4000PrinterSim::InfoFileCommand,
                            {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "7"})});
    auto cfg = NewCfg();
    Configure<TLumoFM4000HwInstance>(*cfg, FT4000CommMode::comPort);
    Save(*cfg);

    const std::string answer = RunSale();
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("FT4000Command(10/10):FileInfoI=error(None; PreObjectNo= 41, PostObjectNo= 41)"),
              std::string::npos)
        << answer;
}

// --- letters on the serial line ---

struct LetterCase {
    const char* name;
    TLumoCodePage codePage;
    TLumoItemTextPrintMode noteMode;
    std::vector<std::string> onTheLine;  // byte strings the printer received
};

void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.name; }

class FM4000Letters : public Program, public testing::WithParamInterface<LetterCase> {};

// Notes reach the printer in windows-1250 on a single-byte page and in UTF-8
// on the UTF-8 page, wrapped and cut to the 40 letters of a line (never to 40
// bytes of UTF-8); the title goes in the printer's page, wrapped by letters,
// with a plain stand-in for a character the page lacks.
TEST_P(FM4000Letters, NotesAndTitleReachTheSerialLineInThePrintersPage)
{
    const auto& c = GetParam();
    TFT4000PrinterSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(12345678)});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "7"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "42", "7"})});
    auto cfg = NewCfg();
    auto& instance = Configure<TLumoFM4000HwInstance>(*cfg, FT4000CommMode::comPort);
    instance.SetCodePage(c.codePage);
    instance.notePrintMode = c.noteMode;
    instance.itemNotePrintMode = c.noteMode;
    Save(*cfg);
    const std::string L = letters::Utf8;
    const std::string data =
        "<data documentId=\"{A1B2C3D4-0000-1111-2222-3333444455D1}\"><title>Nákup – ďakujeme za návštevu v "
        "obchode Žltý kôň</title><vat><level "
        "id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0</level><level id=\"3\">0</level><level "
        "id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol><items><item type=\"positive\"><id>1</id><price "
        "vatRate=\"20\" nullVatRateReason=\"\">1.2</price><unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>1"
        "</quantity><description>Chlieb</description><notes><note>" + L + "</note></notes></item></items><prices>"
        "<price vatLevel=\"0\">1.2</price><price vatLevel=\"1\">0</price><price vatLevel=\"2\">0</price><price "
        "vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices><payments><unit name=\"EUR\">1.2</unit>"
        "</payments><notes><note>Ďakujeme " + letters::ForeignRefs + "</note></notes></data>";
    const std::string request = dir.path().toStdString() + "/letters.arq";
    std::ofstream(request, std::ios::binary)
        << letters::RequestBytes(programtest::RequestText("sale", data, "letters.ars"));
    const std::string answer =
        programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request, base + "Data/Out/letters.ars");
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, {"code=\"2001\""}));
    const std::string received = printer.Received();
    for (const auto& bytes : c.onTheLine)
        EXPECT_NE(received.find(bytes), std::string::npos) << testing::PrintToString(bytes) << "\n"
                                                           << testing::PrintToString(received);
}

INSTANTIATE_TEST_SUITE_P(
    Program, FM4000Letters,
    testing::Values(
        LetterCase{"AsTheyAreIn1250", LumoCodePage::CP1250, 1,
                   {letters::Cp1250 + "\r\n", "\xCF" "akujeme ??\r\n",
                    "N\xE1kup \x96 \xEF" "akujeme za n\xE1v\x9Atevu v obchode\r\n", "\x8Elt\xFD k\xF4\xF2\r\n"}},
        LetterCase{"WrappedByLettersIn1250", LumoCodePage::CP1250, 2,
                   {letters::Cp1250 + "\r\n", "\xCF" "akujeme ??\r\n"}},
        // The en dash of the title has no place in 852: a plain "-".
        LetterCase{"WrappedByLettersOnAn852Printer", LumoCodePage::CP852, 2,
                   {letters::Cp1250 + "\r\n", "N\xA0kup - \xD4" "akujeme za n\xA0v\xE7tevu v obchode\r\n",
                    "\xA6lt\xEC k\x93\xE5\r\n"}},
        // On the UTF-8 page every letter goes in UTF-8, those no single-byte
        // page holds included, and the title wraps at 40 letters.
        LetterCase{"AsTheyAreOnTheUtf8Page", LumoCodePage::UTF8, 1,
                   {letters::Utf8 + "\r\n", "Ďakujeme " + letters::NoCodePage + "\r\n",
                    "Nákup – ďakujeme za návštevu v obchode\r\n", "Žltý kôň\r\n"}},
        LetterCase{"WrappedByLettersOnTheUtf8Page", LumoCodePage::UTF8, 2,
                   {letters::Utf8 + "\r\n", "Ďakujeme " + letters::NoCodePage + "\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EKasaIdCase {
    const char* name;
    TLumoCodePage codePage;
    std::string uid;  // as the printer sends it
};

void PrintTo(const EKasaIdCase& c, std::ostream* os) { *os << c.name; }

class EFT4000EKasaId : public Program, public testing::WithParamInterface<EKasaIdCase> {};

// The eKasa id the eFT4000 reports after a sale on its serial line is read in
// the printer's code page and reaches the answer with its letters.
TEST_P(EFT4000EKasaId, ReachesTheAnswerWithItsLetters)
{
    TFT4000PrinterSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x06', 1)});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand,
                       {TFT4000PrinterSim::InfoFileAnswer(17, {"0", "O-1", "OKP-1", "ABCDEF00009"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand,
                       {TFT4000PrinterSim::InfoFileAnswer(17, {"0", GetParam().uid, "OKP-2", "ABCDEF00010"})});
    auto cfg = NewCfg();
    cfg->machine().SetArchive(true);
    auto& instance = Configure<TLumoeFT4000HwInstance>(*cfg, FT4000CommMode::comPort);
    instance.SetCodePage(GetParam().codePage);
    Save(*cfg);
    const std::string answer = RunSale();
    EXPECT_TRUE(letters::IsCp1250AnswerWith(answer, {"code=\"2001\"", "<billId>ŽĽ-E5F6</billId>"}));
    // The archived exchange reads the printer's bytes in its code page too.
    std::vector<std::string> logs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base + "Data/Archive"))
        if (entry.path().extension() == ".srq")
            logs.push_back(entry.path().string());
    ASSERT_EQ(1u, logs.size());
    EXPECT_TRUE(letters::IsCp1250AnswerWith(testfiles::ReadFile(logs[0]), {"ŽĽ-E5F6"}));
}

INSTANTIATE_TEST_SUITE_P(Program, EFT4000EKasaId,
                         testing::Values(EKasaIdCase{"Cp1250", LumoCodePage::CP1250, "\x8E\xBC-E5F6"},
                                         EKasaIdCase{"Cp852", LumoCodePage::CP852, "\xA6\x95-E5F6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Cash in and cash out on the serial line: the printer counts the document (41 -> 42) and the
// answer is a success, but the FM4000 numbers no cash document, so Ledra gets an empty bill id
// and never the sale counter's 42 (the eFT4000 alone answers its cash documents with an id).
class ProgramCash : public Program, public testing::WithParamInterface<const char*> {};

TEST_P(ProgramCash, OnTheSerialLineAnswersNoBillId)
{
    TFT4000PrinterSim printer;
    printer.LinkAsPort(base + "ports", Port);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(12345678)});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "7"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "42", "7"})});
    auto cfg = NewCfg();
    Configure<TLumoFM4000HwInstance>(*cfg, FT4000CommMode::comPort);
    Save(*cfg);

    const std::string answer = Run(GetParam());
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("<data><billId/></data>"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("<billId>42"), std::string::npos) << answer;
    EXPECT_NE(printer.Received().find("\x1B" "e"), std::string::npos) << "the document was not closed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramCash, testing::Values("cashIn", "cashOut"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
