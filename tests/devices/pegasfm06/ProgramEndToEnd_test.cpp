// Every request kind from Ledra through the built program to the fake
// PegasServer and back: the answer's code, its numbers, and the script run.
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "sim/FakePegasServer.h"
#include "sim/PosaRequests.h"
#include "common/ShopLetters.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Fixture for tests that run the whole program: a test gets its own temporary folders and a saved
// configuration, starts a fake PegasServer on the same two folders, calls Run, and then looks at
// the answer and at the scripts the server recorded. A test that needs other settings calls
// SaveCfg again before Run.
class PegasProgram : public testing::Test {
protected:
    PegasProgram()
    {
        RegisterPegasFM06Family();
        // The two subfolders have to match what InputDir() and OutputDir() build. Those join base
        // and the folder name without a separator, so base has to end in one.
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"pegas/in", "pegas/out"});
        // The empty lambda keeps the defaults of SaveCfg, so a test without special settings can
        // call Run at once.
        SaveCfg([](TLumoPegasFM06HwInstance&) {});
    }
    // Takes a callable that gets the instance after the defaults are set and before the
    // configuration is saved, so a test can replace a default as well as add a setting.
    template <class Settings>
    void SaveCfg(Settings settings)
    {
        auto cfg = programtest::NewProgramCfg(base);
        programtest::AddCaller(*cfg, "LEDRA", "PEG");
        cfg->callers().Items(0)->transformation().item.SetMainLine("#itDesc:MAX40@L#");
        // "PEG" is also the id given to the caller LEDRA above; change the two together, or the
        // caller no longer names this instance.
        auto& instance = programtest::AddInstance<TLumoPegasFM06HwInstance>(*cfg, "PEG");
        // The folders are named from PegasServer's side: the program puts its script into the
        // input folder and looks for the result in the output folder.
        instance.PegasServerInputFileDir = InputDir();
        instance.PegasServerOutputFileDir = OutputDir();
        instance.responseWaitTime = 3000;
        settings(instance);
        programtest::SaveProgramCfg(*cfg, base);
    }
    std::string InputDir() const { return base + "pegas/in"; }
    std::string OutputDir() const { return base + "pegas/out"; }

    // Runs `lumo <request file>` and returns the answer it delivered; `texts`
    // replace parts of the request (UTF-8, written in windows-1250 as Ledra does).
    std::string Run(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts = {})
    {
        // The name does three jobs: it picks the request text, names the request file and names
        // the expected answer, so "sale" is read from sale.arq and answered in Data/Out/sale.ars.
        const std::string request = dir.path().toStdString() + "/" + name + ".arq";
        std::string text = sim::PosaRequestText(name, "LEDRA");
        // The pairs are applied in order, each to the first place where its text is found, and a
        // later pair sees what an earlier one put in. The text must be there: otherwise find gives
        // npos and replace throws std::out_of_range, which fails the test.
        for (const auto& [from, to] : texts)
            text.replace(text.find(from), from.size(), to);
        // The conversion comes after the replacements, so they can be written in UTF-8 like the
        // rest of this source and still reach the program in windows-1250.
        testfiles::WriteFile(request, platform::Utf8ToCp1250(text));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/" + name + ".ars");
    }

    // Removes the folder with the requests, configuration and answers when the fixture is
    // destroyed, so nothing is carried from one test to the next.
    QTemporaryDir dir;
    std::string base;
};

// One request kind and what it must lead to. The name is the request to run and also the
// GoogleTest case name, so it must be unique in the list and made of letters, digits or
// underscores.
struct TKindCase {
    const char* name;
    const char* code;
    std::string script;  // a part of the last script PegasServer ran; empty: not looked at
    std::string answer;  // a part of the answer; empty: not looked at
};

