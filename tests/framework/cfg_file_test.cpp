// Reading, upgrading and writing the ".cfg" configuration file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FullDisk.h"
#include "framework/FakeModelFamily.h"
#include "framework/LumoCfg.h"
#include "framework/LumoKeptHwInstance.h"
#include "framework/TestFolder.h"
#include "platform/Clock.h"
#include "platform/CodePage1250.h"
#include "platform/XmlDom.h"

namespace fs = std::filesystem;
using platform::XmlDocument;
using platform::XmlNode;

namespace {

const TVersionCtrl ProgramVersion("3.0.0.0");

// The machine's folders: a configuration Lumo wrote always has them.
const std::string Folders = "<dirIn>/data/In/</dirIn><dirOut>/data/Out/</dirOut><dirTmp>/data/Tmp/</dirTmp>"
                            "<dirArchive>/data/Archive/</dirArchive>";

std::string Doc(const std::string& version, const std::string& machine, const std::string& rest = {})
{
    std::string versionElement = version.empty() ? "" : "<version static=\"1\"><complex>" + version + "</complex></version>";
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><cfg><machine>" + versionElement + Folders +
           machine + "</machine>" + rest + "</cfg></lumo>";
}

class CfgFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake::Register();
        // The autostart entry goes to the test's own folders.
        setenv("XDG_CONFIG_DIRS", folder_.sub("xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", folder_.sub("home").c_str(), 1);
        path_ = folder_.file("lumo.cfg");
    }
    void TearDown() override { fake::Unregister(); }

    std::unique_ptr<TLumoCfg> NewCfg() const
    {
        return std::make_unique<TLumoCfg>(ProgramVersion, "/data/In/", "/data/Out/", "/data/Tmp/", "/data/Archive/");
    }
    std::unique_ptr<TLumoCfg> Load(const std::string& text = {})
    {
        if (!text.empty())
            TestFolder::Write(path_, text);
        auto cfg = NewCfg();
        std::string error;
        EXPECT_TRUE(cfg->LoadFromFile(path_, error)) << error;
        return cfg;
    }
    XmlDocument Saved(const std::string& path = {}) const
    {
        XmlDocument document;
        EXPECT_TRUE(document.loadFromFile(path.empty() ? path_ : path));
        return document;
    }
    XmlNode Machine(const XmlDocument& document) const
    {
        return document.root().firstChild("cfg").firstChild("machine");
    }
    bool IsWrittenByThisVersion(const XmlDocument& document) const
    {
        return Machine(document).firstChild("version").firstChild("complex").text() == ProgramVersion.ToString();
    }
    // The copies of replaced files that Lumo did not write, sorted.
    std::vector<std::string> Originals() const
    {
        std::vector<std::string> names;
        for (const std::string& name : TestFolder::List(folder_.path()))
            if (name.rfind("lumo.cfg.original-", 0) == 0)
                names.push_back(name);
        return names;
    }

    TestFolder folder_;
    std::string path_;
};

}  // namespace

TEST_F(CfgFileTest, FirstStartWritesTheDefaults)
{
    const auto cfg = Load();
    const XmlDocument document = Saved();
    const XmlNode machine = Machine(document);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine.firstChild("version").attribute("static"), "1");
    EXPECT_EQ(machine.firstChild("version").firstChild("complex").text(), "3.0.0.0");
    EXPECT_EQ(machine.firstChild("POSAIntefaceVersion").text(), "2.1");
    EXPECT_EQ(machine.firstChild("id").text().size(), 38u);
    EXPECT_EQ(machine.firstChild("id").text(), cfg->machine().id());
    const std::pair<const char*, const char*> values[] = {
        {"communicationMode", "file"}, {"dirIn", "/data/In/"}, {"dirOut", "/data/Out/"},
        {"dirTmp", "/data/Tmp/"}, {"dirArchive", "/data/Archive/"}, {"POSAReadInterval", "500"},
        {"port", "4044"}, {"listenAddress", "127.0.0.1"}, {"archive", "1"}, {"dispArchiveAllowed", "0"}, {"launchOnStartUp", "0"},
        {"quickDisplayText", "1"}, {"quickNonDisplayAction", "0"}, {"allowService1LumoStarterCheck", "1"},
        {"posaRsWithSystemInfo", "1"}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(machine.firstChild(name).text(), value) << name;
    const auto requests = machine.firstChild("POSARequests").children();
    ASSERT_EQ(requests.size(), 17u);
    for (const XmlNode& request : requests) {
        const bool display = request.attribute("name") == "displayText";
        EXPECT_EQ(request.firstChild("hwResponseNeeded").text(), display ? "0" : "1");
    }
    EXPECT_EQ(requests.front().attribute("name"), "ping");
    const XmlNode cfgNode = document.root().firstChild("cfg");
    EXPECT_TRUE(cfgNode.firstChild("callers").children().empty());
    EXPECT_TRUE(cfgNode.firstChild("hwInstances").children().empty());
    EXPECT_EQ(cfgNode.firstChild("supportedHw").attribute("static"), "1");
    // Only the registered family has a driver in this build.
    const auto hw = cfgNode.firstChild("supportedHw").children("hw");
    ASSERT_EQ(hw.size(), 1u);
    EXPECT_EQ(hw[0].attribute("id"), "FT4000");
    EXPECT_EQ(hw[0].attribute("typeCode"), "901");
    EXPECT_EQ(hw[0].attribute("manufacturer"), "Varos");
    // Nothing was there to keep.
    EXPECT_FALSE(fs::exists(path_ + ".bak"));
}

// A configuration the shop named that is not there stays missing when Lumo
// is told not to make it: the defaults, no callers, no devices, no file;
// with its backup beside it, it is loaded and written back as always.
TEST_F(CfgFileTest, AMissingFileCanStayMissing)
{
    auto cfg = NewCfg();
    cfg->SetWriteMissingFile(false);
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_EQ(cfg->callers().Count(), 0);
    EXPECT_EQ(cfg->hwInstances().Count(), 0);
    EXPECT_EQ(cfg->machine().dirIn(), "/data/In/");
    EXPECT_EQ(cfg->LoadNotice(), "");
    EXPECT_FALSE(fs::exists(path_));

    TestFolder::Write(path_ + ".bak", Doc("3.0.0.0", "<id>{SHOP}</id>"));
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_EQ(cfg->machine().id(), "{SHOP}");
    EXPECT_TRUE(fs::exists(path_));
}

TEST_F(CfgFileTest, SameVersionIsNotRewrittenOtherVersionsAreWithABackup)
{
    const std::string same = Doc("3.0.0.0", "<id>{X}</id>");
    Load(same);
    EXPECT_EQ(TestFolder::Read(path_), same);
    EXPECT_FALSE(fs::exists(path_ + ".bak"));

    for (const char* version : {"2.4.360.0", "3.0.0.1"}) {
        const std::string other = Doc(version, "<id>{X}</id>");
        Load(other);
        EXPECT_NE(TestFolder::Read(path_), other) << version;
        EXPECT_EQ(TestFolder::Read(path_ + ".bak"), other) << version;
        EXPECT_EQ(Machine(Saved()).firstChild("version").firstChild("complex").text(), "3.0.0.0");
    }
}

TEST_F(CfgFileTest, VersionReadFromMainWhenComplexIsMissing)
{
    Load("<lumo><cfg><machine><version><main>3.0.0.0</main></version><id>{X}</id>" + Folders + "</machine></cfg></lumo>");
    // Equal version: not rewritten.
    EXPECT_TRUE(TestFolder::Read(path_).find("<main>") != std::string::npos);

    Load("<lumo><cfg><machine><version><main>1.0</main></version>" + Folders + "</machine></cfg></lumo>");
    const XmlDocument document = Saved();
    const XmlNode version = Machine(document).firstChild("version");
    EXPECT_FALSE(version.firstChild("main"));
    EXPECT_EQ(version.firstChild("complex").text(), "3.0.0.0");
}

