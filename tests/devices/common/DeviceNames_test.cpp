// The names of a vendor program's files, folders and program in a device's
// settings follow the rule of the machine's folders: a name from "/" is
// used as it stands, a relative one lies under the base folder (never under
// the folder Lumo was started from), a Windows name is not used and the
// device says why, naming the setting and its text; a program without any
// "/" is looked up on PATH. The setting keeps its text as written. The
// shared resolver on its own, then every family that names such files.
#include "devices/common/DeviceNames.h"
#include "devices/efox/LumoEFoxFamily.h"
#include "devices/efox/LumoEFoxHwInstance.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "framework/LumoKeptHwInstance.h"
#include "platform/SpecialFolders.h"
#include "platform/XmlDom.h"
#include "common/LumoProgramCfg.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* InstanceId = "Pokladňa 1";

// --- the shared resolver ---

struct TUsedNameCase {
    const char* text;
    devcommon::TNameKind kind;
    const char* used;  // "{base}" stands for the base folder; empty: not used
};

const TUsedNameCase UsedNameCases[] = {
    {"Pokladňa ž/FPConnector/fpc_req.txt", devcommon::TNameKind::Path, "{base}Pokladňa ž/FPConnector/fpc_req.txt"},
    {"./Výmena ô", devcommon::TNameKind::Path, "{base}./Výmena ô"},
    {"../Spoločné č/In", devcommon::TNameKind::Path, "{base}../Spoločné č/In"},
    {"fpc_req.txt", devcommon::TNameKind::Path, "{base}fpc_req.txt"},
    {"/srv/pokladňa\\1/fpc_req.txt", devcommon::TNameKind::Path, "/srv/pokladňa\\1/fpc_req.txt"},
    {"C:\\FPConnector\\fpc_req.txt", devcommon::TNameKind::Path, ""},
    {"c:/FPConnector/fpc_req.txt", devcommon::TNameKind::Path, ""},
    {"\\\\server\\share\\x", devcommon::TNameKind::Path, ""},
    {"Kasa\\In", devcommon::TNameKind::Path, ""},
    {"", devcommon::TNameKind::Path, ""},
    // A program without any "/" is looked up on PATH; with one it is a path.
    {"VeriFi.sh", devcommon::TNameKind::Program, "VeriFi.sh"},
    {"VeriFi.exe", devcommon::TNameKind::Program, "VeriFi.exe"},
    {"Pokladňa ž/VeriFi.sh", devcommon::TNameKind::Program, "{base}Pokladňa ž/VeriFi.sh"},
    {"./VeriFi.sh", devcommon::TNameKind::Program, "{base}./VeriFi.sh"},
    {"/opt/verifi/VeriFi.sh", devcommon::TNameKind::Program, "/opt/verifi/VeriFi.sh"},
    {"C:\\VeriFi\\VeriFi.exe", devcommon::TNameKind::Program, ""},
    {"VeriFi\\VeriFi.exe", devcommon::TNameKind::Program, ""},
};

std::string WithBase(const std::string& text, const std::string& base)
{
    std::string used = text;
    if (const auto at = used.find("{base}"); at != std::string::npos)
        used.replace(at, 6, base);
    return used;
}

TEST(DeviceNames, ARelativeNameLiesUnderTheBaseFolderAndAWindowsNameIsNotUsed)
{
    const std::string base = "/var/lib/Lumo/";
    auto cfg = programtest::NewProgramCfg(base);
    cfg->SetBaseFolder(base);
    const TLumoKeptHwInstance owned(cfg.get(), LumoHw::FPT88);
    const TLumoKeptHwInstance alone(nullptr, LumoHw::FPT88);
    for (const auto& c : UsedNameCases) {
        EXPECT_EQ(devcommon::UsedName(owned, c.text, c.kind), WithBase(c.used, base)) << c.text;
        // Without a configuration a Linux name is taken as it stands.
        EXPECT_EQ(devcommon::UsedName(alone, c.text, c.kind), WithBase(c.used, "")) << c.text;
    }
}

