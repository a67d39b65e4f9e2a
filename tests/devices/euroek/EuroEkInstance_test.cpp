// The EuroEk hardware instance as the configuration sees it: its elements,
// reading what a file holds (and lacks), the VAT level and tender lookups,
// and running device requests against the simulated register.
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "devices/euroek/LumoEuroEkSupportedHw.h"
#include "devices/euroek/eket/EkETCommunicator.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "library/POSAGlProcs.h"
#include "platform/Clock.h"
#include "platform/ConvertError.h"
#include "platform/XmlDom.h"
#include "common/InstanceXml.h"
#include "sim/EkETRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using instancetest::ChildNames;

// Serialises the instance through the shared helper, so tests can compare two instances whole or
// search the stored text for a single element.
std::string Saved(const TLumoEuroEkHwInstance& instance)
{
    return instancetest::SavedBytes(instance);
}

// Wraps the body in an instance root and runs the reading and then AfterLoad. The body is pasted
// in as raw bytes under a windows-1250 declaration, so letters beyond ASCII would have to be given
// in that code page. The ASSERT needs a void function and leaves this helper alone when it fails;
// the calling test then carries on with an unloaded instance, already marked as failed.
void Load(TLumoEuroEkHwInstance& instance, const std::string& body)
{
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes("<?xml version=\"1.0\" encoding=\"windows-1250\"?><instance>" + body +
                                       "</instance>"));
    instance.LoadFromXml(document.root());
    instance.AfterLoad();
}

// Rates are given as text with a decimal dot and go through the library's own conversion, so
// expected values are built the same way in every comparison here.
Currency Pct(const char* text)
{
    return StrDotToCurr(text);
}

TEST(EuroEkSettings, NewInstanceDefaultsAndElementOrder)
{
    TLumoEuroEkHwInstance instance(nullptr);
    instance.SetDefaults();
    EXPECT_EQ(eketEuro50Mini, instance.eketType);
    // The speed is an index rather than a baud rate: further down, 9 is what 19200 is read as.
    EXPECT_EQ(7, instance.comPortSpeed);
    EXPECT_EQ(10000, instance.rsWait);
    EXPECT_EQ(2500, instance.writeSystemFlagsRecoveryInterval);
    EXPECT_TRUE(instance.showVatOnSale);
    EXPECT_EQ(LumoCodePage::CP1250, instance.codePage());
    // An ASSERT, because the lines below index the three tenders. Defaults supply them; an
    // instance loaded from a file without tenders ends up with none.
    ASSERT_EQ(3, instance.paymentsSetup.Count());
    EXPECT_EQ("Hotovosť", instance.paymentsSetup.Items(0)->Symbol());
    EXPECT_EQ((std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}), instance.paymentsSetup.Items(0)->PosaSymbols());
    EXPECT_EQ("Karta", instance.paymentsSetup.Items(1)->Symbol());
    EXPECT_EQ(2, instance.paymentsSetup.Items(2)->ID());
    EXPECT_EQ("Šek", instance.paymentsSetup.Items(2)->Symbol());

    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes(Saved(instance)));
    // Comparing vectors checks the order as well as the names, so an element that is added,
    // dropped or moved in the saved form fails here and the list has to be updated with it.
    EXPECT_EQ((std::vector<std::string>{"eketType", "comPort", "comPortSpeed", "writeSystemFlagsRecoveryInterval",
                                        "showVatOnSale", "allowSaleOnReservedVatLevel", "trainingMode", "rsWait",
                                        "vatSetup", "eketRoundCfg", "paymentsSetup", "notePrintMode",
                                        "itemNotePrintMode"}),
              ChildNames(document.root()));
    EXPECT_EQ((std::vector<std::string>{"unitPriceScale", "priceRoundType", "priceRoundPlace"}),
              ChildNames(document.root().firstChild("eketRoundCfg")));
    // firstChild picks the first tender, the one with id 0; its three symbols are the same ones
    // read from the object above.
    const auto unit = document.root().firstChild("paymentsSetup").firstChild("unit");
    EXPECT_EQ("0", unit.attribute("id"));
    EXPECT_EQ("Hotovosť", unit.attribute("symbol"));
    EXPECT_EQ(3u, unit.firstChild("posaSymbols").children("posaSymbol").size());
}

