// The names of a vendor program's files, folders and program in a device's
// settings, through the built program started from two working folders (a
// terminal in one that holds a look-alike of every relative name, and one
// elsewhere), with the fake vendor programs: a name from "/" is used as it
// stands and a relative one (with letters, "./", "../") under the base
// folder, so a sale is answered 2001 and printed once from either; a Windows
// name (a drive, a server, a backslash in a relative name) is answered
// -1011 with the device, the setting and its text, in the answer and on the
// error output, and nothing reaches the vendor's program. Nothing is made
// in the working folders, and lumo.cfg stays byte for byte as it was. A
// sale sent again from the other working folder gets its kept answer and is
// not printed again; one answered -1011 kept nothing and, once the device
// names a Linux folder, is printed once.
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/LumoCfg.h"
#include "platform/XmlDom.h"
#include "sim/FakeFPConnector.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "sim/FakePegasServer.h"
#include "sim/PosaRequests.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* InstanceId = "Pokladňa 1";
constexpr const char* Item = "Chlieb";

enum class TFamily { FPT88, PegasFM06, FM4000File, EFT4000File, EFoxVeriFi };

struct TFamilyCase {
    const char* name;
    TFamily family;
    const char* firstElement;  // the setting told first for a Windows name
    const char* firstFile;     // its last part, below the folder of the table
};

