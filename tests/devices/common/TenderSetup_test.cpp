// The tender list in both layouts of its XML, with and without a rounding per tender.
#include "devices/common/TenderSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using devcfg::TRoundedTenderItem;
using devcfg::TTenderItem;
using devcfg::TTenderLayout;
using Plain = devcfg::TTenderList<TTenderItem>;
using Rounded = devcfg::TTenderList<TRoundedTenderItem>;

// The node is a handle into the caller's document, so that document has to outlive every use of
// the result.
platform::XmlNode Parse(platform::XmlDocument& document, const std::string& xml)
{
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_TRUE(document.loadFromBytes(xml));
    return document.root();
}

// Saves into a fresh document and cuts off everything in front of the root element, so expected
// strings can start at the root. The line end after the closing tag stays, which is why a full
// comparison ends in \r\n.
std::string Written(const auto& list, TTenderLayout layout)
{
    platform::XmlDocument document;
    list.SaveToXml(document.createRoot("paymentsSetup"), layout);
    std::string bytes = document.saveToBytes();
    return bytes.substr(bytes.find("<paymentsSetup"));
}

TEST(TenderList, SymbolListLayoutWithRounding)
{
    platform::XmlDocument document;
    Rounded list;
    list.LoadFromXml(Parse(document, "<paymentsSetup>"
                                     "<unit id=\"1\" symbol=\"Hotovosť\"><posaSymbols><posaSymbol>EUR</posaSymbol>"
                                     "<posaSymbol>HOTOVOST</posaSymbol></posaSymbols>"
                                     "<round><minimal>0.05</minimal><upBorderIncl>0</upBorderIncl></round></unit>"
                                     "<unit id=\"2\"><posaSymbols><posaSymbol>KARTA</posaSymbol></posaSymbols></unit>"
                                     "<unit symbol=\"no id\"/>"
                                     "</paymentsSetup>"),
                     &Rounded::ByteCode, TTenderLayout::symbolList);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0).Name, "Hotovosť");
    EXPECT_EQ(list.Items(0).Symbols, (std::vector<std::string>{"EUR", "HOTOVOST"}));
    // Raw amounts carry four decimals: 0.05 in the XML is 500 here.
    EXPECT_EQ(list.Items(0).Round.minimal, Currency::fromRaw(500));
    EXPECT_EQ(list.Items(0).Round.upBorder, Currency::fromRaw(50));  // not in the file: the new tender's value
    EXPECT_FALSE(list.Items(0).Round.upBorderIncl);
    EXPECT_EQ(list.Items(1).Round.minimal, Currency::fromRaw(100));  // no round: defaults
    EXPECT_TRUE(list.Items(1).Round.upBorderIncl);
    // A unit without an id is still loaded and gets code 0, the same code a real tender can have.
    EXPECT_EQ(list.Items(2).Code, 0);

    // Written back and read again, nothing changes.
    const std::string xml = Written(list, TTenderLayout::symbolList);
    // The second unit came without a symbol and without a round, yet both are written, so the
    // first save already differs from the input. The comparison below is therefore between two
    // saves.
    EXPECT_NE(xml.find("<unit id=\"2\" symbol=\"\"><posaSymbols><posaSymbol>KARTA</posaSymbol></posaSymbols><round>"),
              std::string::npos)
        << xml;
    platform::XmlDocument again;
    Rounded reread;
    // The declaration was cut off by Written, so the encoding has to be named again. Without it
    // the parser would take the bytes for UTF-8 and stumble over the ť of Hotovosť.
    reread.LoadFromXml(Parse(again, "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + xml), &Rounded::ByteCode,
                       TTenderLayout::symbolList);
    EXPECT_EQ(Written(reread, TTenderLayout::symbolList), xml);
}

