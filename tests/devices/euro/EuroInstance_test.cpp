// The Euro hardware instance: defaults, its configuration element read and
// written, upgrades of older files, VAT level and tender lookups, and
// requests run against the simulated register.
#include "devices/euro/LumoEuroFamily.h"
#include "devices/euro/LumoEuroHwInstance.h"
#include "devices/euro/ee/EECommands.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "framework/LumoDefaultTransformation.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "framework/VersionCtrl.h"
#include "platform/Clock.h"
#include "platform/ConvertError.h"
#include "devices/euro/LumoEuroSupportedHw.h"
#include "sim/EERegisterSim.h"
#include "sim/ETRegisterSim.h"
#include "common/InstanceXml.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace {

// Rates go into the VAT levels as Currency values of whole percent, so 20 stands for 20 %, not
// 0.20.
Currency Pct(int percent)
{
    return Currency::fromInt(percent);
}

// Tests search and compare these bytes as they are, so a change in element order or spacing of the
// saved form breaks them even when the values are right.
std::string Saved(const TLumoEuroHwInstance& instance)
{
    return instancetest::SavedBytes(instance);
}

// The function returns void because ASSERT_TRUE needs that. A failed parse leaves only this
// helper: the calling test goes on with an instance that was never read.
void Load(TLumoEuroHwInstance& instance, const std::string& xml)
{
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes(xml)) << xml;
    instance.LoadFromXml(document.root());
}

