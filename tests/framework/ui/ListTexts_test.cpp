// Captions of the dialogs' lists and the mapping of a chosen entry back to
// its object or code.
#include <gtest/gtest.h>

#include "framework/ui/DialogTestFamily.h"
#include "framework/ui/LumoListTexts.h"
#include "platform/StringResources.h"

namespace {

using dlgtest::Configuration;

// Adapts the enum parameter to the int that CaptionCase::caption expects. The cast also lets the
// table pass a number outside the listed modes, such as 5.
std::string PrintModeCaption(int mode) { return ItemTextPrintModeCaption(static_cast<TLumoItemTextPrintMode>(mode)); }

struct CaptionCase {
    // Used only in the failure message, to tell which list the failing row belongs to.
    const char* list;
    std::string (*caption)(int);
    int code;
    const char* expected;
};

// Holds no state: each row of the table below becomes a test of its own, so one wrong caption does
// not hide the others.
class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, GivesTheTextOfTheCodeAndTheOtherTextForUnknownCodes)
{
    const CaptionCase& c = GetParam();
    EXPECT_EQ(c.caption(c.code), c.expected) << c.list << " " << c.code;
}

// The fallback differs by list. Unknown code pages, comm modes and print modes read like code 0:
// page 7 gives "bez diakritiky" again. An unknown VAT group reads like code 3, so 9 gives
// "nepoužitá". A caption therefore does not prove that its code exists.
INSTANTIATE_TEST_SUITE_P(
    Codes, CaptionTest,
    ::testing::Values(CaptionCase{"code page", CodePageCaption, 0, "bez diakritiky"},
                      CaptionCase{"code page", CodePageCaption, 1, "MJK"},
                      CaptionCase{"code page", CodePageCaption, 2, "852"},
                      CaptionCase{"code page", CodePageCaption, 3, "1250"},
                      CaptionCase{"code page", CodePageCaption, 4, "utf-8"},
                      CaptionCase{"code page", CodePageCaption, 7, "bez diakritiky"},
                      CaptionCase{"comm mode", CommModeCaption, 0, "souborová"},
                      CaptionCase{"comm mode", CommModeCaption, 1, "TCP/IP"},
                      CaptionCase{"comm mode", CommModeCaption, 2, "souborová"},
                      CaptionCase{"print mode", PrintModeCaption, 0, "netisknout"},
                      CaptionCase{"print mode", PrintModeCaption, 1, "jednoduchý tisk"},
                      CaptionCase{"print mode", PrintModeCaption, 2, "tisk se zalomením"},
                      CaptionCase{"print mode", PrintModeCaption, 5, "netisknout"},
                      CaptionCase{"VAT group", VatGroupKindCaption, 0, "normální daňová skupina"},
                      CaptionCase{"VAT group", VatGroupKindCaption, 1, "nezdanitelná daňová skupina"},
                      CaptionCase{"VAT group", VatGroupKindCaption, 2, "skupina pro vratné obaly"},
                      CaptionCase{"VAT group", VatGroupKindCaption, 3, "nepoužitá"},
                      CaptionCase{"VAT group", VatGroupKindCaption, 4, "úhrada faktury"},
                      CaptionCase{"VAT group", VatGroupKindCaption, 9, "nepoužitá"},
                      CaptionCase{"FPT88 VAT group", FPT88VatGroupKindCaption, 0, "normální daňová skupina"},
                      CaptionCase{"FPT88 VAT group", FPT88VatGroupKindCaption, 1, "nezdanitelná daňová skupina"},
                      CaptionCase{"FPT88 VAT group", FPT88VatGroupKindCaption, 2, "nepoužitá"}));

struct CodeListCase {
    const char* list;
    void (*fill)(TLumoTextList&);
    // Also fixes the expected codes, which run from 0 to count - 1 without gaps.
    int count;
};

class CodeListTest : public ::testing::TestWithParam<CodeListCase> {};

TEST_P(CodeListTest, HoldsTheCodesInOrderAndMapsIndexesBack)
{
    const CodeListCase& c = GetParam();
    // The leftover entry shows that filling replaces the list. Code 99 must no longer be found at
    // the end of the test.
    TLumoTextList list = {{"left over", 99, nullptr}};
    c.fill(list);
    ASSERT_EQ(static_cast<int>(list.size()), c.count) << c.list;
    // In these lists the code equals the position, so one loop variable can check both directions.
    for (int code = 0; code < c.count; ++code) {
        EXPECT_EQ(ListCodeAt(code, list), code);
        EXPECT_EQ(ListIndexOfCode(code, list), code);
    }
    // An index outside the list gives 0, which is also the code of the first entry, so the result
    // alone cannot tell "nothing chosen" from "first chosen".
    EXPECT_EQ(ListCodeAt(-1, list), 0);
    // The first index past the end, such as 5 for the five code pages.
    EXPECT_EQ(ListCodeAt(c.count, list), 0);
    EXPECT_EQ(ListIndexOfCode(99, list), -1);
}