TEST(EuroEkSettings, RoundTripKeepsEverySetting)
{
    TLumoEuroEkHwInstance original(nullptr);
    original.SetDefaults();
    original.eketType = eketEuro50Flexy;
    original.comPort = "COM4";
    original.comPortSpeed = 10;
    // Larger than 16 bits can hold: cut to 16 bits, 70000 would come back as 4464, and the check
    // on the copy would fail.
    original.rsWait = 70000;
    original.trainingMode = true;
    original.allowSaleOnReservedVatLevel = true;
    original.showVatOnSale = false;
    original.vatSetup.Level(1).SetRate(Pct("20"));
    original.vatSetup.Level(1).SetEketType(1);
    original.vatSetup.Level(4).SetRate(Pct("10.5"));
    original.vatSetup.Level(4).SetEketType(2);
    original.eketRoundCfg.SetPriceRoundType(3);
    original.eketRoundCfg.SetPriceRoundPlace(2);
    original.eketRoundCfg.SetUnitPriceScale(3);
    original.notePrintMode = 2;
    original.itemNotePrintMode = 1;

    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes(Saved(original)));
    // The copy gets no SetDefaults, so the tenders counted at the end, for instance, have come out
    // of the XML and not from defaults.
    TLumoEuroEkHwInstance copy(nullptr);
    copy.LoadFromXml(document.root());
    // Byte equality covers each setting that is written, but a setting missing from the saved form
    // would be missing on both sides. The direct checks below guard against that for the ones they
    // name.
    EXPECT_EQ(Saved(original), Saved(copy));
    EXPECT_EQ(eketEuro50Flexy, copy.eketType);
    EXPECT_EQ(10, copy.comPortSpeed);
    EXPECT_EQ(70000, copy.rsWait);
    EXPECT_EQ(Pct("10.5"), copy.vatSetup.Level(4).rate);
    EXPECT_EQ(3, copy.eketRoundCfg.priceRoundType);
    EXPECT_EQ(3, copy.paymentsSetup.Count());
}

TEST(EuroEkSettings, ReadingWhatAFileHoldsOrLacks)
{
    TLumoEuroEkHwInstance instance(nullptr);
    Load(instance,
         "<eketType>euro50mini</eketType><comPortSpeed>19200</comPortSpeed>"
         "<vatSetup><level id=\"1\" rate=\"20\" eketType=\"1\"/><level id=\"5\" rate=\"10\"/>"
         "<level id=\"2\" eketType=\"1\"/><level id=\"3\" rate=\"5\"/><level id=\"4\" rate=\"0\" eketType=\"x\"/>"
         "<other id=\"3\" rate=\"7\"/></vatSetup>"
         "<eketRoundCfg><priceRoundType>9</priceRoundType></eketRoundCfg>"
         "<trainingMode>256</trainingMode><showVatOnSale>257</showVatOnSale>"
         "<notePrintMode>Wrapped</notePrintMode><itemNotePrintMode>wrapped</itemNotePrintMode>");
    // The type name in the file is not one the reading recognises as eketEuro50Mini; the result is
    // eketEuro150FlexyPlus and no error.
    EXPECT_EQ(eketEuro150FlexyPlus, instance.eketType);
    EXPECT_EQ(9, instance.comPortSpeed);  // 19200, which the register's line does not take
    EXPECT_EQ(Pct("20"), instance.vatSetup.Level(1).rate);
    EXPECT_EQ(1, instance.vatSetup.Level(1).eketType);
    // Level 2 has a type but no rate, and the whole entry is passed over: its type stays 0
    // although the file says 1. Level 3 is the opposite case, a rate without a type, and there the
    // rate is kept and the type is 0.
    EXPECT_EQ(Currency(), instance.vatSetup.Level(2).rate);
    EXPECT_EQ(0, instance.vatSetup.Level(2).eketType);
    // Still 5 and not 7: the element named "other" also carries id 3, but entries under a
    // different name do not count as levels.
    EXPECT_EQ(Pct("5"), instance.vatSetup.Level(3).rate);
    EXPECT_EQ(0, instance.vatSetup.Level(3).eketType);
    // An unreadable type on a level gives 2 and does not throw, unlike the plain numbers in
    // UnreadableNumbersStopTheReading.
    EXPECT_EQ(2, instance.vatSetup.Level(4).eketType);
    // The file says 9, and the reading settles on 4.
    EXPECT_EQ(4, instance.eketRoundCfg.priceRoundType);
    // The two flags behave as if the low eight bits decided: 256 leaves 0 and reads as false, 257
    // leaves 1 and reads as true.
    EXPECT_FALSE(instance.trainingMode);
    EXPECT_TRUE(instance.showVatOnSale);
    // Mode names are matched with their letter case: "Wrapped" falls back to 0, while "wrapped" is
    // mode 2.
    EXPECT_EQ(0, instance.notePrintMode);
    EXPECT_EQ(2, instance.itemNotePrintMode);
    // Without tenders every symbol is the primary tender, which has no name.
    EXPECT_EQ(0, instance.paymentsSetup.Count());
    EXPECT_EQ(0, instance.GetPaymentIdForSymbol("POHLEDAVKA"));
    // Starts non-empty so that the empty result proves the call wrote to it.
    std::string name = "x";
    instance.GetPaymentName(0, name);
    EXPECT_EQ("", name);
    // Stored as read; the line runs at 9600.
    EXPECT_NE(std::string::npos, Saved(instance).find("<comPortSpeed>19200</comPortSpeed>"));
    EXPECT_EQ(9600, EkETBaudRate(instance.comPortSpeed));
}

