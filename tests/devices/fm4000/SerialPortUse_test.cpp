// The serial port of an FM4000: the port idle time of the device dialog
// ("Port zavřít po době nečinnosti", comPortLifetime) decides how long it
// stays open after its last use, in the instance's communicator holder and in
// the running program; a failed identification tells which port and why.
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "sim/FT4000PrinterSim.h"
#include "sim/PtyLine.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;
using sim::TFT4000PrinterSim;

namespace {

constexpr int Port = 5;

using programtest::ReadFile;

class PortIdleTime : public testing::Test {
protected:
    PortIdleTime()
    {
        RegisterFM4000Family();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"ports"});
        printer.LinkAsPort(base + "ports", Port);
        printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(12345678)});
    }

    TLumoFM4000HwInstance& AddPrinter(TLumoCfg& cfg, std::int32_t lifetime)
    {
        auto* instance = &programtest::AddInstance<TLumoFM4000HwInstance>(cfg, "PRN");
        instance->commMode = FT4000CommMode::comPort;
        instance->comPort = Port;
        instance->comPortRsWait = 2000;
        instance->comPortLifetime = lifetime;
        instance->comPortLifetimeLogActive = true;
        instance->checkReadyRecoveryTimeout = 10;
        return *instance;
    }

    std::unique_ptr<TLumoCfg> NewCfg() { return programtest::NewProgramCfg(base); }

    QTemporaryDir dir;
    std::string base;
    TFT4000PrinterSim printer;
};

struct LifetimeCase {
    const char* name;
    std::int32_t configured;
    std::int32_t lifetime;  // what the holder keeps the port open for
    int idleCheck;          // its idle check's period
};

class HolderLifetime : public PortIdleTime, public testing::WithParamInterface<LifetimeCase> {};

TEST_P(HolderLifetime, TheHolderTakesTheConfiguredIdleTime)
{
    const LifetimeCase& c = GetParam();
    auto cfg = NewCfg();
    auto& instance = AddPrinter(*cfg, c.configured);
    ASSERT_TRUE(instance.Identify());
    EXPECT_TRUE(instance.Holder().HasCommunicator());
    EXPECT_EQ(instance.Holder().Lifetime(), c.lifetime);
    EXPECT_EQ(instance.Holder().TimerInterval(), c.idleCheck);
    EXPECT_TRUE(instance.Holder().TimerActive());
}

INSTANTIATE_TEST_SUITE_P(Settings, HolderLifetime,
                         testing::Values(LifetimeCase{"Configured300ms", 300, 300, 60},
                                         LifetimeCase{"Configured20s", 20000, 20000, 4000},
                                         LifetimeCase{"ZeroKeepsTheDefault", 0, 5000, 1000},
                                         LifetimeCase{"NegativeKeepsTheDefault", -7, 5000, 1000}),
                         [](const testing::TestParamInfo<LifetimeCase>& info) { return std::string(info.param.name); });

TEST_F(PortIdleTime, AShortIdleTimeClosesThePortAndAnEditAppliesFromTheNextUse)
{
    auto cfg = NewCfg();
    auto& instance = AddPrinter(*cfg, 150);
    ASSERT_TRUE(instance.Identify());
    ASSERT_TRUE(instance.Holder().HasCommunicator());
    // Freed by the idle check on the event loop, long before the 5 s default.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !instance.Holder().HasCommunicator(); }, 20000));
    EXPECT_NE(ReadFile(instance.CommLogFileName()).find("free communicator"), std::string::npos);

    instance.comPortLifetime = 60000;  // edited in the device dialog
    ASSERT_TRUE(instance.Identify());
    EXPECT_EQ(instance.Holder().Lifetime(), 60000);
    EXPECT_EQ(instance.Holder().TimerInterval(), 12000);
    EXPECT_TRUE(instance.Holder().HasCommunicator());
}

// The running program, answering a request dropped into its input folder:
// with 200 ms configured the port log shows the port freed shortly after the
// answer, where the default would keep it open for five seconds.
TEST_F(PortIdleTime, TheRunningProgramClosesThePortAfterTheConfiguredIdleTime)
{
    printer.SetDefaultReply(TFT4000PrinterSim::InfoFileCommand,
                            {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "7"})});
    {
        auto cfg = NewCfg();
        programtest::AddCaller(*cfg, "LEDRA", "PRN");
        AddPrinter(*cfg, 200);
        programtest::SaveProgramCfg(*cfg, base);
        if (HasFatalFailure())
            return;
    }
    QProcess lumo;
    lumo.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
    lumo.setProgram(LUMO_PROGRAM);
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));

    fs::copy_file(std::string(LUMO_TEST_DATA_DIR) + "/sale.arq", base + "Data/In/sale.arq.part");
    fs::rename(base + "Data/In/sale.arq.part", base + "Data/In/sale.arq");
    const QString answer = QString::fromStdString(base + "Data/Out/sale.ars");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(answer); }, 60000))
        << lumo.readAllStandardError().toStdString();
    QElapsedTimer sinceAnswer;
    sinceAnswer.start();
    const std::string log = base + "Tmp/PRN.log";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadFile(log).find("free communicator") != std::string::npos; }, 30000))
        << ReadFile(log);
    // The default would keep the port for 5 s after the answer: freed
    // before that, it followed the configured 200 ms (with all the room a
    // busy machine needs to run the idle timer and this test's polling).
    EXPECT_LT(sinceAnswer.elapsed(), 5000) << ReadFile(log);

    lumo.terminate();
    ASSERT_TRUE(lumo.waitForFinished(20000));
    EXPECT_EQ(lumo.exitCode(), 0);
}

