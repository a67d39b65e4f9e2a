// lumo-sim as a technician uses it: started for a device type, it says what
// to choose in the device dialog; the built `lumo`, configured with exactly
// that, answers a ping and a getInfo through it, and every request sample the
// README names (a sale and a Z report among them) as the README says. Ended
// with SIGTERM, it ends cleanly and takes its port link away. `--list` offers
// every device type.
#include "devices/efox/LumoEFoxFamily.h"
#include "engine/LumoConvertor.h"
#include "framework/LumoFactories.h"
#include "platform/SafeFile.h"
#include "posa/POSARequest.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/euroek/ui/EuroEkDialogs.h"
#include "devices/euroek/ui/FormEuroEkInstance.h"
#include "devices/euro/ui/EuroDialogs.h"
#include "devices/euro/ui/FormEuroInstance.h"
#include "devices/fiskalpro/ui/FiskalProDialogs.h"
#include "devices/fiskalpro/ui/FormFiskalProInstance.h"
#include "devices/fiskalpro/LumoFiskalProFamily.h"
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/LumoHwTypes.h"
#include "library/ui/GMessDlg.h"
#include "platform/SerialPortName.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/TestFiles.h"
#include "sim/PosaRequests.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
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

// The README's samples a type does not answer with 2001, with the code it
// answers instead (a function the device does not offer: -1012).
using TSampleCodes = std::map<std::string, std::string>;

struct TSimCase {
    const char* name;
    std::string type;      // lumo-sim's name of the device type
    bool giveBase;         // --base, else the base folder Lumo itself chooses
    std::function<void(TLumoCfg&, const TFields&)> configure;  // the instance "DEV" as the fields say
    TSampleCodes otherCodes = {};
};

// The request samples the README names ("examples/ping.arq"), in the order it names them.
std::vector<std::string> ReadmeSamples()
{
    std::ifstream in(std::string(LUMO_SOURCE_ROOT) + "/README.md", std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> samples;
    const std::regex sample(R"(examples/([A-Za-z0-9_.-]+\.arq))");
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), sample); it != std::sregex_iterator(); ++it)
        if (std::find(samples.begin(), samples.end(), (*it)[1].str()) == samples.end())
            samples.push_back((*it)[1].str());
    return samples;
}