TEST(EuroEkSettings, StoredCodePageIsOverridden)
{
    TLumoEuroEkHwInstance instance(nullptr);
    // Set before loading to a page the register does not use; the load has to replace it with
    // CP1250.
    instance.SetCodePage(LumoCodePage::CP852);
    Load(instance, "<comPort>COM2</comPort>");
    EXPECT_EQ(LumoCodePage::CP1250, instance.codePage());
    EXPECT_EQ(0, instance.comPortSpeed);  // a file without a speed; the line opens at 9600
}

TEST(EuroEkSettings, UnreadableNumbersStopTheReading)
{
    TLumoEuroEkHwInstance instance(nullptr);
    // The conversion error passes straight through Load. The second case shows that a number
    // followed by other text is refused as a whole and not read as 10.
    EXPECT_THROW(Load(instance, "<eketRoundCfg><priceRoundPlace>two</priceRoundPlace></eketRoundCfg>"),
                 platform::EConvertError);
    EXPECT_THROW(Load(instance, "<rsWait>10 s</rsWait>"), platform::EConvertError);
}

TEST(EuroEkSettings, TendersFromTheFile)
{
    TLumoEuroEkHwInstance instance(nullptr);
    // The second unit has no attributes and no symbols, yet it still counts as a tender, with id 0
    // and an empty symbol.
    Load(instance,
         "<paymentsSetup><unit id=\"1\" symbol=\"Karta\"><posaSymbols><posaSymbol>CARD</posaSymbol>"
         "<posaSymbol>VISA</posaSymbol></posaSymbols></unit><unit/></paymentsSetup>");
    ASSERT_EQ(2, instance.paymentsSetup.Count());
    EXPECT_EQ(1, instance.GetPaymentIdForSymbol("visa"));
    EXPECT_EQ(0, instance.paymentsSetup.Items(1)->ID());
    EXPECT_EQ("", instance.paymentsSetup.Items(1)->Symbol());
}

// One lookup of the rate 20 with levels 1 and 3 both set to it. Level 3 has type 1 in each case,
// so the returned level tells whether level 1 was accepted. With type 2 on level 1 the answer is
// 3, or 1 once reserved levels are allowed.
struct VatCase {
    const char* name;
    bool allowReserved;
    std::uint8_t level1Type;
    bool found;
    int level;
};

class VatLevelForRate : public testing::TestWithParam<VatCase> {};

TEST_P(VatLevelForRate, FirstAcceptableLevelWins)
{
    TLumoEuroEkHwInstance instance(nullptr);
    instance.allowSaleOnReservedVatLevel = GetParam().allowReserved;
    instance.vatSetup.Level(1).SetRate(Pct("20"));
    instance.vatSetup.Level(1).SetEketType(GetParam().level1Type);
    instance.vatSetup.Level(3).SetRate(Pct("20"));
    instance.vatSetup.Level(3).SetEketType(1);
    // No case expects 0, so a lookup that leaves the output untouched is noticed.
    std::uint8_t level = 0;
    EXPECT_EQ(GetParam().found, instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct("20"), Currency()));
    EXPECT_EQ(GetParam().level, level);
}

INSTANTIATE_TEST_SUITE_P(EuroEk, VatLevelForRate,
                         testing::Values(VatCase{"InvoiceLevelSkipped", false, 2, true, 3},
                                         VatCase{"InvoiceLevelAllowed", true, 2, true, 1},
                                         VatCase{"TaxableLevelFirst", false, 1, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EuroEkSettings, RateOnlyOnAnInvoiceLevelIsRefused)
{
    TLumoEuroEkHwInstance instance(nullptr);
    instance.vatSetup.Level(1).SetRate(Pct("20"));
    instance.vatSetup.Level(1).SetEketType(2);
    instance.vatSetup.Level(2).SetRate(Pct("10"));
    // Starts at 9, so the 1 checked below was written by the call: a refused lookup still changes
    // the output, and callers must go by the return value. The rate 19.99 is refused because no
    // level holds it, not even approximately.
    std::uint8_t level = 9;
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct("20"), Currency()));
    EXPECT_EQ(1, level);
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Pct("19.99"), Currency()));
}

