// The framework's tables, versions, lookups and shared services.
#include <gtest/gtest.h>

#include "common/AmountText.h"
#include "framework/FakeModelFamily.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/LumoDefaultTransformation.h"
#include "framework/LumoFactories.h"
#include "framework/LumoHwTypes.h"
#include "framework/LumoMachinePOSARequestsCfg.h"
#include "framework/POSOResponse.h"
#include "framework/VersionCtrl.h"
#include "library/PREVDtTm.h"
#include "platform/DateTime.h"
#include "platform/XmlDom.h"

#include <QDir>

namespace {

using testamount::C;

}  // namespace

// The near misses give 0, the same code as the name "unknown": "ft4000" differs in case and
// "FT4000 " has a trailing blank. A caller can't tell a misspelt name from "unknown" by the code
// alone.
TEST(HwTypes, NamesMatchExactlyAndCaseSensitively)
{
    const std::pair<const char*, TLumoHwType> cases[] = {
        {"unknown", 0}, {"FiskalPro", 1}, {"EuroEk", 2}, {"eFT4000", 3}, {"FT4000", 4}, {"EFox", 5},
        {"FPT88", 6},   {"Euro", 7},      {"PegasFM06", 8}, {"ft4000", 0}, {"FT4000 ", 0}, {"", 0}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(HwTypeByName(name), type) << name;
    // typeCode is a numbering of its own and doesn't follow the order of the types: type 4 has 901
    // while type 3 has 906.
    EXPECT_EQ(HwTypeInfo(4).typeCode, 901);
    EXPECT_EQ(HwTypeInfo(3).typeCode, 906);
    EXPECT_EQ(HwTypeInfo(1).displayName, "FiskalPRO");
    // A type outside the table falls back to the "unknown" entry instead of reading past the end.
    EXPECT_EQ(HwTypeInfo(200).cfgName, "unknown");
}

TEST(HwTypes, CodePageAndModeNamesRoundTrip)
{
    // The position in this array is the expected code, so the order matters: "852" at index 2 must
    // give code 2, and code 2 must give "852" back.
    const char* pages[] = {"none", "MJK", "852", "1250", "UTF8"};
    for (int code = 0; code < 5; ++code) {
        EXPECT_EQ(CodePageByName(pages[code]), code);
        EXPECT_EQ(CodePageName(static_cast<TLumoCodePage>(code)), pages[code]);
    }
    EXPECT_EQ(CodePageByName("utf8"), 0);
    EXPECT_EQ(CommModeByName("TCPIP"), 1);
    EXPECT_EQ(CommModeByName("tcpip"), 0);
    EXPECT_EQ(ItemTextPrintModeByName("wrapped"), 2);
    EXPECT_EQ(ItemTextPrintModeName(7), "none");
}

// One function goes from position to code, the other from code to position: position 1 gives 7,
// code 9 gives position 2. Their misses differ, 0 for a position outside the list and -1 for an
// absent code, because 0 is itself a valid position.
TEST(HwTypes, ListCodeLookups)
{
    const TLumoTextList list = {{"a", 4}, {"b", 7}, {"c", 9}};
    EXPECT_EQ(ListCodeAt(5, list), 0);
    EXPECT_EQ(ListCodeAt(-1, list), 0);
    EXPECT_EQ(ListCodeAt(1, list), 7);
    EXPECT_EQ(ListIndexOfCode(9, list), 2);
    EXPECT_EQ(ListIndexOfCode(3, list), -1);
}

TEST(HwTypes, PrintModeCaptions)
{
    // The list starts with a stale entry to show that filling replaces the content. Appending
    // would leave four entries instead of three.
    TLumoTextList list = {{"old", 9}};
    FillItemTextPrintModes(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].text, "tisk se zalomením");
    EXPECT_EQ(list[2].code, 2);
    EXPECT_EQ(ItemTextPrintModeCaption(7), "netisknout");
}