TEST_F(CfgFileTest, FalseSwitchesSurviveASave)
{
    // Written only when true, a false value would read back as true.
    const auto cfg = Load(Doc("3.0.0.0", "<quickDisplayText>0</quickDisplayText><posaRsWithSystemInfo>0</posaRsWithSystemInfo>"
                                         "<quickNonDisplayAction>1</quickNonDisplayAction>"));
    EXPECT_FALSE(cfg->machine().quickDisplayText());
    EXPECT_FALSE(cfg->machine().posaRsWithSystemInfo());
    EXPECT_TRUE(cfg->machine().quickNonDisplayAction());
    std::string error;
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    const auto again = Load();
    EXPECT_FALSE(again->machine().quickDisplayText());
    EXPECT_FALSE(again->machine().posaRsWithSystemInfo());
    EXPECT_TRUE(again->machine().quickNonDisplayAction());
}

TEST_F(CfgFileTest, MachineValuesAndTheirDefaults)
{
    const auto cfg = Load(Doc("3.0.0.0",
                              "<id>{ID}</id><communicationMode>TCPIP</communicationMode><POSAReadInterval>0</POSAReadInterval>"
                              "<port>-5</port><archive>256</archive><dispArchiveAllowed>3</dispArchiveAllowed>"
                              "<POSARequests><request name=\"ping\"><hwResponseNeeded>0</hwResponseNeeded></request>"
                              "<request name=\"empty\"><hwResponseNeeded>0</hwResponseNeeded></request>"
                              "<request name=\"Sale\"><hwResponseNeeded>0</hwResponseNeeded></request>"
                              "<other name=\"sale\"><hwResponseNeeded>0</hwResponseNeeded></other>"
                              "<request name=\"displayText\"><hwResponseNeeded>1</hwResponseNeeded></request>"
                              "</POSARequests>"));
    const TLumoMachineCfg& m = cfg->machine();
    EXPECT_EQ(m.id(), "{ID}");
    EXPECT_EQ(m.communicationMode(), LumoCommMode::TCPIP);
    EXPECT_EQ(m.POSAReadInterval(), 500);
    EXPECT_EQ(m.port(), -5);
    // Booleans look at the lowest 8 bits only.
    EXPECT_FALSE(m.archive());
    EXPECT_TRUE(m.dispArchiveAllowed());
    EXPECT_FALSE(m.POSARequests().Find(1)->hwResponseNeeded());
    EXPECT_TRUE(m.POSARequests().Find(3)->hwResponseNeeded());
    EXPECT_TRUE(m.POSARequests().Find(12)->hwResponseNeeded());
}

TEST_F(CfgFileTest, UpgradeStepsOfTheMachineByFileVersion)
{
    struct Case {
        const char* version;
        bool quickDisplayText, allowService1, archive, systemInfo;
    };
    const Case cases[] = {
        {"1.52", true, true, true, true},
        {"1.75", false, true, true, true},
        {"1.96.329.0", false, false, true, true},
        {"1.96.330.0", false, false, false, false},
        {"", true, true, true, true},  // no version: every step
    };
    for (const Case& c : cases) {
        const auto cfg = Load(Doc(c.version,
                                  "<quickDisplayText>0</quickDisplayText><allowService1LumoStarterCheck>0</allowService1LumoStarterCheck>"
                                  "<archive>0</archive><posaRsWithSystemInfo>0</posaRsWithSystemInfo>"));
        EXPECT_EQ(cfg->machine().quickDisplayText(), c.quickDisplayText) << c.version;
        EXPECT_EQ(cfg->machine().allowService1LumoStarterCheck(), c.allowService1) << c.version;
        EXPECT_EQ(cfg->machine().archive(), c.archive) << c.version;
        EXPECT_EQ(cfg->machine().posaRsWithSystemInfo(), c.systemInfo) << c.version;
    }
}

TEST_F(CfgFileTest, InstancesAndCallersReadingRules)
{
    const std::string instances =
        "<hwInstances>"
        "<instance active=\"1\" id=\"FM1\" hwId=\"FT4000\"><ctrId>{C1}</ctrId><codePage>852</codePage>"
        "<dspCodePage>UTF8</dspCodePage><displayLinesCount>2</displayLinesCount><displayLineCharsCount>20</displayLineCharsCount>"
        "<visualStyles><style id=\"bold\" bold=\"1\"/><style bold=\"1\"/></visualStyles><port>COM3</port></instance>"
        "<instance active=\"1\" id=\"fm1\" hwId=\"FT4000\"/>"
        "<instance active=\"1\" id=\"X\" hwId=\"unknown\"/>"
        "<instance active=\"1\" id=\"Y\" hwId=\"ft4000\"/>"
        "<instance id=\"Z\" hwId=\"FT4000\"/>"
        "</hwInstances>";
    const std::string callers =
        "<callers>"
        "<caller active=\"1\" id=\"L1\"><hwInstance>FM1</hwInstance><transformation><header>H</header>"
        "<item><preLines>P</preLines><mainLine>M</mainLine><postLines>Q</postLines></item><footer>F</footer>"
        "<hwInstanceVisualStyle>bold</hwInstanceVisualStyle></transformation></caller>"
        "<caller active=\"1\" id=\"l1\"><hwInstance>FM1</hwInstance></caller>"
        "<caller active=\"1\" id=\"L2\"><hwInstance>Fm1</hwInstance></caller>"
        "<caller active=\"1\" id=\"L3\"></caller>"
        "<caller id=\"L4\"><hwInstance>FM1</hwInstance></caller>"
        "</callers>";
    const auto cfg = Load(Doc("3.0.0.0", "<id>{X}</id>", instances + callers));

    ASSERT_EQ(cfg->hwInstances().Count(), 2);
    const auto* fm1 = dynamic_cast<fake::Instance*>(cfg->hwInstances().Items(0));
    ASSERT_NE(fm1, nullptr);
    EXPECT_TRUE(fm1->active());
    EXPECT_EQ(fm1->ctrId(), "{C1}");
    EXPECT_EQ(fm1->codePage(), LumoCodePage::CP852);
    EXPECT_EQ(fm1->dspCodePage(), LumoCodePage::UTF8);
    EXPECT_EQ(fm1->displayLinesCount(), 2);
    EXPECT_EQ(fm1->displayLineCharsCount(), 20);
    EXPECT_EQ(fm1->port, "COM3");
    EXPECT_TRUE(fm1->afterLoadCalled);
    ASSERT_EQ(fm1->visualStyles().Count(), 1);
    EXPECT_TRUE(static_cast<fake::Style*>(fm1->visualStyles().Items(0))->bold);
    // Ids that differ only in letter case: the later one is made inactive.
    EXPECT_FALSE(cfg->hwInstances().Items(1)->active());

    ASSERT_EQ(cfg->callers().Count(), 2);
    const TLumoCaller* l1 = cfg->callers().Items(0);
    EXPECT_EQ(l1->id(), "L1");
    EXPECT_EQ(l1->transformation().header, "H");
    EXPECT_EQ(l1->transformation().item.preLines, "P");
    EXPECT_EQ(l1->transformation().item.mainLine, "M");
    EXPECT_EQ(l1->transformation().item.postLines, "Q");
    EXPECT_EQ(l1->transformation().footer, "F");
    EXPECT_EQ(l1->transformation().hwInstanceVisualStyle, "bold");
    EXPECT_FALSE(cfg->callers().Items(1)->active());
    // The duplicates were deactivated, so the file was written back.
    EXPECT_TRUE(fs::exists(path_ + ".bak"));
    EXPECT_EQ(cfg->FindHwInstanceOfCaller("L1", true), fm1);
    EXPECT_EQ(cfg->FindSupportedHwOfCaller("L1", true)->GetHwType(), fake::Type);
    EXPECT_EQ(cfg->FindHwInstanceOfCaller("l1", true), nullptr);
}

