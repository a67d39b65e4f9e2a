// Every request kind from Ledra through the built program to the fake
// FPConnector and back: the answer's code, and what reached the printer.
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"
#include "sim/FakeFPConnector.h"
#include "sim/PosaRequests.h"
#include "common/ShopLetters.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using fpt88::TextToHex;

namespace {

class FPT88Program : public testing::Test {
protected:
    FPT88Program()
    {
        RegisterFPT88Family();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"fpc"});
        SaveCfg(LumoCodePage::CP852, "");
    }
    // The printer's code page (its display's too); a primary tender name, when given.
    void SaveCfg(TLumoCodePage codePage, const std::string& cashName)
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "FPT");
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        auto& instance = programtest::AddInstance<TLumoFPT88HwInstance>(*cfg, "FPT");
        instance.FPConnectorInputFileName = InputFile();
        instance.FPConnectorOutputFileName = OutputFile();
        instance.responseWaitTime = 3000;
        instance.checkReadyWaitTime = 3000;
        instance.SetCodePage(codePage);
        instance.SetDspCodePage(codePage);
        if (!cashName.empty())
            instance.paymentsSetup.FindById(0)->Name = cashName;
        programtest::SaveProgramCfg(*cfg, base);
    }
    std::string InputFile() const { return base + "fpc/fpc_req.txt"; }
    std::string OutputFile() const { return base + "fpc/fpc_resp.txt"; }

    // Runs `lumo <request file>` and returns the answer it delivered; `texts`
    // replace parts of the request (UTF-8, written in windows-1250 as Ledra does).
    std::string Run(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts = {})
    {
        const std::string request = dir.path().toStdString() + "/" + name + ".arq";
        std::string text = sim::PosaRequestText(name, "LEDRA");
        for (const auto& [from, to] : texts)
            text.replace(text.find(from), from.size(), to);
        testfiles::WriteFile(request, platform::Utf8ToCp1250(text));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/" + name + ".ars");
    }

    QTemporaryDir dir;
    std::string base;
};

struct TKindCase {
    const char* name;
    const char* code;
    std::string sent;  // a part of the last request FPConnector took; empty: nothing beyond the status
};

void PrintTo(const TKindCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88EveryKind : public FPT88Program, public testing::WithParamInterface<TKindCase> {};

TEST_P(FPT88EveryKind, IsAnswered)
{
    sim::TFakeFPConnector connector(InputFile(), OutputFile());
    const std::string answer = Run(GetParam().name);
    EXPECT_NE(answer.find(std::string("code=\"") + GetParam().code + "\""), std::string::npos) << answer;
    if (GetParam().sent.empty())
        return;
    // A request that needs no answer (the display text) is only handed over: FPConnector takes it later.
    for (int i = 0; i < 6000 && fs::exists(InputFile()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto requests = connector.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find(GetParam().sent), std::string::npos) << requests.back();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FPT88EveryKind,
    testing::Values(TKindCase{"ping", "2001", "1BB04C501BB3"},
                    TKindCase{"getInfo", "2001", "1BB04C501BB3"},
                    TKindCase{"sale", "2001", "1BB044" + TextToHex("Chlieb") + "0A" + TextToHex("2,0000")},
                    TKindCase{"saleRefund", "2001", "1BB0" + TextToHex("Cr") + "1BB3"},
                    TKindCase{"payment", "2001", "1BB056" + TextToHex("Faktura FV-42") + "0A" + TextToHex("30,50")},
                    TKindCase{"paymentRefund", "2001", TextToHex("10,00") + "0A" + TextToHex("c")},
                    TKindCase{"cashIn", "2001", "1BB070" + TextToHex("I1") + "0A" + TextToHex("a100.00")},
                    TKindCase{"cashOut", "2001", "1BB070" + TextToHex("O1") + "0A" + TextToHex("a40.00")},
                    TKindCase{"reportX", "2001", "1BB04F1BB3"},
                    TKindCase{"reportZ", "2001", "1BB0421BB3"},
                    TKindCase{"reportIDate", "2001", "1BB048" + TextToHex("i01-03-24")},
                    TKindCase{"reportINumber", "2001", "1BB048" + TextToHex("j10") + "1BB1" + TextToHex("20")},
                    TKindCase{"displayText", "2001", "1BB047" "1BB1" + TextToHex("0Spolu 2.40")},
                    TKindCase{"openDrawer", "2001", "1BB0" + TextToHex("X001") + "1BB3"},
                    TKindCase{"lastBillCopy", "2001", "1BB0" + TextToHex("CR") + "1BB3"},
                    TKindCase{"billCopy", "-1012", ""},
                    TKindCase{"billCopyCash", "-1012", ""},
                    TKindCase{"reportZCopy", "-1012", ""},
                    TKindCase{"registerLocation", "-1012", ""}),
    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.name); });