// "Identifikace HW" after another port was chosen within the idle time: the
// port held open for the old choice is closed, and the test talks to the
// port chosen now, whichever of the two answers.
struct PortSwitchCase {
    const char* name;
    int first;
    int then;
    bool ready;  // the second test's outcome
};

void PrintTo(const PortSwitchCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int SilentPort = Port + 1;

class PortSwitch : public PortIdleTime, public testing::WithParamInterface<PortSwitchCase> {
protected:
    sim::TPtyLine silent;  // a line where nobody answers
};

TEST_P(PortSwitch, TheTestTalksToThePortNowChosen)
{
    const PortSwitchCase& c = GetParam();
    silent.LinkAsPort(base + "ports", SilentPort);
    auto cfg = NewCfg();
    auto& instance = AddPrinter(*cfg, 60000);
    instance.comPortRsWait = 300;
    instance.comPort = static_cast<std::uint8_t>(c.first);
    EXPECT_EQ(instance.Identify(), !c.ready);
    ASSERT_TRUE(instance.Holder().HasCommunicator());

    instance.comPort = static_cast<std::uint8_t>(c.then);
    EXPECT_EQ(instance.Identify(), c.ready) << instance.IdentifyFailureText();
}

INSTANTIATE_TEST_SUITE_P(Ports, PortSwitch,
                         testing::Values(PortSwitchCase{"FromThePrinterToASilentLine", Port, SilentPort, false},
                                         PortSwitchCase{"FromASilentLineToThePrinter", SilentPort, Port, true}),
                         [](const testing::TestParamInfo<PortSwitchCase>& info) { return std::string(info.param.name); });

TEST_F(PortIdleTime, AnotherSpeedReopensThePort)
{
    auto cfg = NewCfg();
    auto& instance = AddPrinter(*cfg, 60000);
    ASSERT_TRUE(instance.Identify());
    instance.comPortSpeed = devstack::SerialSpeed::B57600;
    ASSERT_TRUE(instance.Identify());
    const std::string log = ReadFile(instance.CommLogFileName());
    const auto freed = log.find("free communicator");
    ASSERT_NE(freed, std::string::npos) << log;
    EXPECT_NE(log.find("create communicator", freed), std::string::npos) << log;
}

struct IdentifyCase {
    const char* name;
    int port;                  // the simulated printer is on port 5
    bool silent;               // it does not answer
    const char* connection;    // what ConnectionText starts with
    const char* reason;        // part of the reason
};

class IdentifyFailure : public PortIdleTime, public testing::WithParamInterface<IdentifyCase> {};

TEST_P(IdentifyFailure, NamesThePortAndTheReason)
{
    const IdentifyCase& c = GetParam();
    if (c.silent)
        printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {{}, 0, 0, 0, true});
    auto cfg = NewCfg();
    auto& instance = AddPrinter(*cfg, 0);
    instance.comPort = static_cast<std::uint8_t>(c.port);
    instance.comPortRsWait = 300;
    std::string reason;
    bool ready = true;
    try {
        ready = instance.Identify();
        reason = instance.IdentifyFailureText();
    } catch (const std::exception& e) {
        ready = false;
        reason = e.what();  // the dialog shows what the port said
    }
    EXPECT_FALSE(ready);
    EXPECT_EQ(instance.ConnectionText().rfind(c.connection, 0), 0u) << instance.ConnectionText();
    EXPECT_NE(instance.ConnectionText().find(", 9600 Bd"), std::string::npos) << instance.ConnectionText();
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Serial, IdentifyFailure,
    testing::Values(IdentifyCase{"SilentPrinter", Port, true, "Port COM5 (", "Tiskárna neodpověděla do 300 ms."},
                    IdentifyCase{"PortWithoutDevice", 77, false, "Port COM77 (/dev/ttyS76)",
                                 "Port COM77 nelze otevřít"}),
    [](const testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

}  // namespace