TEST_F(CfgFileTest, FullRoundTrip)
{
    auto cfg = NewCfg();
    cfg->machine().SetId("{M}");
    cfg->machine().SetCommunicationMode(LumoCommMode::TCPIP);
    cfg->machine().SetPort(5000);
    cfg->machine().SetListenAddress("0.0.0.0");
    cfg->machine().SetPOSAReadInterval(500);
    cfg->machine().SetDispArchiveAllowed(true);
    cfg->machine().POSARequests().Find(5)->SetHwResponseNeeded(false);
    auto instance = std::make_unique<fake::Instance>(cfg.get());
    instance->SetId("Tlačiareň");
    instance->SetActive(true);
    instance->SetCodePage(LumoCodePage::MJK);
    instance->port = "COM7";
    auto style = std::make_unique<fake::Style>();
    style->SetName("hrubé");
    style->bold = true;
    instance->visualStyles().Add(std::move(style));
    cfg->hwInstances().Add(std::move(instance));
    auto caller = std::make_unique<TLumoCaller>(cfg.get());
    caller->SetId("Ledra");
    caller->SetHwInstance("Tlačiareň");
    caller->transformation().SetHeader("#AMAName#<CRLF>Ďakujeme");
    caller->transformation().item.SetMainLine("#itDesc:40@L#");
    cfg->callers().Add(std::move(caller));
    std::string error;
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    const std::string first = TestFolder::Read(path_);

    const auto again = Load();
    EXPECT_EQ(again->machine().id(), "{M}");
    EXPECT_EQ(again->machine().port(), 5000);
    EXPECT_EQ(again->machine().listenAddress(), "0.0.0.0");
    EXPECT_FALSE(again->machine().POSARequests().Find(5)->hwResponseNeeded());
    const auto* read = dynamic_cast<fake::Instance*>(again->hwInstances().Find("Tlačiareň", true));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->port, "COM7");
    EXPECT_EQ(read->codePage(), LumoCodePage::MJK);
    EXPECT_EQ(read->visualStyles().Items(0)->name(), "hrubé");
    EXPECT_EQ(again->callers().Find("Ledra", true)->transformation().header, "#AMAName#<CRLF>Ďakujeme");
    ASSERT_TRUE(again->SaveToFile(path_, error)) << error;
    EXPECT_EQ(TestFolder::Read(path_), first);
}

TEST_F(CfgFileTest, InstanceOfAFamilyMissingFromTheBuildIsKept)
{
    // A FiskalPro register: its family is not registered in this test.
    const std::string instances =
        "<hwInstances><instance active=\"1\" id=\"FP\" hwId=\"FiskalPro\"><ctrId>{C}</ctrId>"
        "<codePage>1250</codePage><fiskalPro speed=\"9600\"><port>COM2</port></fiskalPro></instance></hwInstances>";
    const std::string callers = "<callers><caller active=\"1\" id=\"L\"><hwInstance>FP</hwInstance></caller></callers>";
    const auto cfg = Load(Doc("3.0.0.0", "<id>{X}</id>", instances + callers));
    ASSERT_EQ(cfg->hwInstances().Count(), 1);
    EXPECT_NE(dynamic_cast<TLumoKeptHwInstance*>(cfg->hwInstances().Items(0)), nullptr);
    ASSERT_EQ(cfg->callers().Count(), 1);
    // No driver: requests to it find no supported type.
    EXPECT_EQ(cfg->FindSupportedHwOfCaller("L", true), nullptr);

    std::string error;
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    const XmlDocument document = Saved();
    const XmlNode cfgNode = document.root().firstChild("cfg");
    const XmlNode instance = cfgNode.firstChild("hwInstances").firstChild("instance");
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance.attribute("hwId"), "FiskalPro");
    EXPECT_EQ(instance.firstChild("fiskalPro").attribute("speed"), "9600");
    EXPECT_EQ(instance.firstChild("fiskalPro").firstChild("port").text(), "COM2");
    EXPECT_EQ(instance.firstChild("ctrId").text(), "{C}");
    EXPECT_EQ(cfgNode.firstChild("callers").firstChild("caller").attribute("id"), "L");
}

TEST_F(CfgFileTest, DamagedFileFallsBackToItsBackupAndSaysSo)
{
    const std::string shop =
        Doc("3.0.0.0", "<id>{SHOP}</id>",
            "<hwInstances><instance active=\"1\" id=\"FM1\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>FM1</hwInstance></caller></callers>");
    TestFolder::Write(path_ + ".bak", shop);
    TestFolder::Write(path_, "<lumo><cfg><machine><id>{X}</id>");
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    // The callers and devices of the backup, not the defaults.
    EXPECT_EQ(cfg->machine().id(), "{SHOP}");
    ASSERT_NE(cfg->FindCaller("LEDRA01", true), nullptr);
    ASSERT_NE(cfg->FindHwInstanceOfCaller("LEDRA01", true), nullptr);
    // The notice names the kept damaged file and the backup it came from.
    EXPECT_NE(cfg->LoadNotice().find("lumo.cfg.bad-"), std::string::npos) << cfg->LoadNotice();
    EXPECT_NE(cfg->LoadNotice().find("lumo.cfg.bak"), std::string::npos) << cfg->LoadNotice();
    // The XML library's own (English) words come last, after the Czech sentence.
    EXPECT_NE(cfg->LoadNotice().find("ze zálohy " + path_ + ".bak. Důvod: "), std::string::npos) << cfg->LoadNotice();
    // The configuration file exists again, with the backup's content.
    const XmlDocument document = Saved();
    EXPECT_EQ(Machine(document).firstChild("id").text(), "{SHOP}");
}

TEST_F(CfgFileTest, DamagedFileWithDamagedBackupSaysDefaultsWereWritten)
{
    TestFolder::Write(path_ + ".bak", "not xml at all");
    TestFolder::Write(path_, "<lumo><cfg>");
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_EQ(cfg->FindCaller("LEDRA01", false), nullptr);
    EXPECT_NE(cfg->LoadNotice().find("lumo.cfg.bad-"), std::string::npos) << cfg->LoadNotice();
    EXPECT_NE(cfg->LoadNotice().find("bez volajících a bez zařízení"), std::string::npos) << cfg->LoadNotice();
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), "not xml at all");
}

// A file that parses but holds no configuration counts as damaged: set
// aside, the backup loaded, the administrator told; the backup stays as it was.
struct EmptyCfgCase {
    const char* name;
    const char* text;
    const char* reason;
};

class CfgWithoutContentTest : public CfgFileTest, public ::testing::WithParamInterface<EmptyCfgCase> {};

TEST_P(CfgWithoutContentTest, IsSetAsideAndTheBackupLoaded)
{
    const std::string shop =
        Doc("3.0.0.0", "<id>{SHOP}</id>",
            "<hwInstances><instance active=\"1\" id=\"Pokladňa č. 1\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>Pokladňa č. 1</hwInstance></caller></callers>");
    {
        // The backup as Lumo writes it: windows-1250.
        XmlDocument backup;
        std::string utf8 = shop;
        utf8.replace(utf8.find("windows-1250"), 12, "UTF-8");
        ASSERT_TRUE(backup.loadFromBytes(utf8));
        ASSERT_TRUE(backup.saveToFile(path_ + ".bak"));
    }
    const std::string backupBytes = TestFolder::Read(path_ + ".bak");
    TestFolder::Write(path_, GetParam().text);
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_EQ(cfg->machine().id(), "{SHOP}");
    ASSERT_NE(cfg->FindHwInstanceOfCaller("LEDRA01", true), nullptr);
    EXPECT_EQ(cfg->FindHwInstanceOfCaller("LEDRA01", true)->id(), "Pokladňa č. 1");
    EXPECT_NE(cfg->LoadNotice().find("lumo.cfg.bad-"), std::string::npos) << cfg->LoadNotice();
    EXPECT_NE(cfg->LoadNotice().find(GetParam().reason), std::string::npos) << cfg->LoadNotice();
    // The backup was not replaced by the empty file.
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), backupBytes);
    EXPECT_EQ(Machine(Saved()).firstChild("id").text(), "{SHOP}");

    // Loaded again, the rewritten file is whole and the backup still the shop's.
    auto again = NewCfg();
    ASSERT_TRUE(again->LoadFromFile(path_, error)) << error;
    EXPECT_TRUE(again->LoadNotice().empty()) << again->LoadNotice();
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), backupBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CfgWithoutContentTest,
    ::testing::Values(
        EmptyCfgCase{"OtherRoot", "<?xml version=\"1.0\"?><config><cfg/></config>", ". Důvod: kořenový element není lumo"},
        EmptyCfgCase{"LumoWithoutCfg", "<?xml version=\"1.0\"?><lumo/>", ". Důvod: chybí element cfg"},
        EmptyCfgCase{"LumoWithOtherChild", "<lumo><machine><id>{X}</id></machine></lumo>", ". Důvod: chybí element cfg"},
        EmptyCfgCase{"EmptyCfg", "<lumo><cfg/></lumo>", ". Důvod: chybí element machine"},
        EmptyCfgCase{"CfgWithText", "<lumo><cfg>x</cfg></lumo>", ". Důvod: chybí element machine"},
        EmptyCfgCase{"ListsWithoutMachine", "<lumo><cfg><callers/><hwInstances/></cfg></lumo>", ". Důvod: chybí element machine"},
        EmptyCfgCase{"NamespacedCfg", "<x:lumo xmlns:x=\"urn:x\"><x:cfg/></x:lumo>", ". Důvod: kořenový element není lumo"},
        EmptyCfgCase{"NamespacedWhole",
                     "<x:lumo xmlns:x=\"urn:x\"><x:cfg><x:machine><x:dirIn>/a/</x:dirIn><x:dirOut>/b/</x:dirOut>"
                     "<x:dirTmp>/c/</x:dirTmp><x:dirArchive>/d/</x:dirArchive></x:machine></x:cfg></x:lumo>",
                     ". Důvod: kořenový element není lumo"},
        EmptyCfgCase{"MachineInANamespace",
                     "<lumo xmlns:x=\"urn:x\"><cfg><x:machine><dirIn>/a/</dirIn></x:machine></cfg></lumo>",
                     ". Důvod: chybí element machine"}),
    [](const ::testing::TestParamInfo<EmptyCfgCase>& info) { return std::string(info.param.name); });