TEST(EuroInstance, DefaultsOfANewRegister)
{
    TLumoEuroHwInstance instance(nullptr);
    // The constructor alone gives other values: an instance that has not been through SetDefaults
    // has isEEType false and eeNumber 0.
    instance.SetDefaults();
    EXPECT_EQ(instance.GetHwType(), LumoHw::Euro);
    EXPECT_TRUE(instance.IsPreEKasa());
    EXPECT_TRUE(instance.isEEType);
    EXPECT_EQ(instance.codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(instance.eeNumber, 1);
    EXPECT_EQ(instance.comPort, 1);
    EXPECT_EQ(instance.BaudRate(), 9600);
    EXPECT_EQ(instance.dptNumber, 1);
    EXPECT_EQ(instance.rsWait, 10000);
    EXPECT_EQ(instance.writeSystemFlagsRecoveryInterval, 2500);
    EXPECT_TRUE(instance.showVatOnSale);
    EXPECT_TRUE(instance.paymentAsInvoicePayment);
    EXPECT_FALSE(instance.allowSaleOnReservedVatLevel);
    ASSERT_EQ(instance.paymentsSetup.Count(), 3);
    EXPECT_EQ(instance.paymentsSetup.Items(0)->Symbol(), "Hotovosť");
    // Compared as a vector, so the order of the symbols counts as well as their spelling.
    EXPECT_EQ(instance.paymentsSetup.Items(0)->PosaSymbols(), (std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    EXPECT_EQ(instance.paymentsSetup.Items(1)->PosaSymbols(), (std::vector<std::string>{"CENINA"}));
    EXPECT_EQ(instance.paymentsSetup.Items(2)->Symbol(), "Kreditná karta");
    EXPECT_EQ(instance.GetReservedVatLevel().id(), 4);
}

TEST(EuroInstance, ConfigurationRoundTrip)
{
    TLumoEuroHwInstance instance(nullptr);
    instance.SetDefaults();
    instance.SetIsEEType(false);
    // The model is held as an index but stored as its type byte: index 6 is written as 77, the
    // letter 'M', and read back as 6.
    instance.SetEEType(6);
    // Another index that is stored differently: 2 becomes the text id Euro50TECash in the file.
    instance.SetEtExtendedType(2);
    instance.SetEENumber(12);
    instance.SetComPort(4);
    instance.SetComPortSpeed(devstack::SerialSpeed::B38400);
    instance.SetZobrazovanieCenyADaneDecimals(2);
    instance.SetZobrazovanieJednCenyDecimals(3);
    instance.SetMnozstvoDecimals(3);
    instance.SetDptNumber(7);
    // Larger than 65535, so a field or conversion of 16 bits would lose it on the way.
    instance.SetRsWait(70000);
    instance.SetAcceptZeroPricedItem(true);
    instance.SetNotePrintMode(2);
    instance.vatSetup.Level(1)->SetRate(Pct(20));
    instance.vatSetup.Level(2)->SetEtType(2);
    instance.etRoundCfg.SetPriceRoundType(3);

    const std::string xml = Saved(instance);
    // The literals join into one string, so a single find checks the values, their order and that
    // nothing stands between them. A new element in this stretch has to be added here too.
    EXPECT_NE(xml.find("<instance><isEEType>0</isEEType><eeType>77</eeType><etExtendedType>Euro50TECash"
                       "</etExtendedType><eeNumber>12</eeNumber><comPort>4</comPort><comPortSpeed>38400"
                       "</comPortSpeed><zobrazovanieCenyADaneDecimals>2</zobrazovanieCenyADaneDecimals>"
                       "<zobrazovanieJednCenyDecimals>3</zobrazovanieJednCenyDecimals>"
                       "<writeSystemFlagsRecoveryInterval>2500</writeSystemFlagsRecoveryInterval>"
                       "<showVatOnSale>1</showVatOnSale><allowSaleOnReservedVatLevel>0</allowSaleOnReservedVatLevel>"
                       "<paymentAsInvoicePayment>1</paymentAsInvoicePayment><acceptZeroPricedItem>1"
                       "</acceptZeroPricedItem><mnozstvoDecimals>3</mnozstvoDecimals><dptNumber>7</dptNumber>"
                       "<rsWait>70000</rsWait><vatSetup><level id=\"1\" rate=\"20\" etType=\"0\"/>"),
              std::string::npos)
        << xml;
    // Print modes are stored as words: 2 is "wrapped", and the untouched item mode is "none". The
    // closing tag in the search shows that these two come last.
    EXPECT_NE(xml.find("<notePrintMode>wrapped</notePrintMode><itemNotePrintMode>none</itemNotePrintMode></instance>"),
              std::string::npos)
        << xml;

    TLumoEuroHwInstance copy(nullptr);
    Load(copy, xml);
    // Comparing the whole text covers the elements that have no check of their own. The checks
    // below look at the fields themselves, since a value lost before the first save would give two
    // equal texts.
    EXPECT_EQ(Saved(copy), xml);
    EXPECT_EQ(copy.rsWait, 70000);
    EXPECT_EQ(copy.eeType, 6);
    EXPECT_EQ(copy.etExtendedType, 2);
    EXPECT_EQ(copy.vatSetup.Level(2)->etType(), 2);
}

TEST(EuroInstance, ReadingStartsFromTheConstructorsValues)
{
    TLumoEuroHwInstance instance(nullptr);
    // These three values are set before the reading to show which of them survive it. The code
    // page and the rate go back to the constructor's values, the etType stays.
    instance.SetCodePage(LumoCodePage::UTF8);
    instance.vatSetup.Level(3)->SetRate(Pct(10));
    instance.vatSetup.Level(3)->SetEtType(1);
    // The document mixes the kinds of input a reader meets: a speed that is not taken, an unknown
    // model byte, an id in the wrong case, a level without a rate, a unit without attributes and
    // an unknown print mode. None of them makes the reading fail.
    Load(instance, "<instance><codePage>UTF8</codePage><comPortSpeed>19200</comPortSpeed><eeType>65</eeType>"
                   "<etExtendedType>euro50tmini</etExtendedType>"
                   "<vatSetup><level id=\"5\" rate=\"7\"/><level id=\"2\"/></vatSetup>"
                   "<paymentsSetup><unit/></paymentsSetup><notePrintMode>bold</notePrintMode></instance>");
    // UTF8 was set before and stands in the file as well, yet the result is CP1250: the codePage
    // element does not decide the code page.
    EXPECT_EQ(instance.codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(instance.BaudRate(), 9600);
    EXPECT_EQ(instance.eeType, 0);          // no model has the type byte 'A'
    EXPECT_EQ(instance.etExtendedType, 3);  // ids match case-sensitively
    EXPECT_FALSE(instance.isEEType);        // missing: stays as constructed
    EXPECT_EQ(instance.eeNumber, 0);
    EXPECT_EQ(instance.vatSetup.Level(3)->rate(), Currency());
    // Level 3 is not in the document. Its rate is cleared all the same, while its etType of 1
    // outlives the reading.
    EXPECT_EQ(instance.vatSetup.Level(3)->etType(), 1);
    ASSERT_EQ(instance.paymentsSetup.Count(), 1);
    EXPECT_EQ(instance.paymentsSetup.Items(0)->ID(), 0);
    EXPECT_EQ(instance.paymentsSetup.Items(0)->Symbol(), "");
    // An unknown word such as "bold" falls back to mode 0 without an error.
    EXPECT_EQ(instance.notePrintMode, 0);
    // A speed the registers do not take runs at 9600 and is stored as read.
    EXPECT_EQ(instance.LineSpeed(), devstack::SerialSpeed::B9600);
    EXPECT_NE(Saved(instance).find("<comPortSpeed>19200</comPortSpeed>"), std::string::npos);
}

// Text where a number belongs throws, unlike an unknown model byte or print mode, which quietly
// becomes 0. Callers of LoadFromXml have to expect the exception.
TEST(EuroInstance, ANonNumberFailsTheReading)
{
    TLumoEuroHwInstance instance(nullptr);
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes("<instance><rsWait>soon</rsWait></instance>"));
    EXPECT_THROW(instance.LoadFromXml(document.root()), platform::EConvertError);
}

// A value of lumo.cfg that does not convert names its element, so that the
// reason of a configuration that cannot be loaded says where to look.
struct UnreadableValueCase {
    const char* name;
    // Used three times: as the opening tag, as the closing tag and as the name expected in
    // brackets at the end of the message.
    const char* element;
    const char* stored;
};

// googletest finds this through the namespace of the type. Without it a failing case would be
// printed as the raw bytes of the struct, which here are just pointers.
inline void PrintTo(const UnreadableValueCase& c, std::ostream* os)
{
    *os << c.name;
}

class EuroUnreadableValue : public testing::TestWithParam<UnreadableValueCase> {};

TEST_P(EuroUnreadableValue, NamesItsElement)
{
    const auto& c = GetParam();
    TLumoEuroHwInstance instance(nullptr);
    platform::XmlDocument document;
    // The first literal is wrapped in std::string because two plain character pointers cannot be
    // added.
    ASSERT_TRUE(document.loadFromBytes(std::string("<instance><") + c.element + ">" + c.stored + "</" + c.element +
                                       "></instance>"));
    try {
        instance.LoadFromXml(document.root());
        // Without this line a value that is read without complaint would let the test pass, as the
        // only check sits in the catch block.
        FAIL() << "read as a number";
    } catch (const platform::EConvertError& e) {
        // For the first case the text is: 'x' is not a valid integer value (comPort). The stored
        // text has to come back unchanged, accented letters included.
        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.stored) + "' is not a valid integer value (" + c.element + ")");
    }
}

// The values with č, ľ and ý check that letters outside ASCII reach the message whole. "ľ1" shows
// that a digit after a letter does not rescue the value.
INSTANTIATE_TEST_SUITE_P(EuroInstance, EuroUnreadableValue,
                         testing::Values(UnreadableValueCase{"PortLetter", "comPort", "x"},
                                         UnreadableValueCase{"PortLetterWithHook", "comPort", "č"},
                                         UnreadableValueCase{"RegisterNumber", "eeNumber", "ľ1"},
                                         UnreadableValueCase{"Speed", "comPortSpeed", "rýchlo"},
                                         UnreadableValueCase{"AnswerWait", "rsWait", "soon"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AnswerWaitCase {
    const char* name;
    const char* stored;  // rsWait as a hand-edited lumo.cfg holds it
    // Unsigned, so a negative stored value has to be caught before the conversion: -1 converted
    // directly would be 4294967295 ms.
    std::uint32_t waitMs;
};

// The last row is the smallest 32-bit integer. It has no positive counterpart in that type, so an
// approach that negates the value would overflow here.
const AnswerWaitCase AnswerWaitCases[] = {
    {"Usual", "10000", 10000},
    {"None", "0", 0},
    {"Negative", "-1", 0},
    {"MostNegative", "-2147483648", 0},
};

class EuroAnswerWait : public testing::TestWithParam<AnswerWaitCase> {};

// A negative wait is no wait, never 49.7 days per EE packet or ET line; the
// file keeps what it holds.
TEST_P(EuroAnswerWait, IsNeverNegative)
{
    const auto& c = GetParam();
    TLumoEuroHwInstance instance(nullptr);
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes(std::string("<instance><rsWait>") + c.stored + "</rsWait></instance>"));
    instance.LoadFromXml(document.root());
    EXPECT_EQ(instance.AnswerWaitMs(), c.waitMs);
    // The saved text still holds "-1", so the limit is applied when the wait is asked for and not
    // when the file is read. Moving it into the reading would change the users' files.
    EXPECT_NE(Saved(instance).find(std::string("<rsWait>") + c.stored + "</rsWait>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Euro, EuroAnswerWait, testing::ValuesIn(AnswerWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct UpgradeCase {
    const char* name;
    // Version of the program that wrote the file. It decides which upgrade steps run; the file's
    // content is the same in each case.
    const char* version;
    bool isEEType;
    bool showVatOnSale;
    std::uint8_t unitDecimals;
    std::int32_t recovery;
    std::uint8_t printMode;
};

class EuroInstanceUpgrade : public testing::TestWithParam<UpgradeCase> {};

// A file gets the steps that came after its version, so going down the table no row gets more of
// them than the row above. A value that no step touches is the one left by the reading.
TEST_P(EuroInstanceUpgrade, AppliesTheStepsUpToTheFilesVersion)
{
    TLumoEuroHwInstance instance(nullptr);
    // The 2 read here is what the 1.52 row expects as decimals of the unit price. From 1.63 on the
    // expected value is 0, since the file has no element for it.
    Load(instance, "<instance><zobrazovanieCenyADaneDecimals>2</zobrazovanieCenyADaneDecimals></instance>");
    // Has to follow the reading, because the 1.52 row depends on the price decimals taken from the
    // file.
    instance.UpgradeConfig(TVersionCtrl(GetParam().version));
    EXPECT_EQ(instance.isEEType, GetParam().isEEType);
    EXPECT_EQ(instance.showVatOnSale, GetParam().showVatOnSale);
    EXPECT_EQ(instance.zobrazovanieJednCenyDecimals, GetParam().unitDecimals);
    EXPECT_EQ(instance.writeSystemFlagsRecoveryInterval, GetParam().recovery);
    EXPECT_EQ(instance.notePrintMode, GetParam().printMode);
    // One expected value serves both print modes, as they are equal in each row.
    EXPECT_EQ(instance.itemNotePrintMode, GetParam().printMode);
}

// The last two rows pin the exact border of the print mode step: build 321 still gets mode 1,
// build 322 keeps 0. The other steps are only known to lie between two neighbouring rows.
INSTANTIATE_TEST_SUITE_P(Table, EuroInstanceUpgrade,
                         testing::Values(UpgradeCase{"V1_52", "1.52", true, true, 2, 2500, 1},
                                         UpgradeCase{"V1_63", "1.63", true, true, 0, 0, 1},
                                         UpgradeCase{"V1_70", "1.70", true, false, 0, 0, 1},
                                         UpgradeCase{"V1_80", "1.80", false, false, 0, 0, 1},
                                         UpgradeCase{"V1_91_321", "1.91.321.0", false, false, 0, 0, 1},
                                         UpgradeCase{"V1_91_322", "1.91.322.0", false, false, 0, 0, 0}),
                         [](const testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.name); });

TEST(EuroInstance, VatLevelForARateOnTheEEProtocol)
{
    TLumoEuroHwInstance instance(nullptr);
    instance.SetDefaults();
    // Levels 1 and 4 both carry 20 %, so the lookup below has to choose between an ordinary level
    // and the reserved one.
    for (auto [id, rate] : {std::pair{1, 20}, {2, 10}, {3, 0}, {4, 20}})
        instance.vatSetup.Level(static_cast<std::uint8_t>(id))->SetRate(Pct(rate));
    std::uint8_t level = 0;
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(20), Currency::fromInt(1)));
    EXPECT_EQ(level, 1);

    // Now level 4 is the only one with 20 %. It is reserved, so the lookup refuses, and level is 1
    // afterwards just as it was before the call. The return value alone tells success.
    instance.vatSetup.Level(1)->SetRate(Pct(5));
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(20), Currency::fromInt(1)));
    EXPECT_EQ(level, 1);
    instance.SetAllowSaleOnReservedVatLevel(true);
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(20), Currency::fromInt(1)));
    EXPECT_EQ(level, 4);
    // Opening the reserved level does not loosen the match: the rates are 5, 10, 0 and 20, and 19
    // is not rounded to any of them.
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(19), Currency::fromInt(1)));
}