TEST(TenderList, UnitSymbolsLayoutHasNoRoundAndLoadingAppends)
{
    platform::XmlDocument document;
    Plain list;
    // Added before loading, to show that LoadFromXml keeps what the list holds and appends after
    // it.
    list.Add(std::make_unique<TTenderItem>(9, "kept"));
    list.LoadFromXml(Parse(document, "<paymentsSetup><unit id=\"0\" symbol=\"Cash\"><posaSymbol>EUR</posaSymbol>"
                                     "</unit></paymentsSetup>"),
                     &Plain::ByteCode);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(1).Symbols, (std::vector<std::string>{"EUR"}));
    // A tender without symbols becomes a self-closed unit. Symbols stand directly under the unit
    // here, with no posaSymbols element around them.
    EXPECT_EQ(Written(list, TTenderLayout::unitSymbols),
              "<paymentsSetup><unit id=\"9\" symbol=\"kept\"/><unit id=\"0\" symbol=\"Cash\">"
              "<posaSymbol>EUR</posaSymbol></unit></paymentsSetup>\r\n");
    // The plain tenders in the list layout get the symbol list but no round.
    EXPECT_EQ(Written(list, TTenderLayout::symbolList).find("<round>"), std::string::npos);
}

TEST(TenderList, LookupBySymbolTakesTheFirstTenderIgnoringCase)
{
    Plain list;
    list.Add(std::make_unique<TTenderItem>(3, "Karta", std::vector<std::string>{"KARTA"}));
    list.Add(std::make_unique<TTenderItem>(1, "Hotovosť", std::vector<std::string>{"EUR", "Karta"}));
    // Both tenders list this symbol. The answer is 3 because that tender stands first in the list,
    // although the other has the lower code.
    EXPECT_EQ(list.IdForSymbol("karta"), 3);
    EXPECT_EQ(list.IdForSymbol("eur"), 1);
    // The result for an unknown symbol defaults to 0, which can also be a tender's code. A caller
    // that must tell the two apart passes its own value, such as 255.
    EXPECT_EQ(list.IdForSymbol("CENINA"), 0);
    EXPECT_EQ(list.IdForSymbol("CENINA", 255), 255);
    EXPECT_EQ(list.FindBySymbol("CENINA"), nullptr);
    EXPECT_EQ(list.FindBySymbol("Eur")->Name, "Hotovosť");
}

TEST(TenderList, InsertFindCopyAndSortKeepingTheOrderOfEqualKeys)
{
    Rounded list;
    list.Add(std::make_unique<TRoundedTenderItem>(3, "B"));
    list.Add(std::make_unique<TRoundedTenderItem>(0, "Cash"));
    list.Add(std::make_unique<TRoundedTenderItem>(3, "A"));
    auto* cash = list.FindById(0);
    EXPECT_EQ(list.IndexOf(cash), 1);
    // Extract hands over ownership and leaves B, A. Inserting at 0 then gives Cash, B, A.
    list.Insert(0, list.Extract(1));
    EXPECT_EQ(list.Items(0).Name, "Cash");
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    // An index beyond the end appends: the list has three tenders, so 99 lands at position 3.
    list.Insert(99, std::make_unique<TRoundedTenderItem>(1, "Last"));
    EXPECT_EQ(list.Items(3).Name, "Last");

    list.Items(1).Round.minimal = Currency::fromRaw(500);
    Rounded copy;
    // Has to disappear: AssignCopies replaces the content, so the count below is 4 and not 5.
    copy.Add(std::make_unique<TRoundedTenderItem>(9, "gone"));
    copy.AssignCopies(list);
    ASSERT_EQ(copy.Count(), 4);
    // Different addresses mean the copies are separate objects. The rounding checked next shows
    // that the derived type's fields are copied too.
    EXPECT_NE(&copy.Items(1), &list.Items(1));
    EXPECT_EQ(copy.Items(1).Round.minimal, Currency::fromRaw(500));

    // Cash last (as a printer numbering it 16 sorts it), the two of code 3 in their order.
    copy.SortBy([](const TRoundedTenderItem& t) { return t.Code == 0 ? 16 : t.Code; });
    std::string names;
    for (int i = 0; i < copy.Count(); ++i)
        names += copy.Items(i).Name + ",";
    EXPECT_EQ(names, "Last,B,A,Cash,");
}

}  // namespace
