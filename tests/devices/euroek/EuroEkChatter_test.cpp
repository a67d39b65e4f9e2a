// A register that never falls silent, through the built program: Lumo runs
// as in the shop (watching its input folder), the register answers the
// ping's GETDEVSTATE with a byte every 20 ms for ever. The request gets a
// device error answer once the read's deadline has passed, and a SIGTERM
// that came in the middle of the exchange ends Lumo after it.
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "sim/EkETRegisterSim.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using sim::TEkETRegisterSim;
using sim::TEkETReply;

namespace {

constexpr int Port = 11;
constexpr int RsWait = 1000;
// The read gives up after the wait, 4096 bytes at 9600 baud and the quiet gap.
constexpr int ReadDeadlineMs = RsWait + 4267 + 100;

TEST(EuroEkChatter, DeviceErrorAnswerAndSigtermEndsLumoAfterTheExchange)
{
    RegisterEuroEkFamily();
    QTemporaryDir dir;
    const std::string base = programtest::MakeProgramFolders(dir.path().toStdString(), {"ports"});
    TEkETRegisterSim device;
    device.LinkAsPort(base + "ports", Port);
    // "Stále vysielam " again and again, one byte every 20 ms: about 50 bytes a second, never a quiet gap.
    std::string endless;
    while (endless.size() < 200000)
        endless += "Stále vysielam ";
    device.QueueReply("GETDEVSTATE", TEkETReply::Bytes(endless, 1, 20));
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "EK");
        auto& instance = programtest::AddInstance<TLumoEuroEkHwInstance>(*cfg, "EK");
        instance.comPort = "COM" + std::to_string(Port);
        instance.rsWait = RsWait;
        programtest::SaveProgramCfg(*cfg, base);
        if (HasFatalFailure())
            return;
    }

    QProcess lumo;
    lumo.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
    lumo.setProgram(LUMO_PROGRAM);
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));

    std::ofstream(base + "Data/In/ping.part", std::ios::binary)
        << programtest::RequestText("ping", "<data/>", "ping.ars");
    fs::rename(base + "Data/In/ping.part", base + "Data/In/ping.arq");

    // The register starts chattering; Lumo is asked to end in the middle of the exchange.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& request : device.Requests())
                if (request.rfind("GETDEVSTATE", 0) == 0)
                    return true;
            return false;
        },
        30000))
        << lumo.readAllStandardError().toStdString();
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);

    ASSERT_TRUE(lumo.waitForFinished(ReadDeadlineMs + 20000)) << "Lumo still runs";
    EXPECT_EQ(lumo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lumo.exitCode(), 0) << lumo.readAllStandardError().toStdString();
    // Lumo ended after the exchange gave up, not before.
    EXPECT_GE(sinceSignal.elapsed(), ReadDeadlineMs - 1000);

    const std::string answer = programtest::ReadFile(base + "Data/Out/ping.ars");
    ASSERT_FALSE(answer.empty()) << "no answer was delivered";
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("did not stop sending"), std::string::npos) << answer;
    EXPECT_TRUE(programtest::ReadFile(base + "Data/In/ping.arq").empty());
}

}  // namespace
