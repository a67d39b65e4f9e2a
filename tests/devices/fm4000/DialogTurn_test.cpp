// A device dialog's exchange holds the program's turn only while it runs.
// Two tills share one eFT4000 program: the program works on its own folder,
// till B (the built program) beside it, and till A reaches the folder
// through a share (bindfs). On till A the device dialog's "Identifikace HW"
// (the identification, then the reading of the last documents) runs and
// the dialog stays open: right after the click returns, A's lock file of
// the turn is gone from the program's folder (what was left of the exchange
// is done at once, as no answer of the intake waits to go back first), and
// B's sale, sent while the dialog is still open, is 2001 with its own
// document. The same for FPConnector's exchange made outside the intake as
// the FPT88 dialog makes it (a direct call of the instance's Execute).
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/ui/EFT4000Dialogs.h"
#include "devices/eft4000/ui/FormEFT4000Instance.h"
#include "deviceedge/FileExchange.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/LumoFPT88SupportedHw.h"
#include "devices/fpt88/POSSFPT88Request.h"
#include "framework/LumoCfg.h"
#include "library/ui/GMessDlg.h"
#include "platform/CodePage1250.h"
#include "platform/Guid.h"
#include "sim/FakeFPConnector.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "sim/PosaRequests.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/SharedMount.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(DialogBesideAnotherTill, TheIdentificationLeavesTheTurnAsItEndsAndTheOtherTillSells)
{
    RegisterEFT4000Family();
    RegisterEFT4000Dialogs();
    testfiles::SharedMount share;
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::TFakeVendorBehaviour numbered;
    numbered.infoText = "0\r\nUID-{n}\r\nOKP-{n}\r\n17\r\n";
    sim::TFakeFT4000VendorProgram vendor(share.Own(), share.Own(), numbered);
    const std::string lock = devcommon::TProgramTurn::LockFileName(share.Own() + "blocek.txt");

    // Till B, on the program's machine: its waits for the program 2 s each.
    const std::string root = dir.path().toStdString() + "/pokladňa č. 2 – Žilina";
    const std::string base = programtest::MakeProgramFolders(root);
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "PRN");
        auto& printer = programtest::AddInstance<TLumoeFT4000HwInstance>(*cfg, "PRN");
        printer.commMode = FT4000CommMode::file;
        printer.fmCommRqDir = share.Own();
        printer.fmCommRsDir = share.Own();
        printer.responseWaitTime = 2000;
        printer.quickCheckReadyWaitTime = 1000;
        printer.checkReadyWaitTime = 2000;
        printer.checkReadyRecoveryTimeout = 10;
        printer.tmRsDataFileBeforePostCheckTimeout = 50;
        programtest::SaveProgramCfg(*cfg, base);
    }

    // Till A: the device dialog of an entry that names the folder through the share.
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), dir.path().toStdString() + "/in", dir.path().toStdString() + "/out",
                 dir.path().toStdString() + "/tmp č. 1", dir.path().toStdString() + "/archive");
    cfg.machine().SetArchive(false);
    fs::create_directories(dir.path().toStdString() + "/tmp č. 1");
    auto& source = programtest::AddInstance<TLumoeFT4000HwInstance>(cfg, "PRN1");
    source.commMode = FT4000CommMode::file;
    source.fmCommRqDir = share.Mount();
    source.fmCommRsDir = share.Mount();
    source.responseWaitTime = 3000;
    source.quickCheckReadyWaitTime = 1000;
    source.checkReadyWaitTime = 3000;
    source.checkReadyRecoveryTimeout = 10;
    TScriptedMessDlg messages;
    TEFT4000InstanceForm form;
    form.Init(nullptr, false, &cfg);
    form.Load(&source, source);
    form.bbTest->click();
    ASSERT_EQ(messages.Requests().size(), 1u);
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.");
    EXPECT_EQ(vendor.Requests().size(), 3u) << "the status request twice, then the reading of the last documents";
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << "the dialog's exchange left the turn as it ended";

    // Till B's sale while the dialog stays open.
    const std::string request = dir.path().toStdString() + "/sale.arq";
    testfiles::WriteFile(request, sim::PosaRequestText("sale", "LEDRA"));
    std::string said;
    programtest::TRunOptions options;
    options.errorOutput = &said;
    const std::string answer = platform::Cp1250ToUtf8(
        programtest::RunOnRequestFile(LUMO_PROGRAM, root, request, base + "Data/Out/sale.ars", options));
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << said;
    // The program numbers its documents: the dialog's reading was the first.
    EXPECT_NE(answer.find("<billId>UID-2</billId>"), std::string::npos) << answer;
    EXPECT_EQ(vendor.Requests().size(), 5u) << "B's status request and its sale";
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
}