// The text of an attribute of the first element that has it, or "".
std::string AttributeOf(const std::string& xml, const std::string& element, const std::string& attribute)
{
    const std::regex re("<" + element + "\\b[^>]*\\b" + attribute + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(xml, m, re) ? m[1].str() : std::string();
}

// The answer's payload: what the device said.
std::string DataOf(const std::string& answer)
{
    const auto from = answer.find("<data");
    const auto to = answer.rfind("</response>");
    return from == std::string::npos || to == std::string::npos || to < from ? std::string()
                                                                             : answer.substr(from, to - from);
}

const std::regex RegistryGuid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");

// "Identifikace HW" in the type's device dialog, as the technician tries it
// with what lumo-sim printed: it succeeds with one message and nothing else
// (no box about a value it could not read), and what it read into the
// dialog is kept, as "OK" keeps it.
template <class Form>
void IdentifyInDialog(TLumoCfg& cfg, TLumoHwInstance& instance)
{
    TScriptedMessDlg messages;
    Form form;
    form.Init(nullptr, false, &cfg);
    form.Load(&instance, instance);
    form.bbTestClick();
    std::string shown;
    for (const auto& message : messages.Requests())
        shown += message.Msg + " | " + message.DetailMsg + "\n";
    ASSERT_EQ(messages.Requests().size(), 1u) << shown;
    EXPECT_EQ(messages.Requests()[0].Msg, "Identifikace proběhla úspěšně.") << shown;
    form.Store(instance);
}

void PrintTo(const TSimCase& c, std::ostream* os)
{
    *os << c.name;
}

class LumoSimFixture : public testing::Test {
protected:
    LumoSimFixture()
    {
        RegisterFM4000Family();
        RegisterEFT4000Family();
        RegisterEuroFamily();
        RegisterEuroEkFamily();
        RegisterFiskalProFamily();
        RegisterEFoxFamily();
        RegisterFPT88Family();
        RegisterPegasFM06Family();
        RegisterEuroDialogs();
        RegisterEuroEkDialogs();
        RegisterFiskalProDialogs();
        // Letters of a shop's own folder names on every path lumo-sim prints.
        root = dir.path().toStdString() + "/Skúška řádků";
        base = programtest::MakeProgramFolders(root);
        // The device dialogs of this process open the ports lumo-sim links.
        platform::SetSerialPortLinkFolder(base + "ports");
    }
    ~LumoSimFixture() override
    {
        platform::SetSerialPortLinkFolder({});
        if (sim.state() != QProcess::NotRunning) {
            sim.kill();
            sim.waitForFinished(10000);
        }
    }

    // Starts lumo-sim and reads what it printed until it runs.
    void Start(const QStringList& arguments) { StartSim(sim, arguments, printed, fields); }

    // Starts a lumo-sim in `process` for this test's folders; `printed` and
    // `fields` get what it said.
    void StartSim(QProcess& process, const QStringList& arguments, std::string& said, TFields& named)
    {
        process.setProcessEnvironment(programtest::ProgramEnvironment(QString::fromStdString(root)));
        process.start(LUMO_SIM, arguments);
        ASSERT_TRUE(process.waitForStarted(60000));
        while (said.find("Ctrl+C ukončí.") == std::string::npos) {
            ASSERT_TRUE(process.waitForReadyRead(60000))
                << said << process.readAllStandardError().toStdString();
            said += process.readAllStandardOutput().toStdString();
        }
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(": ");
            if (line.rfind("  ", 0) == 0 && colon != std::string::npos)
                named[line.substr(2, colon - 2)] = line.substr(colon + 2);
        }
    }

    // Runs the built lumo on a sample of examples/ as the README does (a
    // copy, since Lumo takes the file away) and returns its answer.
    std::string RunSample(const std::string& sample)
    {
        const std::string text = testfiles::ReadFile(std::string(LUMO_SOURCE_ROOT) + "/examples/" + sample);
        std::smatch m;
        const std::regex answerName("<responseFileName>([^<]*)</responseFileName>");
        EXPECT_TRUE(std::regex_search(text, m, answerName)) << sample;
        const std::string file = root + "/" + sample;
        testfiles::WriteFile(file, text);
        const std::string answer = base + "Data/Out/" + m[1].str();
        std::filesystem::remove(answer);
        return programtest::RunOnRequestFile(LUMO_PROGRAM, root, file, answer);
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

class LumoSim : public LumoSimFixture, public testing::WithParamInterface<TSimCase> {};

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

// Every sample the README names goes through every type as the README says:
// answered in the sample's version with the code the type gives it, and a
// request of the interface 2.1 names the id made for it when it was read.
TEST_P(LumoSim, TheReadmeSamplesGoThrough)
{
    const auto& c = GetParam();
    const std::vector<std::string> samples = ReadmeSamples();
    for (const char* must : {"ping.arq", "getInfo.arq", "sale.arq", "reportZ.arq"})
        ASSERT_NE(std::find(samples.begin(), samples.end(), must), samples.end()) << must;
    for (const auto& entry : fs::directory_iterator(std::string(LUMO_SOURCE_ROOT) + "/examples")) {
        if (entry.path().extension() == ".arq") {
            EXPECT_NE(std::find(samples.begin(), samples.end(), entry.path().filename().string()), samples.end())
                << entry.path().filename().string() << " is no sample of the README";
        }
    }
    QStringList arguments{QString::fromStdString(c.type)};
    if (c.giveBase)
        arguments << "--base" << QString::fromStdString(base);
    ASSERT_NO_FATAL_FAILURE(Start(arguments));
    auto cfg = programtest::NewProgramCfg(base);
    programtest::AddCaller(*cfg, "LEDRA", "DEV");
    c.configure(*cfg, fields);
    ASSERT_NO_FATAL_FAILURE(programtest::SaveProgramCfg(*cfg, base));
    std::set<std::string> ids;
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        const std::string text = testfiles::ReadFile(std::string(LUMO_SOURCE_ROOT) + "/examples/" + sample);
        EXPECT_EQ(AttributeOf(text, "request", "id"), "") << "a sample carries no request id";
        const auto other = c.otherCodes.find(sample);
        const std::string code = other == c.otherCodes.end() ? "2001" : other->second;
        const std::string answer = RunSample(sample);
        EXPECT_NE(answer.find("code=\"" + code + "\""), std::string::npos) << answer << "\n" << printed;
        const std::string version = AttributeOf(text, "request", "version");
        EXPECT_EQ(AttributeOf(answer, "response", "version"), version) << answer;
        // A display text is not answered from the device, nor is -1012:
        // their answers are associated with no request.
        if (version == "2.1" && code == "2001" && AttributeOf(text, "request", "type") != "displayText") {
            const std::string id = AttributeOf(answer, "requestAssociation", "id");
            EXPECT_TRUE(std::regex_match(id, RegistryGuid)) << answer;
            EXPECT_TRUE(ids.insert(id).second) << "an id made twice: " << id;
        } else if (version == "2.1") {
            // Not from the device: the answer names no request.
            EXPECT_NE(answer.find("<requestAssociation id=\"\"/>"), std::string::npos) << answer;
        }
    }
}

// The Euro and EuroEk registers show no text from the system.
const TSampleCodes NoDisplay = {{"displayText.arq", "-1012"}};

template <class Instance>
Instance& Add(TLumoCfg& cfg)
{
    return programtest::AddInstance<Instance>(cfg, "DEV");
}

const TSimCase SimCases[] = {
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
                     IdentifyInDialog<TEuroInstanceForm>(cfg, instance);
                 },
                 NoDisplay},
        TSimCase{"EuroETOnItsPort", "euro-et", true,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEuroHwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ"), "Euro-50T Mini");
                     instance.SetIsEEType(false);
                     instance.SetEtExtendedType(0);
                     instance.SetComPort(static_cast<std::uint8_t>(PortNumber(f.at("Port"))));
                     IdentifyInDialog<TEuroInstanceForm>(cfg, instance);
                 },
                 NoDisplay},
        TSimCase{"EFoxProFisOnItsPort", "efox-profis", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEFoxHwInstance>(cfg);
                     ASSERT_EQ(f.at("Typ komunikace"), "ProFis (COM port)");
                     instance.commMode = EFoxCommMode::ProFis;
                     instance.comPort = static_cast<std::uint8_t>(PortNumber(f.at("Port")));
                 }},
        TSimCase{"FiskalProOnItsPort", "fiskalpro", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoFiskalProHwInstance>(cfg);
                     instance.SetComPort(f.at("Port"));
                     IdentifyInDialog<TFiskalProInstanceForm>(cfg, instance);
                 }},
        TSimCase{"EuroEkOnItsPort", "euroek", false,
                 [](TLumoCfg& cfg, const TFields& f) {
                     auto& instance = Add<TLumoEuroEkHwInstance>(cfg);
                     instance.comPort = f.at("Port");
                     IdentifyInDialog<TEuroEkInstanceForm>(cfg, instance);
                 },
                 NoDisplay},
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
                 }}};