// A file that can be read as a configuration is used, whatever it leaves
// out: written by hand, by an older tool, or without the machine's folders.
// What it lacks takes its default; its callers and devices stay; nothing is
// set aside; and a file without the machine's version (not one Lumo wrote)
// never takes the place of a fuller backup: rewritten as any file without
// the version is, it is kept beside it under a name of its own, and said.
struct ReadableCfgCase {
    const char* name;
    std::string text;
    const char* caller;  // the caller that must be found; nullptr: none
    const char* dirIn;   // the input folder used
    bool keptAsBackup;   // it holds the machine's version and is rewritten (another version)
    bool keptBeside;     // it has no version: rewritten, and kept as lumo.cfg.original-<stamp>.bak
};

class ReadableCfgTest : public CfgFileTest, public ::testing::WithParamInterface<ReadableCfgCase> {};

namespace {

const std::string ShopDevices =
    "<hwInstances><instance active=\"1\" id=\"Pokladňa č. 1\" hwId=\"FT4000\"/></hwInstances>"
    "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>Pokladňa č. 1</hwInstance></caller></callers>";

std::string Cp1250Doc(const std::string& utf8)
{
    return platform::Utf8ToCp1250(utf8);
}

std::string SeedCfg(const char* name)
{
    return TestFolder::Read(std::string(LUMO_SEED_CFG_DIR) + "/" + name);
}

}  // namespace

TEST_P(ReadableCfgTest, IsUsedWithItsCallersAndLeavesAFullerBackupAlone)
{
    const ReadableCfgCase& c = GetParam();
    // A fuller backup: another caller and device, as Lumo wrote them.
    const std::string backup = Cp1250Doc(
        Doc("3.0.0.0", "<id>{ZÁLOHA}</id>",
            "<hwInstances><instance active=\"1\" id=\"Záloha\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"ZALOHA\"><hwInstance>Záloha</hwInstance></caller></callers>"));
    TestFolder::Write(path_ + ".bak", backup);
    TestFolder::Write(path_, c.text);
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_FALSE(cfg->FileReplaced());
    const std::vector<std::string> originals = Originals();
    if (c.keptBeside) {
        ASSERT_EQ(originals.size(), 1u);
        EXPECT_EQ(TestFolder::Read(folder_.file(originals[0])), c.text);
        EXPECT_EQ(cfg->LoadNotice(), "Soubor konfigurace " + path_ +
                                         " nenese verzi, kterou zapisuje Lumo; před přepsáním byl uschován jako " +
                                         folder_.file(originals[0]) + ".");
    } else {
        EXPECT_EQ(originals.size(), 0u);
        EXPECT_EQ(cfg->LoadNotice(), "");
    }
    EXPECT_EQ(cfg->machine().dirIn(), c.dirIn);
    if (c.caller) {
        ASSERT_NE(cfg->FindHwInstanceOfCaller(c.caller, true), nullptr) << c.caller;
        EXPECT_NE(cfg->FindSupportedHwOfCaller(c.caller, true), nullptr);
    } else {
        EXPECT_EQ(cfg->callers().Count(), 0);
    }
    EXPECT_EQ(cfg->FindCaller("ZALOHA", false), nullptr) << "the backup stays unused";
    for (const std::string& name : TestFolder::List(folder_.path()))
        EXPECT_NE(name.rfind("lumo.cfg.bad-", 0), 0u) << name;
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), c.keptAsBackup ? c.text : backup);

    // Read again (as written back, when it was): the same callers, the same backup.
    auto again = NewCfg();
    ASSERT_TRUE(again->LoadFromFile(path_, error)) << error;
    EXPECT_EQ(again->callers().Count(), cfg->callers().Count());
    EXPECT_EQ(again->machine().dirIn(), c.dirIn);
    EXPECT_EQ(again->machine().id(), cfg->machine().id());
    EXPECT_EQ(again->LoadNotice(), "");
    EXPECT_EQ(Originals(), originals);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadableCfgTest,
    ::testing::Values(
        ReadableCfgCase{"WithoutTheFolders",
                        Cp1250Doc("<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><cfg><machine>"
                                  "<version static=\"1\"><complex>3.0.0.0</complex></version><id>{OBCHOD}</id>"
                                  "</machine>" + ShopDevices + "</cfg></lumo>"),
                        "LEDRA01", "/data/In/", false, false},
        ReadableCfgCase{"OfAnOlderToolWithoutTheFolders",
                        Cp1250Doc("<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><cfg><machine>"
                                  "<version><main>1.52</main></version><port>0</port></machine>" +
                                  ShopDevices + "</cfg></lumo>"),
                        "LEDRA01", "/data/In/", true, false},
        ReadableCfgCase{"WrittenByHandWithOneFolder",
                        // No declaration: UTF-8, as an editor writes it.
                        "<lumo><cfg><machine><dirIn>/obchod/vstup/</dirIn></machine>" + ShopDevices + "</cfg></lumo>",
                        "LEDRA01", "/obchod/vstup/", false, true},
        ReadableCfgCase{"EmptyMachine", "<lumo><cfg><machine/></cfg></lumo>", nullptr, "/data/In/", false, true},
        ReadableCfgCase{"OldSeed", SeedCfg("old.cfg"), nullptr, "/data/In/", true, false}),
    [](const ::testing::TestParamInfo<ReadableCfgCase>& info) { return std::string(info.param.name); });

