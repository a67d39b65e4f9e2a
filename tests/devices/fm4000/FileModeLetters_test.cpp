// Letters through the built program to the printer vendor's program in file
// mode and back: texts the program converts reach blocek.txt in the printer's
// code page (a character a single-byte page lacks as a plain stand-in), notes
// and identifiers in windows-1250 or, on the UTF-8 page, in UTF-8 with every
// letter; wraps, cuts and pads count letters. What the vendor's program writes
// back (the eKasa id of info.txt) reaches the answer.
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "framework/LumoCfg.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "sim/PosaRequests.h"
#include "common/ShopLetters.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const ESC = "\x1B";

struct TLetterCase {
    const char* name;
    bool eFT4000;
    const char* request;
    TLumoCodePage codePage;
    TLumoItemTextPrintMode notes;  // document notes printed as they are (1) or wrapped (2)...
    int lineLength;                // ...to this length
    std::vector<std::pair<std::string, std::string>> texts;  // replaced in the request (UTF-8)
    std::string sent;      // a part of the last blocek.txt the vendor's program took
    std::string infoText;  // info.txt the vendor's program writes (its bytes); empty: its default
    std::string inAnswer;  // bytes the answer holds
};

void PrintTo(const TLetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class FT4000FileLetters : public testing::TestWithParam<TLetterCase> {
protected:
    FT4000FileLetters()
    {
        RegisterFM4000Family();
        RegisterEFT4000Family();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"rq", "rs"});
    }

    template <class Instance>
    void Configure(const TLetterCase& c)
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "PRN");
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        auto& instance = programtest::AddInstance<Instance>(*cfg, "PRN");
        instance.commMode = FT4000CommMode::file;
        instance.fmCommRqDir = base + "rq/";
        instance.fmCommRsDir = base + "rs/";
        instance.responseWaitTime = 5000;
        instance.quickCheckReadyWaitTime = 2000;
        instance.checkReadyWaitTime = 5000;
        instance.checkReadyRecoveryTimeout = 10;
        instance.tmRsDataFileBeforePostCheckTimeout = 100;
        instance.SetCodePage(c.codePage);
        instance.SetDspCodePage(c.codePage);
        instance.notePrintMode = c.notes;
        if constexpr (requires { instance.nonFiscalLineLength; })
            instance.nonFiscalLineLength = c.lineLength;
        else
            instance.fiscalLineLength = c.lineLength;
        if (auto* cash = instance.paymentsSetup.FindById(0))
            cash->Name = "Hotovosť € –";
        programtest::SaveProgramCfg(*cfg, base);
    }

    std::string Run(const TLetterCase& c)
    {
        const std::string request = dir.path().toStdString() + "/" + c.request + ".arq";
        std::string text = sim::PosaRequestText(c.request, "LEDRA");
        for (const auto& [from, to] : c.texts)
            text.replace(text.find(from), from.size(), to);
        testfiles::WriteFile(request, platform::Utf8ToCp1250(text));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/" + c.request + ".ars");
    }

    QTemporaryDir dir;
    std::string base;
};

TEST_P(FT4000FileLetters, ReachTheVendorProgramAndTheAnswer)
{
    const TLetterCase& c = GetParam();
    if (c.eFT4000)
        Configure<TLumoeFT4000HwInstance>(c);
    else
        Configure<TLumoFM4000HwInstance>(c);
    sim::TFakeVendorBehaviour behaviour;
    behaviour.infoText = !c.infoText.empty() ? c.infoText : c.eFT4000 ? behaviour.infoText : "101\r\n";
    sim::TFakeFT4000VendorProgram vendor(base + "rq", base + "rs", behaviour);
    vendor.SetCounters(100, 10);

    const std::string answer = Run(c);
    std::string error;
    EXPECT_TRUE(letters::IsWholeAnswer(answer, error)) << error << answer;
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    if (!c.inAnswer.empty()) {
        EXPECT_NE(answer.find(c.inAnswer), std::string::npos) << answer;
    }
    if (c.sent.empty())
        return;
    // A display text needs no answer: Lumo may end before the vendor's
    // program took its request.
    auto requests = vendor.Requests();
    for (int waited = 0; requests.empty() && waited < 60000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        requests = vendor.Requests();
    }
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find(c.sent), std::string::npos) << requests.back();
}