TEST(EuroInstance, VatLevelForARateOnTheETProtocol)
{
    TLumoEuroHwInstance instance(nullptr);
    instance.SetDefaults();
    instance.SetIsEEType(false);
    instance.vatSetup.Level(1)->SetRate(Pct(20));
    instance.vatSetup.Level(2)->SetRate(Pct(10));
    // On this protocol the etType marks the reserved level. With etType 2, level 2 is passed over
    // although its 10 % fits.
    instance.vatSetup.Level(2)->SetEtType(2);
    instance.vatSetup.Level(4)->SetRate(Pct(5));
    std::uint8_t level = 0;
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(10), Currency::fromInt(1)));
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(5), Currency::fromInt(1)));
    EXPECT_EQ(level, 4);  // level 4 is not reserved on the ET protocol
    // Level 3 now has the same 10 % and an ordinary etType. It is found even though the reserved
    // level 2 comes before it.
    instance.vatSetup.Level(3)->SetRate(Pct(10));
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(10), Currency::fromInt(1)));
    EXPECT_EQ(level, 3);
    // Takes the rate away from level 3 again, so that level 2 is the only match and the setting on
    // the next line is what makes the difference.
    instance.vatSetup.Level(3)->SetRate(Pct(0));
    instance.SetAllowSaleOnReservedVatLevel(true);
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct(10), Currency::fromInt(1)));
    EXPECT_EQ(level, 2);
}