TEST_F(FPT88Program, GetInfoAnswersTheSerialNumber)
{
    sim::TFakeFPConnectorBehaviour behaviour;
    behaviour.serial = "ABC123";
    sim::TFakeFPConnector connector(InputFile(), OutputFile(), behaviour);
    const std::string answer = Run("getInfo");
    EXPECT_NE(answer.find("ABC123"), std::string::npos) << answer;
}

TEST_F(FPT88Program, RefusedEndLineIsADeviceError)
{
    // The sale's end line is its sixth command (header, item, subtotal, title, cash, end);
    // the readiness test's single status command passes.
    sim::TFakeFPConnectorBehaviour refuse;
    refuse.failCommand = 5;
    refuse.printerError = 160;
    sim::TFakeFPConnector connector(InputFile(), OutputFile(), refuse);
    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("closing fiscal day and/or transferring EJ data is requested"), std::string::npos) << answer;
}

TEST_F(FPT88Program, AnswerThatStopsEarlyIsADeviceError)
{
    sim::TFakeFPConnectorBehaviour truncated;
    truncated.answeredCommands = 1;
    sim::TFakeFPConnector connector(InputFile(), OutputFile(), truncated);
    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("Cmd(2/1)="), std::string::npos) << answer;
}

// A configuration written by hand or by an older tool names no folders:
// the folders take their defaults and the caller and its printer stay, so
// the caller's requests are answered (never "unknown caller").
TEST_F(FPT88Program, ACallerOfAConfigurationWithoutFoldersIsAnswered)
{
    std::string cfg = testfiles::ReadFile(base + "lumo.cfg");
    for (const char* folder : {"dirIn", "dirOut", "dirTmp", "dirArchive"}) {
        const std::string open = std::string("<") + folder + ">";
        const std::string close = std::string("</") + folder + ">";
        const auto from = cfg.find(open);
        ASSERT_NE(from, std::string::npos) << folder;
        cfg.erase(from, cfg.find(close, from) + close.size() - from);
    }
    testfiles::WriteFile(base + "lumo.cfg", cfg);
    sim::TFakeFPConnector connector(InputFile(), OutputFile());
    const std::string answer = Run("ping");
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find("-1003"), std::string::npos) << answer;
    // Nothing was set aside: the file stays the shop's configuration.
    for (const auto& entry : fs::directory_iterator(base))
        EXPECT_EQ(entry.path().filename().string().rfind("lumo.cfg.bad-", 0), std::string::npos)
            << entry.path();
}

TEST_F(FPT88Program, BusyConnectorIsNotReady)
{
    sim::TFakeFPConnectorBehaviour deaf;
    deaf.neverTake = true;
    sim::TFakeFPConnector connector(InputFile(), OutputFile(), deaf);
    const std::string answer = Run("reportX");
    EXPECT_NE(answer.find("code=\"-1007\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find("code=\"2001\""), std::string::npos) << answer;
}

// Letters reach the printer in its code page where the texts are converted
// (a character the page lacks as a plain stand-in), in windows-1250 where
// they go on as the request had them (the invoice number) or in UTF-8 on the
// UTF-8 page, and the serial number comes back into the answer in windows-1250.
struct TLetterCase {
    const char* name;
    const char* request;
    TLumoCodePage codePage;
    std::vector<std::pair<std::string, std::string>> texts;  // replaced in the request
    std::string sent;    // hex of a part of the last request FPConnector took
    std::string serial;  // the serial number FPConnector answers, in the printer's bytes...
    std::string inAnswer;  // ...and bytes the answer holds
};

