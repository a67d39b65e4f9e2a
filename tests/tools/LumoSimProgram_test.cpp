// lumo-sim as a technician uses it: started for a device type, it says what
// to choose in the device dialog; the built `lumo`, configured with exactly
// that, answers a ping and a getInfo through it. Ended with SIGTERM, it ends
// cleanly and takes its port link away. `--list` offers every device type.
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/LumoHwTypes.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/TestFiles.h"
#include "sim/PosaRequests.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The dialog's fields as lumo-sim names them ("  Port: COM3").
using TFields = std::map<std::string, std::string>;

// The port number of a "COMN" field.
int PortNumber(const std::string& name)
{
    return name.rfind("COM", 0) == 0 ? std::stoi(name.substr(3)) : 0;
}

struct TSimCase {
    const char* name;
    std::string type;      // lumo-sim's name of the device type
    bool giveBase;         // --base, else the base folder Lumo itself chooses
    std::function<void(TLumoCfg&, const TFields&)> configure;  // the instance "DEV" as the fields say
};

void PrintTo(const TSimCase& c, std::ostream* os)
{
    *os << c.name;
}

class LumoSim : public testing::TestWithParam<TSimCase> {
protected:
    LumoSim()
    {
        RegisterFM4000Family();
        RegisterEFT4000Family();
        RegisterEuroFamily();
        RegisterEuroEkFamily();
        RegisterFiskalProFamily();
        RegisterEFoxFamily();
        RegisterFPT88Family();
        RegisterPegasFM06Family();
        // Letters of a shop's own folder names on every path lumo-sim prints.
        root = dir.path().toStdString() + "/Skúška řádků";
        base = programtest::MakeProgramFolders(root);
    }
    ~LumoSim() override
    {
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(10000);
        }
    }

    // Starts lumo-sim and reads what it printed until it runs.
    void Start(const QStringList& arguments)
    {
        sim.setProcessEnvironment(programtest::ProgramEnvironment(QString::fromStdString(root)));
        sim.start(LUMO_SIM, arguments);
        ASSERT_TRUE(sim.waitForStarted(60000));
        while (printed.find("Ctrl+C ukončí.") == std::string::npos) {
            ASSERT_TRUE(sim.waitForReadyRead(60000))
                << printed << sim.readAllStandardError().toStdString();
            printed += sim.readAllStandardOutput().toStdString();
        }
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(": ");
            if (line.rfind("  ", 0) == 0 && colon != std::string::npos)
                fields[line.substr(2, colon - 2)] = line.substr(colon + 2);
        }
    }

    // Runs the built lumo on one of Ledra's requests and returns its answer.
    std::string Run(const std::string& request)
    {
        const std::string file = root + "/" + request + ".arq";
        testfiles::WriteFile(file, sim::PosaRequestText(request, "LEDRA"));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, root, file, base + "Data/Out/" + request + ".ars");
    }

    QTemporaryDir dir;
    std::string root;
    std::string base;
    QProcess sim;
    std::string printed;
    TFields fields;
};

TEST_P(LumoSim, WhatItPrintsReachesTheDevice)
{
    const auto& c = GetParam();
    QStringList arguments{QString::fromStdString(c.type)};
    if (c.giveBase)
        arguments << "--base" << QString::fromStdString(base);
    ASSERT_NO_FATAL_FAILURE(Start(arguments));
    EXPECT_NE(printed.find("Základní složka Lumo: " + base + "\n"), std::string::npos) << printed;

    auto cfg = programtest::NewProgramCfg(base);
    programtest::AddCaller(*cfg, "LEDRA", "DEV");
    c.configure(*cfg, fields);
    ASSERT_NO_FATAL_FAILURE(programtest::SaveProgramCfg(*cfg, base));
    for (const char* request : {"ping", "getInfo"}) {
        SCOPED_TRACE(request);
        const std::string answer = Run(request);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << "\n" << printed;
    }

    const std::string link = fields.count("Port") ? base + "ports/" + fields.at("Port") : std::string();
    if (!link.empty()) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    }
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    if (!link.empty()) {
        EXPECT_FALSE(fs::is_symlink(link)) << "the port link stays after the end: " << link;
    }
}

template <class Instance>
Instance& Add(TLumoCfg& cfg)
{
    return programtest::AddInstance<Instance>(cfg, "DEV");
}