const std::string SaleNote = "<notes><note>" + letters::Utf8 + "</note></notes></data>";
const std::string Utf8SaleNote =
    "<notes><note>" + letters::Utf8 + "</note><note>" + letters::ForeignRefs + "</note></notes></data>";
// 49 letters: a line of 40 ends after "obchode", one of 36 after "v"; the
// request carries the last two as character references.
const std::string LongTitle = "Nákup – ďakujeme za návštevu v obchode Žltý kôň " + letters::ForeignRefs;
// The first 22 letters of letters::Utf8.
const std::string Utf8First22 = "áčďéěíľňóôřšťúůýž ÁČĎÉ";

INSTANTIATE_TEST_SUITE_P(
    Texts, FT4000FileLetters,
    testing::Values(
        // The item line holds the first 22 letters of the text.
        TLetterCase{"FM4000ItemTextIn1250", false, "sale", LumoCodePage::CP1250, 0, 40, {{"Chlieb", letters::Utf8}},
                    "\r\n" + letters::Cp1250.substr(0, 22) + ESC + "1", "", ""},
        TLetterCase{"FM4000ItemTextIn852", false, "sale", LumoCodePage::CP852, 0, 40, {{"Chlieb", letters::Utf8}},
                    "\r\n" + letters::Cp852.substr(0, 22) + ESC + "1", "", ""},
        TLetterCase{"FM4000TitleIn852", false, "sale", LumoCodePage::CP852, 0, 40, {{"Predaj", letters::Upper}},
                    letters::Upper852, "", ""},
        // The euro sign and the en dash have no place in 852: plain stand-ins.
        TLetterCase{"FM4000TenderNameIn852", false, "sale", LumoCodePage::CP852, 0, 40, {},
                    "Hotovos\x9C EUR -", "", ""},
        TLetterCase{"FM4000TitleStandInsIn852", false, "sale", LumoCodePage::CP852, 0, 40,
                    {{"Predaj", "Nákup – 5 € " + letters::ForeignRefs}}, "N\xA0kup - 5 EUR ??\r\n", "", ""},
        TLetterCase{"FM4000NoteIn1250WhateverThePrintersPage", false, "sale", LumoCodePage::CP852, 1, 40,
                    {{"</data>", SaleNote}}, letters::Cp1250 + "\r\n", "", ""},
        TLetterCase{"FM4000NoteWrappedByLetters", false, "sale", LumoCodePage::CP852, 2, 20, {{"</data>", SaleNote}},
                    letters::Lower1250 + "\r\n" + letters::Upper1250 + " \x80\r\n\x96\r\n", "", ""},
        TLetterCase{"FM4000DisplayLineIn852", false, "displayText", LumoCodePage::CP852, 0, 40,
                    {{"Spolu 2.40", letters::Lower}}, std::string(ESC) + ">" + letters::Lower852, "", ""},
        TLetterCase{"EFT4000ItemTextIn852", true, "sale", LumoCodePage::CP852, 0, 40, {{"Chlieb", letters::Utf8}},
                    letters::Cp852, "", ""},
        TLetterCase{"EFT4000InvoiceNumberIn1250", true, "payment", LumoCodePage::CP852, 0, 40,
                    {{"FV-42", "FV-" + letters::Upper}}, "FV-" + letters::Upper1250, "", ""},
        TLetterCase{"EFT4000ReferencedReceiptIn1250", true, "paymentRefund", LumoCodePage::CP852, 0, 40,
                    {{"R-9", "R-" + letters::Lower}}, "R-" + letters::Lower1250, "", ""},
        TLetterCase{"EFT4000EKasaIdIn1250", true, "sale", LumoCodePage::CP1250, 0, 40, {}, "",
                    "0\r\nUID-" + letters::Upper1250 + "\r\nOKP-1\r\n17\r\n",
                    "<billId>UID-" + letters::Upper1250 + "</billId>"},
        TLetterCase{"EFT4000EKasaIdIn852", true, "sale", LumoCodePage::CP852, 0, 40, {}, "",
                    "0\r\nOFFLINE\r\nOKP-" + letters::Lower852 + "\r\n17\r\n",
                    "<billId>OKP-" + letters::Lower1250 + "</billId>"},
        TLetterCase{"EFT4000LettersNoCodePageHolds", true, "payment", LumoCodePage::CP1250, 0, 40,
                    {{"FV-42", "FV-" + letters::NoCodePage + "ô"}}, "FV-??\xF4", "", ""}),
    [](const testing::TestParamInfo<TLetterCase>& info) { return std::string(info.param.name); });