void PrintTo(const TFamilyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The folder of every file the family's settings name.
struct TNameCase {
    const char* text;  // "@" stands for the test's own folder
    bool windows;
};

const TNameCase Names[] = {
    {"Pokladňa ž/FPConnector", false}, {"./Výmena ô", false},     {"../Spoločné č", false},
    {"@/absolútna ř/x", false},        {"C:\\FPConnector", true}, {"\\\\server\\share\\x", true},
    {"Kasa\\In", true},
};

// Every entry below `folder`, as paths relative to it.
std::set<std::string> Entries(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class DeviceNamesProgram : public testing::TestWithParam<TFamilyCase> {
protected:
    DeviceNamesProgram()
    {
        RegisterFPT88Family();
        RegisterPegasFM06Family();
        RegisterFM4000Family();
        RegisterEFT4000Family();
        RegisterEFoxFamily();
        root = dir.path().toStdString();
        base = programtest::MakeProgramFolders(root, {"verifi", "požiadavky"});
    }

    // lumo.cfg with caller LEDRA printing on the family's device, whose files lie in `folder`.
    void Configure(const std::string& folder, const std::string& separator)
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", InstanceId);
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        const auto in = [&](const char* name) { return folder + separator + name; };
        switch (GetParam().family) {
        case TFamily::FPT88: {
            auto& instance = programtest::AddInstance<TLumoFPT88HwInstance>(*cfg, InstanceId);
            instance.FPConnectorInputFileName = in("fpc_req.txt");
            instance.FPConnectorOutputFileName = in("fpc_resp.txt");
            instance.responseWaitTime = 5000;
            instance.checkReadyWaitTime = 3000;
            break;
        }
        case TFamily::PegasFM06: {
            auto& instance = programtest::AddInstance<TLumoPegasFM06HwInstance>(*cfg, InstanceId);
            instance.PegasServerInputFileDir = in("vstup");
            instance.PegasServerOutputFileDir = in("výstup");
            instance.responseWaitTime = 5000;
            break;
        }
        case TFamily::FM4000File:
            ConfigureFileMode(programtest::AddInstance<TLumoFM4000HwInstance>(*cfg, InstanceId), in);
            break;
        case TFamily::EFT4000File:
            ConfigureFileMode(programtest::AddInstance<TLumoeFT4000HwInstance>(*cfg, InstanceId), in);
            break;
        case TFamily::EFoxVeriFi: {
            auto& instance = programtest::AddInstance<TLumoEFoxHwInstance>(*cfg, InstanceId);
            instance.commMode = EFoxCommMode::VeriFi;
            instance.verifiFileName = in("VeriFi");
            instance.vatSetup.Level(3)->rate = Currency::fromInt(5);
            break;
        }
        }
        programtest::SaveProgramCfg(*cfg, base);
    }

    template <class Instance, class In>
    static void ConfigureFileMode(Instance& instance, const In& in)
    {
        instance.commMode = FT4000CommMode::file;
        instance.fmCommRqDir = in("požiadavky");
        instance.fmCommRsDir = in("odpovede");
        instance.responseWaitTime = 5000;
        instance.quickCheckReadyWaitTime = 2000;
        instance.checkReadyWaitTime = 5000;
        instance.checkReadyRecoveryTimeout = 10;
        instance.tmRsDataFileBeforePostCheckTimeout = 100;
    }

    // The folders (and VeriFi) of the family in `used`; `program` links the fake VeriFi there.
    void MakeFolders(const std::string& used, bool program)
    {
        switch (GetParam().family) {
        case TFamily::FPT88:
            fs::create_directories(used);
            break;
        case TFamily::PegasFM06:
            fs::create_directories(used + "/vstup");
            fs::create_directories(used + "/výstup");
            break;
        case TFamily::FM4000File:
        case TFamily::EFT4000File:
            fs::create_directories(used + "/požiadavky");
            fs::create_directories(used + "/odpovede");
            break;
        case TFamily::EFoxVeriFi:
            fs::create_directories(used);
            if (program) {
                fs::create_symlink(FAKE_VERIFI, used + "/VeriFi");
            } else {
                // A look-alike VeriFi that prints nothing and answers nothing.
                testfiles::WriteFile(used + "/VeriFi", "#!/bin/sh\nexit 0\n");
                fs::permissions(used + "/VeriFi", fs::perms::owner_all);
            }
            break;
        }
    }

    // The fake vendor program watching the family's files in `used` (none for VeriFi, which Lumo starts).
    void StartVendor(const std::string& used)
    {
        switch (GetParam().family) {
        case TFamily::FPT88:
            connector = std::make_unique<sim::TFakeFPConnector>(used + "/fpc_req.txt", used + "/fpc_resp.txt");
            break;
        case TFamily::PegasFM06:
            pegas = std::make_unique<sim::TFakePegasServer>(used + "/vstup", used + "/výstup");
            break;
        case TFamily::FM4000File:
        case TFamily::EFT4000File:
            vendor = std::make_unique<sim::TFakeFT4000VendorProgram>(used + "/požiadavky", used + "/odpovede");
            vendor->SetCounters(100, 10);
            break;
        case TFamily::EFoxVeriFi:
            break;
        }
    }

    void StopVendor()
    {
        connector.reset();
        pegas.reset();
        vendor.reset();
    }

    // How many sales the vendor's program got so far (VeriFi: in all runs).
    int Sales() const
    {
        int count = 0;
        if (connector)
            for (const std::string& request : connector->Requests())
                count += Occurrences(request, fpt88::TextToHex(Item));
        if (pegas)
            for (const std::string& script : pegas->Scripts())
                count += Occurrences(script, Item);
        if (vendor)
            for (const std::string& request : vendor->Requests())
                count += Occurrences(request, Item);
        if (GetParam().family == TFamily::EFoxVeriFi)
            for (const auto& entry : fs::directory_iterator(base + "verifi/requests", ignored))
                count += Occurrences(testfiles::ReadFile(entry.path().string()), Item);
        return count;
    }

    // A sale of its own, in windows-1250: under an id of its own each time.
    static std::string NewSale() { return platform::Utf8ToCp1250(sim::PosaRequestText("sale", "LEDRA")); }

    // The sale sent from `working`; its answer in UTF-8.
    std::string Sell(const std::string& working, std::string& errors, const std::string& sale = NewSale())
    {
        const std::string request = base + "požiadavky/predaj ž.arq";
        const std::string answer = base + "Data/Out/sale.ars";
        fs::remove(answer);
        testfiles::WriteFile(request, sale);
        programtest::TRunOptions options;
        options.environment = {{"FAKE_VERIFI_DIR", QString::fromStdString(base + "verifi")}};
        options.errorOutput = &errors;
        options.workingFolder = working;
        return platform::Cp1250ToUtf8(
            programtest::RunOnRequestFile(LUMO_PROGRAM, root, request, answer, options));
    }

    QTemporaryDir dir;
    std::string root;
    std::string base;
    std::unique_ptr<sim::TFakeFPConnector> connector;
    std::unique_ptr<sim::TFakePegasServer> pegas;
    std::unique_ptr<sim::TFakeFT4000VendorProgram> vendor;
    mutable std::error_code ignored;
};

TEST_P(DeviceNamesProgram, AreUsedUnderTheBaseFolderFromEitherWorkingFolderOrAnsweredAsWindowsNames)
{
    const TFamilyCase& family = GetParam();
    // The first holds a look-alike of every relative name (folders, a VeriFi that does nothing).
    const std::string first = root + "/pracovné/A ô/";
    const std::string second = root + "/pracovné/B ů/";
    fs::create_directories(second);
    for (const TNameCase& name : Names)
        if (!name.windows && name.text[0] != '@')
            MakeFolders(first + name.text, false);
    const std::set<std::string> lookAlikes = Entries(first);

    for (const TNameCase& name : Names) {
        std::string text = name.text;
        if (text.front() == '@')
            text = root + text.substr(1);
        const std::string used = text.front() == '/' ? text : base + text;
        Configure(text, name.windows ? "\\" : "/");
        const std::string cfg = testfiles::ReadFile(base + "lumo.cfg");
        if (!name.windows)
            MakeFolders(used, true);
        std::string sale;
        for (const std::string& working : {first, second}) {
            SCOPED_TRACE(text + " from " + working);
            if (!name.windows)
                StartVendor(used);
            const int salesBefore = Sales();
            std::string errors;
            sale = NewSale();
            const std::string answer = Sell(working, errors, sale);
            if (!name.windows) {
                EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << "\n" << errors;
                EXPECT_EQ(Sales() - salesBefore, 1) << "printed once";
            } else {
                EXPECT_NE(answer.find("code=\"-1011\""), std::string::npos) << answer;
                const std::string told = text + "\\" + family.firstFile;
                const std::string line = programtest::LineWith(errors, "se k zařízení nedostal");
                for (const std::string& part : {std::string(InstanceId), std::string(family.firstElement), told}) {
                    EXPECT_NE(answer.find(part), std::string::npos) << part << " in the answer:\n" << answer;
                    EXPECT_NE(line.find(part), std::string::npos) << part << " on the error output:\n" << errors;
                }
                EXPECT_EQ(Sales(), salesBefore) << "nothing went out";
            }
            StopVendor();
            EXPECT_EQ(Entries(first), lookAlikes) << "the look-alikes stay as they were, untouched";
            EXPECT_TRUE(Entries(second).empty()) << *Entries(second).begin();
            EXPECT_EQ(testfiles::ReadFile(base + "lumo.cfg"), cfg) << "lumo.cfg byte for byte";
        }
        // The last sale sent again from the other working folder: a printed one
        // gets its kept answer and is not printed again; one answered -1011 kept
        // nothing, and once the device names a Linux folder it is printed once.
        SCOPED_TRACE(text + ": the last sale sent again from " + first);
        const std::string mended = base + Names[0].text;
        if (name.windows) {
            Configure(mended, "/");  // its folders were made for the first name
            ASSERT_TRUE(fs::is_directory(mended)) << mended;
        }
        StartVendor(name.windows ? mended : used);
        const int salesBefore = Sales();
        std::string errors;
        const std::string again = Sell(first, errors, sale);
        EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again << "\n" << errors;
        EXPECT_EQ(Sales() - salesBefore, name.windows ? 1 : 0) << errors;
        EXPECT_EQ(programtest::LineWith(errors, "poslán znovu").empty(), name.windows) << errors;
        StopVendor();
        EXPECT_EQ(Entries(first), lookAlikes);
    }
    // No file or folder is named with a backslash: nothing went to a Windows name.
    for (const std::string& entry : Entries(root))
        EXPECT_EQ(entry.find('\\'), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Families, DeviceNamesProgram,
    testing::Values(TFamilyCase{"FPT88", TFamily::FPT88, "FPConnectorInputFileName", "fpc_req.txt"},
                    TFamilyCase{"PegasFM06", TFamily::PegasFM06, "PegasServerInputFileDir", "vstup"},
                    TFamilyCase{"FM4000File", TFamily::FM4000File, "fmCommRqDir", "požiadavky"},
                    TFamilyCase{"EFT4000File", TFamily::EFT4000File, "fmCommRqDir", "požiadavky"},
                    TFamilyCase{"EFoxVeriFi", TFamily::EFoxVeriFi, "verifiFileName", "VeriFi"}),
    [](const testing::TestParamInfo<TFamilyCase>& info) { return std::string(info.param.name); });

// A VeriFi named without any "/" is found on PATH, from either working
// folder, never in the working folder (where a look-alike of that name lies).
class BareProgramName : public DeviceNamesProgram {};

TEST_P(BareProgramName, IsFoundOnPathFromEitherWorkingFolder)
{
    const std::string onPath = root + "/programy ž";
    const std::string first = root + "/pracovné/A ô/";
    const std::string second = root + "/pracovné/B ů/";
    fs::create_directories(onPath);
    fs::create_directories(first);
    fs::create_directories(second);
    fs::create_symlink(FAKE_VERIFI, onPath + "/verifi-pokladne");
    testfiles::WriteFile(first + "verifi-pokladne", "#!/bin/sh\nexit 0\n");
    fs::permissions(first + "verifi-pokladne", fs::perms::owner_all);
    auto cfg = programtest::NewProgramCfg(base);
    programtest::AddCaller(*cfg, "LEDRA", InstanceId);
    cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
    auto& instance = programtest::AddInstance<TLumoEFoxHwInstance>(*cfg, InstanceId);
    instance.commMode = EFoxCommMode::VeriFi;
    instance.verifiFileName = "verifi-pokladne";
    instance.vatSetup.Level(3)->rate = Currency::fromInt(5);
    programtest::SaveProgramCfg(*cfg, base);
    const std::string written = testfiles::ReadFile(base + "lumo.cfg");
    const std::string path = onPath + ":" + qEnvironmentVariable("PATH").toStdString();
    for (const std::string& working : {first, second}) {
        SCOPED_TRACE(working);
        const int before = Sales();
        const std::string request = base + "požiadavky/predaj.arq";
        testfiles::WriteFile(request, platform::Utf8ToCp1250(sim::PosaRequestText("sale", "LEDRA")));
        programtest::TRunOptions options;
        options.environment = {{"FAKE_VERIFI_DIR", QString::fromStdString(base + "verifi")},
                               {"PATH", QString::fromStdString(path)}};
        options.workingFolder = working;
        std::string errors;
        options.errorOutput = &errors;
        const std::string answer = programtest::RunOnRequestFile(LUMO_PROGRAM, root, request,
                                                                 base + "Data/Out/sale.ars", options);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << "\n" << errors;
        EXPECT_EQ(Sales() - before, 1);
    }
    EXPECT_EQ(Entries(first), std::set<std::string>{"verifi-pokladne"});
    EXPECT_TRUE(Entries(second).empty());
    EXPECT_EQ(testfiles::ReadFile(base + "lumo.cfg"), written);
}

INSTANTIATE_TEST_SUITE_P(EFox, BareProgramName,
                         testing::Values(TFamilyCase{"VeriFi", TFamily::EFoxVeriFi, "verifiFileName", ""}),
                         [](const testing::TestParamInfo<TFamilyCase>& info) { return std::string(info.param.name); });

}  // namespace