INSTANTIATE_TEST_SUITE_P(
    Types, LumoSim,
    testing::Values(
        TSimCase{"FM4000OnItsPort", "ft4000", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoFM4000HwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ komunikace"), "COM port");
                     instance.commMode = FT4000CommMode::comPort;
                     instance.comPort = static_cast<std::uint8_t>(PortNumber(f.at("Port")));
                 }},
        TSimCase{"EFT4000OnItsPort", "eft4000", true,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoeFT4000HwInstance>(cfg);
                     instance.commMode = FT4000CommMode::comPort;
                     instance.comPort = static_cast<std::uint8_t>(PortNumber(f.at("Port")));
                 }},
        TSimCase{"EuroEEOnItsPort", "euro-ee", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEuroHwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ"), "Euro-100T model F");
                     instance.SetIsEEType(true);
                     instance.SetEENumber(static_cast<std::uint8_t>(std::stoi(f.at("Číslo"))));
                     instance.SetComPort(static_cast<std::uint8_t>(PortNumber(f.at("Port"))));
                 }},
        TSimCase{"EuroETOnItsPort", "euro-et", true,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEuroHwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ"), "Euro-50T Mini");
                     instance.SetIsEEType(false);
                     instance.SetEtExtendedType(0);
                     instance.SetComPort(static_cast<std::uint8_t>(PortNumber(f.at("Port"))));
                 }},
        TSimCase{"EFoxProFisOnItsPort", "efox-profis", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEFoxHwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ komunikace"), "ProFis (COM port)");
                     instance.commMode = EFoxCommMode::ProFis;
                     instance.comPort = static_cast<std::uint8_t>(PortNumber(f.at("Port")));
                 }},
        TSimCase{"FiskalProOnItsPort", "fiskalpro", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     Add<TLumoFiskalProHwInstance>(cfg).SetComPort(f.at("Port"));
                 }},
        TSimCase{"EuroEkOnItsPort", "euroek", false,
                 [](TLumoCfg& cfg, const TFields& f) { Add<TLumoEuroEkHwInstance>(cfg).comPort = f.at("Port"); }},
        TSimCase{"FM4000VendorProgramInFolders", "ft4000-file", true,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoFM4000HwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ komunikace"), "souborová");
                     instance.commMode = FT4000CommMode::file;
                     instance.fmCommRqDir = f.at("Cesta blocek.txt");
                     instance.fmCommRsDir = f.at("Cesta info adresář");
                 }},
        TSimCase{"EFT4000VendorProgramInFolders", "eft4000-file", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoeFT4000HwInstance>(cfg);
                     instance.commMode = FT4000CommMode::file;
                     instance.fmCommRqDir = f.at("Cesta blocek.txt");
                     instance.fmCommRsDir = f.at("Cesta info adresář");
                 }},
        TSimCase{"VeriFiForEFox", "efox-verifi", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEFoxHwInstance>(cfg);
                     instance.commMode = EFoxCommMode::VeriFi;
                     instance.verifiFileName = f.at("Cesta VeriFi.exe");
                 }},
        TSimCase{"FPConnectorForFPT88", "fpt88", true,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoFPT88HwInstance>(cfg);
                     instance.FPConnectorInputFileName = f.at("Cesta fpc_req.txt");
                     instance.FPConnectorOutputFileName = f.at("Cesta fpc_resp.txt");
                 }},
        TSimCase{"PegasServerForPegasFM06", "pegasfm06", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoPegasFM06HwInstance>(cfg);
                     instance.PegasServerInputFileDir = f.at("Vstupní adresář");
                     instance.PegasServerOutputFileDir = f.at("Výstupní adresář");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every hardware type of the configuration can be tried: `--list` names
// each as the "Typ" list of the device dialog does.
TEST(LumoSimList, NamesEveryDeviceType)
{
    QProcess sim;
    sim.start(LUMO_SIM, {"--list"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(sim.exitCode(), 0);
    const std::string list = sim.readAllStandardOutput().toStdString();
    for (TLumoHwType type = LumoHw::First; type <= LumoHw::Last; ++type) {
        const auto& info = HwTypeInfo(type);
        const std::string typeName = std::string(info.displayName) + " (" + std::string(info.maker) + ")";
        EXPECT_NE(list.find("„" + typeName + "“"), std::string::npos) << typeName << "\n" << list;
    }
    for (const char* name : {"ft4000", "ft4000-file", "eft4000", "eft4000-file", "efox-profis", "efox-verifi",
                             "fiskalpro", "euroek", "euro-ee", "euro-et", "fpt88", "pegasfm06"})
        EXPECT_NE(list.find("  " + std::string(name) + " "), std::string::npos) << name << "\n" << list;
}

// A port link that exists is never replaced: it may lead to the shop's printer.
TEST(LumoSimPort, TakenPortIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/Lumo/";
    fs::create_directories(base + "ports");
    fs::create_symlink("/dev/null", base + "ports/COM3");
    QProcess sim;
    sim.start(LUMO_SIM, {"fiskalpro", "--base", QString::fromStdString(base), "--port", "3"});
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_NE(sim.readAllStandardError().toStdString().find("COM3 už existuje"), std::string::npos);
    EXPECT_EQ(fs::read_symlink(base + "ports/COM3"), "/dev/null");
}

// Without --port the first number that neither a link nor a serial port of
// the machine takes: the link in the way stays as it was.
TEST(LumoSimPort, FirstFreePortIsChosenPastATakenOne)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/Lumo/";
    fs::create_directories(base + "ports");
    int taken = 1;
    while (fs::exists("/dev/ttyS" + std::to_string(taken - 1)))
        ++taken;
    const std::string takenLink = base + "ports/COM" + std::to_string(taken);
    fs::create_symlink("/dev/null", takenLink);
    QProcess sim;
    sim.start(LUMO_SIM, {"fiskalpro", "--base", QString::fromStdString(base)});
    std::string printed;
    while (printed.find("Ctrl+C ukončí.") == std::string::npos) {
        ASSERT_TRUE(sim.waitForReadyRead(60000)) << printed << sim.readAllStandardError().toStdString();
        printed += sim.readAllStandardOutput().toStdString();
    }
    const auto at = printed.find("  Port: COM");
    ASSERT_NE(at, std::string::npos) << printed;
    const int port = std::stoi(printed.substr(at + 11));
    EXPECT_GT(port, taken) << printed;
    EXPECT_FALSE(fs::exists("/dev/ttyS" + std::to_string(port - 1))) << printed;
    EXPECT_TRUE(fs::is_symlink(base + "ports/COM" + std::to_string(port)));
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(60000));
    EXPECT_EQ(fs::read_symlink(takenLink), "/dev/null");
}

}  // namespace
