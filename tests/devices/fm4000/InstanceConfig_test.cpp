// The FM4000 and eFT4000 hardware instances as the configuration sees them:
// their elements in order, reading, upgrades by file version, and the VAT
// and tender lookups of the convertor.
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "framework/LumoCfg.h"
#include "platform/ConvertError.h"
#include "platform/XmlDom.h"
#include "common/InstanceXml.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using instancetest::ChildNames;

// The caller passes the document in, so that a test can go on to serialise the same tree after
// looking at the returned element, as the round-trip test does with saveToBytes.
template <class Instance>
platform::XmlNode Saved(const Instance& instance, platform::XmlDocument& document)
{
    return instancetest::SavedElement(instance, document);
}

// Reading takes two calls in this order: LoadFromXml, then AfterLoad. An ASSERT leaves only this
// helper, not the test that called it, so with malformed XML the instance stays unread and the
// caller's own expectations fail next.
template <class Instance>
void Load(Instance& instance, const std::string& xml)
{
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes(xml));
    instance.LoadFromXml(document.root());
    instance.AfterLoad();
}

// The whole list is compared at once, so an element that is missing, added or moved fails the
// test. A new setting has to be entered here at the position where it is saved.
TEST(InstanceElements, FM4000Order)
{
    TLumoFM4000HwInstance instance(nullptr);
    instance.SetDefaults();
    platform::XmlDocument document;
    EXPECT_EQ(ChildNames(Saved(instance, document)),
              (std::vector<std::string>{"commMode", "comPort", "comPortSpeed", "comPortLifetime",
                                        "comPortLifetimeLogActive", "comPortRsWait", "fmCommDir", "fmCommRqDir",
                                        "fmCommRsDir", "tmInputFileName", "tmOutputFileName", "responseWaitTime",
                                        "quickCheckReadyWaitTime", "checkReadyWaitTime", "checkReadyRecoveryTimeout",
                                        "tmRsDataFileBeforePostCheckTimeout", "vatSetup", "paymentsSetup",
                                        "itemRound", "totalRound", "nonFiscalLineLength", "notePrintMode",
                                        "itemNotePrintMode", "SystemTimeToInternalClockAfterReceipt",
                                        "openDrawerAfterReceipt"}));
}

// Differs from the FM4000 list in two places: itemUnitPriceRound comes before itemRound, and
// fiscalLineLength stands where the FM4000 has nonFiscalLineLength.
TEST(InstanceElements, EFT4000Order)
{
    TLumoeFT4000HwInstance instance(nullptr);
    instance.SetDefaults();
    platform::XmlDocument document;
    EXPECT_EQ(ChildNames(Saved(instance, document)),
              (std::vector<std::string>{"commMode", "comPort", "comPortSpeed", "comPortLifetime",
                                        "comPortLifetimeLogActive", "comPortRsWait", "fmCommDir", "fmCommRqDir",
                                        "fmCommRsDir", "tmInputFileName", "tmOutputFileName", "responseWaitTime",
                                        "quickCheckReadyWaitTime", "checkReadyWaitTime", "checkReadyRecoveryTimeout",
                                        "tmRsDataFileBeforePostCheckTimeout", "vatSetup", "paymentsSetup",
                                        "itemUnitPriceRound", "itemRound", "totalRound", "fiscalLineLength",
                                        "notePrintMode", "itemNotePrintMode", "SystemTimeToInternalClockAfterReceipt",
                                        "openDrawerAfterReceipt"}));
}

