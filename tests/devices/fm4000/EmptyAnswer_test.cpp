// An answer file Lumo reads nothing of, left empty by the vendor's program,
// through the built program: the status file of the readiness test (its
// being there says ready) and a copy's info.txt (the copy is on paper). Left
// empty to the end of the wait, it answers: the sale after the readiness
// test, the copy of the last receipt, and the sale after that copy are each
// 2001, nothing stays owed, and each request reached the program once. On
// both printers, in folders named with Czech and Slovak letters.
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "framework/LumoCfg.h"
#include "platform/CodePage1250.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "sim/PosaRequests.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TEmptyCase {
    const char* name;
    bool eft;
    const char* leftEmpty;  // the answer file the program leaves empty
    const char* first;      // the request it answers so, a sale after it
};

void PrintTo(const TEmptyCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmptyAnswer : public testing::TestWithParam<TEmptyCase> {
protected:
    EmptyAnswer()
    {
        RegisterFM4000Family();
        RegisterEFT4000Family();
        base = programtest::MakeProgramFolders(dir.path().toStdString());
        folder = base + "program výrobcu č. 1/";
        fs::create_directories(folder);
    }

    template <class Instance>
    void Configure()
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "PRN");
        auto& instance = programtest::AddInstance<Instance>(*cfg, "PRN");
        instance.commMode = FT4000CommMode::file;
        instance.fmCommRqDir = folder;
        instance.fmCommRsDir = folder;
        instance.responseWaitTime = 1500;
        instance.quickCheckReadyWaitTime = 500;
        instance.checkReadyWaitTime = 1000;
        instance.checkReadyRecoveryTimeout = 10;
        instance.tmRsDataFileBeforePostCheckTimeout = 50;
        programtest::SaveProgramCfg(*cfg, base);
    }

    // Runs `lumo` on a request of that kind from Ledra and returns the answer (UTF-8).
    std::string Run(const std::string& kind, std::string& said)
    {
        const std::string request = dir.path().toStdString() + "/" + kind + ".arq";
        testfiles::WriteFile(request, sim::PosaRequestText(kind, "LEDRA"));
        programtest::TRunOptions options;
        options.errorOutput = &said;
        return platform::Cp1250ToUtf8(programtest::RunOnRequestFile(
            LUMO_PROGRAM, dir.path().toStdString(), request, base + "Data/Out/" + kind + ".ars", options));
    }

    QTemporaryDir dir;
    std::string base;
    std::string folder;
};

TEST_P(EmptyAnswer, AnswersAsTheFileIsThereAndTheNextSaleGoesOn)
{
    const TEmptyCase& c = GetParam();
    if (c.eft)
        Configure<TLumoeFT4000HwInstance>();
    else
        Configure<TLumoFM4000HwInstance>();
    sim::TFakeVendorBehaviour empty;
    empty.infoText = c.eft ? "0\r\nUID-{n}\r\nOKP-{n}\r\n17\r\n" : "10{n}\r\n";
    empty.leftEmpty = c.leftEmpty;
    sim::TFakeFT4000VendorProgram vendor(folder, folder, empty);
    vendor.SetCounters(100, 10);

    std::string said;
    const std::string first = Run(c.first, said);
    EXPECT_NE(first.find("code=\"2001\""), std::string::npos) << first << said;
    EXPECT_EQ(said.find("zůstala prázdná"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(folder + "blocek.txt.lumo-held")) << "nothing stays owed";

    // The next sale, the program writing its answers as ever.
    sim::TFakeVendorBehaviour writing = empty;
    writing.leftEmpty.clear();
    vendor.SetBehaviour(writing);
    const std::string sale = Run("sale", said);
    EXPECT_NE(sale.find("code=\"2001\""), std::string::npos) << sale << said;
    // The program's second document.
    EXPECT_NE(sale.find(c.eft ? "<billId>UID-2</billId>" : "<billId>102</billId>"), std::string::npos) << sale;
    EXPECT_FALSE(fs::exists(folder + "blocek.txt.lumo-held"));
    std::vector<std::string> documents;
    for (const std::string& request : vendor.Requests())
        if (request.compare(0, 3, "\x1B!I") != 0)
            documents.push_back(request);
    EXPECT_EQ(documents.size(), 2u) << "each request reached the program once";
}

INSTANTIATE_TEST_SUITE_P(
    VendorProgram, EmptyAnswer,
    testing::Values(TEmptyCase{"EFT4000StatusFile", true, "fm_sts.bin", "sale"},
                    TEmptyCase{"FM4000StatusFile", false, "fm_sts.bin", "sale"},
                    TEmptyCase{"EFT4000CopyOfTheLastReceipt", true, "info.txt", "lastBillCopy"},
                    TEmptyCase{"FM4000CopyOfTheLastReceipt", false, "info.txt", "lastBillCopy"}),
    [](const testing::TestParamInfo<TEmptyCase>& info) { return std::string(info.param.name); });

}  // namespace