// An empty folder element, or one naming a folder of Windows (a file copied
// over), is no folder Lumo could work in: the default is used and said at
// every load, and the file stays byte for byte. A rewrite the load makes on
// its own (a file of another version) writes the element as it was read,
// never the default; the shop's save writes the folder the dialog showed.
TEST_F(CfgFileTest, UnusableFolderElementTakesTheDefaultAndLeavesTheFileAsItIs)
{
    const struct {
        const char* element;
        std::string (*folder)(const TLumoMachineCfg&);
        const char* expected;
    } folders[] = {
        {"dirIn", [](const TLumoMachineCfg& m) { return m.dirIn(); }, "/data/In/"},
        {"dirOut", [](const TLumoMachineCfg& m) { return m.dirOut(); }, "/data/Out/"},
        {"dirTmp", [](const TLumoMachineCfg& m) { return m.dirTmp(); }, "/data/Tmp/"},
        {"dirArchive", [](const TLumoMachineCfg& m) { return m.dirArchive(); }, "/data/Archive/"},
    };
    const struct {
        const char* name;
        const char* value;  // in windows-1250
        std::string (*notice)(const std::string& element, const std::string& folder);
    } values[] = {
        {"Empty", "",
         [](const std::string& element, const std::string& folder) {
             return "Složka " + element + " je v konfiguraci prázdná; použije se výchozí složka " + folder + ".";
         }},
        {"OfWindows", "C:\\ProgramData\\Pokladna \xE8. 1\\",
         [](const std::string& element, const std::string& folder) {
             return "Složka " + element +
                    " \"C:\\ProgramData\\Pokladna č. 1\\\" v konfiguraci je složka z Windows; použije se výchozí "
                    "složka " + folder + ".";
         }},
        // A relative name with Windows' separator: Linux would make one
        // folder named so under whatever folder Lumo was started from.
        {"RelativeOfWindows", "Kasa \xE8. 2\\Tmp\\",
         [](const std::string& element, const std::string& folder) {
             return "Složka " + element + " \"Kasa č. 2\\Tmp\\\" v konfiguraci je složka z Windows; použije se "
                    "výchozí složka " + folder + ".";
         }},
    };
    for (const auto& v : values) {
        for (const auto& c : folders) {
            SCOPED_TRACE(std::string(v.name) + " " + c.element);
            std::error_code ec;
            fs::remove(path_ + ".bak", ec);
            // The first element of a name counts: the unusable one.
            const std::string text = Cp1250Doc(Doc("3.0.0.0", "", ShopDevices));
            std::string unusable = text;
            unusable.insert(unusable.find("<dirIn>"),
                            std::string("<") + c.element + ">" + v.value + "</" + c.element + ">");
            TestFolder::Write(path_, unusable);
            for (int load = 0; load < 2; ++load) {
                SCOPED_TRACE(load);
                auto cfg = NewCfg();
                std::string error;
                ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
                EXPECT_EQ(c.folder(cfg->machine()), c.expected);
                EXPECT_EQ(cfg->LoadNotice(), v.notice(c.element, c.expected));
                EXPECT_NE(cfg->FindHwInstanceOfCaller("LEDRA01", true), nullptr);
                EXPECT_EQ(TestFolder::Read(path_), unusable);
                EXPECT_FALSE(fs::exists(path_ + ".bak"));
            }

            // Another version: the load rewrites the file, with the element's own text.
            std::string older = unusable;
            older.replace(older.find("3.0.0.0"), 7, "2.4.360.0");
            TestFolder::Write(path_, older);
            auto upgraded = NewCfg();
            std::string error;
            ASSERT_TRUE(upgraded->LoadFromFile(path_, error)) << error;
            EXPECT_EQ(c.folder(upgraded->machine()), c.expected);
            EXPECT_EQ(TestFolder::Read(path_ + ".bak"), older);
            EXPECT_EQ(Machine(Saved()).firstChild(c.element).text(), platform::Cp1250ToUtf8(v.value));
            EXPECT_EQ(Machine(Saved()).firstChild("version").firstChild("complex").text(), "3.0.0.0");

            // The shop's save: no dialog changes a folder, so the element
            // keeps its text and the default is still said.
            ASSERT_TRUE(upgraded->SaveToFile(path_, error)) << error;
            EXPECT_EQ(Machine(Saved()).firstChild(c.element).text(), platform::Cp1250ToUtf8(v.value));
            const std::string savedText = TestFolder::Read(path_);
            auto saved = NewCfg();
            ASSERT_TRUE(saved->LoadFromFile(path_, error)) << error;
            EXPECT_EQ(saved->LoadNotice(), v.notice(c.element, c.expected));
            EXPECT_EQ(c.folder(saved->machine()), c.expected);
            EXPECT_EQ(TestFolder::Read(path_), savedText);
        }
    }
}

// A relative Linux name lies under Lumo's base folder (without one given,
// under the folder of the configuration file), never under the folder the
// program was started from. Nothing is said, the file stays as it is, and
// every write gives the relative name back as it was read.
TEST_F(CfgFileTest, RelativeFolderNameLiesUnderTheBaseFolderAndIsWrittenAsRead)
{
    const struct {
        const char* element;
        std::string (*folder)(const TLumoMachineCfg&);
    } folders[] = {
        {"dirIn", [](const TLumoMachineCfg& m) { return m.dirIn(); }},
        {"dirOut", [](const TLumoMachineCfg& m) { return m.dirOut(); }},
        {"dirTmp", [](const TLumoMachineCfg& m) { return m.dirTmp(); }},
        {"dirArchive", [](const TLumoMachineCfg& m) { return m.dirArchive(); }},
    };
    const std::string fileFolder = fs::path(path_).parent_path().string() + "/";
    for (const std::string name : {"Tmp2/", "Pokladňa ž/Dočasné", "../Spoločné/"}) {
        for (const auto& c : folders) {
            for (const std::string base : {"/srv/Lumo č. 1/", ""}) {
                SCOPED_TRACE(name + " " + c.element + " base " + base);
                std::error_code ec;
                fs::remove(path_ + ".bak", ec);
                std::string text = Cp1250Doc(Doc("3.0.0.0", "", ShopDevices));
                text.insert(text.find("<dirIn>"), std::string("<") + c.element + ">" + platform::Utf8ToCp1250(name) +
                                                      "</" + c.element + ">");
                TestFolder::Write(path_, text);
                auto cfg = NewCfg();
                cfg->SetBaseFolder(base);
                std::string error;
                ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
                EXPECT_EQ(c.folder(cfg->machine()), (base.empty() ? fileFolder : base) + name);
                EXPECT_EQ(cfg->LoadNotice(), "");
                EXPECT_EQ(TestFolder::Read(path_), text);

                ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
                EXPECT_EQ(Machine(Saved()).firstChild(c.element).text(), name);
                auto again = NewCfg();
                again->SetBaseFolder(base);
                ASSERT_TRUE(again->LoadFromFile(path_, error)) << error;
                EXPECT_EQ(c.folder(again->machine()), c.folder(cfg->machine()));
            }
        }
    }
}

// A Linux folder may hold a backslash in its name: it is the folder used,
// and nothing is said or written.
TEST_F(CfgFileTest, LinuxFolderWithABackslashIsUsedAsItIs)
{
    std::string text = Cp1250Doc(Doc("3.0.0.0", "", ShopDevices));
    text.insert(text.find("<dirIn>"), Cp1250Doc("<dirOut>/srv/pokladňa\\1/</dirOut><dirIn>/srv/C:\\kópia/</dirIn>"));
    auto cfg = Load(text);
    EXPECT_EQ(cfg->machine().dirOut(), "/srv/pokladňa\\1/");
    EXPECT_EQ(cfg->machine().dirIn(), "/srv/C:\\kópia/");
    EXPECT_EQ(cfg->LoadNotice(), "");
    EXPECT_EQ(TestFolder::Read(path_), text);
}

