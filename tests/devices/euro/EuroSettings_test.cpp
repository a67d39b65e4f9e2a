// Euro settings: VAT levels, ET price rounding, the model lists and the
// tenders shared with the EuroEk registers, with their configuration form.
#include "devices/euro/LumoEuroPaymentsSetup.h"
#include "devices/euroek/LumoEuroEkPaymentsSetup.h"
#include "devices/euro/LumoEuroSettings.h"
#include "platform/ConvertError.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Raw values count ten-thousandths of a unit, so C(190000) is 19 and C(129900) is 12.99. The
// expected raw numbers in this file all use that scale.
Currency C(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

// The caller passes in the document and keeps it as a local, so the tree is still there while the
// test uses the returned root. A failed load is reported with the XML text, and the function still
// returns.
platform::XmlNode Parse(platform::XmlDocument& document, const std::string& xml)
{
    EXPECT_TRUE(document.loadFromBytes(xml)) << xml;
    return document.root();
}

// --- ET price rounding ---

struct RoundCase {
    const char* name;
    TETPriceRoundType type;
    // Decimal place that sets the step: place 0 rounds to whole units and place 1 to tenths.
    std::uint8_t place;
    // Raw ten-thousandths, like expected.
    std::int64_t amount;
    std::int64_t expected;
};

class ETPriceRounding : public testing::TestWithParam<RoundCase> {};

TEST_P(ETPriceRounding, RoundsAsTheRegisterDoes)
{
    const auto& c = GetParam();
    // Compared as raw integers, so a difference of 0.0001 fails the case.
    EXPECT_EQ(RoundETPrice(c.type, c.place, C(c.amount)).raw(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ETPriceRounding,
    testing::Values(RoundCase{"DownCutsToWholeUnits", 0, 0, 129900, 120000},
                    RoundCase{"DownCutsNegativeTowardZero", 0, 0, -129900, -120000},
                    RoundCase{"DownKeepsAnExactUnit", 0, 0, 120000, 120000},
                    RoundCase{"UpTakesAnyRemainder", 1, 0, 120100, 130000},
                    RoundCase{"UpKeepsAnExactUnit", 1, 0, 130000, 130000},
                    RoundCase{"HalfUpRoundsUpAboveHalf", 2, 1, 123600, 124000},
                    RoundCase{"HalfUpRoundsDownBelowHalf", 2, 1, 123400, 123000},
                    RoundCase{"HalfUpRoundsTheHalfUp", 2, 1, 123500, 124000},
                    RoundCase{"QuartersFromAQuarterUp", 3, 0, 123000, 125000},
                    RoundCase{"QuartersBelowAQuarterDown", 3, 0, 122000, 120000},
                    RoundCase{"EighthsBelowTheBorderDown", 4, 0, 120300, 120000},
                    RoundCase{"EighthsFromTheBorderUp", 4, 0, 120400, 122500},
                    RoundCase{"OtherTypeHalfUpToCents", 5, 0, 123450, 123500},
                    RoundCase{"PlaceFiveLeavesTheAmount", 0, 5, 123457, 123457},
                    RoundCase{"QuartersAtPlaceFourLeaveTheAmount", 3, 4, 123457, 123457}),
    [](const testing::TestParamInfo<RoundCase>& info) { return std::string(info.param.name); });

TEST(ETRoundParams, StepsAreWholeTenThousandths)
{
    Currency step;
    bool inclusive = true;
    double border = 0;
    GetETRoundParams(4, 3, step, inclusive, border);
    EXPECT_EQ(step.raw(), 2);  // 0.00025 rounds half to even
    EXPECT_TRUE(inclusive);
    // The border comes from the step after its own rounding: 0.0002 / 8 is 0.000025, whereas the
    // unrounded 0.00025 would give 0.00003125.
    EXPECT_DOUBLE_EQ(border, 0.0002 / 8);

    // Rounding down has a border of one full step that does not itself count. A remainder is
    // smaller than the step, so it cannot pass the border and the amount is cut.
    GetETRoundParams(0, 2, step, inclusive, border);
    EXPECT_EQ(step.raw(), 100);
    EXPECT_FALSE(inclusive);
    EXPECT_DOUBLE_EQ(border, 0.01);

    // A type outside the table ignores the place: place 0 would mean whole units, yet the step is
    // 0.01 with an inclusive border at half of it.
    GetETRoundParams(9, 0, step, inclusive, border);
    EXPECT_EQ(step.raw(), 100);
    EXPECT_TRUE(inclusive);
    EXPECT_DOUBLE_EQ(border, 0.005);
}

// --- code texts ---

TEST(ETCodes, UnknownLettersFallBackToTheLastValue)
{
    TETPriceRoundType round = 0;
    EXPECT_TRUE(TEuroETCodes::FindPriceRoundType("2", round));
    EXPECT_EQ(round, 2);
    // The result is true for an unknown code as well, so a caller cannot tell a fallback from a
    // real match by the return value.
    EXPECT_TRUE(TEuroETCodes::FindPriceRoundType("7", round));
    EXPECT_EQ(round, 4);
    TETTaxGroupType tax = 0;
    EXPECT_TRUE(TEuroETCodes::FindTaxGroupType("1", tax));
    EXPECT_EQ(tax, 1);
    // The text is compared untrimmed. The leading space makes " 1" unknown, and it lands on the
    // last type, 2.
    EXPECT_TRUE(TEuroETCodes::FindTaxGroupType(" 1", tax));
    EXPECT_EQ(tax, 2);
    EXPECT_EQ(TEuroETCodes::GetTaxGroupTypeName(2), "faktury");
    EXPECT_EQ(TEuroETCodes::GetPriceRoundTypeName(3), "čtvrtinové");
    // Names have no fallback: an index past the table gives an empty text.
    EXPECT_EQ(TEuroETCodes::GetPriceRoundTypeName(5), "");
}

// --- models ---

TEST(EuroModels, ETModelIdsMatchExactly)
{
    TETModel model = 0;
    EXPECT_TRUE(FindETModel("Euro50TECash", model));
    EXPECT_EQ(model, 2);
    // Case matters. The lower-case id matches no entry and ends at the last model, 3, again with
    // true returned.
    EXPECT_TRUE(FindETModel("euro50tmini", model));
    EXPECT_EQ(model, 3);
    EXPECT_EQ(GetETModelName(3), "Euro-150 Flexy");
    // The device type is looked up per model and does not follow from the model's name: model 3 is
    // named Euro-150 Flexy and gives ETDeviceE150TE.
    EXPECT_EQ(GetETDeviceType(2), ETDeviceE50TE);
    EXPECT_EQ(GetETDeviceType(1), ETDeviceE50T);
    EXPECT_EQ(GetETDeviceType(3), ETDeviceE150TE);
}

// The ten EE models take positions 0 to 9 and the four ET models follow, so ET model m sits at 10
// + m. Code that adds an EE model shifts every ET position with it.
TEST(EuroModels, CombinedListHoldsEEThenETModels)
{
    TLumoTextList list;
    FillDeviceTypes(list);
    // Stops the test on a wrong size, since the lines below index the list directly.
    ASSERT_EQ(list.size(), 14u);
    EXPECT_EQ(GetEEModelCount(), 10);
    EXPECT_EQ(list[0].text, "Euro-100T model F");
    EXPECT_EQ(list[9].text, "Elcom-500FP model F");
    EXPECT_EQ(list[10].text, "Euro-50T Mini");
    EXPECT_EQ(list[13].code, 13);
    // Takes the ET model number and answers with the position in the combined list: 10 + 2 = 12.
    EXPECT_EQ(IndexOfETModel(2, list), 12);
    EXPECT_EQ(IndexOfEEModel(4, list), 4);
    EXPECT_EQ(IndexOfDeviceType(14, list), -1);
    // Gives the code stored with the entry, 11, and not ET model 1. DeviceTypeAt is the call that
    // takes off the EE count.
    EXPECT_EQ(ETModelAt(list, 11), 11);

    bool isEE = false;
    // Both start at 9, a value neither check expects, so the zero for the kind that was not chosen
    // must have been written by the call.
    TETModel et = 9;
    TEEModel ee = 9;
    DeviceTypeAt(7, list, isEE, et, ee);
    EXPECT_TRUE(isEE);
    EXPECT_EQ(ee, 7);
    EXPECT_EQ(et, 0);
    // Position 12 is past the ten EE entries, so it becomes ET model 12 - 10 = 2.
    DeviceTypeAt(12, list, isEE, et, ee);
    EXPECT_FALSE(isEE);
    EXPECT_EQ(et, 2);
    EXPECT_EQ(ee, 0);
}

// --- VAT setup ---

TEST(EuroVatSetup, HasExactlyFourLevelsAndResetKeepsTypes)
{
    TLumoEuroVatSetup setup;
    EXPECT_EQ(setup.Level(0), nullptr);
    EXPECT_EQ(setup.Level(5), nullptr);
    for (std::uint8_t id = 1; id <= 4; ++id) {
        ASSERT_NE(setup.Level(id), nullptr);
        EXPECT_EQ(setup.Level(id)->id(), id);
        EXPECT_EQ(setup.Level(id)->rate(), Currency());
    }
    setup.Level(2)->SetRate(C(100000));
    setup.Level(2)->SetEtType(1);
    // Clears the rates and leaves the ET types, so a type set earlier still applies to the next
    // rate loaded into that level.
    setup.ResetRates();
    EXPECT_EQ(setup.Level(2)->rate(), Currency());
    EXPECT_EQ(setup.Level(2)->etType(), 1);
}

TEST(EuroVatSetup, RoundTripsThroughItsElement)
{
    TLumoEuroVatSetup setup;
    setup.Level(1)->SetRate(C(200000));
    setup.Level(1)->SetEtType(1);
    setup.Level(2)->SetRate(C(105000));
    // Level 4 gets a type without a rate and level 3 gets nothing, so the loop at the end also
    // compares zero rates and default types.
    setup.Level(4)->SetEtType(2);

    platform::XmlDocument document;
    auto root = document.createRoot("vatSetup");
    // Holds stored letters that the type table lacks. The same object has to go through loading
    // and saving, or such letters could not be written back.
    TLumoStoredChoices kept;
    setup.SaveToXml(root, kept);
    const std::string bytes = document.saveToBytes();
    EXPECT_NE(bytes.find("<level id=\"1\" rate=\"20\" etType=\"1\"/>"), std::string::npos) << bytes;
    // The rate is written in its shortest form, 10.5 for raw 105000, and type 0 is written out
    // too.
    EXPECT_NE(bytes.find("<level id=\"2\" rate=\"10.5\" etType=\"0\"/>"), std::string::npos) << bytes;

    platform::XmlDocument reread;
    TLumoEuroVatSetup copy;
    copy.LoadFromXml(Parse(reread, bytes), kept);
    for (std::uint8_t id = 1; id <= 4; ++id) {
        EXPECT_EQ(copy.Level(id)->rate(), setup.Level(id)->rate()) << int(id);
        EXPECT_EQ(copy.Level(id)->etType(), setup.Level(id)->etType()) << int(id);
    }
}

TEST(EuroVatSetup, SkipsIncompleteAndForeignLevels)
{
    platform::XmlDocument document;
    TLumoEuroVatSetup setup;
    // Set to a non-default type beforehand, so that keeping it can be told from resetting it to 0.
    setup.Level(3)->SetEtType(1);
    TLumoStoredChoices kept;
    // Id 5 has no level, the second element lacks a rate and the third lacks an id; these are
    // passed over without an error. The last two are read, as a rate is enough to use a level.
    setup.LoadFromXml(Parse(document, "<vatSetup>"
                                      "<level id=\"5\" rate=\"20\"/>"
                                      "<level id=\"1\"/>"
                                      "<level rate=\"7\"/>"
                                      "<level id=\"2\" rate=\"19\" etType=\"x\"/>"
                                      "<level id=\"3\" rate=\"5\"/>"
                                      "</vatSetup>"),
                      kept);
    EXPECT_EQ(setup.Level(1)->rate(), Currency());
    EXPECT_EQ(setup.Level(2)->rate(), C(190000));
    EXPECT_EQ(setup.Level(2)->etType(), 2);  // an unknown letter reads as invoices
    EXPECT_EQ(setup.Level(3)->rate(), C(50000));
    EXPECT_EQ(setup.Level(3)->etType(), 1);  // no attribute: the type stays
}

// A letter the table lacks runs as invoices and is written back as stored,
// until the level is given another type (then the type's own letter).
TEST(EuroVatSetup, WritesBackALetterItDoesNotKnow)
{
    platform::XmlDocument document;
    TLumoEuroVatSetup setup;
    TLumoStoredChoices kept;
    setup.LoadFromXml(Parse(document, "<vatSetup><level id=\"2\" rate=\"19\" etType=\"ž\"/>"
                                      "<level id=\"3\" rate=\"5\" etType=\"ô\"/></vatSetup>"),
                      kept);
    EXPECT_EQ(setup.Level(2)->etType(), 2);
    // Changing the type after loading drops the hold of the stored letter: level 3 is saved as 1,
    // while the untouched level 2 keeps its own letter.
    setup.Level(3)->SetEtType(1);
    platform::XmlDocument written;
    const auto root = written.createRoot("vatSetup");
    setup.SaveToXml(root, kept);
    std::vector<std::string> types;
    for (const auto& level : root.children("level"))
        types.push_back(level.attribute("etType"));
    // Four entries come out though two were read, because saving writes every level in id order,
    // and levels 1 and 4 carry type 0.
    EXPECT_EQ(types, (std::vector<std::string>{"0", "ž", "1", "0"}));
}

// A missing rate skips the level, but a rate that is present and not a number throws, so callers
// must be ready for EConvertError.
TEST(EuroVatSetup, ABadRateFailsTheReading)
{
    platform::XmlDocument document;
    TLumoEuroVatSetup setup;
    TLumoStoredChoices kept;
    EXPECT_THROW(setup.LoadFromXml(Parse(document, "<vatSetup><level id=\"1\" rate=\"abc\"/></vatSetup>"), kept),
                 platform::EConvertError);
}

// --- ET rounding settings ---

TEST(EuroETRoundCfg, RoundTripsAndReadsOnlyPresentChildren)
{
    TLumoEuroETRoundCfg cfg;
    cfg.SetUnitPriceScale(3);
    cfg.SetPriceRoundType(2);
    cfg.SetPriceRoundPlace(1);
    platform::XmlDocument document;
    auto root = document.createRoot("etRoundCfg");
    cfg.SaveToXml(root);
    const std::string bytes = document.saveToBytes();
    EXPECT_NE(bytes.find("<etRoundCfg><unitPriceScale>3</unitPriceScale><priceRoundType>2</priceRoundType>"
                         "<priceRoundPlace>1</priceRoundPlace></etRoundCfg>"),
              std::string::npos)
        << bytes;

    platform::XmlDocument reread;
    TLumoEuroETRoundCfg copy;
    copy.LoadFromXml(Parse(reread, bytes));
    EXPECT_EQ(copy.unitPriceScale(), 3);
    EXPECT_EQ(copy.priceRoundType(), 2);
    EXPECT_EQ(copy.priceRoundPlace(), 1);

    platform::XmlDocument partial;
    TLumoEuroETRoundCfg other;
    // Set before loading to show that a child missing from the XML leaves the current value alone.
    other.SetPriceRoundPlace(2);
    other.LoadFromXml(Parse(partial, "<etRoundCfg><priceRoundType>9</priceRoundType></etRoundCfg>"));
    // The unknown code 9 falls back to the last type, 4, as in FindPriceRoundType.
    EXPECT_EQ(other.priceRoundType(), 4);
    EXPECT_EQ(other.priceRoundPlace(), 2);
}

// --- tenders ---

template <class T>
class EuroTenders : public testing::Test {};
using TenderLists = testing::Types<TLumoEuroPaymentsSetup, TLumoEuroEkPaymentsSetup>;
// Turns the list type into a readable suffix for the test names; the index argument is not needed.
class TenderListNames {
public:
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, TLumoEuroPaymentsSetup> ? "Euro" : "EuroEk";
    }
};
TYPED_TEST_SUITE(EuroTenders, TenderLists, TenderListNames);

// Both lists run through the same tests. Item is derived from what Items(0) returns, inside
// decltype, so nothing is called on an empty list.
TYPED_TEST(EuroTenders, FindByIdTakesTheFirstOfTwins)
{
    using Item = std::remove_reference_t<decltype(*std::declval<TypeParam>().Items(0))>;
    TypeParam list;
    EXPECT_EQ(list.FindById(1), nullptr);
    // Add takes ownership and returns a plain pointer to the stored item, which is used here for
    // identity.
    auto* first = list.Add(std::make_unique<Item>(1, "A"));
    list.Add(std::make_unique<Item>(1, "B"));
    EXPECT_EQ(list.FindById(1), first);
    EXPECT_EQ(list.FindById(2), nullptr);
}

TYPED_TEST(EuroTenders, InsertIndexOfAndExtractKeepOrderAndOwnership)
{
    using Item = std::remove_reference_t<decltype(*std::declval<TypeParam>().Items(0))>;
    TypeParam list;
    list.Add(std::make_unique<Item>(0, "Hotovosť"));
    auto* card = list.Add(std::make_unique<Item>(2, "Kreditná karta"));
    // Inserting at 1 moves the card from position 1 to 2.
    auto* check = list.Insert(1, std::make_unique<Item>(1, "Šek"));
    EXPECT_EQ(list.IndexOf(check), 1);
    EXPECT_EQ(list.IndexOf(card), 2);
    // Extract hands ownership back to the caller. The item stays alive in taken, so the old
    // pointer check may still be passed to IndexOf, which no longer finds it.
    auto taken = list.Extract(1);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Symbol(), "Šek");
    EXPECT_EQ(list.IndexOf(check), -1);
    EXPECT_EQ(list.Count(), 2);
    list.Insert(99, std::move(taken));  // out of range: appended
    EXPECT_EQ(list.Items(2)->ID(), 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TYPED_TEST(EuroTenders, RoundTripsThroughTheirElement)
{
    using Item = std::remove_reference_t<decltype(*std::declval<TypeParam>().Items(0))>;
    TypeParam list;
    list.Add(std::make_unique<Item>(0, "Hotovosť", std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    list.Add(std::make_unique<Item>(2, "Kreditná karta", std::vector<std::string>{"POHLEDAVKA"}));
    // A second tender with id 2 and no symbols: the round trip must keep twins and their order, so
    // nothing may be merged by id.
    list.Add(std::make_unique<Item>(2, "Karta 2"));

    platform::XmlDocument document;
    auto root = document.createRoot("paymentsSetup");
    list.SaveToXml(root);
    const std::string bytes = document.saveToBytes();
    // The á is expected as the single byte E1, not as a UTF-8 pair. The space after it also ends
    // the hex escape in the literal.
    EXPECT_NE(bytes.find("<unit id=\"2\" symbol=\"Kreditn\xE1 karta\"><posaSymbols><posaSymbol>POHLEDAVKA"
                         "</posaSymbol></posaSymbols></unit>"),
              std::string::npos)
        << bytes;

    platform::XmlDocument reread;
    TypeParam copy;
    copy.LoadFromXml(Parse(reread, bytes));
    ASSERT_EQ(copy.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.Items(i)->ID(), list.Items(i)->ID());
        EXPECT_EQ(copy.Items(i)->Symbol(), list.Items(i)->Symbol());
        EXPECT_EQ(copy.Items(i)->PosaSymbols(), list.Items(i)->PosaSymbols());
    }
}

TYPED_TEST(EuroTenders, AUnitWithoutAttributesIsAnEmptyTender)
{
    TypeParam list;
    platform::XmlDocument document;
    list.LoadFromXml(Parse(document, "<paymentsSetup><unit/><unit id=\"1\"><posaSymbol>X</posaSymbol></unit>"
                                     "</paymentsSetup>"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->ID(), 0);
    EXPECT_EQ(list.Items(0)->Symbol(), "");
    EXPECT_TRUE(list.Items(0)->PosaSymbols().empty());
    // Symbols belong inside posaSymbols; a bare one is not this layout.
    EXPECT_TRUE(list.Items(1)->PosaSymbols().empty());

    platform::XmlDocument bad;
    // A missing id reads as 0, while an id that is present but not a number throws.
    EXPECT_THROW(list.LoadFromXml(Parse(bad, "<paymentsSetup><unit id=\"one\"/></paymentsSetup>")),
                 platform::EConvertError);
}

}  // namespace