void PrintTo(const TLetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88Letters : public FPT88Program, public testing::WithParamInterface<TLetterCase> {};

TEST_P(FPT88Letters, ReachThePrinterAndTheAnswer)
{
    const TLetterCase& c = GetParam();
    SaveCfg(c.codePage, c.codePage != LumoCodePage::CP1250 ? "Hotovosť € –" : "");
    sim::TFakeFPConnectorBehaviour behaviour;
    if (!c.serial.empty())
        behaviour.serial = c.serial;
    sim::TFakeFPConnector connector(InputFile(), OutputFile(), behaviour);
    const std::string answer = Run(c.request, c.texts);
    std::string error;
    EXPECT_TRUE(letters::IsWholeAnswer(answer, error)) << error << answer;
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    if (!c.inAnswer.empty()) {
        EXPECT_NE(answer.find(c.inAnswer), std::string::npos) << answer;
    }
    if (c.sent.empty())
        return;
    for (int i = 0; i < 6000 && fs::exists(InputFile()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto requests = connector.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find(c.sent), std::string::npos) << requests.back();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FPT88Letters,
    testing::Values(
        TLetterCase{"ItemTextIn1250", "sale", LumoCodePage::CP1250, {{"Chlieb", letters::Utf8}},
                    "1BB044" + TextToHex(letters::Cp1250) + "0A", "", ""},
        TLetterCase{"ItemTextIn852", "sale", LumoCodePage::CP852, {{"Chlieb", letters::Utf8}},
                    "1BB044" + TextToHex(letters::Cp852) + "0A", "", ""},
        TLetterCase{"UnitIn852", "sale", LumoCodePage::CP852, {{">ks<", ">" + letters::Lower.substr(0, 4) + "<"}},
                    "0A" + TextToHex(letters::Lower852.substr(0, 2)), "", ""},
        TLetterCase{"TitleIn852", "sale", LumoCodePage::CP852, {{"Predaj", letters::Upper}},
                    "1BB053" + TextToHex(letters::Upper852), "", ""},
        TLetterCase{"TenderNameIn852", "sale", LumoCodePage::CP852, {},
                    TextToHex("1") + "0A" + TextToHex("Hotovos\x9C EUR -"), "", ""},
        TLetterCase{"TitleStandInsIn852", "sale", LumoCodePage::CP852, {{"Predaj", "Nákup – 5 € " + letters::ForeignRefs}},
                    "1BB053" + TextToHex("N\xA0kup - 5 EUR ??") + "1BB3", "", ""},
        TLetterCase{"InvoiceTextIn852AndItsNumberIn1250", "payment", LumoCodePage::CP852,
                    {{"<description>Faktura", "<description>" + letters::Lower},
                     {"FV-42", letters::Upper + " € –"}},
                    "1BB056" + TextToHex(letters::Lower852 + " " + letters::Upper1250 + " \x80 \x96") + "0A",
                    "", ""},
        TLetterCase{"DisplayLineIn852", "displayText", LumoCodePage::CP852, {{"Spolu 2.40", letters::Lower}},
                    "1BB047" "1BB1" + TextToHex("0" + letters::Lower852), "", ""},
        TLetterCase{"SerialNumberIn852", "getInfo", LumoCodePage::CP852, {}, "",
                    "FP-" + letters::Upper852, "FP-" + letters::Upper1250},
        TLetterCase{"SerialNumberIn1250", "getInfo", LumoCodePage::CP1250, {}, "",
                    "FP-" + letters::Lower1250, "FP-" + letters::Lower1250},
        TLetterCase{"LettersNoCodePageHolds", "payment", LumoCodePage::CP1250,
                    {{"<description>Faktura", "<description>Čaj " + letters::NoCodePage},
                     {"FV-42", "FV-" + letters::NoCodePage}},
                    "1BB056" + TextToHex("\xC8" "aj ?? FV-??") + "0A", "", ""}),
    [](const testing::TestParamInfo<TLetterCase>& info) { return std::string(info.param.name); });

// On the UTF-8 page (4) every text reaches FPConnector in UTF-8, letters no
// single-byte page holds included, and the title wraps at 40 letters.
INSTANTIATE_TEST_SUITE_P(
    Utf8Page, FPT88Letters,
    testing::Values(
        TLetterCase{"ItemText", "sale", LumoCodePage::UTF8, {{"Chlieb", letters::Utf8}},
                    "1BB044" + TextToHex(letters::Utf8) + "0A", "", ""},
        TLetterCase{"TitleWrappedAt40Letters", "sale", LumoCodePage::UTF8,
                    {{"Predaj", "Nákup – ďakujeme za návštevu v obchode Žltý kôň " + letters::ForeignRefs}},
                    "1BB053" + TextToHex("Nákup – ďakujeme za návštevu v obchode") + "1BB3", "", ""},
        TLetterCase{"TenderName", "sale", LumoCodePage::UTF8, {}, TextToHex("1") + "0A" + TextToHex("Hotovosť € –"),
                    "", ""},
        TLetterCase{"InvoiceTextAndNumber", "payment", LumoCodePage::UTF8,
                    {{"<description>Faktura", "<description>" + letters::Lower},
                     {"FV-42", letters::Upper + " € – " + letters::ForeignRefs}},
                    "1BB056" + TextToHex(letters::Lower + " " + letters::Upper + " € – " + letters::NoCodePage) + "0A",
                    "", ""}),
    [](const testing::TestParamInfo<TLetterCase>& info) { return std::string(info.param.name); });

}  // namespace