// On the UTF-8 page (4) every text reaches blocek.txt in UTF-8, letters no
// single-byte page holds included, and every wrap, cut and pad counts letters.
INSTANTIATE_TEST_SUITE_P(
    Utf8Page, FT4000FileLetters,
    testing::Values(
        TLetterCase{"FM4000ItemTextCutTo22Letters", false, "sale", LumoCodePage::UTF8, 0, 40,
                    {{"Chlieb", letters::Utf8}}, "\r\n" + Utf8First22 + ESC + "1", "", ""},
        // The currency text after each amount is the cash tender's name.
        TLetterCase{"FM4000CurrencyAfterTheAmounts", false, "sale", LumoCodePage::UTF8, 0, 40, {},
                    " 2.40 Hotovosť € –\r\n", "", ""},
        TLetterCase{"FM4000TitleWrappedAt40Letters", false, "sale", LumoCodePage::UTF8, 0, 40,
                    {{"Predaj", LongTitle}}, "Nákup – ďakujeme za návštevu v obchode\r\nŽltý kôň " + letters::NoCodePage + "\r\n",
                    "", ""},
        TLetterCase{"FM4000NoteAsItIs", false, "sale", LumoCodePage::UTF8, 1, 40,
                    {{"</data>", Utf8SaleNote}}, "\r\n" + letters::Utf8 + "\r\n" + letters::NoCodePage + "\r\n", "", ""},
        TLetterCase{"FM4000NoteWrappedByLetters", false, "sale", LumoCodePage::UTF8, 2, 20, {{"</data>", SaleNote}},
                    "\r\n" + letters::Lower + "\r\n" + letters::Upper + " €\r\n–\r\n", "", ""},
        TLetterCase{"EFT4000ItemText", true, "sale", LumoCodePage::UTF8, 0, 40, {{"Chlieb", letters::Utf8}},
                    "^D" + letters::Utf8 + "^k", "", ""},
        // "ľŕ€" is three letters: the line is padded to its 50 letters, not to 50 bytes.
        TLetterCase{"EFT4000ItemLinePaddedByLetters", true, "sale", LumoCodePage::UTF8, 0, 50,
                    {{"<unitName>ks</unitName>", "<unitName>ľŕ€</unitName>"}},
                    " ľŕ€ x ^J1.20^k" + std::string(9, ' ') + ESC, "", ""},
        TLetterCase{"EFT4000TitleWrappedAt36Letters", true, "sale", LumoCodePage::UTF8, 0, 40,
                    {{"Predaj", LongTitle}}, "Nákup – ďakujeme za návštevu v\r\nobchode Žltý kôň " + letters::NoCodePage + "\r\n",
                    "", ""},
        TLetterCase{"EFT4000InvoiceNumber", true, "payment", LumoCodePage::UTF8, 0, 40,
                    {{"FV-42", "FV-" + letters::Upper + letters::ForeignRefs}},
                    "^IFV-" + letters::Upper + letters::NoCodePage + "^k", "", ""},
        TLetterCase{"EFT4000ReferencedReceipt", true, "paymentRefund", LumoCodePage::UTF8, 0, 40,
                    {{"R-9", "R-" + letters::Lower + letters::ForeignRefs}},
                    "^RR-" + letters::Lower + letters::NoCodePage + "^k", "", ""}),
    [](const testing::TestParamInfo<TLetterCase>& info) { return std::string(info.param.name); });

}  // namespace