TEST(EuroInstance, TendersBySymbolAndId)
{
    TLumoEuroHwInstance instance(nullptr);
    instance.SetDefaults();
    // Letter case is ignored: the symbols stored for this tender are "EUR" and "Eur".
    EXPECT_EQ(instance.GetPaymentIdForSymbol("eur"), 0);
    EXPECT_EQ(instance.GetPaymentIdForSymbol("pohledavka"), 2);
    EXPECT_EQ(instance.GetPaymentIdForSymbol("CENINA"), 1);
    // No tender has this symbol, and the answer is 0, the same as for cash. A caller cannot tell
    // an unknown symbol from a cash one by the id.
    EXPECT_EQ(instance.GetPaymentIdForSymbol("STRAVENKA"), 0);
    // Filled beforehand to show that the call overwrites it. The later call with the unknown id 7
    // likewise clears "Šek" instead of leaving it.
    std::string name = "x";
    instance.GetPaymentName(1, name);
    EXPECT_EQ(name, "Šek");
    instance.GetPaymentName(7, name);
    EXPECT_EQ(name, "");
}

TEST(EuroInstance, FamilyRegistration)
{
    // The registration is shared by the whole process, so the test takes it back at its end.
    // CreateHwInstance and CreateVisualStyle depend on it.
    RegisterEuroFamily();
    auto instance = CreateHwInstance(LumoHw::Euro, nullptr);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetHwType(), LumoHw::Euro);
    EXPECT_TRUE(CreateVisualStyle(LumoHw::Euro));

    // Default item lines as long as the model prints item names.
    auto& euro = static_cast<TLumoEuroHwInstance&>(*instance);
    for (auto [model, line] : {std::pair<TEEModel, const char*>{0, "#itDesc:MAX18@L#"},
                               {4, "#itDesc:MAX14@L#"},
                               {9, "#itDesc:MAX24@L#"}}) {
        euro.SetEEType(model);
        // A new object for each model, so that a line left from the previous round cannot satisfy
        // the check.
        TLumoDefaultTemplates templates;
        DefaultTransformation(euro, templates);
        EXPECT_EQ(templates.mainLine, line) << int(model);
        EXPECT_EQ(templates.preLines, "");
    }
    // For this model no default line is made and mainLine stays empty, so users of the templates
    // have to cope with an empty text.
    euro.SetEEType(12);
    TLumoDefaultTemplates none;
    DefaultTransformation(euro, none);
    EXPECT_EQ(none.mainLine, "");
    UnregisterHwFamily(LumoHw::Euro);
}