// GoogleTest finds this through the argument's namespace and prints the name in failure messages
// instead of the bytes of the struct.
void PrintTo(const TKindCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasEveryKind : public PegasProgram, public testing::WithParamInterface<TKindCase> {};

TEST_P(PegasEveryKind, IsAnswered)
{
    // The server has to exist before Run, because the program waits for its result while it runs;
    // without one the answer is -1007, as NoServerIsNotReady shows.
    sim::TFakePegasServer server(InputDir(), OutputDir());
    const std::string answer = Run(GetParam().name);
    // The quotes belong to the text searched for: they keep 2001 from matching inside a longer
    // number or after a minus sign.
    EXPECT_NE(answer.find(std::string("code=\"") + GetParam().code + "\""), std::string::npos) << answer;
    if (!GetParam().answer.empty()) {
        EXPECT_NE(answer.find(GetParam().answer), std::string::npos) << answer;
    }
    // Cases that expect no script, such as billCopyCash with -1012, end here, so the folder checks
    // below are not made for them either.
    if (GetParam().script.empty())
        return;
    const auto scripts = server.Scripts();
    // This must be an ASSERT, since back() on an empty vector is undefined.
    ASSERT_FALSE(scripts.empty());
    // A request can take more than one exchange, for example a readiness test before the real
    // work, so the last script is the one compared.
    EXPECT_NE(scripts.back().find(GetParam().script), std::string::npos) << scripts.back();
    // Nothing of the exchange stays in PegasServer's folders.
    EXPECT_TRUE(fs::is_empty(InputDir()));
    EXPECT_TRUE(fs::is_empty(OutputDir()));
}

// Script parts are substrings, and a part with \r\n in it also proves that two lines follow each
// other directly. In the sale, 2 pieces at 1.2 give the total 2.4. In the refund the item amounts
// stay positive under itemReturn while the payment is -1.2. Bill copy numbers are padded to five
// digits each: 00015 and 00099.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PegasEveryKind,
    testing::Values(
        TKindCase{"ping", "2001", "getVariable:E31", ""},
        TKindCase{"getInfo", "2001", "getVariable:E31", "PG0001"},
        TKindCase{"sale", "2001", "itemSale:1,Chlieb,2.4,A,2,1.2,ks",
                  "<data><billId>123</billId><reportZId>57</reportZId></data>"},
        TKindCase{"saleRefund", "2001", "itemReturn:1,Chlieb,1.2,A,1,1.2,ks\r\npayment:2,16,-1.2,-1.2,0,Hotovost", ""},
        TKindCase{"payment", "2001", "paragonBegin:0,9,0,0,0,0", "<billId>123</billId>"},
        TKindCase{"paymentRefund", "2001", "itemReturn:1,", ""},
        TKindCase{"cashIn", "2001", "depositeInDrawer:1,Vklad Hotovost,0,100,16", ""},
        TKindCase{"cashOut", "2001", "depositeInDrawer:1,", ""},
        TKindCase{"reportX", "2001", "printReport:X,1", ""},
        TKindCase{"reportZ", "2001", "printReport:Z,1\r\ngetVariable:E81", "<reportZId>56</reportZId>"},
        TKindCase{"reportIDate", "2001", "printIntervalFPD:0,01032024,31032024", ""},
        TKindCase{"reportINumber", "2001", "printIntervalFPC:1,10,20", ""},
        TKindCase{"displayText", "2001", "clearDisplay:0\r\nprintDisplay:0,,Spolu 2.40", ""},
        TKindCase{"openDrawer", "2001", "setEscapeSequence:~1B~70~00~20~80", ""},
        TKindCase{"lastBillCopy", "2001", "repeatParagon:", ""},
        TKindCase{"billCopy", "2001", "printJournalStructU:0001500099", ""},
        TKindCase{"billCopyCash", "-1012", "", ""},
        TKindCase{"reportZCopy", "2001", "printJournalStructZ:15,15", ""},
        TKindCase{"registerLocation", "-1012", "", ""}),
    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.name); });

TEST_F(PegasProgram, RefusedLineIsADeviceError)
{
    sim::TFakePegasBehaviour refuse;
    refuse.failLine = 1;
    refuse.failCode = 67;
    sim::TFakePegasServer server(InputDir(), OutputDir(), refuse);
    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    // The code is looked for without its position in the script; the blank after it keeps 67 from
    // matching the start of a longer number.
    EXPECT_NE(answer.find("=67 "), std::string::npos) << answer;
}

TEST_F(PegasProgram, ShortResultIsADeviceError)
{
    sim::TFakePegasBehaviour stops;
    stops.answeredLines = 2;
    sim::TFakePegasServer server(InputDir(), OutputDir(), stops);
    const std::string answer = Run("sale");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    // With two lines answered, the first one without a status is the third, so the error names 3.
    // The total after the slash is left out, which keeps the test independent of the length of the
    // sale script.
    EXPECT_NE(answer.find("Cmd(3/"), std::string::npos) << answer;
}