TEST(VersionCtrl, ReadsTwoOrFourParts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.96.329.0", "1.96.329.0"}, {"1.52", "1.52.0.0"}, {"1.2.3", "0.0.0.0"}, {"1", "0.0.0.0"},
        {"1.2.3.4.5", "1.2.3.4"},     {"1.x", "0.0.0.0"},   {"", "0.0.0.0"},      {"1.2.3.", "0.0.0.0"},
        {"-1.5", "-1.5.0.0"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TVersionCtrl(text).ToString(), expected) << text;
}

TEST(VersionCtrl, ComparesNumbersPartByPart)
{
    EXPECT_EQ(TVersionCtrl(1, 52, 0, 0).Compare(TVersionCtrl("1.52")), 0);
    EXPECT_EQ(TVersionCtrl("1.9").Compare(TVersionCtrl("1.10")), -1);
    EXPECT_EQ(TVersionCtrl("2.0").Compare(TVersionCtrl("1.99.999.999")), 1);
    EXPECT_EQ(CompareVersion(TVersionCtrl("1.96.329.0"), "1.96.329.0"), 0);
    EXPECT_EQ(CompareVersion(TVersionCtrl("1.96.329.1"), "1.96.329.0"), 1);
}

// Kinds 0 and 18 probe just outside both ends of the range. Kind 12 is the single one that needs
// no hardware response, hence its separate check and its exclusion from the loop.
TEST(MachinePOSARequestsCfg, HoldsKindsOneToSeventeen)
{
    TLumoMachinePOSARequestsCfg cfg;
    EXPECT_EQ(cfg.Find(0), nullptr);
    EXPECT_EQ(cfg.Find(18), nullptr);
    ASSERT_NE(cfg.Find(12), nullptr);
    EXPECT_FALSE(cfg.Find(12)->hwResponseNeeded());
    for (std::uint8_t kind = 1; kind <= 17; ++kind) {
        if (kind != 12) {
            // The cast makes a failure print the number, since a std::uint8_t is streamed as a
            // character.
            EXPECT_TRUE(cfg.Find(kind)->hwResponseNeeded()) << int(kind);
        }
    }
    EXPECT_EQ(cfg.list().Count(), 17);
}

TEST(ArchiveNames, ExchangeFileNameAndMonthFolder)
{
    // The encoder writes through its second parameter, so the lambda is what lets the finished
    // value be const. The fields run from year to milliseconds and reappear in the file names as
    // 20240517134501123.
    const platform::TDateTime when = [] {
        platform::TDateTime value = 0;
        platform::TryEncodeDateTime({2024, 5, 17, 13, 45, 1, 123}, value);
        return value;
    }();
    // The folder and extension stay in place while the time goes before the base name and "G"
    // after it, joined by double underscores. Backslash and slash paths are both split correctly,
    // whatever the platform.
    EXPECT_EQ(ExchangeFileName("C:\\A\\Archive\\2024_05\\order.arq", "G", when),
              "C:\\A\\Archive\\2024_05\\20240517134501123__order__G.arq");
    EXPECT_EQ(ExchangeFileName("/a/archive/2024_05/order.arq", "G", when),
              "/a/archive/2024_05/20240517134501123__order__G.arq");
    EXPECT_EQ(ExchangeFileName("noext", "G", when), "20240517134501123__noext__G");

    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "/in/", "/out/", "/tmp/", "/var/archive");
    EXPECT_EQ(ArchiveMonthFolder(cfg, when), "/var/archive/2024_05");
    // The second argument is seconds since midnight: (7 * 60 + 8) * 60 + 9 = 25749, which reads
    // back as 070809. This stamp ends at seconds, without the milliseconds of the exchange file
    // name.
    EXPECT_EQ(TimeStampText(EncodeDayNumber(5, 3, 2024), (7 * 60 + 8) * 60 + 9), "20240305070809");
}

