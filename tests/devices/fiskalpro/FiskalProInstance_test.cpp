// FiskalPro settings: the configuration elements read and written, the
// defaults, the convertor's lookups, and the serial line of a request.
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/fiskalpro/POSSFiskalProRequest.h"
#include "platform/ConvertError.h"
#include "platform/XmlDom.h"
#include "common/InstanceXml.h"

#include <gtest/gtest.h>

namespace {

// Keeps the parsed document alive for as long as the instance read from it. Members are destroyed
// in reverse order of declaration, so the instance goes before the document.
struct Loaded {
    platform::XmlDocument document;
    TLumoFiskalProHwInstance instance{nullptr};
};

// Wraps the given child elements in an <instance> root, so callers pass only the children. A parse
// failure is reported with the parser's message through EXPECT, which lets the rest of the test
// run on.
std::unique_ptr<Loaded> Load(const std::string& children)
{
    auto loaded = std::make_unique<Loaded>();
    std::string error;
    EXPECT_TRUE(loaded->document.loadFromBytes("<instance>" + children + "</instance>", &error)) << error;
    loaded->instance.LoadFromXml(loaded->document.root());
    return loaded;
}

std::string Saved(const TLumoFiskalProHwInstance& instance)
{
    return instancetest::SavedElementText(instance);
}

TEST(FiskalProSettings, DefaultsOfANewDevice)
{
    TLumoFiskalProHwInstance instance(nullptr);
    instance.SetDefaults();
    EXPECT_EQ(instance.comPortSpeed, devstack::SerialSpeed::B115200);
    EXPECT_EQ(instance.rsWait, 15000);
    EXPECT_EQ(instance.codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(instance.ftsignalType, 2);
    ASSERT_EQ(instance.paymentsSetup.Count(), 10);
    EXPECT_EQ(instance.paymentsSetup.Items(0).Symbols, (std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    // Codes of the default tenders count from one while Items() counts from zero, so the tenth
    // tender, Items(9), has code 10.
    EXPECT_EQ(instance.paymentsSetup.Items(9).Code, 10);
    // The lookup ignores case: "eur" finds the symbol "EUR" of Items(0) and gives that tender's
    // code 1. A symbol no tender lists, such as "KARTA" among the defaults, gives 0, so 0 means
    // "not found".
    EXPECT_EQ(instance.GetPaymentIdForSymbol("eur"), 1);
    EXPECT_EQ(instance.GetPaymentIdForSymbol("cenina"), 3);
    EXPECT_EQ(instance.GetPaymentIdForSymbol("KARTA"), 0);
}

TEST(FiskalProSettings, WrittenAndReadBack)
{
    TLumoFiskalProHwInstance instance(nullptr);
    instance.SetDefaults();
    instance.comPort = "COM3";
    // Raw currency values carry four decimals: 200000 is 20 and 105000 is 10.5, and the rates are
    // written without trailing zeros, as the check of the <level> elements shows.
    instance.vatSetup.Level(1)->SetRate(Currency::fromRaw(200000));
    instance.vatSetup.Level(2)->SetRate(Currency::fromRaw(105000));
    // Only the name changes. In the file it becomes the symbol attribute of the unit, while the
    // symbols used for the lookup stay at the default POHLEDAVKA and go to <posaSymbols>.
    instance.paymentsSetup.Items(1).Name = "Karta";
    instance.notePrintMode = 2;
    instance.ftsignalType = 3;
    const std::string xml = Saved(instance);
    // Searching for the neighbouring elements as one string also fixes their order and that
    // nothing is written between them.
    EXPECT_NE(xml.find("<comPort>COM3</comPort><comPortSpeed>115200</comPortSpeed><rsWait>15000</rsWait>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<level id=\"1\" rate=\"20\"/><level id=\"2\" rate=\"10.5\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<unit id=\"2\" symbol=\"Karta\"><posaSymbols><posaSymbol>POHLEDAVKA</posaSymbol></posaSymbols>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<notePrintMode>wrapped</notePrintMode><itemNotePrintMode>none</itemNotePrintMode>"
                       "<ftsignalType>3</ftsignalType>"),
              std::string::npos)
        << xml;

    // Cuts the root off again, because Load adds its own: "<instance>" is 10 characters long, and
    // the length is the position of the closing tag less those 10. This holds only while the root
    // is written first and without attributes.
    auto back = Load(xml.substr(10, xml.rfind("</instance>") - 10));
    EXPECT_EQ(back->instance.comPort, "COM3");
    EXPECT_EQ(back->instance.vatSetup.Level(2)->rate.raw(), 105000);
    EXPECT_EQ(back->instance.paymentsSetup.Items(1).Name, "Karta");
    EXPECT_EQ(back->instance.notePrintMode, 2);
    EXPECT_EQ(back->instance.ftsignalType, 3);
    // Saving the loaded instance must give the same text, which also covers elements that have no
    // check of their own above.
    EXPECT_EQ(Saved(back->instance), xml);
}

// One stored speed element with the number the field holds after loading and the rate written when
// the instance is saved again.
struct TSpeedCase {
    const char* name;
    std::string element;
    std::uint8_t loaded;
    const char* written;
};

// The case's name in test listings.
inline void PrintTo(const TSpeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiskalProSpeed : public testing::TestWithParam<TSpeedCase> {};

TEST_P(FiskalProSpeed, LoadsAndOpensTheLine)
{
    auto loaded = Load(GetParam().element);
    EXPECT_EQ(loaded->instance.comPortSpeed, GetParam().loaded);
    EXPECT_NE(Saved(loaded->instance).find(std::string("<comPortSpeed>") + GetParam().written), std::string::npos);
    // The line of a request runs at 115200 only when so set, else at 9600.
    const auto communicator = loaded->instance.CreateCommunicator();
    EXPECT_EQ(communicator->Line().BaudRate(), std::string(GetParam().written) == "115200" ? 115200 : 9600);
}

// An unknown rate and a missing element load differently, as 7 and 0, yet both are written back as
// 9600. Only 115200 gives a fast line; 57600 survives saving although its line runs at 9600.
INSTANTIATE_TEST_SUITE_P(Settings, FiskalProSpeed,
                         testing::Values(TSpeedCase{"Fast", "<comPortSpeed>115200</comPortSpeed>", 13, "115200"},
                                         TSpeedCase{"Slow", "<comPortSpeed>9600</comPortSpeed>", 7, "9600"},
                                         // A rate the register does not take is kept as stored; its line runs at 9600.
                                         TSpeedCase{"Other", "<comPortSpeed>57600</comPortSpeed>", 12, "57600"},
                                         TSpeedCase{"NoRateOfTheTable", "<comPortSpeed>12345</comPortSpeed>", 7, "9600"},
                                         TSpeedCase{"Missing", "", 0, "9600"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FiskalProSettings, ReadingIsLenient)
{
    // Odd input that must load without an exception: a level id of 6, a level without a rate,
    // level 3 given twice, a unit without an id, a mode in the wrong case and a signal type above
    // the accepted range.
    auto loaded = Load("<vatSetup><level id=\"6\" rate=\"20\"/><level id=\"2\"/><level id=\"3\" rate=\"5\"/>"
                       "<level id=\"3\" rate=\"10\"/></vatSetup>"
                       "<paymentsSetup><unit symbol=\"X\"/><unit id=\"12\"/></paymentsSetup>"
                       "<notePrintMode>Wrapped</notePrintMode><itemNotePrintMode>hard</itemNotePrintMode>"
                       "<ftsignalType>9</ftsignalType>");
    const auto& instance = loaded->instance;
    EXPECT_EQ(instance.codePage(), LumoCodePage::CP1250);
    EXPECT_EQ(instance.vatSetup.Level(2)->rate.raw(), 0);
    // Of two elements for one level the later wins: rate 5 is replaced by 10, raw 100000.
    EXPECT_EQ(instance.vatSetup.Level(3)->rate.raw(), 100000);
    ASSERT_EQ(instance.paymentsSetup.Count(), 2);
    // A unit without an id is kept with code 0 and not dropped, and the stored units stand alone:
    // there are two, not ten, since Load does not call SetDefaults.
    EXPECT_EQ(instance.paymentsSetup.Items(0).Code, 0);
    EXPECT_EQ(instance.paymentsSetup.Items(1).Code, 12);
    // Mode names are compared with their case: "Wrapped" is not "wrapped" and falls back to 0,
    // while "hard" gives 1.
    EXPECT_EQ(instance.notePrintMode, 0);
    EXPECT_EQ(instance.itemNotePrintMode, 1);
    // The stored 9 is brought down to 3.
    EXPECT_EQ(instance.ftsignalType, 3);
    EXPECT_EQ(instance.comPort, "");
    // A missing rsWait reads as 0 and not as the 15000 of a new device; the code page above is
    // CP1250 even with no element for it.
    EXPECT_EQ(instance.rsWait, 0);
}

TEST(FiskalProSettings, ValueThatDoesNotConvertStopsTheLoading)
{
    TLumoFiskalProHwInstance instance(nullptr);
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromBytes("<instance><rsWait>abc</rsWait></instance>"));
    // The document itself parses, so the exception comes from converting "abc" to a number. Unlike
    // the odd values of the lenient test, it leaves LoadFromXml and reaches the caller.
    EXPECT_THROW(instance.LoadFromXml(document.root()), platform::EConvertError);
}

TEST(FiskalProSettings, VatLevelOfARate)
{
    TLumoFiskalProHwInstance instance(nullptr);
    // Two levels share the rate 20, so the lookup has to choose, and it gives the lower one, 2.
    instance.vatSetup.Level(2)->SetRate(Currency::fromInt(20));
    instance.vatSetup.Level(4)->SetRate(Currency::fromInt(20));
    std::uint8_t level = 0;
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(20), {}));
    EXPECT_EQ(level, 2);
    EXPECT_FALSE(instance.GetVatLevelForRate(TPOSOItemKind::Sale, level, Currency::fromInt(23), {}));
    // No level holds 23, so a sale finds nothing, but a refund of empty packages still succeeds
    // and gets level 5.
    EXPECT_TRUE(instance.GetVatLevelForRate(TPOSOItemKind::EmptyPackagesRefund, level, Currency::fromInt(23), {}));
    EXPECT_EQ(level, 5);
    // The preset "x" shows that a name which is not found is cleared and not left as it was.
    std::string name = "x";
    instance.GetPaymentName(4, name);
    EXPECT_EQ(name, "");
}

TEST(FiskalProSettings, PaymentIdOfASymbolListedTwiceIsTheFirstTender)
{
    TLumoFiskalProHwInstance instance(nullptr);
    instance.SetDefaults();
    // Both tenders match "Karta" regardless of case. Items(1) comes first in the list, so its code
    // 2 is the result, although Items(4) with code 5 was given its symbol earlier.
    instance.paymentsSetup.Items(4).Symbols = {"KARTA"};
    instance.paymentsSetup.Items(1).Symbols = {"karta"};
    EXPECT_EQ(instance.GetPaymentIdForSymbol("Karta"), 2);
}

TEST(FiskalProSettings, ExecuteWithoutCommandTalksGivesNoResponse)
{
    TLumoFiskalProHwInstance instance(nullptr);
    TPOSSFiskalProRequest request("/tmp");
    // The first call has a request without any talk, the second one with a talk that holds no
    // commands. Both must end with a null response, so callers of Execute have to check for it.
    EXPECT_EQ(instance.Execute(request, true), nullptr);
    request.SetTalk(std::make_unique<TFiPTalk>());
    EXPECT_EQ(instance.Execute(request, true), nullptr);
}

}  // namespace