TEST_F(PegasProgram, RefusedDrawerIsReported)
{
    // The readiness test passes; the drawer line itself is refused.
    sim::TFakePegasBehaviour refuse;
    // The refusal is tied to the command and not to a line number, because the readiness script
    // has a first line too and would be refused with it.
    refuse.failPrefix = "setEscapeSequence";
    refuse.failCode = 52;
    sim::TFakePegasServer server(InputDir(), OutputDir(), refuse);
    const std::string answer = Run("openDrawer");
    EXPECT_NE(answer.find("code=\"-1009\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("Cmd(1/1)=52 "), std::string::npos) << answer;
}

TEST_F(PegasProgram, NoServerIsNotReady)
{
    const std::string answer = Run("reportX");
    EXPECT_NE(answer.find("code=\"-1007\""), std::string::npos) << answer;
    // The script must be taken back when nobody answers; left in the folder, it could be run by a
    // PegasServer started later, after the caller was told that the report failed.
    EXPECT_TRUE(fs::is_empty(InputDir()));
}

// Letters reach the printer in its code page where the texts are converted
// (a character the page lacks as a plain stand-in), notes and item notes in
// windows-1250 as the request had them or in UTF-8 on the UTF-8 page, cut and
// wrapped by letters; the serial number comes back into the answer.
struct TLetterCase {
    // Separate from the request kind, so that many cases can use "sale". It must be unique within
    // one instantiation; NoteWrappedByLetters may appear in both.
    const char* name;
    const char* request;
    TLumoCodePage codePage;
    int lineLength;  // of non-fiscal lines
    TLumoItemTextPrintMode notes;  // document notes cut (1) or wrapped (2) to that length
    std::vector<std::pair<std::string, std::string>> texts;  // replaced in the request
    std::string line;    // a line of the script PegasServer ran ("..." at its end: the start of one)
    std::string serial;  // the serial number PegasServer answers, in the printer's bytes...
    std::string inAnswer;  // ...and bytes the answer holds
};

void PrintTo(const TLetterCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasLetters : public PegasProgram, public testing::WithParamInterface<TLetterCase> {};

TEST_P(PegasLetters, ReachThePrinterAndTheAnswer)
{
    const TLetterCase& c = GetParam();
    // Saves the configuration a second time, now with the settings of the case; this has to come
    // before Run.
    SaveCfg([&](TLumoPegasFM06HwInstance& instance) {
        instance.SetCodePage(c.codePage);
        // Printer and display share one page here, so a single column of the case covers both
        // printed lines and display lines.
        instance.SetDspCodePage(c.codePage);
        instance.nonFiscalLineLength = c.lineLength;
        instance.notePrintMode = c.notes;
        instance.itemNotePrintMode = 1;
        // A tender name with letters outside code page 852: there the euro sign becomes EUR and
        // the long dash a hyphen, while the UTF-8 page keeps both.
        instance.paymentsSetup.FindById(0)->Name = "Hotovosť € –";
    });
    sim::TFakePegasBehaviour behaviour;
    // An empty serial leaves the fake server's own default in place.
    if (!c.serial.empty())
        behaviour.serial = c.serial;
    sim::TFakePegasServer server(InputDir(), OutputDir(), behaviour);
    const std::string answer = Run(c.request, c.texts);
    std::string error;
    EXPECT_TRUE(letters::IsWholeAnswer(answer, error)) << error << answer;
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    if (!c.inAnswer.empty()) {
        EXPECT_NE(answer.find(c.inAnswer), std::string::npos) << answer;
    }
    if (c.line.empty())
        return;
    const auto scripts = server.Scripts();
    ASSERT_FALSE(scripts.empty());
    const auto lines = sim::TFakePegasServer::Lines(scripts.back());
    // The dots are a mark of this table and not part of the script, so they are cut off before the
    // comparison.
    const bool start = c.line.size() > 3 && c.line.compare(c.line.size() - 3, 3, "...") == 0;
    const std::string wanted = start ? c.line.substr(0, c.line.size() - 3) : c.line;
    // Without the mark the whole line must be equal. A substring would also be found in a line
    // that was not cut, and the cases on lengths would prove nothing. rfind from position 0 is a
    // test for the start of the line.
    const auto matches = [&](const std::string& line) { return start ? line.rfind(wanted, 0) == 0 : line == wanted; };
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), matches), lines.end()) << scripts.back();
}

// Takes the place of the closing tag and ends with that same tag, so the notes land just before it
// and the request stays well formed. NoteOfItem does the same inside the item.
const std::string NoteOfSale = "<notes><note>" + letters::Utf8 + "</note></notes></data>";
const std::string NoteOfItem = "<notes><note>" + letters::Utf8 + "</note></notes></item>";

