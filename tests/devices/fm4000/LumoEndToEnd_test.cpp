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
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/TestFiles.h"
#include "sim/PosaRequests.h"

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
        instance->comPortRsWait = 2000;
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