// Runs a one-shot `lumo` of the till whose program folder is `base` (in
// `root`) on Ledra's sale and returns its answer (UTF-8).
std::string SaleOfTill(const std::string& root, const std::string& base, const std::string& folder, std::string& said)
{
    const std::string request = folder + "/sale.arq";
    testfiles::WriteFile(request, sim::PosaRequestText("sale", "LEDRA"));
    programtest::TRunOptions options;
    options.errorOutput = &said;
    return platform::Cp1250ToUtf8(
        programtest::RunOnRequestFile(LUMO_PROGRAM, root, request, base + "Data/Out/sale.ars", options));
}

TEST(ExchangeOutsideTheIntake, FPConnectorsLeavesTheTurnAsItEndsAndTheOtherTillSells)
{
    RegisterFPT88Family();
    testfiles::SharedMount share;
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::TFakeFPConnector connector(share.Own() + "fpc_req.txt", share.Own() + "fpc_resp.txt");
    const std::string lock = devcommon::TProgramTurn::LockFileName(share.Own() + "fpc_req.txt");

    // Till B, on FPConnector's machine.
    const std::string root = dir.path().toStdString() + "/pokladňa č. 2 – Žilina";
    const std::string base = programtest::MakeProgramFolders(root);
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "PRN");
        auto& printer = programtest::AddInstance<TLumoFPT88HwInstance>(*cfg, "PRN");
        printer.FPConnectorInputFileName = share.Own() + "fpc_req.txt";
        printer.FPConnectorOutputFileName = share.Own() + "fpc_resp.txt";
        printer.responseWaitTime = 2000;
        printer.checkReadyWaitTime = 2000;
        programtest::SaveProgramCfg(*cfg, base);
    }

    // Till A: FPConnector's status request, as a dialog gives it, through the share.
    const std::string tmp = dir.path().toStdString() + "/tmp č. 1";
    fs::create_directories(tmp);
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), dir.path().toStdString() + "/in", dir.path().toStdString() + "/out", tmp,
                 dir.path().toStdString() + "/archive");
    auto& source = programtest::AddInstance<TLumoFPT88HwInstance>(cfg, "PRN1");
    source.FPConnectorInputFileName = share.Mount() + "fpc_req.txt";
    source.FPConnectorOutputFileName = share.Mount() + "fpc_resp.txt";
    source.responseWaitTime = 3000;
    source.checkReadyWaitTime = 3000;
    TPOSSFPT88Request request(source.MachineTmpDir());
    request.SetFileName(devcommon::NewTempFileName(source.MachineTmpDir()));
    request.SetCommands(1);
    ASSERT_TRUE(TLumoFPT88SupportedHw::WriteStatusRequest(request.FileName(), platform::NewGuidText()));
    const std::unique_ptr<TPOSSResponse> response = source.Execute(request, true);
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock))) << "the exchange left the turn as it ended";

    // Till B's sale while till A's instance (and its answer) is still there.
    std::string said;
    const std::string answer = SaleOfTill(root, base, dir.path().toStdString(), said);
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << said;
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
}

}  // namespace