// Lengths differ by encoding: four UTF-8 bytes of letters::Lower are two letters and so two bytes
// in windows-1250. letters::Utf8 has 39 letters, but in 852 its euro sign grows to EUR and makes
// 41, which is why that item text is expected cut to 40 after the conversion. Notes keep \x80, the
// euro sign of windows-1250, even when the printer is on 852.
INSTANTIATE_TEST_SUITE_P(
    Texts, PegasLetters,
    testing::Values(
        TLetterCase{"ItemTextAndUnitIn1250", "sale", LumoCodePage::CP1250, 40, 1,
                    {{"Chlieb", letters::Utf8}, {">ks<", ">" + letters::Lower.substr(0, 4) + "<"}},
                    "itemSale:1," + letters::Cp1250 + ",2.4,A,2,1.2," + letters::Lower1250.substr(0, 2), "", ""},
        TLetterCase{"ItemTextIn852", "sale", LumoCodePage::CP852, 40, 1, {{"Chlieb", letters::Utf8}},
                    "itemSale:1," + letters::Cp852.substr(0, 40) + ",2.4,A,2,1.2,ks", "", ""},
        TLetterCase{"TitleIn852", "sale", LumoCodePage::CP852, 40, 1, {{"Predaj", letters::Upper}},
                    "printAnnouncement:3," + letters::Upper852, "", ""},
        TLetterCase{"TenderNameIn852", "sale", LumoCodePage::CP852, 40, 1, {},
                    "payment:2,16,2.4,2.4,0,Hotovos\x9C EUR -", "", ""},
        TLetterCase{"NoteIn1250WhateverThePrintersPage", "sale", LumoCodePage::CP852, 40, 1, {{"</data>", NoteOfSale}},
                    "printAnnouncement:4," + letters::Cp1250, "", ""},
        TLetterCase{"NoteWrappedByLetters", "sale", LumoCodePage::CP852, 20, 2, {{"</data>", NoteOfSale}},
                    "printAnnouncement:5," + letters::Upper1250 + " \x80", "", ""},
        TLetterCase{"ItemNoteCutByLetters", "sale", LumoCodePage::CP1250, 20, 1, {{"</item>", NoteOfItem}},
                    "setPostline:" + letters::Lower1250 + " \xC1\xC8", "", ""},
        TLetterCase{"DisplayLineIn852", "displayText", LumoCodePage::CP852, 40, 1, {{"Spolu 2.40", letters::Lower}},
                    "printDisplay:0,," + letters::Lower852 + "...", "", ""},
        TLetterCase{"CashTextIn852", "cashIn", LumoCodePage::CP852, 40, 1, {},
                    "depositeInDrawer:1,Vklad Hotovos\x9C EUR -,0,100,16", "", ""},
        TLetterCase{"SerialNumberIn852", "getInfo", LumoCodePage::CP852, 40, 1, {}, "",
                    "PG-" + letters::Upper852, "PG-" + letters::Upper1250},
        TLetterCase{"SerialNumberIn1250", "getInfo", LumoCodePage::CP1250, 40, 1, {}, "",
                    "PG-" + letters::Lower1250, "PG-" + letters::Lower1250},
        TLetterCase{"LettersNoCodePageHolds", "sale", LumoCodePage::CP1250, 40, 1,
                    {{"Chlieb", "Čaj " + letters::NoCodePage},
                     {"</data>", "<notes><note>" + letters::NoCodePage + " ô</note></notes></data>"}},
                    "printAnnouncement:4,?? \xF4", "", ""}),
    [](const testing::TestParamInfo<TLetterCase>& info) { return std::string(info.param.name); });

// On the UTF-8 page (4) every text reaches PegasServer in UTF-8, letters no
// single-byte page holds included; cuts and wraps count letters and never
// split one.
INSTANTIATE_TEST_SUITE_P(
    Utf8Page, PegasLetters,
    testing::Values(
        // 40 letters, 74 bytes: a cut at 40 bytes would have split "ý".
        TLetterCase{"ItemTextCutTo40Letters", "sale", LumoCodePage::UTF8, 40, 1, {{"Chlieb", letters::Utf8 + "ýž"}},
                    "itemSale:1," + letters::Utf8 + "ý,2.4,A,2,1.2,ks", "", ""},
        TLetterCase{"TitleWrappedAt40Letters", "sale", LumoCodePage::UTF8, 40, 1,
                    {{"Predaj", "Nákup – ďakujeme za návštevu v obchode Žltý kôň " + letters::ForeignRefs}},
                    "printAnnouncement:3,Nákup – ďakujeme za návštevu v obchode", "", ""},
        TLetterCase{"TenderName", "sale", LumoCodePage::UTF8, 40, 1, {}, "payment:2,16,2.4,2.4,0,Hotovosť € –", "", ""},
        TLetterCase{"NoteCutTo40Letters", "sale", LumoCodePage::UTF8, 40, 1,
                    {{"</data>", "<notes><note>" + letters::Utf8 + letters::ForeignRefs + "</note></notes></data>"}},
                    "printAnnouncement:4," + letters::Utf8 + "中", "", ""},
        TLetterCase{"NoteWrappedByLetters", "sale", LumoCodePage::UTF8, 20, 2, {{"</data>", NoteOfSale}},
                    "printAnnouncement:5," + letters::Upper + " €", "", ""},
        TLetterCase{"ItemNoteCutByLetters", "sale", LumoCodePage::UTF8, 20, 1, {{"</item>", NoteOfItem}},
                    "setPostline:" + letters::Lower + " ÁČ", "", ""}),
    [](const testing::TestParamInfo<TLetterCase>& info) { return std::string(info.param.name); });

}  // namespace