// Four fields are moved off their defaults and the others left alone, so the trip covers both
// kinds. The text forms are checked as well as the values read back, because a changed spelling
// could still round-trip here and yet break files already stored.
TEST(InstanceElements, DefaultsSurviveARoundTrip)
{
    TLumoFM4000HwInstance written(nullptr);
    written.SetDefaults();
    written.commMode = FT4000CommMode::comPort;
    // The field holds an ordinal, while the file holds the speed itself: 13 is saved as 115200 and
    // read back as 13.
    written.comPortSpeed = 13;
    written.fmCommRqDir = "/srv/rq";
    written.notePrintMode = 2;
    platform::XmlDocument document;
    auto element = Saved(written, document);
    EXPECT_EQ(element.firstChild("commMode").text(), "comPort");
    EXPECT_EQ(element.firstChild("comPortSpeed").text(), "115200");
    EXPECT_EQ(element.firstChild("notePrintMode").text(), "wrapped");
    EXPECT_EQ(element.firstChild("itemRound").firstChild("minimal").text(), "0.01");

    // SetDefaults is not called on this instance, so values such as the line length of 40 are not
    // put there by the test before loading.
    TLumoFM4000HwInstance read(nullptr);
    Load(read, document.saveToBytes());
    EXPECT_EQ(read.commMode, FT4000CommMode::comPort);
    EXPECT_EQ(read.comPortSpeed, 13);
    EXPECT_EQ(read.comPortRsWait, 10000);
    EXPECT_EQ(read.fmCommRqDir, "/srv/rq");
    EXPECT_EQ(read.responseWaitTime, 20000);
    EXPECT_EQ(read.nonFiscalLineLength, 40);
    EXPECT_EQ(read.notePrintMode, 2);
    EXPECT_TRUE(read.IsVatSetupValid());
    // Currency counts raw units of one ten-thousandth, so the stored 0.01 is read as 100.
    EXPECT_EQ(read.itemRound.minimal, Currency::fromRaw(100));
    EXPECT_EQ(read.paymentsSetup.Count(), 10);
}

// Two kinds of bad input part ways here. An unknown word for a mode is replaced, with file for
// commMode and 0 for notePrintMode, while text that is no number in a numeric element throws.
TEST(InstanceReading, UnknownValuesFallBackAndBadNumbersRaise)
{
    TLumoFM4000HwInstance instance(nullptr);
    Load(instance, "<instance><commMode>COM</commMode><comPortSpeed>19200</comPortSpeed>"
                   "<notePrintMode>fancy</notePrintMode></instance>");
    EXPECT_EQ(instance.commMode, FT4000CommMode::file);
    // A speed the printers do not take is kept as stored; the line runs at 9600.
    EXPECT_EQ(instance.comPortSpeed, 9);
    // Ordinal 9 is 19200 and 7 is 9600. The mapping leaves the field itself alone, which is why
    // the save below still writes 19200.
    EXPECT_EQ(ft4000dev::LineSpeedOrdinal(instance.comPortSpeed), 7);
    EXPECT_EQ(instance.notePrintMode, 0);
    platform::XmlDocument document;
    EXPECT_EQ(Saved(instance, document).firstChild("comPortSpeed").text(), "19200");

    platform::XmlDocument bad;
    ASSERT_TRUE(bad.loadFromBytes("<instance><comPort>one</comPort></instance>"));
    // LoadFromXml is called directly instead of through Load, which pins the exception to the
    // reading step and not to AfterLoad.
    EXPECT_THROW(instance.LoadFromXml(bad.root()), platform::EConvertError);
}

// The administrator reads which element of which device holds what: the
// file, the instance, the element and the value.
TEST(InstanceReading, ValueThatIsNoNumberNamesTheFileInstanceElementAndValue)
{
    // The file names its device only by hwId FT4000, so the family is registered before the
    // configuration is loaded.
    RegisterFM4000Family();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.path().toStdString() + "/lumo.cfg";
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><lumo><cfg><machine><version><complex>3.0.0.0"
        "</complex></version><dirIn>/lumo/in/</dirIn><dirOut>/lumo/out/</dirOut><dirTmp>/lumo/tmp/</dirTmp>"
        "<dirArchive>/lumo/archive/</dirArchive></machine><hwInstances><instance active=\"1\" id=\"Pokladňa č. 2\" hwId=\"FT4000\">"
        "<comPort>x</comPort></instance></hwInstances></cfg></lumo>";
    {
        platform::XmlDocument document;
        ASSERT_TRUE(document.loadFromBytes(text));
        ASSERT_TRUE(document.saveToFile(path));
    }
    // Version and folders match those in the file's machine element, which leaves comPort as the
    // one value meant to stop the load.
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), "/lumo/in/", "/lumo/out/", "/lumo/tmp/", "/lumo/archive/");
    std::string error;
    EXPECT_FALSE(cfg.LoadFromFile(path, error));
    // Only the facts are searched for, so the wording of the message may change. The instance id
    // has spaces and accented letters and must come through unaltered.
    for (const char* part : {"'x'", "(comPort)", "\"Pokladňa č. 2\"", "lumo.cfg"})
        EXPECT_NE(error.find(part), std::string::npos) << part << " in: " << error;
}