INSTANTIATE_TEST_SUITE_P(Codes, CodeListTest,
                         ::testing::Values(CodeListCase{"code pages", FillCodePages, 5},
                                           CodeListCase{"comm modes", FillCommModes, 2},
                                           CodeListCase{"print modes", FillItemTextPrintModes, 3},
                                           CodeListCase{"VAT groups", FillVatGroupKinds, 5},
                                           CodeListCase{"FPT88 VAT groups", FillFPT88VatGroupKinds, 3}));

TEST(CodeListTest, TypedAtAndIndexOfOperationsFollowTheSamePattern)
{
    TLumoTextList pages;
    FillCodePages(pages);
    EXPECT_EQ(ListCodePageAt(4, pages), LumoCodePage::UTF8);
    // Five code pages occupy the indexes 0 to 4, so 5 is out of range and falls back to None, as
    // the untyped lookup falls back to 0.
    EXPECT_EQ(ListCodePageAt(5, pages), LumoCodePage::None);
    EXPECT_EQ(ListIndexOfCodePage(3, pages), 3);
    TLumoTextList modes;
    FillCommModes(modes);
    EXPECT_EQ(ListCommModeAt(1, modes), LumoCommMode::TCPIP);
    // Looking for a code reports a miss as -1, unlike reading at an index: the comm modes have
    // just the codes 0 and 1.
    EXPECT_EQ(ListIndexOfCommMode(2, modes), -1);
    TLumoTextList kinds;
    FillVatGroupKinds(kinds);
    EXPECT_EQ(ListVatGroupKindAt(4, kinds), 4);
    EXPECT_EQ(ListIndexOfVatGroupKind(3, kinds), 3);
    // Reuses the list that held five kinds; three are left, so index 7 below is out of range and
    // gives 0.
    FillFPT88VatGroupKinds(kinds);
    EXPECT_EQ(ListFPT88VatGroupKindAt(7, kinds), 0);
    EXPECT_EQ(ListIndexOfFPT88VatGroupKind(2, kinds), 2);
}

TEST(ObjectListTest, SupportedTypesShowNameAndMaker)
{
    // The fixture registers two types, and a new configuration offers both without any instance
    // being added.
    Configuration fixture;
    TLumoTextList list;
    FillSupportedHws(fixture.cfg().supportedHws(), list, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "FT4000 (Varos)");
    EXPECT_EQ(list[1].text, "EFox (Elcom)");
    EXPECT_EQ(ListSupportedHwAt(1, list)->GetHwType(), dlgtest::WithoutDialog);
    // Lookups that return an object answer a bad index with null, where the code lookups answer
    // with 0.
    EXPECT_EQ(ListSupportedHwAt(2, list), nullptr);
    EXPECT_EQ(ListIndexOfHwType(dlgtest::WithoutDialog, list), 1);
    // Euro is not among the types the fixture registers, so it has no entry.
    EXPECT_EQ(ListIndexOfHwType(LumoHw::Euro, list), -1);
}

TEST(ObjectListTest, InstancesListOnlyActiveOnesUnlessAnInactiveOneIsKept)
{
    Configuration fixture;
    fixture.AddInstance("FM1");
    // The reference is kept to name this one inactive instance in the second fill below.
    const auto& off = fixture.AddInstance("FM2", dlgtest::WithDialog, false);
    fixture.AddInstance("EF1", dlgtest::WithoutDialog);

    TLumoTextList list;
    FillHwInstances(fixture.cfg().hwInstances(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "FM1 (FT4000)");
    EXPECT_EQ(list[1].text, "EF1 (EFox)");
    EXPECT_EQ(ListIndexOfHwInstance("FM2", list), -1);
    // Ids are compared with their case: "ef1" does not find "EF1", though that instance is listed.
    EXPECT_EQ(ListIndexOfHwInstance("ef1", list), -1);
    EXPECT_EQ(ListHwInstanceAt(1, list)->id(), "EF1");
    EXPECT_EQ(ListHwInstanceAt(-1, list), nullptr);

    // The extra argument lets this one inactive instance in, at its own place between the two
    // active ones instead of at the end, and its caption says that it is inactive.
    FillHwInstances(fixture.cfg().hwInstances(), list, &off);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].text, "FM2 (FT4000, neaktivní)");
    EXPECT_EQ(ListIndexOfHwInstance("FM2", list), 1);
    // No instance gives an empty caption, so a caller need not check for null first.
    EXPECT_EQ(HwInstanceCaption(nullptr), "");
}