// --- through the configuration file ---

struct CfgCase {
    const char* name;
    const char* version;
    // Expected value after loading. The file has no isEEType element, so it comes either from an
    // upgrade step or from the constructor.
    bool isEEType;
};

class EuroCfgFile : public testing::TestWithParam<CfgCase> {};

TEST_P(EuroCfgFile, OlderFilesAreUpgradedWhenRead)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // Points the XDG folders into the temporary directory, so that settings on the machine running
    // the test cannot mix in. This has to happen before the configuration is loaded.
    setenv("XDG_CONFIG_DIRS", (folder + "/xdg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/home").c_str(), 1);
    // Comes before the loading, because the hwId "Euro" in the file can only become an instance
    // once its family is registered.
    RegisterEuroFamily();
    const std::string path = folder + "/lumo.cfg";
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // LoadFromFile opens it. The text is windows-1250, where the byte 9D is the letter ť.
    std::ofstream(path, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><cfg><machine><version static=\"1\"><complex>"
        << GetParam().version
        << "</complex></version><dirIn>" << folder << "/In/</dirIn><dirOut>" << folder << "/Out/</dirOut><dirTmp>" << folder
        << "/Tmp/</dirTmp><dirArchive>" << folder << "/Archive/</dirArchive></machine>"
           "<hwInstances><instance active=\"1\" id=\"E1\" hwId=\"Euro\">"
           "<codePage>852</codePage><eeType>78</eeType><eeNumber>2</eeNumber><comPort>3</comPort>"
           "<paymentsSetup><unit id=\"0\" symbol=\"Hotovos\x9D\"><posaSymbols><posaSymbol>EUR</posaSymbol>"
           "</posaSymbols></unit></paymentsSetup></instance></hwInstances></cfg></lumo>";
    TLumoCfg cfg(TVersionCtrl("3.0.0.0"), folder + "/In/", folder + "/Out/", folder + "/Tmp/", folder + "/Archive/");
    std::string error;
    ASSERT_TRUE(cfg.LoadFromFile(path, error)) << error;
    ASSERT_EQ(cfg.hwInstances().Count(), 1);
    auto* euro = dynamic_cast<TLumoEuroHwInstance*>(cfg.hwInstances().Items(0));
    ASSERT_NE(euro, nullptr);
    EXPECT_EQ(euro->isEEType, GetParam().isEEType);
    EXPECT_EQ(euro->codePage(), LumoCodePage::CP1250);
    // The file holds the type byte 78, one above the 77 of model 6.
    EXPECT_EQ(euro->eeType, 7);
    EXPECT_EQ(euro->eeNumber, 2);
    EXPECT_EQ(euro->GetPaymentIdForSymbol("eur"), 0);
    std::string name;
    euro->GetPaymentName(0, name);
    // The source is UTF-8, so this match shows that the single byte 9D was converted by the
    // encoding named in the file's header.
    EXPECT_EQ(name, "Hotovosť");
    UnregisterHwFamily(LumoHw::Euro);
}