// Defaults are set first, then an element without children is loaded. The rates must be gone
// afterwards, which shows that loading empties the tables instead of merging into what was there.
TEST(InstanceReading, RatesAndTendersAreClearedFirst)
{
    TLumoFM4000HwInstance instance(nullptr);
    instance.SetDefaults();
    Load(instance, "<instance/>");
    EXPECT_FALSE(instance.IsVatSetupValid());
    std::uint8_t code = 0;
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, code, Currency::fromRaw(200000), {}));
    // The lookup fails but still writes its output: a sale without a matching rate gets code 1
    // here, not the 0 the variable started with.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(instance.paymentsSetup.Count(), 10);  // completed again after loading
}

TEST(InstanceReading, EFT4000IgnoresTheFM4000LineLength)
{
    TLumoeFT4000HwInstance instance(nullptr);
    Load(instance, "<instance><nonFiscalLineLength>33</nonFiscalLineLength><fiscalLineLength>48</fiscalLineLength>"
                   "<itemUnitPriceRound><minimal>0.05</minimal></itemUnitPriceRound></instance>");
    EXPECT_EQ(instance.fiscalLineLength, 48);
    EXPECT_EQ(instance.itemUnitPriceRound.minimal, Currency::fromRaw(500));
    platform::XmlDocument document;
    // The foreign element is not carried along either: saving after the load does not write it
    // back.
    EXPECT_FALSE(Saved(instance, document).firstChild("nonFiscalLineLength"));
}

// Each flag says whether the effect of one upgrade step is expected for a file of this version.
// The version named beside a flag is the last one for which that step still runs.
struct UpgradeCase {
    const char* version;
    bool lineLength;      // step 1.22
    bool quickWait;       // step 1.23
    bool display;         // step 1.50
    bool invoiceRate;     // step 1.51
    bool comReset;        // step 1.83.304.0
    bool hardNotes;       // step 1.91.321.0
    bool postCheckFloor;  // step 1.96.329.0
};

class FM4000Upgrade : public testing::TestWithParam<UpgradeCase> {};

