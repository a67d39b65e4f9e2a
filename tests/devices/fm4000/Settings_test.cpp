// Device requests and responses, the constant texts, and the VAT, tender,
// rounding and style settings of both printers.
#include "devices/eft4000/LumoeFT4000PaymentsSetup.h"
#include "devices/eft4000/LumoeFT4000VatSetup.h"
#include "devices/eft4000/LumoeFT4000VisualStyle.h"
#include "devices/eft4000/POSSeFT4000Request.h"
#include "devices/eft4000/eFT4000Consts.h"
#include "devices/fm4000/FM4000Consts.h"
#include "devices/fm4000/FT4000Commands.h"
#include "devices/fm4000/FT4000DefaultTenders.h"
#include "devices/fm4000/LumoFM4000PaymentsSetup.h"
#include "devices/fm4000/LumoFM4000VatSetup.h"
#include "devices/fm4000/LumoFM4000VisualStyle.h"
#include "devices/fm4000/POSSFM4000Request.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Checks the data side of both printer drivers without any device: requests and responses that own
// temporary files, text lookups with their fallbacks, and settings read from and written to XML.
// The file tests work in a temporary folder and rely on destructors for the clean-up they verify.
// The settings tests parse a short XML text, load it into a setup object and compare the resulting
// values, then in several cases save into a fresh document and inspect that. Rates and amounts are
// compared as raw Currency values, which carry four decimals, so 10000 stands for 1.
std::string Touch(const QTemporaryDir& dir, const std::string& name, const std::string& content = "x")
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the path is returned. Binary mode keeps control bytes unchanged.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The caller supplies the document so that it lives on while the returned root node is in use. A
// parse failure is recorded without stopping the test.
platform::XmlNode Parse(platform::XmlDocument& document, const std::string& xml)
{
    EXPECT_TRUE(document.loadFromBytes(xml));
    return document.root();
}

TEST(DeviceRequest, EmptinessFollowsTheMode)
{
    QTemporaryDir dir;
    TPOSSFM4000Request serial(dir.path().toStdString());
    serial.SetCommMode(FT4000CommMode::comPort);
    EXPECT_TRUE(serial.IsEmpty());
    // A talk without commands is enough: the request counts as filled once a talk is set, whatever
    // the talk holds.
    serial.SetTalk(std::make_unique<TFT4000Talk>());
    EXPECT_FALSE(serial.IsEmpty());

    // No mode is set here, so this also shows that a new request works in file mode.
    TPOSSeFT4000Request file(dir.path().toStdString());
    file.SetFileName(Touch(dir, "rq.tmp"));
    EXPECT_FALSE(file.IsEmpty());
    // Emptiness follows the file on disk and not the stored name: the name stays set, but the
    // request becomes empty once the file is gone.
    fs::remove(file.FileName);
    EXPECT_TRUE(file.IsEmpty());
}

TEST(DeviceRequest, FreeingDeletesTheTemporaryFiles)
{
    QTemporaryDir dir;
    std::string requestFile;
    {
        // The block ends the request's life, since the deletion under test happens in its
        // destructor.
        TPOSSFM4000Request request(dir.path().toStdString());
        requestFile = Touch(dir, "rq.tmp");
        request.SetFileName(requestFile);
    }
    EXPECT_FALSE(fs::exists(requestFile));

    std::vector<std::string> copies = {Touch(dir, "a.tmp"), Touch(dir, "b.tmp"), Touch(dir, "c.tmp")};
    TFT4000Talk talk;
    {
        TPOSSFM4000Response response(dir.path().toStdString());
        response.SetAnswerFileName(copies[0]);
        response.SetInfoFulBeforeFileName(copies[1]);
        response.SetInfoFulAfterFileName(copies[2]);
        // A request takes its talk as a unique_ptr, whereas a response gets a plain pointer and
        // must leave the talk alone when it is destroyed.
        response.SetTalk(&talk);  // referred to only
    }
    for (const auto& copy : copies)
        EXPECT_FALSE(fs::exists(copy)) << copy;
    EXPECT_EQ(talk.Count(), 0);  // still alive

    const std::string again = Touch(dir, "again.tmp");
    {
        TPOSSeFT4000Response response(dir.path().toStdString());
        response.SetInfoFileAgainName(again);
        // This file was not created, so the destructor also has to cope with a name that has
        // nothing behind it, and still delete the other file.
        response.SetAnswerFileName(dir.filePath("gone.tmp").toStdString());
    }
    EXPECT_FALSE(fs::exists(again));
}