TEST(Lookups, FirstMatchInListOrderAndActiveOnly)
{
    TLumoCallers callers(nullptr);
    auto add = [&](const char* id, bool active, const char* instance) {
        auto caller = std::make_unique<TLumoCaller>(nullptr);
        caller->SetId(id);
        caller->SetActive(active);
        caller->SetHwInstance(instance);
        callers.Add(std::move(caller));
    };
    // Two callers share the id "A", so the order of adding matters. With true the search skips the
    // inactive first one and gives "second"; "B" exists only as inactive, so the same search finds
    // nothing.
    add("A", false, "first");
    add("A", true, "second");
    add("B", false, "third");
    EXPECT_EQ(callers.Find("A", false)->hwInstance(), "first");
    EXPECT_EQ(callers.Find("A", true)->hwInstance(), "second");
    EXPECT_EQ(callers.Find("B", true), nullptr);
    EXPECT_NE(callers.Find("B", false), nullptr);
    EXPECT_EQ(callers.Find("a", false), nullptr);

    // A new caller starts out active, so code that adds one has to switch it off explicitly if it
    // shouldn't be found.
    const TLumoCaller fresh(nullptr);
    EXPECT_TRUE(fresh.active());
    EXPECT_TRUE(fresh.transformation().item.mainLine.empty());
    EXPECT_TRUE(fresh.transformation().hwInstanceVisualStyle.empty());

    TLumoVisualStyles styles;
    auto style = std::make_unique<TLumoVisualStyle>();
    style->SetName("wide");
    styles.Add(std::move(style));
    EXPECT_NE(styles.FindByName("wide"), nullptr);
    EXPECT_EQ(styles.FindByName("Wide"), nullptr);
}

TEST(DeviceNeutralModel, NewResultReportsSuccessWithFreshId)
{
    // Covers each kind from 0 to 15. The id is checked by form only: 38 characters fit a
    // 36-character GUID text in braces.
    for (int kind = 0; kind <= 15; ++kind) {
        const auto result = CreatePOSOResponse(static_cast<TPOSOOperationType>(kind));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(static_cast<int>(result->GetOperationType()), kind);
        EXPECT_EQ(result->result, TPOSOResult::Ok);
        EXPECT_EQ(result->id.size(), 38u);
        EXPECT_EQ(result->id.front(), '{');
        EXPECT_TRUE(result->deviceMessage.empty() && result->detailMessage.empty());
    }
    // Payment ids may repeat. The first one added wins, so id 1 finds the amount 1 and not 2, and
    // an empty list gives null.
    TPOSOSalePayments payments;
    EXPECT_EQ(payments.FindByPaymentId(1), nullptr);
    payments.Add(std::make_unique<TPOSOSalePayment>(TPOSOSalePayment{C("1"), 1}));
    payments.Add(std::make_unique<TPOSOSalePayment>(TPOSOSalePayment{C("2"), 1}));
    EXPECT_EQ(payments.FindByPaymentId(1)->amount, C("1"));
}

// The factories are free functions that look up registered families, so registration is state
// shared between tests. GoogleTest runs TearDown even after a failed assertion, which keeps one
// test's family from leaking into the next.
class FamilyTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Register(); }
    void TearDown() override { fake::Unregister(); }
};

TEST_F(FamilyTest, FactoriesGiveNothingForUnregisteredTypes)
{
    // Types 1 and 8 have names in the hardware table and still give nothing: a known name isn't
    // enough, the family has to be registered as well.
    for (TLumoHwType type : {TLumoHwType(0), TLumoHwType(1), TLumoHwType(8), TLumoHwType(9)}) {
        EXPECT_EQ(CreateHwInstance(type, nullptr), nullptr);
        EXPECT_EQ(CreateSupportedHw(type, nullptr), nullptr);
        EXPECT_EQ(CreateVisualStyle(type), nullptr);
    }
    EXPECT_NE(CreateHwInstance(fake::Type, nullptr), nullptr);
    // The configuration is built after SetUp has registered the family, and it lists that family
    // without the test adding anything.
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "/in/", "/out/", "/tmp/x/", "/arch/");
    ASSERT_EQ(cfg.supportedHws().Count(), 1);
    EXPECT_EQ(cfg.supportedHws().FindByType(fake::Type)->GetHwTypeCode(), 901);
    const auto instance = CreateHwInstance(fake::Type, &cfg);
    const auto request = CreatePOSSRequest(fake::Type, cfg, *instance);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->tmpDir(), "/tmp/x/");
    EXPECT_NE(CreateVisualStyleForInstance(*instance), nullptr);
}