INSTANTIATE_TEST_SUITE_P(Types, LumoSim, testing::ValuesIn(SimCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The vendor programs' waits of a file type shortened: a program that is
// gone is found gone without the default 20 s. A serial type finds its
// port gone at once.
void ShortWaits(TLumoHwInstance& instance)
{
    constexpr std::int32_t WaitMs = 300;
    if (auto* fm4000 = dynamic_cast<TLumoFM4000HwInstance*>(&instance)) {
        fm4000->responseWaitTime = fm4000->quickCheckReadyWaitTime = fm4000->checkReadyWaitTime = WaitMs;
    } else if (auto* eft4000 = dynamic_cast<TLumoeFT4000HwInstance*>(&instance)) {
        eft4000->responseWaitTime = eft4000->quickCheckReadyWaitTime = eft4000->checkReadyWaitTime = WaitMs;
    } else if (auto* fpt88 = dynamic_cast<TLumoFPT88HwInstance*>(&instance)) {
        fpt88->responseWaitTime = fpt88->checkReadyWaitTime = WaitMs;
    } else if (auto* pegas = dynamic_cast<TLumoPegasFM06HwInstance*>(&instance)) {
        pegas->responseWaitTime = pegas->checkReadyWaitTime = WaitMs;
    }
}

// The documents a simulator's VeriFi stand-in took (it keeps each in its
// folder's "requests"); none for the other types.
std::size_t DocumentsTaken(const std::string& folder)
{
    std::error_code ec;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder + "requests", ec), end; !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

class LumoSimEnded : public LumoSimFixture, public testing::WithParamInterface<std::tuple<TSimCase, int>> {};

// A technician stops the simulator to see what a switched-off device gives:
// once it has ended on its signal, nothing it set up serves a sale any more
// (no 2001, no document taken), whatever it left behind for Lumo. Killed
// (SIGKILL), it leaves the same behind.
TEST_P(LumoSimEnded, ServesNothingOnceEnded)
{
    const auto& [c, signal] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start({QString::fromStdString(c.type), "--base", QString::fromStdString(base)}));
    auto cfg = programtest::NewProgramCfg(base);
    programtest::AddCaller(*cfg, "LEDRA", "DEV");
    c.configure(*cfg, fields);
    ShortWaits(*cfg->hwInstances().Find("DEV", true));
    ASSERT_NO_FATAL_FAILURE(programtest::SaveProgramCfg(*cfg, base));
    const std::string folder = base + "Sim/" + c.type + "/";
    const std::string served = RunSample("sale.arq");
    ASSERT_NE(served.find("code=\"2001\""), std::string::npos) << served << "\n" << printed;
    const std::size_t taken = DocumentsTaken(folder);

    ASSERT_EQ(::kill(static_cast<pid_t>(sim.processId()), signal), 0);
    ASSERT_TRUE(sim.waitForFinished(60000));
    if (signal != SIGKILL) {
        EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
        printed += sim.readAllStandardOutput().toStdString();
        EXPECT_NE(printed.find("Simulátor " + c.type + " končí."), std::string::npos) << printed;
    }

    const std::string answer = RunSample("sale.arq");
    EXPECT_EQ(answer.find("code=\"2001\""), std::string::npos) << "a switched-off device printed:\n" << answer;
    // Answered by Lumo itself, as for a device switched off: a failure, associated with no request.
    EXPECT_TRUE(std::regex_search(answer, std::regex(R"(<message [^>]*code="-10\d\d")"))) << answer;
    EXPECT_NE(answer.find("<requestAssociation id=\"\"/>"), std::string::npos) << answer;
    EXPECT_EQ(DocumentsTaken(folder), taken) << "a document was taken after the end";
}

std::string EndedName(const testing::TestParamInfo<std::tuple<TSimCase, int>>& info)
{
    const int signal = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) +
           (signal == SIGTERM ? "_SIGTERM" : signal == SIGINT ? "_SIGINT" : "_SIGKILL");
}