// Every save (the configuration dialog's too) keeps the file it replaces as
// the backup when Lumo wrote it; a cut file or one written by hand leaves
// the backup as it was and is kept beside it under a name of its own.
TEST_F(CfgFileTest, SaveKeepsThePreviousFileAsTheBackup)
{
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    EXPECT_FALSE(fs::exists(path_ + ".bak")) << "nothing was there to keep";
    const std::string empty = TestFolder::Read(path_);

    auto instance = std::make_unique<fake::Instance>(cfg.get());
    instance->SetId("Pokladňa č. 1");
    instance->SetActive(true);
    cfg->hwInstances().Add(std::move(instance));
    auto caller = std::make_unique<TLumoCaller>(cfg.get());
    caller->SetId("LEDRA01");
    caller->SetHwInstance("Pokladňa č. 1");
    cfg->callers().Add(std::move(caller));
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), empty);
    const std::string shop = TestFolder::Read(path_);

    cfg->machine().SetPort(4711);
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), shop);
    const std::string withPort = TestFolder::Read(path_);

    const struct {
        const char* name;
        std::string file;
    } leaveTheBackup[] = {
        {"CutFile", withPort.substr(0, withPort.size() / 2)},
        {"WrittenByHand", "<lumo><cfg><machine><dirIn>/ručne/</dirIn></machine></cfg></lumo>"},
    };
    for (const auto& c : leaveTheBackup) {
        SCOPED_TRACE(c.name);
        for (const std::string& name : Originals())
            fs::remove(folder_.file(name));
        TestFolder::Write(path_ + ".bak", shop);
        TestFolder::Write(path_, c.file);
        ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
        EXPECT_EQ(TestFolder::Read(path_ + ".bak"), shop);
        const std::vector<std::string> originals = Originals();
        ASSERT_EQ(originals.size(), 1u);
        EXPECT_EQ(TestFolder::Read(folder_.file(originals[0])), c.file);
        EXPECT_NE(cfg->SaveNotice().find("uschován jako " + folder_.file(originals[0])), std::string::npos)
            << cfg->SaveNotice();
    }
    for (const std::string& name : Originals())
        fs::remove(folder_.file(name));

    // A file cut after a save loads the backup with its callers and devices.
    TestFolder::Write(path_, withPort.substr(0, withPort.size() / 2));
    auto cut = NewCfg();
    ASSERT_TRUE(cut->LoadFromFile(path_, error)) << error;
    EXPECT_TRUE(cut->FileReplaced());
    EXPECT_NE(cut->FindHwInstanceOfCaller("LEDRA01", true), nullptr);
    EXPECT_NE(cut->LoadNotice().find("ze zálohy " + path_ + ".bak"), std::string::npos) << cut->LoadNotice();
}

// A file written by hand without the version is upgraded and rewritten at
// its load; each such original is kept under a name of its own, none
// replacing another, also when two come at the same moment.
TEST_F(CfgFileTest, EveryOriginalWrittenByHandIsKeptBesideIt)
{
    platform::ScopedFixedClock clock({2026, 3, 14, 9, 26, 53, 589});
    const std::string first = Cp1250Doc("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<!-- pokladňa č. 1 -->\n"
                                        "<lumo><cfg><machine><dirIn>/obchod/vstup/</dirIn><futureSetting>ž</futureSetting>"
                                        "</machine>" + ShopDevices + "</cfg></lumo>\n");
    const std::string second = "<lumo><cfg><machine><port>4711</port></machine></cfg></lumo>";
    for (const std::string& text : {first, second}) {
        auto cfg = Load(text);
        EXPECT_NE(TestFolder::Read(path_), text) << "upgraded and rewritten";
        EXPECT_TRUE(IsWrittenByThisVersion(Saved()));
    }
    EXPECT_FALSE(fs::exists(path_ + ".bak"));
    const std::vector<std::string> expected = {"lumo.cfg.original-20260314092653589-2.bak",
                                               "lumo.cfg.original-20260314092653589.bak"};
    ASSERT_EQ(Originals(), expected);
    EXPECT_EQ(TestFolder::Read(folder_.file(expected[1])), first);
    EXPECT_EQ(TestFolder::Read(folder_.file(expected[0])), second);
    for (const std::string& name : TestFolder::List(folder_.path()))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;

    // Lumo's own file from then on: a save keeps it as the backup, the originals stay.
    auto cfg = Load();
    std::string error;
    const std::string rewritten = TestFolder::Read(path_);
    ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
    EXPECT_EQ(cfg->SaveNotice(), "");
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), rewritten);
    EXPECT_EQ(Originals(), expected);
}

// A full disk: the configuration Lumo would rewrite (an older version) and
// its backup stay as they were; the load goes on and says why nothing was written.
TEST_F(CfgFileTest, FullDiskKeepsTheFileAndItsBackup)
{
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string path = disk.Sub("Lumo") + "lumo.cfg";
    const std::string shop =
        Doc("2.4.360.0", "<id>{SHOP}</id>",
            "<hwInstances><instance active=\"1\" id=\"FM1\" hwId=\"FT4000\"/></hwInstances><callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>FM1</hwInstance></caller></callers>");
    TestFolder::Write(path, shop);
    struct Case {
        const char* name;
        const char* backup;  // nullptr: no backup yet
    };
    for (const Case& c : {Case{"NoRoomForTheBackup", nullptr}, Case{"NoRoomForTheNewFile", "old backup"}}) {
        std::error_code ec;
        fs::remove(path + ".bak", ec);
        if (c.backup)
            TestFolder::Write(path + ".bak", c.backup);
        ASSERT_TRUE(disk.Fill()) << c.name;
        auto cfg = NewCfg();
        std::string error;
        EXPECT_TRUE(cfg->LoadFromFile(path, error)) << c.name << ": " << error;
        EXPECT_NE(cfg->FindCaller("LEDRA01", true), nullptr) << c.name;
        EXPECT_EQ(TestFolder::Read(path), shop) << c.name;
        EXPECT_EQ(fs::exists(path + ".bak"), c.backup != nullptr) << c.name;
        if (c.backup) {
            // A backup may be written (its old content fits again); the file is the same.
            const std::string backup = TestFolder::Read(path + ".bak");
            EXPECT_TRUE(backup == c.backup || backup == shop) << c.name;
        }
        EXPECT_NE(cfg->LoadNotice().find("No space left on device"), std::string::npos) << c.name << ": "
                                                                                        << cfg->LoadNotice();
        EXPECT_NE(cfg->LoadNotice().find(path), std::string::npos) << c.name << ": " << cfg->LoadNotice();
        disk.Free();
    }
    // With room again the upgrade is written, the backup holds the old file.
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path, error)) << error;
    EXPECT_TRUE(cfg->LoadNotice().empty()) << cfg->LoadNotice();
    EXPECT_EQ(TestFolder::Read(path + ".bak"), shop);
    EXPECT_EQ(Machine(Saved(path)).firstChild("version").firstChild("complex").text(), "3.0.0.0");
}