TEST(EuroEkSettings, PaymentSymbolsIgnoreLetterCase)
{
    TLumoEuroEkHwInstance instance(nullptr);
    instance.SetDefaults();
    EXPECT_EQ(0, instance.GetPaymentIdForSymbol("eur"));
    EXPECT_EQ(0, instance.GetPaymentIdForSymbol("EUR"));
    EXPECT_EQ(2, instance.GetPaymentIdForSymbol("cenina"));
    // An unknown symbol yields 0, the same id as the primary tender, so the result alone cannot
    // tell the two apart.
    EXPECT_EQ(0, instance.GetPaymentIdForSymbol("BITCOIN"));
    std::string name;
    instance.GetPaymentName(1, name);
    EXPECT_EQ("Karta", name);
}

// --- against the register ---

class EuroEkExchange : public testing::Test {
protected:
    // Builds a configuration inside the temporary folder and links the simulator as port 5, which
    // has to match the COM5 given to the instance. The simulator shares the simulated clock, so
    // the wait of 300 passes in program time.
    EuroEkExchange()
    {
        const std::string tmp = dir.path().toStdString();
        cfg = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), tmp + "/in", tmp + "/out", tmp, tmp + "/archive");
        register_.LinkAsPort(dir.path().toStdString() + "/ports", 5);
        register_.UseClock(clock);
        // The configuration takes ownership and hands back a base pointer; the member kept here is
        // a plain pointer, valid as long as cfg lives.
        instance = static_cast<TLumoEuroEkHwInstance*>(
            cfg->hwInstances().Add(std::make_unique<TLumoEuroEkHwInstance>(cfg.get())));
        instance->SetDefaults();
        instance->comPort = "COM5";
        instance->rsWait = 300;
    }

    QTemporaryDir dir;
    // The register keeps the program's time: its answer waits are the same however busy the machine is.
    platform::SimulatedClock clock;
    // Declaration order matters: the clock must exist before it is installed, and it is destroyed
    // after both this guard and the register that uses it.
    platform::ScopedClock installed{clock};
    sim::TEkETRegisterSim register_;
    std::unique_ptr<TLumoCfg> cfg;
    TLumoEuroEkHwInstance* instance = nullptr;
};

TEST_F(EuroEkExchange, IdentifyAsksForTheDeviceInformation)
{
    EXPECT_TRUE(instance->Identify());
    EXPECT_EQ((std::vector<std::string>{"CONNECT", "GETDEVINFO", "DISCONNECT"}), register_.Words());
}

TEST_F(EuroEkExchange, IdentifyFailsOnASilentOrRefusingRegister)
{
    // Three different failures in turn: a refused command, a register that does not answer
    // CONNECT, and a port that was never linked.
    register_.QueueReply("GETDEVINFO", sim::TEkETReply::Code(-2147024886LL));
    EXPECT_FALSE(instance->Identify());
    register_.SetDefaultReply("CONNECT", sim::TEkETReply::Silent());
    EXPECT_FALSE(instance->Identify());
    instance->comPort = "COM6";  // no such port
    EXPECT_FALSE(instance->Identify());
}

TEST_F(EuroEkExchange, EmptyRequestGetsNoResponseAFailedOneStillDoes)
{
    // A request without a talk and one whose talk holds no commands are treated alike: no
    // response, and the empty word list proves that not even CONNECT was sent.
    TPOSSEuroEkETRequest empty(dir.path().toStdString());
    EXPECT_EQ(nullptr, instance->Execute(empty, true));
    empty.Adopt(std::make_unique<TEkETTalk>(false, false));
    EXPECT_EQ(nullptr, instance->Execute(empty, true));
    EXPECT_TRUE(register_.Words().empty());

    register_.SetDefaultReply("CONNECT", sim::TEkETReply::Silent());
    TPOSSEuroEkETRequest request(dir.path().toStdString());
    TLumoEuroEkSupportedHw::BuildPingTalk(request);
    auto response = instance->Execute(request, true);
    ASSERT_NE(nullptr, response);
    auto* own = dynamic_cast<TPOSSEuroEkETResponse*>(response.get());
    ASSERT_NE(nullptr, own);
    // The response points at the very talk the request owns, so the request has to outlive the
    // response. The failure is recorded in that talk's result.
    EXPECT_EQ(request.Talk.get(), own->Talk);
    EXPECT_EQ(TEkETTalkResult::error, own->Talk->Result);
}

}  // namespace