// Every family's requests and answer copies live in the machine's temporary folder of the
// configuration that owns the instance; a dialog's working copy or a test's instance without one
// uses the system's, never an empty folder (which would put request files in the working folder).
TEST_F(FamilyTest, InstanceTmpDirIsTheMachinesOrTheSystems)
{
    // The folder holds two non-ASCII letters as UTF-8 bytes and must come back byte for byte. The
    // literal is split after \x8D because a hex escape takes in all hex digits that follow, and
    // the "a" of "asn" is one.
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "/in/", "/out/", "/lumo/do\xC4\x8D" "asn\xC3\xA9/", "/arch/");
    EXPECT_EQ(fake::Instance(&cfg).MachineTmpDir(), "/lumo/do\xC4\x8D" "asn\xC3\xA9/");
    const std::string system = fake::Instance(nullptr).MachineTmpDir();
    EXPECT_FALSE(system.empty());
    EXPECT_EQ(system, QDir::tempPath().toStdString());
}

TEST_F(FamilyTest, InstanceUpgradeByFileVersion)
{
    // Reports two effects of an upgrade: whether dspCodePage has become the value given to
    // SetCodePage, and whether ctrId was replaced. Files of 1.23 get both, 1.52 only the new
    // ctrId, 1.60 neither, so the two steps have different version limits.
    auto upgraded = [](const char* version) {
        fake::Instance instance(nullptr);
        instance.SetCodePage(LumoCodePage::CP852);
        // Copied before the upgrade, since a new instance already has a ctrId to compare with.
        const std::string ctrId = instance.ctrId();
        instance.UpgradeConfig(TVersionCtrl(version));
        return std::make_pair(instance.dspCodePage() == LumoCodePage::CP852, instance.ctrId() != ctrId);
    };
    EXPECT_EQ(upgraded("1.23"), std::make_pair(true, true));
    EXPECT_EQ(upgraded("1.52"), std::make_pair(false, true));
    EXPECT_EQ(upgraded("1.60"), std::make_pair(false, false));
}

TEST_F(FamilyTest, DefaultTemplatesByHardwareType)
{
    fake::Instance instance(nullptr);
    TLumoDefaultTemplates templates;
    DefaultTransformation(instance, templates);
    EXPECT_EQ(templates.preLines, "#itDesc:40@L#");
    EXPECT_EQ(templates.mainLine, "#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");
    EXPECT_TRUE(templates.header.empty() && templates.footer.empty() && templates.postLines.empty());

    // A family whose width depends on its settings supplies its own.
    TLumoHwFamily family = *FindHwFamily(fake::Type);
    // The family is a copy of the registered one with only this hook changed, so its other parts
    // stay usable. The hook sets mainLine alone and returns true, and DefaultTransformation then
    // delivers its text.
    family.defaultTemplates = [](const TLumoHwInstance&, TLumoDefaultTemplates& t) {
        t.mainLine = "#itDesc:MAX18@L#";
        return true;
    };
    // Registering the same type again replaces the earlier entry.
    RegisterHwFamily(fake::Type, family);
    // The templates object is reused on purpose. Its preLines were filled by the first call and
    // the hook never touches them, so finding them empty shows that old content is cleared first.
    DefaultTransformation(instance, templates);
    EXPECT_EQ(templates.mainLine, "#itDesc:MAX18@L#");
    EXPECT_TRUE(templates.preLines.empty());
}