// The types served through files: a killed one leaves files and scripts
// behind. (A killed serial type leaves its port link, which names a
// pseudo-terminal that is gone; another program's may take its name.)
std::vector<TSimCase> FileCases()
{
    std::vector<TSimCase> cases;
    for (const auto& c : SimCases)
        if (c.type.find("-file") != std::string::npos || c.type == "efox-verifi" || c.type == "fpt88" ||
            c.type == "pegasfm06")
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, LumoSimEnded,
                         testing::Combine(testing::ValuesIn(SimCases), testing::Values(SIGTERM, SIGINT)), EndedName);
INSTANTIATE_TEST_SUITE_P(Killed, LumoSimEnded, testing::Combine(testing::ValuesIn(FileCases()), testing::Values(SIGKILL)),
                         EndedName);

// What the device's own files cost in flushes, as the README's table says:
// the note of what the vendor's program owes (the FT4000 pair, FPT88), the
// file handed to it under the name it watches and its folder, for the
// readiness test and again for the request. PegasFM06 hands
// over two files each time (the script and the pointer file that names
// it); VeriFi is started on Lumo's own temporary file, which no recovery
// reads. A device on a serial line adds none: the port's lock file is not
// flushed.
struct TDeviceFlushCase {
    const char* type;
    std::uint64_t each;  // flushes of the readiness test, and again of the request
};

class LumoSimFlushes : public LumoSimFixture, public testing::WithParamInterface<TDeviceFlushCase> {};