// A start that finds no configuration but its backup (a run ended while
// replacing the file) loads the backup, says so once and writes it back;
// a backup that is no configuration gives the defaults, said as well.
TEST_F(CfgFileTest, MissingFileWithABackupLoadsTheBackupAndWritesItBack)
{
    const std::string shop =
        Doc("3.0.0.0", "<id>{SHOP}</id>",
            "<hwInstances><instance active=\"1\" id=\"Pokladňa č. 1\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>Pokladňa č. 1</hwInstance></caller></callers>");
    struct Case {
        const char* name;
        std::string backup;
        const char* caller;  // nullptr: the defaults
        const char* notice;
    };
    const Case cases[] = {
        {"WholeBackup", shop, "LEDRA01", "chyběl; konfigurace byla načtena ze zálohy"},
        {"BackupWithoutMachine", "<lumo><cfg><callers/><hwInstances/></cfg></lumo>", nullptr,
         "nebylo možné přečíst; byla zapsána nová konfigurace bez volajících a bez zařízení"},
        {"BackupNoXml", "žádné XML", nullptr, "nebylo možné přečíst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(path_, ec);
        {
            XmlDocument backup;
            std::string utf8 = c.backup;
            if (utf8.find("windows-1250") != std::string::npos)
                utf8.replace(utf8.find("windows-1250"), 12, "UTF-8");
            if (backup.loadFromBytes(utf8))
                ASSERT_TRUE(backup.saveToFile(path_ + ".bak"));
            else
                TestFolder::Write(path_ + ".bak", c.backup);
        }
        const std::string backupBytes = TestFolder::Read(path_ + ".bak");
        auto cfg = NewCfg();
        std::string error;
        ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
        EXPECT_EQ(cfg->FindCaller("LEDRA01", true) != nullptr, c.caller != nullptr);
        if (c.caller) {
            EXPECT_EQ(cfg->FindHwInstanceOfCaller(c.caller, true)->id(), "Pokladňa č. 1");
        }
        EXPECT_NE(cfg->LoadNotice().find(c.notice), std::string::npos) << cfg->LoadNotice();
        EXPECT_NE(cfg->LoadNotice().find(path_ + ".bak"), std::string::npos) << cfg->LoadNotice();
        // Written back; the backup is left as it was.
        ASSERT_TRUE(fs::exists(path_));
        EXPECT_EQ(TestFolder::Read(path_ + ".bak"), backupBytes);
        // Said once: the next start finds the file and says nothing.
        auto again = NewCfg();
        ASSERT_TRUE(again->LoadFromFile(path_, error)) << error;
        EXPECT_TRUE(again->LoadNotice().empty()) << again->LoadNotice();
        EXPECT_EQ(again->machine().id(), cfg->machine().id());
        EXPECT_EQ(TestFolder::Read(path_ + ".bak"), backupBytes);
    }
}

// A damaged file on a full disk: the backup's configuration is used, the
// damaged file is kept aside, and the configuration file never goes
// missing; once there is room again, the backup's content replaces it.
TEST_F(CfgFileTest, DamagedFileOnAFullDiskNeverLeavesNoFile)
{
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string path = disk.Sub("Lumo") + "lumo.cfg";
    const std::string shop =
        Doc("3.0.0.0", "<id>{SHOP}</id>",
            "<hwInstances><instance active=\"1\" id=\"FM1\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>FM1</hwInstance></caller></callers>");
    const std::string damaged = "<lumo><cfg><machine><id>{Ž}</id>";
    TestFolder::Write(path + ".bak", shop);
    TestFolder::Write(path, damaged);
    ASSERT_TRUE(disk.Fill());
    {
        auto cfg = NewCfg();
        std::string error;
        ASSERT_TRUE(cfg->LoadFromFile(path, error)) << error;
        EXPECT_NE(cfg->FindCaller("LEDRA01", true), nullptr);
        EXPECT_NE(cfg->LoadNotice().find("No space left on device"), std::string::npos) << cfg->LoadNotice();
        ASSERT_TRUE(fs::exists(path));
        EXPECT_EQ(TestFolder::Read(path), damaged);
        EXPECT_EQ(TestFolder::Read(path + ".bak"), shop);
    }
    const auto asides = [&] {
        std::vector<std::string> found;
        for (const std::string& name : TestFolder::List(disk.Path() + "/Lumo"))
            if (name.rfind("lumo.cfg.bad-", 0) == 0)
                found.push_back(name);
        return found;
    };
    ASSERT_FALSE(asides().empty());
    EXPECT_EQ(TestFolder::Read(disk.Path() + "/Lumo/" + asides().front()), damaged);
    disk.Free();
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path, error)) << error;
    EXPECT_NE(cfg->FindCaller("LEDRA01", true), nullptr);
    EXPECT_EQ(Machine(Saved(path)).firstChild("id").text(), "{SHOP}");
    EXPECT_EQ(TestFolder::Read(path + ".bak"), shop);
}

// A run killed at any moment of replacing a damaged file leaves a
// configuration file: the damaged one or the backup's content, never none.
TEST_F(CfgFileTest, KilledWhileReplacingADamagedFileLeavesAFile)
{
    const std::string shop = Doc("3.0.0.0", "<id>{SHOP}</id>");
    const std::string damaged = "<lumo><cfg><machine><id>{Ř}</id>";
    TestFolder::Write(path_ + ".bak", shop);
    for (int round = 0; round < 40; ++round) {
        TestFolder::Write(path_, damaged);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto cfg = NewCfg();
            std::string error;
            cfg->LoadFromFile(path_, error);
            ::_exit(0);
        }
        // Anywhere from before the load began to after it ended.
        ::usleep(static_cast<useconds_t>((round * 97) % 2000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(fs::exists(path_)) << "round " << round;
        const std::string now = TestFolder::Read(path_);
        EXPECT_TRUE(now == damaged || Machine(Saved()).firstChild("id").text() == "{SHOP}") << now;
    }
}

TEST_F(CfgFileTest, ValueThatIsNoNumberNamesItsElementAndValue)
{
    const struct {
        const char* machine;
        const char* element;
        const char* value;
    } cases[] = {
        {"<port>12a</port>", "port", "12a"},
        {"<POSAReadInterval>99999999999</POSAReadInterval>", "POSAReadInterval", "99999999999"},
        {"<archive>yes</archive>", "archive", "yes"},
    };
    for (const auto& c : cases) {
        TestFolder::Write(path_, Doc("3.0.0.0", c.machine));
        auto cfg = NewCfg();
        std::string error;
        EXPECT_FALSE(cfg->LoadFromFile(path_, error)) << c.machine;
        EXPECT_NE(error.find(c.element), std::string::npos) << error;
        EXPECT_NE(error.find(c.value), std::string::npos) << error;
    }
}

// A style that cannot be read names its device and itself in Czech; the
// conversion's own text follows.
TEST_F(CfgFileTest, StyleThatCannotBeReadNamesItsDeviceAndItself)
{
    TestFolder::Write(path_, platform::Utf8ToCp1250(Doc(
                                 "3.0.0.0", "",
                                 "<hwInstances><instance active=\"1\" id=\"Pokladna č. 1\" hwId=\"FT4000\">"
                                 "<visualStyles><style id=\"hrubé\" bold=\"tučně\"/></visualStyles></instance>"
                                 "</hwInstances>")));
    auto cfg = NewCfg();
    std::string error;
    EXPECT_FALSE(cfg->LoadFromFile(path_, error));
    EXPECT_EQ(error, "Soubor konfigurace " + path_ +
                         ": Zařízení \"Pokladna č. 1\", vizuální styl \"hrubé\": 'tučně' is not a valid integer value");
}

TEST_F(CfgFileTest, DamagedFileIsSetAsideNotReplacedSilently)
{
    TestFolder::Write(path_, "<lumo><cfg><machine><id>{X}</id>");
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_FALSE(cfg->LoadNotice().empty());
    const auto names = TestFolder::List(folder_.path());
    const auto aside = std::find_if(names.begin(), names.end(),
                                    [](const std::string& n) { return n.rfind("lumo.cfg.bad-", 0) == 0; });
    ASSERT_NE(aside, names.end());
    EXPECT_EQ(TestFolder::Read(folder_.file(*aside)), "<lumo><cfg><machine><id>{X}</id>");
    EXPECT_TRUE(fs::exists(path_));
}

// lumo.cfg as the shop's link to the configuration its tills share: a
// damaged shared file is set aside with its damaged content (not a second
// name of the link, which would lead to the good content), the backup's
// content goes into the shared file, and the link stays.
TEST_F(CfgFileTest, ADamagedFileBehindALinkIsSetAsideAndTheLinkStays)
{
    const std::string shop =
        Doc("3.0.0.0", "<id>{POKLADŇA-č-2}</id>",
            "<hwInstances><instance active=\"1\" id=\"FM1\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>FM1</hwInstance></caller></callers>");
    TestFolder::Write(path_ + ".bak", platform::Utf8ToCp1250(shop));
    const std::string shared = folder_.sub("zdieľané") + "lumo.cfg";
    TestFolder::Write(shared, "<lumo><cfg><machine><id>{X}</id>");
    fs::create_symlink("zdieľané/lumo.cfg", path_);
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_EQ(cfg->machine().id(), "{POKLADŇA-č-2}");
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(Machine(Saved(shared)).firstChild("id").text(), "{POKLADŇA-č-2}");
    const auto names = TestFolder::List(folder_.path());
    const auto aside = std::find_if(names.begin(), names.end(),
                                    [](const std::string& n) { return n.rfind("lumo.cfg.bad-", 0) == 0; });
    ASSERT_NE(aside, names.end());
    EXPECT_FALSE(fs::is_symlink(folder_.file(*aside)));
    EXPECT_EQ(TestFolder::Read(folder_.file(*aside)), "<lumo><cfg><machine><id>{X}</id>");
}

// lumo.cfg that is no file to read: a FIFO nobody writes, a device, a
// folder, each under the name or behind the shop's link, or the shop's link
// to a disk that is not there. The load never waits, gives the empty
// configuration and names the file at every start; the backup beside it is
// never taken, nothing is set aside, made or replaced, the link stays, and
// the configuration dialog's save is refused.
struct UnreadCfgCase {
    const char* name;
    enum Target { Fifo, Device, Folder, Gone } target;
    bool link;         // lumo.cfg is the shop's link to it
    const char* kind;  // what it is said to be; nullptr: the link leads nowhere
};

const UnreadCfgCase UnreadCfgs[] = {
    {"Fifo", UnreadCfgCase::Fifo, false, "pojmenovaná roura"},
    {"LinkToFifo", UnreadCfgCase::Fifo, true, "pojmenovaná roura"},
    {"LinkToDevZero", UnreadCfgCase::Device, true, "zařízení"},
    {"Folder", UnreadCfgCase::Folder, false, "složka"},
    {"LinkToFolder", UnreadCfgCase::Folder, true, "složka"},
    {"DanglingLinkBesideItsBackup", UnreadCfgCase::Gone, true, nullptr},
};

class UnreadCfgTest : public CfgFileTest, public ::testing::WithParamInterface<UnreadCfgCase> {};

TEST_P(UnreadCfgTest, IsNeitherWaitedOnNorReplacedNorTakenFromTheBackup)
{
    const UnreadCfgCase& c = GetParam();
    const std::string shared = folder_.sub("zdieľané pokladne č. 2");
    const std::string made = c.link ? shared + "lumo ž.cfg" : path_;
    switch (c.target) {
    case UnreadCfgCase::Fifo:
        ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0);
        break;
    case UnreadCfgCase::Folder:
        fs::create_directory(made);
        break;
    case UnreadCfgCase::Device:
    case UnreadCfgCase::Gone:
        break;
    }
    const std::string target = c.target == UnreadCfgCase::Device ? "/dev/zero"
                               : c.target == UnreadCfgCase::Gone ? folder_.path() + "/odpojený disk/lumo.cfg"
                                                                 : made;
    if (c.link)
        fs::create_symlink(target, path_);
    const std::string shop =
        Doc("3.0.0.0", "<id>{POKLADŇA-č-2}</id>",
            "<hwInstances><instance active=\"1\" id=\"FM1\" hwId=\"FT4000\"/></hwInstances>"
            "<callers><caller active=\"1\" id=\"LEDRA01\"><hwInstance>FM1</hwInstance></caller></callers>");
    TestFolder::Write(path_ + ".bak", platform::Utf8ToCp1250(shop));
    const auto names = TestFolder::List(folder_.path());
    const auto sharedNames = TestFolder::List(shared);
    const std::string said =
        "Soubor konfigurace " + path_ +
        (!c.kind ? ": symbolický odkaz na " + target + " nevede k žádnému souboru"
                 : (c.link ? " (symbolický odkaz na " + target + ")" : std::string()) + " není obyčejný soubor (" +
                       c.kind + ")");

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        auto cfg = NewCfg();
        std::string error;
        ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
        EXPECT_EQ(cfg->callers().Count(), 0);
        EXPECT_EQ(cfg->hwInstances().Count(), 0);
        EXPECT_NE(cfg->machine().id(), "{POKLADŇA-č-2}");
        EXPECT_TRUE(cfg->FileUnread());
        EXPECT_FALSE(cfg->FileReplaced());
        const std::string& notice = cfg->LoadNotice();
        EXPECT_EQ(notice.rfind(said, 0), 0u) << notice;
        EXPECT_NE(notice.find("; Lumo pracuje s prázdnou konfigurací bez volajících a bez zařízení a nic "
                              "nevytiskne."),
                  std::string::npos)
            << notice;
        // The configuration dialog's save.
        EXPECT_FALSE(cfg->SaveToFile(path_, error));
        EXPECT_EQ(error.rfind(said, 0), 0u) << error;
        EXPECT_NE(error.find("Lumo ho nepřepíše"), std::string::npos) << error;
    }
    EXPECT_EQ(TestFolder::List(folder_.path()), names);
    EXPECT_EQ(TestFolder::List(shared), sharedNames);
    EXPECT_EQ(TestFolder::Read(path_ + ".bak"), platform::Utf8ToCp1250(shop));
    if (c.link) {
        EXPECT_EQ(fs::read_symlink(path_), target);
    }
    EXPECT_EQ(fs::is_fifo(made), c.target == UnreadCfgCase::Fifo);
    if (c.target == UnreadCfgCase::Folder) {
        EXPECT_TRUE(fs::is_empty(made));
    }
    EXPECT_FALSE(fs::exists(folder_.path() + "/odpojený disk"));
}