// What SaveTo writes depends on the mode: in serial mode the talk as XML, in file mode a byte copy
// of the request file. With nothing to log it creates no file.
TEST(DeviceRequest, ExchangeLogs)
{
    QTemporaryDir dir;
    const std::string srq = dir.filePath("x.srq").toStdString();
    const std::string srs = dir.filePath("x.srs").toStdString();

    TPOSSFM4000Request serial(dir.path().toStdString());
    serial.SetCommMode(FT4000CommMode::comPort);
    serial.SaveTo(srq);  // no talk: nothing
    EXPECT_FALSE(fs::exists(srq));
    auto talk = std::make_unique<TFT4000Talk>();
    talk->SetName("POSSOpenDrawer");
    serial.SetTalk(std::move(talk));
    serial.SaveTo(srq);
    platform::XmlDocument log;
    ASSERT_TRUE(log.loadFromFile(srq));
    EXPECT_EQ(log.root().name(), "ft4000Communication");

    TPOSSFM4000Response serialAnswer(dir.path().toStdString());
    serialAnswer.SetCommMode(FT4000CommMode::comPort);
    // In serial mode an answer file is no substitute for a talk, so this response leaves no log.
    serialAnswer.SetAnswerFileName(Touch(dir, "ans.tmp"));
    serialAnswer.SaveTo(srs);
    EXPECT_FALSE(fs::exists(srs));

    TPOSSFM4000Request file(dir.path().toStdString());
    file.SetFileName(Touch(dir, "rq.tmp", "\x1B" "x"));
    const std::string fileLog = dir.filePath("f.srq").toStdString();
    file.SaveTo(fileLog);
    std::ifstream in(fileLog, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x1B" "x");
}

TEST(CommMode, NamesAndCaptions)
{
    EXPECT_EQ(GetCommModeName(FT4000CommMode::file), "file");
    EXPECT_EQ(GetCommModeName(FT4000CommMode::comPort), "comPort");
    EXPECT_EQ(FindCommMode("comPort"), FT4000CommMode::comPort);
    // Names are matched with case, and an unknown one falls back to file mode instead of failing.
    EXPECT_EQ(FindCommMode("ComPort"), FT4000CommMode::file);
    EXPECT_EQ(FindCommMode("tcp"), FT4000CommMode::file);
    EXPECT_EQ(TFM4000Consts::GetCommModeCaption(0), "souborová");
    // An index out of range gets the caption of entry 0, in line with the fallback to file mode.
    EXPECT_EQ(TFM4000Consts::GetCommModeCaption(7), "souborová");
    EXPECT_EQ(TeFT4000Consts::GetCommModeCaption(0), "súborová");
    EXPECT_EQ(TeFT4000Consts::GetCommModeCaption(1), "COM port");
    TLumoTextList list;
    TeFT4000Consts::FillCommModeCaptions(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(GetCommModeAt(1, list), FT4000CommMode::comPort);
    // The list has two entries, so position 5 is out of range and gives file mode too.
    EXPECT_EQ(GetCommModeAt(5, list), FT4000CommMode::file);
    EXPECT_EQ(IndexOfCommMode(FT4000CommMode::comPort, list), 1);
}

TEST(ProcessingResult, Texts)
{
    // For -103 the last two arguments are shown as a pair, 41 and 43 giving "(41-43)".
    EXPECT_EQ(TFM4000Consts::GetProcessingResultText(-103, 41, 43), "neznáma chyba pri spracovaní požiadavky (41-43)");
    EXPECT_EQ(TFM4000Consts::GetProcessingResultText(-101, 0, 0),
              "chýba info.ful súbor z času pred spracovaním požiadavky");
    EXPECT_EQ(TFM4000Consts::GetProcessingResultText(0, 0, 0), "");
    EXPECT_EQ(TeFT4000Consts::GetProcessingResultText(-102, 0, 0),
              "chýba info.ful súbor z času po spracovaní požiadavky");
    // For -104 the last argument is a state code. A code without a known text, such as 7, is shown
    // as a bare number, while -132 also gets its description.
    EXPECT_EQ(TeFT4000Consts::GetProcessingResultText(-104, 0, 7), "chyba stavu dokladu (7)");
    EXPECT_EQ(TeFT4000Consts::GetProcessingResultText(-104, 0, -132),
              "chyba stavu dokladu (-132 Nesprávna časová zóna.)");
    int index = -1;
    // The index is an output: -2 is found at position 0, and for the unknown -3 the result is
    // false.
    EXPECT_TRUE(TeFT4000Consts::FindEKasaError(-2, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(TeFT4000Consts::FindEKasaError(-3, index));
}

TEST(FM4000VatSetup, RefundTwinsShareTheRate)
{
    TLumoFM4000VatSetup vat;
    std::vector<int> codes;
    for (int i = 0; i < vat.LevelCount(); ++i)
        codes.push_back(vat.Levels(i).DeviceCode());
    // Pins the order in which the levels are listed, which is not numeric; a change to the level
    // table shows up here.
    EXPECT_EQ(codes, (std::vector<int>{6, 1, 7, 5, 4, 9, 8, 2, 0, 3}));
    // Raw 100000 is a rate of 10. Setting it on sale level 2 must show on level 5, its refund
    // twin.
    vat.SaleLevel(2)->SetRate(Currency::fromRaw(100000));
    EXPECT_EQ(vat.Level(5)->Rate(), Currency::fromRaw(100000));
}

// Refund rates are derived from their sale twins, so loading takes sale codes alone and saving
// writes no twin.
TEST(FM4000VatSetup, ReadsOnlySaleCodes)
{
    platform::XmlDocument document;
    // Mixes entries to be used with ones to be skipped: id 4 is a refund code, id 7 has no rate,
    // and the "other" element would give level 2 a rate if element names were ignored.
    auto root = Parse(document,
                      "<vatSetup><level id=\"4\" rate=\"5\"/><level id=\"1\" rate=\"20\"/><level id=\"7\"/>"
                      "<other id=\"2\" rate=\"3\"/><level id=\"0\" rate=\"99.0000\"/></vatSetup>");
    TLumoFM4000VatSetup vat;
    vat.LoadFromXml(root);
    EXPECT_EQ(vat.SaleLevel(1)->Rate(), Currency::fromRaw(200000));
    EXPECT_EQ(vat.Level(4)->Rate(), Currency::fromRaw(200000));  // twin of 1, not the 5 % of the file
    EXPECT_EQ(vat.SaleLevel(2)->Rate(), Currency());
    EXPECT_EQ(vat.SaleLevel(0)->Rate(), Currency::fromRaw(990000));

    platform::XmlDocument out;
    auto element = out.createRoot("vatSetup");
    vat.SaveToXml(element);
    std::vector<std::string> written;
    for (const auto& level : element.children())
        written.push_back(level.attribute("id") + "=" + level.attribute("rate"));
    // Five sale codes are written for ten levels, including those with a zero rate, and 99.0000
    // comes back as the shorter 99.
    EXPECT_EQ(written, (std::vector<std::string>{"1=20", "2=0", "3=0", "7=0", "0=99"}));
}

// This printer has five levels and no code 0, so the entry with id 0 is dropped on loading and
// looking it up gives null.
TEST(EFT4000VatSetup, CodesOneToFive)
{
    platform::XmlDocument document;
    auto root = Parse(document, "<vatSetup><level id=\"0\" rate=\"99\"/><level id=\"5\" rate=\"5\"/></vatSetup>");
    TLumoeFT4000VatSetup vat;
    vat.LoadFromXml(root);
    EXPECT_EQ(vat.Level(5)->Rate(), Currency::fromRaw(50000));
    EXPECT_EQ(vat.Level(0), nullptr);
    std::vector<int> codes;
    for (int i = 0; i < vat.LevelCount(); ++i)
        codes.push_back(vat.Levels(i).DeviceCode());
    EXPECT_EQ(codes, (std::vector<int>{1, 5, 4, 2, 3}));
}

// Flattens a setup into "code:name" texts in list order, so that one comparison covers order,
// duplicates and names.
std::vector<std::string> Tenders(const TLumoFM4000PaymentsSetup& setup)
{
    std::vector<std::string> out;
    for (int i = 0; i < setup.Count(); ++i)
        out.push_back(std::to_string(setup.Items(i).Code) + ":" + setup.Items(i).Name);
    return out;
}

TEST(Tenders, CompletionAddsMissingCodesAndDropsHighOnes)
{
    // Case one: 12 is too high and goes, leaving the defaults for 0 to 9. Case two: 11 goes, while
    // 2 and 1 keep their own names and end up in code order. Case three: a missing id counts as 0,
    // both entries with code 0 stay in file order, and no default is added for that code.
    struct Case {
        const char* xml;
        std::vector<std::string> expected;
    } cases[] = {
        {"<p><unit id=\"12\" symbol=\"X\"/></p>",
         {"0:Hotovosť", "1:Platobná karta", "2:Stravné lístky", "3:Šeky", "4:pl5", "5:pl6", "6:pl7", "7:pl8",
          "8:pl9", "9:pl10"}},
        {"<p><unit id=\"11\"/><unit id=\"2\" symbol=\"Stravenky\"/><unit id=\"1\" symbol=\"Karta\"/></p>",
         {"0:Hotovosť", "1:Karta", "2:Stravenky", "3:Šeky", "4:pl5", "5:pl6", "6:pl7", "7:pl8", "8:pl9", "9:pl10"}},
        {"<p><unit symbol=\"A\"/><unit id=\"0\" symbol=\"B\"/></p>",
         {"0:A", "0:B", "1:Platobná karta", "2:Stravné lístky", "3:Šeky", "4:pl5", "5:pl6", "6:pl7", "7:pl8",
          "8:pl9", "9:pl10"}},
    };
    for (const auto& c : cases) {
        platform::XmlDocument document;
        TLumoFM4000PaymentsSetup setup;
        setup.LoadFromXml(Parse(document, c.xml), &FT4000TenderCode);
        // Completion works on what was loaded, so it has to come second; the name passed here
        // becomes the default for code 0.
        setup.Complete(FT4000DefaultTenders("Hotovosť"), FT4000MaxTenderCode);
        EXPECT_EQ(Tenders(setup), c.expected) << c.xml;
    }
}

TEST(Tenders, SymbolsRoundTrip)
{
    platform::XmlDocument document;
    TLumoFM4000PaymentsSetup setup;
    setup.LoadFromXml(Parse(document, "<p><unit id=\"1\" symbol=\"Karta\"><posaSymbol>KARTA</posaSymbol><x>no</x>"
                                      "<posaSymbol>VISA</posaSymbol></unit></p>"),
                      &FT4000TenderCode);
    ASSERT_EQ(setup.Count(), 1);
    // Symbols come from the posaSymbol children in document order; the other child between them is
    // passed over.
    EXPECT_EQ(setup.Items(0).Symbols, (std::vector<std::string>{"KARTA", "VISA"}));
    platform::XmlDocument out;
    auto element = out.createRoot("paymentsSetup");
    setup.SaveToXml(element);
    const auto unit = element.firstChild("unit");
    EXPECT_EQ(unit.attribute("id"), "1");
    EXPECT_EQ(unit.attribute("symbol"), "Karta");
    EXPECT_EQ(unit.children("posaSymbol").size(), 2u);
    EXPECT_NE(setup.FindById(1), nullptr);
    // Extracting removes the entry from the setup and hands it to the caller, so it remains usable
    // after the setup is empty.
    auto extracted = setup.Extract(0);
    EXPECT_EQ(setup.Count(), 0);
    EXPECT_EQ(extracted->Name, "Karta");
}

TEST(RoundCfg, MissingChildrenKeepTheirValues)
{
    platform::XmlDocument document;
    TLumoFM4000RoundCfg round;
    // Loading overwrites just the values present in the XML, so the defaults have to be set first:
    // minimal and upBorder keep theirs, and upBorderIncl alone changes.
    round.SetDefaults();
    round.LoadFromXml(Parse(document, "<totalRound><upBorderIncl>0</upBorderIncl></totalRound>"));
    EXPECT_EQ(round.minimal, Currency::fromRaw(100));
    EXPECT_EQ(round.upBorder, Currency::fromRaw(50));
    EXPECT_FALSE(round.upBorderIncl);
    platform::XmlDocument out;
    auto element = out.createRoot("itemRound");
    round.SaveToXml(element);
    // Raw 100 is written as 0.01 and raw 50 as 0.005. The element's name is the caller's choice:
    // values loaded from totalRound are saved under itemRound.
    EXPECT_EQ(element.firstChild("minimal").text(), "0.01");
    EXPECT_EQ(element.firstChild("upBorder").text(), "0.005");
    EXPECT_EQ(element.firstChild("upBorderIncl").text(), "0");
}

TEST(VisualStyle, TotalLine)
{
    TLumoFM4000VisualStyle fm;
    fm.SetDefaults();
    EXPECT_EQ(fm.totalLine, "Celkem");
    platform::XmlDocument document;
    // A style without a totalLine child leaves the default text in place.
    fm.LoadFromXml(Parse(document, "<style id=\"a\"/>"));
    EXPECT_EQ(fm.totalLine, "Celkem");
    TLumoeFT4000VisualStyle eft;
    eft.SetDefaults();
    platform::XmlDocument other;
    eft.LoadFromXml(Parse(other, "<style id=\"a\"><totalLine>Spolu</totalLine></style>"));
    EXPECT_EQ(eft.totalLine, "Spolu");
    auto root = other.root();
    eft.SaveToXml(other, root);
    // Saving appends a new totalLine and does not replace the loaded one, so writing into the same
    // root gives two. A caller that wants one has to pass an element without it.
    EXPECT_EQ(root.children("totalLine").size(), 2u);
}

}  // namespace
