// EFox settings entities and the code tables of their configuration and dialogs.
#include "devices/efox/LumoEFoxSettings.h"

#include <gtest/gtest.h>

namespace {

// Pins the EFox settings tables, which turn configuration codes into values, names, captions and
// list positions, and then the tender list and the VAT levels. Known entries are checked next to
// ones outside the table, where the code conversions fall back to a default instead of failing.
// The codes checked here are one above their values: code 5 reads as VAT flag 4 and is written
// back as 5, while 0 and 6 both read as 0.
TEST(EFoxCodes, ConfigurationCodesReadBackToValues)
{
    EXPECT_EQ(EFoxVatFlagFromCode(1), 0);
    EXPECT_EQ(EFoxVatFlagFromCode(5), 4);
    EXPECT_EQ(EFoxVatFlagFromCode(0), 0);
    EXPECT_EQ(EFoxVatFlagFromCode(6), 0);
    EXPECT_EQ(EFoxCommModeFromCode(2), EFoxCommMode::ProFis);
    EXPECT_EQ(EFoxCommModeFromCode(3), EFoxCommMode::VeriFi);
    EXPECT_EQ(EFoxDrawerFromCode(2), 1);
    EXPECT_EQ(EFoxDrawerFromCode(7), 0);
    EXPECT_EQ(EFoxVatFlagCode(4), 5);
    EXPECT_EQ(EFoxCommModeCode(EFoxCommMode::ProFis), 2);
    EXPECT_EQ(EFoxDrawerCode(1), 2);
}

TEST(EFoxCodes, RegistrationModeNamesAreExactAndAnythingElseIsReg)
{
    // 7 is not a mode the checks expect, so the first call has to write its result. The empty and
    // the upper-case name give Reg and still return true, so the return value does not tell an
    // unknown name apart.
    TEFoxPaymentsRegMode mode = 7;
    EXPECT_TRUE(EFoxPaymentsRegModeByName("nonReg", mode));
    EXPECT_EQ(mode, EFoxPaymentsRegMode::NonReg);
    EXPECT_TRUE(EFoxPaymentsRegModeByName("", mode));
    EXPECT_EQ(mode, EFoxPaymentsRegMode::Reg);
    EXPECT_TRUE(EFoxPaymentsRegModeByName("NONREG", mode));
    EXPECT_EQ(mode, EFoxPaymentsRegMode::Reg);
    EXPECT_EQ(EFoxPaymentsRegModeName(0), "nonReg");
    EXPECT_EQ(EFoxPaymentsRegModeName(1), "reg");
}

TEST(EFoxCodes, CaptionsAndLists)
{
    EXPECT_EQ(EFoxDrawerCaption(2), "zásuvka 1");
    EXPECT_EQ(EFoxDrawerCaption(1), "zásuvka 2");
    EXPECT_EQ(EFoxCommModeCaption(0), "VeriFi (tisk. manažer)");
    EXPECT_EQ(EFoxCommModeCaption(5), "ProFis (COM port)");
    EXPECT_EQ(EFoxPaymentsRegModeCaption(2), "");
    TLumoTextList list;
    FillEFoxCommModes(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(ListEFoxCommModeAt(1, list), EFoxCommMode::ProFis);
    // An index outside the list falls back to 0 for modes and drawers, while the registration mode
    // list throws.
    EXPECT_EQ(ListEFoxCommModeAt(5, list), 0);
    EXPECT_EQ(ListIndexOfEFoxCommMode(1, list), 1);
    FillEFoxDrawers(list);
    EXPECT_EQ(ListEFoxDrawerAt(-1, list), 0);
    EXPECT_EQ(ListIndexOfEFoxDrawer(3, list), -1);
    FillEFoxPaymentsRegModes(list);
    EXPECT_EQ(list[1].text, "registrační");
    EXPECT_EQ(ListEFoxPaymentsRegModeAt(1, list), 1);
    EXPECT_THROW(ListEFoxPaymentsRegModeAt(2, list), std::out_of_range);
}

TEST(EFoxTenders, FindByIdReturnsTheFirstAndExtractKeepsTheTender)
{
    TLumoEFoxPaymentsSetup list;
    auto& first = list.Add(std::make_unique<TLumoEFoxPaymentsSetupItem>());
    first.Code = 2;
    first.Name = "A";
    auto& second = list.Add(std::make_unique<TLumoEFoxPaymentsSetupItem>());
    second.Code = 2;
    second.Name = "B";
    EXPECT_EQ(list.FindById(2)->Name, "A");
    EXPECT_EQ(list.FindById(3), nullptr);
    // Extract hands ownership to the caller: the list shrinks to one while the tender stays usable
    // through taken.
    auto taken = list.Extract(0);
    EXPECT_EQ(taken->Name, "A");
    EXPECT_EQ(list.Count(), 1);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Items(0), std::out_of_range);
}

TEST(EFoxTenders, NewTenderRoundsToCents)
{
    TLumoEFoxPaymentsSetupItem tender;
    EXPECT_EQ(tender.Code, 0);
    // Amounts carry four decimals, so raw 100 is 0.01 and raw 50 is half a cent. The tender
    // presets these; a bare TLumoEFoxRoundCfg starts at zero.
    EXPECT_EQ(tender.Round.minimal.raw(), 100);
    EXPECT_EQ(tender.Round.upBorder.raw(), 50);
    EXPECT_TRUE(tender.Round.upBorderIncl);
    TLumoEFoxRoundCfg round;
    EXPECT_EQ(round.minimal.raw(), 0);
    EXPECT_FALSE(round.upBorderIncl);
}

TEST(EFoxVat, SevenLevelsInIdOrder)
{
    TLumoEFoxVatSetup setup;
    ASSERT_EQ(setup.Levels().size(), 7u);
    for (int id = 1; id <= 7; ++id)
        EXPECT_EQ(setup.Level(id)->id, id);
    // Ids run from 1 to 7, and the neighbours on both sides give null.
    EXPECT_EQ(setup.Level(0), nullptr);
    EXPECT_EQ(setup.Level(8), nullptr);
    setup.Level(3)->SetFlag(4);
    setup.Level(3)->SetRate(Currency::fromInt(20));
    setup.Reset();
    EXPECT_EQ(setup.Level(3)->flag, 0);
    EXPECT_EQ(setup.Level(3)->rate, Currency());
}

}  // namespace