INSTANTIATE_TEST_SUITE_P(NoFile, UnreadCfgTest, ::testing::ValuesIn(UnreadCfgs),
                         [](const ::testing::TestParamInfo<UnreadCfgCase>& info) { return info.param.name; });

// A configuration file longer than any configuration (a sparse file of
// GiBs beginning like one) is not read either: the empty configuration,
// the file named with its size, the file left as it is.
TEST_F(CfgFileTest, FileLongerThanAnyConfigurationIsNotRead)
{
    TestFolder::Write(path_, Doc("3.0.0.0", "<id>{Ľ}</id>"));
    const off_t size = off_t(3) << 30;
    ASSERT_EQ(::truncate(path_.c_str(), size), 0);
    const auto names = TestFolder::List(folder_.path());
    auto cfg = NewCfg();
    std::string error;
    ASSERT_TRUE(cfg->LoadFromFile(path_, error)) << error;
    EXPECT_NE(cfg->machine().id(), "{Ľ}");
    EXPECT_NE(cfg->LoadNotice().find(path_ + " je delší než jakýkoli soubor konfigurace (3221225472 bajtů, nejvýš "
                                             "16777216); nečte se; Lumo pracuje s prázdnou konfigurací"),
              std::string::npos)
        << cfg->LoadNotice();
    EXPECT_FALSE(cfg->SaveToFile(path_, error));
    EXPECT_EQ(fs::file_size(path_), static_cast<std::uintmax_t>(size));
    EXPECT_EQ(TestFolder::List(folder_.path()), names);
}

TEST_F(CfgFileTest, UnreadableNumberEndsTheLoading)
{
    for (const char* machine : {"<port>12a</port>", "<archive>yes</archive>", "<POSAReadInterval></POSAReadInterval>"}) {
        TestFolder::Write(path_, Doc("3.0.0.0", machine));
        auto cfg = NewCfg();
        std::string error;
        EXPECT_FALSE(cfg->LoadFromFile(path_, error)) << machine;
        EXPECT_FALSE(error.empty());
    }
    TestFolder::Write(path_, Doc("3.0.0.0", "", "<hwInstances><instance active=\"x\" id=\"A\" hwId=\"FT4000\"/></hwInstances>"));
    auto cfg = NewCfg();
    std::string error;
    EXPECT_FALSE(cfg->LoadFromFile(path_, error));
}

TEST_F(CfgFileTest, SaveIntoMissingFolderFails)
{
    auto cfg = NewCfg();
    std::string error;
    EXPECT_FALSE(cfg->SaveToFile(folder_.file("missing/lumo.cfg"), error));
    EXPECT_FALSE(error.empty());
}

// Writing the file (the first start in a fresh base folder writes one) never
// touches an autostart entry: only the dialog's switch does.
TEST_F(CfgFileTest, SavingLeavesTheAutostartEntriesAlone)
{
    const std::string user = folder_.sub("home/autostart") + "lumo.desktop";
    const std::string machine = folder_.sub("xdg/autostart") + "lumo.desktop";
    TestFolder::Write(user, "[Desktop Entry]\nExec=lumo\nX-Lumo-BaseFolder=/elsewhere/Lumo/\n");
    TestFolder::Write(machine, "[Desktop Entry]\nExec=/usr/bin/lumo\n");
    for (bool launch : {true, false}) {
        auto cfg = NewCfg();
        std::string error;
        cfg->machine().SetLaunchOnStartUp(launch);
        ASSERT_TRUE(cfg->SaveToFile(path_, error)) << error;
        EXPECT_EQ(TestFolder::List(folder_.file("home/autostart")), std::vector<std::string>{"lumo.desktop"});
        EXPECT_EQ(TestFolder::Read(user), "[Desktop Entry]\nExec=lumo\nX-Lumo-BaseFolder=/elsewhere/Lumo/\n");
        EXPECT_EQ(TestFolder::Read(machine), "[Desktop Entry]\nExec=/usr/bin/lumo\n");
    }
}