TEST_P(LumoSimFlushes, TheReadinessTestAndTheRequestEachHandOverTheirFiles)
{
    const auto& c = GetParam();
    const auto found = std::find_if(std::begin(SimCases), std::end(SimCases),
                                    [&c](const TSimCase& s) { return s.type == c.type; });
    ASSERT_NE(found, std::end(SimCases));
    ASSERT_NO_FATAL_FAILURE(Start({c.type, "--base", QString::fromStdString(base)}));
    auto cfg = programtest::NewProgramCfg(base);
    programtest::AddCaller(*cfg, "LEDRA", "DEV");
    found->configure(*cfg, fields);
    TLumoHwInstance& instance = *cfg->hwInstances().Find("DEV", true);

    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(sim::PosaRequestText("sale", "LEDRA")));
    auto device = CreatePOSSRequest(instance.GetHwType(), *cfg, instance);
    ASSERT_TRUE(device);
    TLumoConvertor convertor(*cfg);
    std::string error;
    convertor.Convert(request, *device, error);
    ASSERT_FALSE(device->IsEmpty()) << error;

    std::uint64_t before = platform::FileSyncCount();
    ASSERT_TRUE(instance.Identify()) << instance.IdentifyFailureText();
    EXPECT_EQ(platform::FileSyncCount() - before, c.each) << "the readiness test";
    before = platform::FileSyncCount();
    const auto response = TLumoHwInstance::Process(instance, request, *device);
    ASSERT_TRUE(response);
    EXPECT_EQ(platform::FileSyncCount() - before, c.each) << "the request";
}

std::string FlushCaseName(const testing::TestParamInfo<TDeviceFlushCase>& info)
{
    std::string name = info.param.type;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
}

INSTANTIATE_TEST_SUITE_P(FileTypes, LumoSimFlushes,
                         testing::Values(TDeviceFlushCase{"ft4000-file", 3}, TDeviceFlushCase{"eft4000-file", 3},
                                         TDeviceFlushCase{"fpt88", 3}, TDeviceFlushCase{"pegasfm06", 4},
                                         TDeviceFlushCase{"efox-verifi", 0}),
                         FlushCaseName);
INSTANTIATE_TEST_SUITE_P(SerialTypes, LumoSimFlushes,
                         testing::Values(TDeviceFlushCase{"ft4000", 0}, TDeviceFlushCase{"eft4000", 0},
                                         TDeviceFlushCase{"euro-ee", 0}, TDeviceFlushCase{"euro-et", 0},
                                         TDeviceFlushCase{"efox-profis", 0}, TDeviceFlushCase{"fiskalpro", 0},
                                         TDeviceFlushCase{"euroek", 0}),
                         FlushCaseName);

// A sample tried on one device and sent again after the caller was pointed
// at another device reaches that other device: a request without an id is a
// request of its own each time, never the resend of the first.
TEST_F(LumoSimFixture, ASampleSentAgainToAnotherDeviceReachesIt)
{
    ASSERT_NO_FATAL_FAILURE(Start({"efox-profis"}));
    QProcess second;
    std::string secondPrinted;
    TFields secondFields;
    ASSERT_NO_FATAL_FAILURE(StartSim(second, {"fiskalpro"}, secondPrinted, secondFields));

    auto cfg = programtest::NewProgramCfg(base);
    programtest::AddCaller(*cfg, "LEDRA", "EFOX");
    auto& efox = programtest::AddInstance<TLumoEFoxHwInstance>(*cfg, "EFOX");
    efox.commMode = EFoxCommMode::ProFis;
    efox.comPort = static_cast<std::uint8_t>(PortNumber(fields.at("Port")));
    programtest::AddInstance<TLumoFiskalProHwInstance>(*cfg, "FISKALPRO").SetComPort(secondFields.at("Port"));
    ASSERT_NO_FATAL_FAILURE(programtest::SaveProgramCfg(*cfg, base));
    const std::string first = RunSample("getInfo.arq");

    cfg->callers().Items(0)->SetHwInstance("FISKALPRO");
    ASSERT_NO_FATAL_FAILURE(programtest::SaveProgramCfg(*cfg, base));
    const std::string again = RunSample("getInfo.arq");

    EXPECT_NE(first.find("code=\"2001\""), std::string::npos) << first;
    EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again;
    EXPECT_NE(DataOf(first), DataOf(again)) << "the FiskalPro register was never asked:\n" << again;
    EXPECT_NE(AttributeOf(first, "requestAssociation", "id"), AttributeOf(again, "requestAssociation", "id"));
    second.terminate();
    second.waitForFinished(60000);
}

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