// Without a base folder given (a tool, a test), relative names lie under the
// folder of the configuration file, as the machine's folders do.
TEST(DeviceNames, WithoutABaseFolderRelativeNamesLieBesideTheConfigurationFile)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/konfigurácia č/";
    fs::create_directories(folder);
    auto cfg = programtest::NewProgramCfg(folder);
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(folder + "lumo.cfg", error)) << error;
    const TLumoKeptHwInstance owned(cfg.get(), LumoHw::FPT88);
    EXPECT_EQ(devcommon::UsedName(owned, "Pokladňa ž/fpc_req.txt"), folder + "Pokladňa ž/fpc_req.txt");
    cfg->SetBaseFolder("/var/lib/Lumo/");
    ASSERT_TRUE(cfg->LoadFromFile(folder + "lumo.cfg", error)) << error;
    EXPECT_EQ(devcommon::UsedName(owned, "Pokladňa ž/fpc_req.txt"), "/var/lib/Lumo/Pokladňa ž/fpc_req.txt");
}

TEST(DeviceNames, AWindowsNameIsToldWithTheDeviceTheSettingAndItsText)
{
    auto cfg = programtest::NewProgramCfg("/var/lib/Lumo/");
    cfg->SetBaseFolder("/var/lib/Lumo/");
    TLumoKeptHwInstance instance(cfg.get(), LumoHw::FPT88);
    instance.SetId(InstanceId);
    const std::string relative = "Pokladňa ž/fpc_req.txt";
    const std::string drive = "C:\\FPConnector\\fpc_req.txt";
    const std::string server = "\\\\server\\share\\fpc_resp.txt";
    EXPECT_EQ(devcommon::WindowsNameText(instance, {{"FPConnectorInputFileName", relative}}), "");
    EXPECT_EQ(devcommon::WindowsNameText(instance, {{"FPConnectorInputFileName", ""}}), "");
    // The first Windows name is told.
    const std::string told = devcommon::WindowsNameText(
        instance, {{"FPConnectorInputFileName", relative}, {"FPConnectorOutputFileName", server}, {"other", drive}});
    EXPECT_EQ(told, "Zařízení Pokladňa 1: FPConnectorOutputFileName \"\\\\server\\share\\fpc_resp.txt\" je název z "
                    "Windows, Lumo ho nepoužije; název na Linuxu začíná /, relativní název leží v základní složce "
                    "/var/lib/Lumo/.");
}