// The two versions lie on either side of the step that turns on the EE protocol: 1.70 gets it,
// 1.80 does not.
INSTANTIATE_TEST_SUITE_P(Versions, EuroCfgFile,
                         testing::Values(CfgCase{"V1_70GetsTheEEProtocol", "1.70.0.0", true},
                                         CfgCase{"V1_80KeepsTheConstructorsValue", "1.80.0.0", false}),
                         [](const testing::TestParamInfo<CfgCase>& info) { return std::string(info.param.name); });

// --- requests on the simulated register ---

class EuroInstanceExchange : public testing::Test {
protected:
    void SetUp() override
    {
        // The number has to equal the one given to SetComPort below, or the instance finds no
        // port.
        sim_.LinkAsPort(dir_.path().toStdString(), 5);
        sim_.UseClock(clock_);
        // The letter is the type byte of model 6 and 3 is the register number, matching SetEEType
        // and SetEENumber below. IdentifyFailsForAnotherRegisterNumber breaks this match on
        // purpose.
        sim_.SetIdentity('M', 3);
        instance_.SetDefaults();
        instance_.SetComPort(5);
        instance_.SetEEType(6);
        instance_.SetEENumber(3);
        instance_.SetRsWait(1000);
    }

    // The order of the members matters: they are destroyed from the last to the first. The
    // instance goes before the simulator, the installed clock before the clock it refers to, and
    // the folder with the port link last.
    QTemporaryDir dir_;
    platform::SimulatedClock clock_;
    platform::ScopedClock installed_{clock_};
    sim::TEERegisterSim sim_;
    TLumoEuroHwInstance instance_{nullptr};
};