TEST(ObjectListTest, CallersListEveryCallerWithItsStateAndDevice)
{
    Configuration fixture;
    // No instance called FM1 exists in this configuration. The caption takes the id stored in the
    // caller, so it can be shown even for a missing device.
    fixture.AddCaller("POS1", "FM1");
    fixture.AddCaller("POS2", "FM2", false);
    TLumoTextList list;
    FillCallers(fixture.cfg().callers(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "POS1 (aktivní, FM1)");
    // Callers are listed whether active or not, so their state has to be part of the text.
    EXPECT_EQ(list[1].text, "POS2 (neaktivní, FM2)");
    EXPECT_EQ(ListCallerAt(1, list)->id(), "POS2");
    EXPECT_EQ(ListCallerAt(2, list), nullptr);
}

TEST(ObjectListTest, AStyleNameThatNoStyleHasFindsTheNoStyleEntry)
{
    // The styles stand alone here; neither a configuration nor a registered family is needed to
    // list them.
    TLumoVisualStyles styles;
    auto style = std::make_unique<dlgtest::Style>();
    style->SetName("Tučně");
    styles.Add(std::move(style));

    TLumoTextList withNone;
    // The true adds a "žádný" entry in front. It carries no object, and it moves the real styles
    // by one: "Tučně" is at index 1 here and at index 0 in the list without it.
    FillVisualStyles(styles, withNone, true);
    ASSERT_EQ(withNone.size(), 2u);
    EXPECT_EQ(withNone[0].text, "žádný");
    EXPECT_EQ(ListVisualStyleAt(0, withNone), nullptr);
    EXPECT_EQ(ListIndexOfVisualStyle("Tučně", withNone), 1);
    // A name that is gone and an empty name both select the entry for no style. Without that entry
    // there is nothing to fall back on, and the result is -1.
    EXPECT_EQ(ListIndexOfVisualStyle("Zmizelý", withNone), 0);
    EXPECT_EQ(ListIndexOfVisualStyle("", withNone), 0);

    TLumoTextList withoutNone;
    FillVisualStyles(styles, withoutNone, false);
    EXPECT_EQ(ListIndexOfVisualStyle("Zmizelý", withoutNone), -1);
    EXPECT_EQ(ListVisualStyleAt(0, withoutNone)->name(), "Tučně");
}

TEST(TenderCaptionTest, MarksThePrimaryTenderOfEachFamily)
{
    EXPECT_EQ(TenderCaption("Hotovost", true), "Hotovost (primární)");
    EXPECT_EQ(TenderCaption("Karta", false), "Karta");
    EXPECT_EQ(EFoxTenderCaption(1, "Hotovost", true), "1 Hotovost (primární)");
    EXPECT_EQ(EFoxTenderCaption(3, "Karta", false), "3 Karta");
    // This caption gets no primary flag: number 1 is marked and 2 is not. An empty name is shown
    // as dashes.
    EXPECT_EQ(FiskalProTenderCaption(1, ""), "1: --- (primární)");
    EXPECT_EQ(FiskalProTenderCaption(2, "KARTA"), "2: KARTA");
}

TEST(TenderCaptionTest, FillObjectsStopsAtTheLimitAndMapsBack)
{
    struct Tender {
        int code;
        std::string name;
    };
    std::vector<std::unique_ptr<Tender>> tenders;
    // Codes start at one and indexes at zero, so code 2 stands at index 1.
    for (int code = 1; code <= 4; ++code)
        tenders.push_back(std::make_unique<Tender>(Tender{code, "T" + std::to_string(code)}));
    TLumoTextList list;
    // The limit of 3 leaves out the fourth tender. Which tender is primary is decided by the
    // function passed in, here the one with code 2.
    FillObjects(tenders, list, [](const Tender& t) { return EFoxTenderCaption(t.code, t.name, t.code == 2); }, 3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].text, "2 T2 (primární)");
    // The list points to the very objects in the vector and does not copy them, so the vector has
    // to outlive the list.
    EXPECT_EQ(ListObjectAt<Tender>(2, list), tenders[2].get());
    // Index 3 exists in the vector but not in the shortened list; the lookup goes by the list.
    EXPECT_EQ(ListObjectAt<Tender>(3, list), nullptr);
}

TEST(ListTextResourceTest, CaptionsComeFromTheResourceModule)
{
    std::string error;
    // Loading replaces the built-in texts at once. An assertion is used because the checks below
    // make no sense without the module.
    ASSERT_TRUE(platform::LoadResourceModuleFromText("64977=active\n64978=inactive\n64979=none\n", "test", error))
        << error;
    EXPECT_EQ(ActiveText(true), "active");
    EXPECT_EQ(ActiveText(false), "inactive");
    EXPECT_EQ(VisualStyleCaption(nullptr), "none");
    // The module applies to the whole process, so it has to be unloaded here, or other tests would
    // see these texts instead of the Czech ones. The next check shows that the built-in text is
    // back.
    platform::UnloadResourceModule();
    EXPECT_EQ(ActiveText(true), "aktivní");
    EXPECT_TRUE(platform::ResourceIdClashes().empty());
}

}  // namespace