// A bare program name is found where the system starts it from: on PATH,
// never in the working folder.
TEST(DeviceNames, ABareProgramNameIsFoundOnPath)
{
    QTemporaryDir dir;
    const std::string onPath = dir.path().toStdString() + "/na ceste ž";
    const std::string working = dir.path().toStdString() + "/pracovná ô";
    fs::create_directories(onPath);
    fs::create_directories(working);
    testfiles::WriteFile(onPath + "/verifi-lumo-test", "#!/bin/sh\n");
    fs::permissions(onPath + "/verifi-lumo-test", fs::perms::owner_all);
    testfiles::WriteFile(working + "/verifi-v-pracovnej", "#!/bin/sh\n");
    fs::permissions(working + "/verifi-v-pracovnej", fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    const std::string cwd = fs::current_path().string();
    qputenv("PATH", QByteArray::fromStdString(onPath));
    fs::current_path(working);
    EXPECT_TRUE(devcommon::ProgramExists("verifi-lumo-test"));
    EXPECT_FALSE(devcommon::ProgramExists("verifi-v-pracovnej"));
    EXPECT_EQ(devcommon::MissingProgramText("verifi-v-pracovnej"),
              "Program verifi-v-pracovnej není v žádné složce PATH.");
    EXPECT_TRUE(devcommon::ProgramExists(onPath + "/verifi-lumo-test"));
    EXPECT_FALSE(devcommon::ProgramExists(onPath));
    EXPECT_FALSE(devcommon::ProgramExists(""));
    fs::current_path(cwd);
    qputenv("PATH", path);
}

// The file of the documents a vendor's program holds is the device's own
// file in the machine's Tmp folder, whatever the shop named the device:
// nothing in the id leads into another folder or onto another id's file.
TEST(DeviceNames, TheHeldDocumentsOfADeviceAreAFileOfItsOwnInTmp)
{
    RegisterFPT88Family();
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/Lumo/";
    auto cfg = programtest::NewProgramCfg(base);
    const std::string tmp = platform::IncludeTrailingPathDelimiter(cfg->machine().dirTmp());
    const struct {
        const char* id;
        const char* file;
    } cases[] = {
        {"Pokladňa č. 1 – ô", "Pokladňa č. 1 – ô.held"},
        {"sklad/ž", "sklad%2Fž.held"},
        {"sklad%2Fž", "sklad%252Fž.held"},
        {"..", "%2E..held"},
        {".skrytá", "%2Eskrytá.held"},
        {"C:\\Kasa\tř", "C:%5CKasa%09ř.held"},
    };
    for (const auto& c : cases) {
        auto& instance = programtest::AddInstance<TLumoFPT88HwInstance>(*cfg, c.id);
        EXPECT_EQ(devcommon::HeldDocumentsFileName(instance), tmp + c.file) << c.id;
    }
    // A copy outside any configuration remembers nothing.
    TLumoFPT88HwInstance loose(nullptr);
    EXPECT_EQ(devcommon::HeldDocumentsFileName(loose), "");
}

// --- every family with vendor files ---

// A family's settings that name its vendor's files, all in one folder.
struct TNamedFamily {
    const char* name;
    const char* firstElement;  // the setting told first for a Windows name
    // Adds the instance with its names in `folder` (as written), joined with `separator`.
    std::function<TLumoHwInstance&(TLumoCfg&, const std::string& folder, const std::string& separator)> add;
    // What the vendor program keeps in the folder Lumo uses.
    std::function<void(const std::string& used)> prepare;
    std::vector<const char*> elements;  // every setting that names a file, folder or program
};

void MakeFolders(const std::string& used, std::initializer_list<const char*> subs)
{
    for (const char* sub : subs)
        fs::create_directories(used + "/" + sub);
}

template <class Instance>
TLumoHwInstance& AddFileModePrinter(TLumoCfg& cfg, const std::string& folder, const std::string& separator)
{
    auto& instance = programtest::AddInstance<Instance>(cfg, InstanceId);
    instance.commMode = FT4000CommMode::file;
    instance.fmCommRqDir = folder + separator + "požiadavky";
    instance.fmCommRsDir = folder + separator + "odpovede";
    return instance;
}

const TNamedFamily NamedFamilies[] = {
    {"FPT88", "FPConnectorInputFileName",
     [](TLumoCfg& cfg, const std::string& folder, const std::string& separator) -> TLumoHwInstance& {
         auto& instance = programtest::AddInstance<TLumoFPT88HwInstance>(cfg, InstanceId);
         instance.FPConnectorInputFileName = folder + separator + "fpc_req.txt";
         instance.FPConnectorOutputFileName = folder + separator + "fpc_resp.txt";
         return instance;
     },
     [](const std::string& used) { MakeFolders(used, {""}); },
     {"FPConnectorInputFileName", "FPConnectorOutputFileName"}},
    {"PegasFM06", "PegasServerInputFileDir",
     [](TLumoCfg& cfg, const std::string& folder, const std::string& separator) -> TLumoHwInstance& {
         auto& instance = programtest::AddInstance<TLumoPegasFM06HwInstance>(cfg, InstanceId);
         instance.PegasServerInputFileDir = folder + separator + "vstup";
         instance.PegasServerOutputFileDir = folder + separator + "výstup";
         return instance;
     },
     [](const std::string& used) { MakeFolders(used, {"vstup", "výstup"}); },
     {"PegasServerInputFileDir", "PegasServerOutputFileDir"}},
    {"FM4000File", "fmCommRqDir", AddFileModePrinter<TLumoFM4000HwInstance>,
     [](const std::string& used) { MakeFolders(used, {"požiadavky", "odpovede"}); }, {"fmCommRqDir", "fmCommRsDir"}},
    {"EFT4000File", "fmCommRqDir", AddFileModePrinter<TLumoeFT4000HwInstance>,
     [](const std::string& used) { MakeFolders(used, {"požiadavky", "odpovede"}); }, {"fmCommRqDir", "fmCommRsDir"}},
    {"EFoxVeriFi", "verifiFileName",
     [](TLumoCfg& cfg, const std::string& folder, const std::string& separator) -> TLumoHwInstance& {
         auto& instance = programtest::AddInstance<TLumoEFoxHwInstance>(cfg, InstanceId);
         instance.commMode = EFoxCommMode::VeriFi;
         instance.verifiFileName = folder + separator + "VeriFi.sh";
         return instance;
     },
     [](const std::string& used) {
         MakeFolders(used, {""});
         testfiles::WriteFile(used + "/VeriFi.sh", "#!/bin/sh\n");
         fs::permissions(used + "/VeriFi.sh", fs::perms::owner_all);
     },
     {"verifiFileName"}},
};

void PrintTo(const TNamedFamily& f, std::ostream* os)
{
    *os << f.name;
}

// The names of the table, each the folder of the family's files.
struct TFolderName {
    const char* text;  // "@" stands for the test's own folder
    bool windows;
};

const TFolderName FolderNames[] = {
    {"Pokladňa ž/Výmena", false}, {"./Výmena ô", false},  {"../Spoločné č", false},  {"@/absolútna ř", false},
    {"C:\\Pokladňa", true}, {"\\\\server\\share", true}, {"Kasa\\In", true},
};

class FamilyNames : public testing::TestWithParam<TNamedFamily> {
protected:
    FamilyNames()
    {
        RegisterFPT88Family();
        RegisterPegasFM06Family();
        RegisterFM4000Family();
        RegisterEFT4000Family();
        RegisterEFoxFamily();
        root = dir.path().toStdString();
        base = root + "/Lumo/";
        working = root + "/pracovná/A/";
        fs::create_directories(base);
        fs::create_directories(working);
    }

    std::string Text(const TFolderName& name) const
    {
        const std::string text = name.text;
        return text.front() == '@' ? root + text.substr(1) : text;
    }

    QTemporaryDir dir;
    std::string root, base, working;
};

// From a working folder that holds a look-alike of every relative name, the
// instance uses the names under the base folder, says where it looks, and
// keeps the texts as written; a Windows name leaves it unconfigured, and
// its connection test fails at once, both naming the setting and its text.
TEST_P(FamilyNames, AreUsedUnderTheBaseFolderOrToldAsWindowsNames)
{
    const TNamedFamily& family = GetParam();
    const std::string cwd = fs::current_path().string();
    fs::current_path(working);
    for (const TFolderName& name : FolderNames) {
        const std::string text = Text(name);
        SCOPED_TRACE(text);
        auto cfg = programtest::NewProgramCfg(base);
        cfg->SetBaseFolder(base);
        TLumoHwInstance& instance = family.add(*cfg, text, name.windows ? "\\" : "/");
        if (!name.windows) {
            const std::string used = text.front() == '/' ? text : base + text;
            // Only the look-alike in the working folder: not configured, and the folder Lumo looks in is named.
            if (text.front() != '/')
                family.prepare(working + text);
            EXPECT_FALSE(instance.IsConfigured());
            EXPECT_NE(instance.NotConfiguredText().find(text.front() == '/' ? text : base), std::string::npos)
                << instance.NotConfiguredText();
            family.prepare(used);
            EXPECT_TRUE(instance.IsConfigured()) << instance.NotConfiguredText();
            EXPECT_EQ(instance.NotConfiguredText(), "");
            EXPECT_NE(instance.ConnectionText().find(used), std::string::npos) << instance.ConnectionText();
        } else {
            EXPECT_FALSE(instance.IsConfigured());
            const std::string why = instance.NotConfiguredText();
            for (const std::string& part :
                 {std::string(InstanceId), std::string(family.firstElement), text, std::string("z Windows")})
                EXPECT_NE(why.find(part), std::string::npos) << part << " in " << why;
            EXPECT_FALSE(instance.Identify());
            EXPECT_EQ(instance.IdentifyFailureText(), why);
        }
        // The texts stay as written.
        platform::XmlDocument document;
        platform::XmlNode element = document.createRoot("instance");
        instance.SaveToXml(document, element);
        for (const char* setting : family.elements)
            EXPECT_EQ(element.firstChild(setting).text().rfind(text, 0), 0u) << setting;
    }
    fs::current_path(cwd);
    // Nothing was made under a Windows name.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        EXPECT_EQ(entry.path().string().find('\\'), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyNames, testing::ValuesIn(NamedFamilies),
                         [](const testing::TestParamInfo<TNamedFamily>& info) { return std::string(info.param.name); });

}  // namespace