TEST_P(FM4000Upgrade, RunsTheStepsUpToItsVersion)
{
    const auto& c = GetParam();
    // SetDefaults is left out because it already gives a line length of 40, which would hide
    // whether the 1.22 step ran. The fields set below likewise start away from the values the
    // steps give them.
    TLumoFM4000HwInstance instance(nullptr);
    instance.comPort = 5;
    instance.commMode = FT4000CommMode::comPort;
    instance.tmRsDataFileBeforePostCheckTimeout = 50;
    instance.SetCodePage(LumoCodePage::CP852);
    instance.UpgradeConfig(TVersionCtrl(c.version));
    // Comparing a condition with the flag checks both directions: the step took effect where it is
    // due, and its value is absent where it is not.
    EXPECT_EQ(instance.nonFiscalLineLength == 40, c.lineLength);
    EXPECT_EQ(instance.quickCheckReadyWaitTime == 1000, c.quickWait);
    EXPECT_EQ(instance.displayLineCharsCount() == 16, c.display);
    EXPECT_EQ(instance.IsVatSetupValid(), c.invoiceRate);
    EXPECT_EQ(instance.comPort == 1 && instance.commMode == FT4000CommMode::file, c.comReset);
    EXPECT_EQ(instance.notePrintMode == 1, c.hardNotes);
    EXPECT_EQ(instance.tmRsDataFileBeforePostCheckTimeout == 200, c.postCheckFloor);
    if (c.quickWait) {
        EXPECT_EQ(instance.dspCodePage(), LumoCodePage::None);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, FM4000Upgrade,
                         testing::Values(UpgradeCase{"1.22", true, true, true, true, true, true, true},
                                         UpgradeCase{"1.50", false, false, true, true, true, true, true},
                                         UpgradeCase{"1.96.329.0", false, false, false, false, false, false, true},
                                         UpgradeCase{"1.96.330.0", false, false, false, false, false, false, false},
                                         UpgradeCase{"2.0", false, false, false, false, false, false, false}));

// Up to 1.74 the folders come from the two file names, cut after the last backslash, and fmCommDir
// follows the input file. For 1.75 a filled fmCommDir serves as both folders and the input file
// name is not consulted.
TEST(FM4000Upgrade, ExchangeFoldersFromOlderFiles)
{
    TLumoFM4000HwInstance v174(nullptr);
    v174.tmInputFileName = "C:\\Ex\\In\\rq.txt";
    v174.tmOutputFileName = "C:\\Ex\\Out\\rs.txt";
    v174.UpgradeConfig(TVersionCtrl("1.74"));
    EXPECT_EQ(v174.fmCommDir, "C:\\Ex\\In\\");
    EXPECT_EQ(v174.fmCommRqDir, "C:\\Ex\\In\\");
    EXPECT_EQ(v174.fmCommRsDir, "C:\\Ex\\Out\\");

    TLumoFM4000HwInstance v175(nullptr);
    v175.fmCommDir = "/srv/ex/";
    v175.tmInputFileName = "C:\\Ex\\In\\rq.txt";
    v175.UpgradeConfig(TVersionCtrl("1.75"));
    EXPECT_EQ(v175.fmCommRqDir, "/srv/ex/");
    EXPECT_EQ(v175.fmCommRsDir, "/srv/ex/");
}

// The list starts with one style, so a count of zero shows that the upgrade removed it.
TEST(FM4000Upgrade, OldStylesAreDropped)
{
    TLumoFM4000HwInstance instance(nullptr);
    instance.visualStyles().Add(std::make_unique<TLumoVisualStyle>());
    instance.UpgradeConfig(TVersionCtrl("1.52"));
    EXPECT_EQ(instance.visualStyles().Count(), 0);
}

TEST(EFT4000Upgrade, ResetsTheSerialSettingsUpTo2_3_339)
{
    for (const char* version : {"2.3.339.0", "2.4"}) {
        TLumoeFT4000HwInstance instance(nullptr);
        instance.commMode = FT4000CommMode::comPort;
        instance.comPort = 4;
        instance.comPortLifetimeLogActive = true;
        instance.UpgradeConfig(TVersionCtrl(version));
        const bool reset = std::string(version) == "2.3.339.0";
        EXPECT_EQ(instance.commMode == FT4000CommMode::file, reset) << version;
        EXPECT_EQ(instance.comPort == 1, reset) << version;
        // The test never sets this wait, so the 10000 comes from the upgrade; the 2.4 pass
        // confirms that a new instance does not hold it already.
        EXPECT_EQ(instance.comPortRsWait == 10000, reset) << version;
        EXPECT_EQ(instance.comPortLifetimeLogActive, !reset) << version;
    }
}

// Rates are raw Currency values, so 200000 is a rate of 20. The code is checked even where found
// is false, because the lookup writes it in that case too.
struct VatCase {
    TPOSOItemKind kind;
    std::int64_t rate;
    bool found;
    int code;
};

// Refunds and discounts use codes three above those of sales: rate 20 gives 1 for a sale and 4 for
// a refund, and rate 0 gives 3 and 6. Rate 99 stands apart, with 0 for a correction and 9 for a
// refund. A sale at the unknown rate 21 reports failure with code 1.
TEST(VatLookup, FM4000)
{
    TLumoFM4000HwInstance instance(nullptr);
    instance.SetDefaults();
    const VatCase cases[] = {
        {TPOSOItemKind::Refund, 200000, true, 4},   {TPOSOItemKind::Sale, 200000, true, 1},
        {TPOSOItemKind::Discount, 100000, true, 5}, {TPOSOItemKind::EmptyPackagesRefund, 0, true, 6},
        {TPOSOItemKind::Sale, 0, true, 3},          {TPOSOItemKind::Correction, 990000, true, 0},
        {TPOSOItemKind::Refund, 990000, true, 9},   {TPOSOItemKind::Sale, 210000, false, 1},
    };
    for (const auto& c : cases) {
        // 77 is no expected code, so a lookup that left its output untouched would be noticed.
        std::uint8_t code = 77;
        EXPECT_EQ(instance.GetVatLevelForRate(c.kind, code, Currency::fromRaw(c.rate), {}), c.found) << c.rate;
        EXPECT_EQ(code, c.code) << c.rate;
    }
    // One raw unit above the 990000 looked up in the cases, that is 99.0001, is enough to make the
    // whole setup invalid.
    instance.vatSetup.SaleLevel(0)->SetRate(Currency::fromRaw(990001));
    EXPECT_FALSE(instance.IsVatSetupValid());
}

// The level index is the code returned: level 3 holds rate 5, level 4 rate 19 and level 5 rate 23.
// Sales and discounts do not match levels 4 and 5, and a miss gives code 0, unlike the FM4000's 1.
TEST(VatLookup, EFT4000RefundsAloneReachCodesFourAndFive)
{
    TLumoeFT4000HwInstance instance(nullptr);
    instance.SetDefaults();
    instance.vatSetup.Level(3)->SetRate(Currency::fromRaw(50000));
    instance.vatSetup.Level(4)->SetRate(Currency::fromRaw(190000));
    instance.vatSetup.Level(5)->SetRate(Currency::fromRaw(230000));
    const VatCase cases[] = {
        {TPOSOItemKind::Refund, 200000, true, 1},   {TPOSOItemKind::Refund, 190000, true, 4},
        {TPOSOItemKind::Sale, 190000, false, 0},    {TPOSOItemKind::Discount, 230000, false, 0},
        {TPOSOItemKind::Refund, 230000, true, 5},   {TPOSOItemKind::Sale, 50000, true, 3},
    };
    for (const auto& c : cases) {
        std::uint8_t code = 77;
        EXPECT_EQ(instance.GetVatLevelForRate(c.kind, code, Currency::fromRaw(c.rate), {}), c.found) << c.rate;
        EXPECT_EQ(code, c.code) << c.rate;
    }
    // Without any rates the eFT4000 setup still counts as valid, whereas the FM4000 refuses one
    // whose rates were cleared by loading.
    instance.vatSetup.ClearRates();
    EXPECT_TRUE(instance.IsVatSetupValid());
}

TEST(TenderLookup, SymbolsIgnoreCaseAndUnknownGivesCash)
{
    TLumoFM4000HwInstance fm(nullptr);
    fm.SetDefaults();
    EXPECT_EQ(fm.GetPaymentIdForSymbol("hotovost"), 0);
    EXPECT_EQ(fm.GetPaymentIdForSymbol("karta"), 1);
    EXPECT_EQ(fm.GetPaymentIdForSymbol("CENINA"), 2);
    // An unknown symbol gives the same 0 as cash, so the result alone does not tell a caller that
    // the symbol was missing.
    EXPECT_EQ(fm.GetPaymentIdForSymbol("BITCOIN"), 0);
    std::string name = "x";
    fm.GetPaymentName(0, name);
    EXPECT_EQ(name, "Hotovosť");
    // An id outside the table empties the output; the name left from the lookup before must not
    // survive.
    fm.GetPaymentName(42, name);
    EXPECT_EQ(name, "");

    TLumoeFT4000HwInstance eft(nullptr);
    eft.SetDefaults();
    eft.GetPaymentName(0, name);
    EXPECT_EQ(name, "EUR");
    EXPECT_FALSE(eft.IsPreEKasa());
    EXPECT_TRUE(fm.IsPreEKasa());
}

// One instance is taken through the conditions in turn, so each check builds on the state left by
// the one before, and the order of the steps matters.
TEST(Configured, NeedsCashTenderAndTheExchangeFolders)
{
    QTemporaryDir dir;
    TLumoFM4000HwInstance instance(nullptr);
    instance.SetDefaults();
    instance.fmCommRqDir = dir.path().toStdString();
    // The request folder exists and this one is never created, so one missing folder is enough to
    // fail in file mode.
    instance.fmCommRsDir = dir.filePath("missing").toStdString();
    EXPECT_FALSE(instance.IsConfigured());
    instance.fmCommRsDir = dir.path().toStdString();
    EXPECT_TRUE(instance.IsConfigured());
    // On the serial line the folders no longer count: the answer folder is emptied and the
    // instance is still configured.
    instance.commMode = FT4000CommMode::comPort;
    instance.fmCommRsDir.clear();
    EXPECT_TRUE(instance.IsConfigured());
    // Entry 0 is the cash tender, and without it the instance is not configured, even in serial
    // mode.
    instance.paymentsSetup.Delete(0);
    EXPECT_FALSE(instance.IsConfigured());
}

}  // namespace
