// Every request kind from Ledra through the built program to the fake
// PegasServer and back: the answer's code, its numbers, and the script run.
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "sim/FakePegasServer.h"
#include "sim/PosaRequests.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class PegasProgram : public testing::Test {
protected:
    PegasProgram()
    {
        RegisterPegasFM06Family();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"pegas/in", "pegas/out"});
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "PEG");
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        auto& instance = programtest::AddInstance<TLumoPegasFM06HwInstance>(*cfg, "PEG");
        instance.PegasServerInputFileDir = InputDir();
        instance.PegasServerOutputFileDir = OutputDir();
        instance.responseWaitTime = 3000;
        programtest::SaveProgramCfg(*cfg, base);
    }
    std::string InputDir() const { return base + "pegas/in"; }
    std::string OutputDir() const { return base + "pegas/out"; }

    // Runs `lumo <request file>` and returns the answer it delivered.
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

struct TKindCase {
    const char* name;
    const char* code;
    std::string script;  // a part of the last script PegasServer ran; empty: not looked at
    std::string answer;  // a part of the answer; empty: not looked at
};

void PrintTo(const TKindCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasEveryKind : public PegasProgram, public testing::WithParamInterface<TKindCase> {};

TEST_P(PegasEveryKind, IsAnswered)
{
    sim::TFakePegasServer server(InputDir(), OutputDir());
    const std::string answer = Run(GetParam().name);
    EXPECT_NE(answer.find(std::string("code=\"") + GetParam().code + "\""), std::string::npos) << answer;
    if (!GetParam().answer.empty()) {
        EXPECT_NE(answer.find(GetParam().answer), std::string::npos) << answer;
    }
    if (GetParam().script.empty())
        return;
    const auto scripts = server.Scripts();
    ASSERT_FALSE(scripts.empty());
    EXPECT_NE(scripts.back().find(GetParam().script), std::string::npos) << scripts.back();
    // Nothing of the exchange stays in PegasServer's folders.
    EXPECT_TRUE(fs::is_empty(InputDir()));
    EXPECT_TRUE(fs::is_empty(OutputDir()));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PegasEveryKind,
    testing::Values(
        TKindCase{"ping", "2001", "getVariable:E31", ""},
        TKindCase{"getInfo", "2001", "getVariable:E31", "PG0001"},
        TKindCase{"sale", "2001", "itemSale:1,Chlieb,2.4,A,2,1.2,ks",
                  "<data><billId>123</billId><reportZId>57</reportZId></data>"},
        TKindCase{"saleRefund", "2001", "itemReturn:1,Chlieb,1.2,A,1,1.2,ks\r\npayment:2,16,-1.2,-1.2,0,Hotovost", ""},
        TKindCase{"payment", "2001", "paragonBegin:0,9,0,0,0,0", "<billId>123</billId>"},
        TKindCase{"paymentRefund", "2001", "itemReturn:1,", ""},
        TKindCase{"cashIn", "2001", "depositeInDrawer:1,Vklad Hotovost,0,100,16", ""},
        TKindCase{"cashOut", "2001", "depositeInDrawer:1,", ""},
        TKindCase{"reportX", "2001", "printReport:X,1", ""},
        TKindCase{"reportZ", "2001", "printReport:Z,1\r\ngetVariable:E81", "<reportZId>56</reportZId>"},
        TKindCase{"reportIDate", "2001", "printIntervalFPD:0,01032024,31032024", ""},
        TKindCase{"reportINumber", "2001", "printIntervalFPC:1,10,20", ""},
        TKindCase{"displayText", "2001", "clearDisplay:0\r\nprintDisplay:0,,Spolu 2.40", ""},
        TKindCase{"openDrawer", "2001", "setEscapeSequence:~1B~70~00~20~80", ""},
        TKindCase{"lastBillCopy", "2001", "repeatParagon:", ""},
        TKindCase{"billCopy", "2001", "printJournalStructU:0001500099", ""},
        TKindCase{"billCopyCash", "-1012", "", ""},
        TKindCase{"reportZCopy", "2001", "printJournalStructZ:15,15", ""},
        TKindCase{"registerLocation", "-1012", "", ""}),
    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.name); });

TEST_F(PegasProgram, RefusedLineIsADeviceError)
{
    sim::TFakePegasBehaviour refuse;
    refuse.failLine = 1;
    refuse.failCode = 67;
    sim::TFakePegasServer server(InputDir(), OutputDir(), refuse);
    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("=67 "), std::string::npos) << answer;
}

TEST_F(PegasProgram, ShortResultIsADeviceError)
{
    sim::TFakePegasBehaviour stops;
    stops.answeredLines = 2;
    sim::TFakePegasServer server(InputDir(), OutputDir(), stops);
    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("Cmd(3/"), std::string::npos) << answer;
}

TEST_F(PegasProgram, RefusedDrawerIsReported)
{
    // The readiness test passes; the drawer line itself is refused.
    sim::TFakePegasBehaviour refuse;
    refuse.failPrefix = "setEscapeSequence";
    refuse.failCode = 52;
    sim::TFakePegasServer server(InputDir(), OutputDir(), refuse);
    const std::string answer = Run("openDrawer");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("Cmd(1/1)=52 "), std::string::npos) << answer;
}

TEST_F(PegasProgram, NoServerIsNotReady)
{
    const std::string answer = Run("reportX");
    EXPECT_NE(answer.find("code=\"-1007\""), std::string::npos) << answer;
    EXPECT_TRUE(fs::is_empty(InputDir()));
}

}  // namespace