TEST_F(EuroInstanceExchange, IdentifyReadsTheIdentification)
{
    EXPECT_TRUE(instance_.Identify());
    const auto commands = sim_.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].number, 0xFF);
}

TEST_F(EuroInstanceExchange, IdentifyFailsForAnotherRegisterNumber)
{
    // The simulator still answers as number 3. The mismatch gives false and no exception.
    instance_.SetEENumber(4);
    EXPECT_FALSE(instance_.Identify());
}

TEST_F(EuroInstanceExchange, IdentifyLetsAMissingPortThrough)
{
    // Nothing is linked as port 9. A port that cannot be opened throws, so callers can tell it
    // from a register that does not identify itself, which gives false.
    instance_.SetComPort(9);
    EXPECT_THROW(instance_.Identify(), devstack::TSerialPortError);
}

TEST_F(EuroInstanceExchange, ExecuteAnswersWithTheRunTalkAndWritesItsLog)
{
    TPOSSEuroEERequest request(dir_.path().toStdString());
    auto talk = std::make_unique<TEETalk>();
    talk->SetName("POSSOpenDrawer");
    // 6 and 3 repeat the model and the register number from SetUp and have to change together with
    // them.
    talk->Add(std::make_unique<TEEWriteCommandTalk>(6, 3, std::make_unique<TEEOtvorenieZasuvkyCommand>()));
    request.SetTalk(std::move(talk));
    auto response = instance_.Execute(request, true);
    auto* ee = dynamic_cast<TPOSSEuroEEResponse*>(response.get());
    ASSERT_NE(ee, nullptr);
    // The response points at the talk that the request owns and does not copy it, so the request
    // has to outlive the response.
    EXPECT_EQ(ee->Talk, request.Talk.get());
    EXPECT_EQ(ee->Talk->result(), TTalkResult::ok);
    EXPECT_TRUE(ee->IsEE());

    const std::string file = dir_.filePath("x.srs").toStdString();
    ee->SaveTo(file);
    std::ifstream in(file, std::ios::binary);
    // The extra brackets around the first iterator keep the compiler from taking this line for a
    // function declaration.
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("<eeCommunication><eeTalk"), std::string::npos);
    EXPECT_NE(log.find("name=\"POSSOpenDrawer\" result=\"ok\""), std::string::npos);
}

// A register that answers with a refusal still gives a response, with the error in its talk. Only
// testing the pointer would take this for success.
TEST_F(EuroInstanceExchange, ARefusedCommandStillAnswersWithTheFailedTalk)
{
    sim_.SetDataAck(0x41, 70);
    TPOSSEuroEERequest request(dir_.path().toStdString());
    auto talk = std::make_unique<TEETalk>();
    talk->Add(std::make_unique<TEEWriteCommandTalk>(6, 3, std::make_unique<TEEOtvorenieZasuvkyCommand>()));
    request.SetTalk(std::move(talk));
    auto response = instance_.Execute(request, true);
    ASSERT_TRUE(response);
    EXPECT_EQ(static_cast<TPOSSEuroEEResponse&>(*response).Talk->result(), TTalkResult::error);
}

TEST_F(EuroInstanceExchange, NoAnswerToTheFirstPacketGivesNoResponse)
{
    // Makes the register stay silent from the first packet, in contrast to the refusal above.
    sim_.QueueFault(0, {sim::TEESimFault::Silent, 0, {}});
    TPOSSEuroEERequest request(dir_.path().toStdString());
    TLumoEuroSupportedHw::BuildPingTalk(instance_, request);
    EXPECT_EQ(instance_.Execute(request, true), nullptr);
    // There is no response to ask, but the request still owns its talk, and the error can be read
    // there.
    EXPECT_EQ(request.Talk->result(), TTalkResult::error);
}

// Two forms of having nothing to send are covered: a request without a talk and one whose talk
// holds no commands. The empty frame list shows that Execute returns before it sends anything.
TEST_F(EuroInstanceExchange, NothingIsSentWithoutATalk)
{
    TPOSSEuroEERequest request(dir_.path().toStdString());
    EXPECT_TRUE(request.IsEmpty());
    EXPECT_EQ(instance_.Execute(request, true), nullptr);
    request.SetTalk(std::make_unique<TEETalk>());
    EXPECT_EQ(instance_.Execute(request, true), nullptr);
    EXPECT_TRUE(sim_.Frames().empty());
}

// --- the ET protocol ---

class EuroETInstanceExchange : public testing::Test {
protected:
    void SetUp() override
    {
        sim_.LinkAsPort(dir_.path().toStdString(), 6);
        sim_.UseClock(clock_);
        instance_.SetDefaults();
        // Has to follow SetDefaults, which switches the instance to the EE protocol.
        instance_.SetIsEEType(false);
        instance_.SetComPort(6);
        instance_.SetRsWait(1000);
    }

    QTemporaryDir dir_;
    platform::SimulatedClock clock_;
    platform::ScopedClock installed_{clock_};
    sim::TETRegisterSim sim_;
    TLumoEuroHwInstance instance_{nullptr};
};

TEST_F(EuroETInstanceExchange, IdentifyAsksForTheDeviceInformation)
{
    EXPECT_TRUE(instance_.Identify());
    EXPECT_EQ(sim_.Words(), (std::vector<std::string>{"CONNECT", "GETDEVINFO", "DISCONNECT"}));
    // Queued only after the words were compared, so the first identification runs undisturbed. The
    // second one gets the failure code and returns false.
    sim_.QueueReturnCode("GETDEVINFO", -2147024887);
    EXPECT_FALSE(instance_.Identify());
}

// Failure of each command is not the same as no exchange: the response is there and its talk
// carries the error, as on the EE protocol.
TEST_F(EuroETInstanceExchange, ATalkWhoseCommandsAllFailedStillAnswers)
{
    sim_.QueueReturnCode("GETDEVSTATE", -2130640693);
    TPOSSEuroETRequest request(dir_.path().toStdString());
    TLumoEuroSupportedHw::BuildPingTalk(instance_, request);
    auto response = instance_.Execute(request, true);
    auto* et = dynamic_cast<TPOSSEuroETResponse*>(response.get());
    ASSERT_NE(et, nullptr);
    EXPECT_EQ(et->Talk->result(), TTalkResult::error);
    EXPECT_FALSE(et->IsEE());
}

TEST_F(EuroETInstanceExchange, AnEmptyTalkGivesNoResponseAndSendsNothing)
{
    TPOSSEuroETRequest request(dir_.path().toStdString());
    EXPECT_EQ(instance_.Execute(request, true), nullptr);
    request.SetTalk(std::make_unique<TETTalk>());
    EXPECT_EQ(instance_.Execute(request, true), nullptr);
    EXPECT_TRUE(sim_.Received().empty());
}

// The port error leaves Identify as an exception on this protocol too, so callers need one
// handling for both.
TEST_F(EuroETInstanceExchange, AMissingPortPassesOn)
{
    instance_.SetComPort(11);
    EXPECT_THROW(instance_.Identify(), devstack::TSerialPortError);
}

}  // namespace
