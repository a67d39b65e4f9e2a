#include "library/Fce32.h"
#include "library/ui/CSVFormatCtrl.h"
#include "library/ui/ExceptionCtrl.h"
#include "library/ui/FormsCtrl.h"
#include "library/ui/MessageDialogForm.h"
#include "library/ui/MessageLogCtrl.h"
#include "platform/UserSettings.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TDialogRec NoDialog()
{
    return TDialogRec{};
}

TEST(MessageLog, LongMessageIsStoredCut)
{
    TMessageLog log;
    log.SetMaxMessageLength(5);
    log.AddMessage(0, mltWarning, "W", 7, nullptr, nullptr, "", "abcdefgh", "detail", false, NoDialog(), 0);
    TMessageLogHeader h;
    std::string msg, detail;
    ASSERT_TRUE(log.GetItemTexts(0, h, false, detail, msg));
    EXPECT_EQ(msg, "abcde");
    EXPECT_EQ(detail, "detail");
    EXPECT_EQ(h.Type, mltWarning);
    EXPECT_EQ(h.Code, 7);
    EXPECT_EQ(h.ShortCode, "W");
}

TEST(MessageLog, CutNeverSplitsACharacter)
{
    TMessageLog log;
    log.SetMaxMessageLength(4);
    log.AddMessage(0, mltError, "", 0, nullptr, nullptr, "", "ččč", "", false, NoDialog(), 0);
    TMessageLogHeader h;
    std::string msg, detail;
    ASSERT_TRUE(log.GetItemTexts(0, h, false, detail, msg));
    EXPECT_EQ(msg, "čč");
}

TEST(MessageLog, LengthChangeAfterFirstRecordIsIgnored)
{
    TMessageLog log;
    log.AddMessage(0, mltError, "", 0, nullptr, nullptr, "", "x", "", false, NoDialog(), 0);
    log.SetMaxMessageLength(3);
    EXPECT_EQ(log.MaxMessageLength(), 100);
    const std::string text(50, 'y');
    log.AddMessage(0, mltError, "", 0, nullptr, nullptr, "", text, "", false, NoDialog(), 0);
    TMessageLogHeader h;
    std::string msg, detail;
    ASSERT_TRUE(log.GetItemTexts(1, h, false, detail, msg));
    EXPECT_EQ(msg, text);
}

TEST(MessageLog, MarkupRemovedUnlessKept)
{
    TMessageLog log;
    log.AddMessage(2, mltInformation, "", 0, nullptr, nullptr, "", "a<B>b", "", false, NoDialog(), 0);
    TMessageLogHeader h;
    std::string msg, detail;
    log.GetItemTexts(0, h, false, detail, msg);
    EXPECT_EQ(msg, "ab");
    EXPECT_EQ(h.Level, 2);
    log.GetItemTexts(0, h, true, detail, msg);
    EXPECT_EQ(msg, "a<B>b");
}

TEST(MessageLog, ShownDialogMakesNoRecordAndRaisesWithIndex)
{
    TMessageLog log;
    log.SetExceptionsMask(MessageTypeBit(mltError));
    TDialogRec rec;
    rec.ShowDialog = true;
    rec.Buttons = KindBit(dbkOK);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TMessDlgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        shown = true;
        f->Buttons().at(0)->click();
    });
    try {
        log.ShowDialogMessage(mltError, 5, "", "Chyba tisku", "", rec);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionMessageLog& e) {
        EXPECT_EQ(e.RecordIndex, -1);
        EXPECT_EQ(e.Code, 5);
        EXPECT_STREQ(e.what(), "Chyba tisku");
    }
    EXPECT_TRUE(shown);
    EXPECT_FALSE(log.HasRecordList());
    TMessageLogHeader h;
    std::string msg, detail;
    EXPECT_FALSE(log.GetItemTexts(0, h, false, detail, msg));

    log.AddMessage(0, mltWarning, "", 0, nullptr, nullptr, "", "w", "", false, NoDialog(), 0);
    try {
        log.AddMessage(0, mltError, "", 9, nullptr, nullptr, "", "e", "", false, NoDialog(), 0);
        ADD_FAILURE() << "no exception";
    } catch (const ExceptionMessageLog& e) {
        EXPECT_EQ(e.RecordIndex, 1);
    }
}

TEST(MessageLog, ShownDialogAnswerIsRecorded)
{
    TMessageLog log;
    TDialogRec rec;
    rec.ShowDialog = true;
    rec.Buttons = KindBit(dbkYes) | KindBit(dbkNo);
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<TMessDlgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->Buttons().at(1)->click();
    });
    EXPECT_EQ(log.AddMessage(0, mltConfirmation, "", 0, nullptr, nullptr, "", "?", "", false, rec, 3), 7);
    TMessageLogHeader h;
    std::string msg, detail;
    ASSERT_TRUE(log.GetItemTexts(0, h, false, detail, msg));
    EXPECT_EQ(h.ModalResult, 7);
    EXPECT_EQ(h.AnswerClass, AnswerDecline);
    EXPECT_EQ(h.Extra, 3);
}

class DeviceValues : public TMessageValues {
public:
    std::int16_t Port = 0;
    std::string Name;
    long double Amount = 0;
    char Status = 0;
    std::int64_t Big = 0;
    std::vector<TMessageValueProp> Properties() override
    {
        return {Int16("Port", Port), ShortStr("Name", Name, 10), Float("Amount", Amount), Char("Status", Status),
                Int64("Big", Big)};
    }
};

class OuterValues : public TMessageValues {
public:
    std::int32_t Id = 0;
    DeviceValues Device;
    std::vector<TMessageValueProp> Properties() override { return {Int32("Id", Id), Object("Device", Device)}; }
};

TEST(MessageValues, SizesTextsAndRoundTrip)
{
    OuterValues v;
    EXPECT_EQ(v.RecordSize(), 4 + 2 + 11 + 10 + 1 + 8);
    v.Id = 42;
    v.Device.Port = 3;
    v.Device.Name = "Tiskarna FM4000";
    v.Device.Amount = 12.5L;
    v.Device.Status = 0x1B;
    v.Device.Big = -5;
    EXPECT_EQ(v.Names(), (std::vector<std::string>{"Id", "Port", "Name", "Amount", "Status", "Big"}));
    EXPECT_EQ(v.Texts(','), (std::vector<std::string>{"42", "3", "Tiskarna FM4000", "12,5000", "$1B", "-5"}));

    TMessageLog log;
    log.AddMessage(0, mltInformation, "", 0, &v, nullptr, "", "m", "", false, NoDialog(), 0);
    OuterValues back;
    ASSERT_TRUE(log.GetItemValues(0, &back, nullptr));
    EXPECT_EQ(back.Id, 42);
    EXPECT_EQ(back.Device.Name, "Tiskarna F");   // cut to the room of 10 characters
    EXPECT_EQ(back.Device.Amount, 12.5L);
    EXPECT_EQ(back.Device.Big, -5);
    back.Clear();
    EXPECT_EQ(back.Id, 0);
    EXPECT_TRUE(back.Device.Name.empty());
}

// Keeps records beyond the memory count in a map, as a file-backed list would.
class MapList : public TAbstractList {
public:
    using TAbstractList::TAbstractList;
    std::map<std::intptr_t, std::vector<std::uint8_t>> stored;

protected:
    std::intptr_t StoreRecord(const std::uint8_t* r) override
    {
        const std::intptr_t h = std::intptr_t(stored.size()) + 1;
        stored[h] = std::vector<std::uint8_t>(r, r + RecordSize());
        return h;
    }
    void LoadRecord(std::intptr_t h, std::uint8_t* buffer) override
    {
        std::copy(stored[h].begin(), stored[h].end(), buffer);
    }
};

TEST(MessageLog, ListClassEventMovesRecordsBeyondMemoryToStorage)
{
    TMessageLog log;
    MapList* list = nullptr;
    log.OnLogListTypeClass = [&](TMessageLog*, TAbstractListClass& cls, std::int32_t& memory) {
        memory = 1;
        cls = [&](std::uint16_t size, std::int32_t count) {
            auto l = std::make_unique<MapList>(size, count);
            list = l.get();
            return l;
        };
    };
    for (const char* m : {"one", "two", "three"})
        log.AddMessage(0, mltInformation, "", 0, nullptr, nullptr, "", m, "", false, NoDialog(), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->stored.size(), 2u);
    TMessageLogHeader h;
    std::string msg, detail;
    ASSERT_TRUE(log.GetItemTexts(2, h, false, detail, msg));
    EXPECT_EQ(msg, "three");
    ASSERT_TRUE(log.GetItemTexts(0, h, false, detail, msg));
    EXPECT_EQ(msg, "one");
}

TEST(MessageLog, RefusedLogFileNameIsCleared)
{
    TMessageLog log;
    std::string asked;
    log.OnLogFileExist = [&](TMessageLog*, const std::string& name, bool& rewrite) {
        asked = name;
        rewrite = false;
    };
    log.SetLogFileName("log.xml");
    EXPECT_EQ(asked, "log.xml");
    EXPECT_EQ(log.LogFileName(), "");
}

// ---- delimited lines ----

struct SplitCase {
    const char* line;
    std::vector<TDelimitedField> fields;
};

class SplitDelimitedTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDelimitedTest, Splits)
{
    std::vector<TDelimitedField> fields;
    SplitDelimited(GetParam().line, fields, ";");
    EXPECT_EQ(fields, GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitDelimitedTest,
    ::testing::Values(
        SplitCase{"a;b;c", {{"a", false}, {"b", false}, {"c", false}}},
        SplitCase{"  a ; b ", {{"a", false}, {"b", false}}},
        SplitCase{"\"x;y\";z", {{"x;y", true}, {"z", false}}},
        SplitCase{"\"say \"\"hi\"\"\"", {{"say \"hi\"", true}}},
        SplitCase{"a;", {{"a", false}, {"", false}}},
        SplitCase{"a;;b", {{"a", false}, {"", false}, {"b", false}}},
        SplitCase{"", {}}));

// ---- form placement ----

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SetFormCfgPath(dir_.filePath("FrmCFG.ini").toStdString());
    }
    void TearDown() override { SetFormCfgPath({}); }
    QString FileText()
    {
        QFile f(dir_.filePath("FrmCFG.ini"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir_;
};

TEST_F(PlacementTest, WriteAndReadBack)
{
    TFormCfgStore store;
    ASSERT_TRUE(FormCfgOpen(store));
    ASSERT_TRUE(FormCfgWritePlacement(*store, "FormMain", {10, 20, 300, 200}, true, 120));
    TFormPlacementRec rec;
    bool maximized = false, hasClient = false;
    int ppi = 0;
    ASSERT_TRUE(FormCfgReadPlacement(*store, "FormMain", rec, maximized, ppi, hasClient));
    EXPECT_EQ(rec.Left, 10);
    EXPECT_EQ(rec.Top, 20);
    EXPECT_EQ(rec.CAWidth, 300);
    EXPECT_EQ(rec.CAHeight, 200);
    EXPECT_TRUE(maximized);
    EXPECT_TRUE(hasClient);
    EXPECT_EQ(ppi, 120);
    FormCfgClose(store);
    EXPECT_TRUE(FileText().contains("Maximalizovano=Ano"));
}

TEST_F(PlacementTest, OldSizeKeysAreReadAndDroppedOnWrite)
{
    {
        const platform::TIniFile raw(dir_.filePath("FrmCFG.ini").toStdString(), LumoIniMaxBytes);
        ASSERT_TRUE(raw.WriteInteger("Dlg", "Left", 5));
        ASSERT_TRUE(raw.WriteInteger("Dlg", "Top", 6));
        ASSERT_TRUE(raw.WriteInteger("Dlg", "Width", 400));
        ASSERT_TRUE(raw.WriteInteger("Dlg", "Height", 300));
    }
    TFormCfgStore store;
    FormCfgOpen(store);
    TFormPlacementRec rec;
    bool maximized = true, hasClient = true;
    int ppi = 0;
    FormCfgReadPlacement(*store, "Dlg", rec, maximized, ppi, hasClient);
    EXPECT_FALSE(hasClient);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(rec.CAWidth, 400);
    EXPECT_EQ(rec.CAHeight, 300);
    EXPECT_EQ(ppi, 96);
    EXPECT_TRUE(FormCfgWritePlacement(*store, "Dlg", rec, false, 96));
    FormCfgClose(store);
    const QString text = FileText();
    EXPECT_FALSE(text.contains(QRegularExpression("^Width=", QRegularExpression::MultilineOption)));
    EXPECT_FALSE(text.contains(QRegularExpression("^Height=", QRegularExpression::MultilineOption)));
    EXPECT_TRUE(text.contains("CAWidth=400"));
    EXPECT_TRUE(text.contains("Maximalizovano=Ne"));
}

TEST_F(PlacementTest, BooleansAreWordsReadWithoutCase)
{
    TFormCfgStore store;
    FormCfgOpen(store);
    ASSERT_TRUE(FormCfgWriteString(*store, "S", "Flag", "ano"));
    bool v = false;
    FormCfgReadBool(*store, "S", "Flag", false, v);
    EXPECT_TRUE(v);
    ASSERT_TRUE(FormCfgWriteString(*store, "S", "Flag", "maybe"));
    FormCfgReadBool(*store, "S", "Flag", true, v);
    EXPECT_TRUE(v);
    FormCfgReadBool(*store, "S", "Missing", false, v);
    EXPECT_FALSE(v);
    EXPECT_TRUE(FormCfgWriteBool(*store, "S", "Flag", false));
    std::string text;
    FormCfgReadString(*store, "S", "Flag", "", text);
    EXPECT_EQ(text, "Ne");
    FormCfgClose(store);
}

// The places file made a link by a dotfile tool (relative, into the tool's
// folder): the places go into the file it leads to, every other byte kept,
// and the link stays. A file longer than any ini is not read: it is said
// when the file is opened, every place is its default, and no write
// replaces the file.
TEST_F(PlacementTest, ALinkStaysAndAFileTooLongIsNotRead)
{
    const std::string root = dir_.path().toStdString();
    std::filesystem::create_directories(root + "/dotfiles/lumo");
    const std::string kept = root + "/dotfiles/lumo/FrmCFG.ini";
    const std::string before = "; okná pokladne č. 2\n[CfgForm]\nLeft=5\nTop=6\n";
    {
        std::ofstream(kept, std::ios::binary) << before;
    }
    std::filesystem::create_symlink("dotfiles/lumo/FrmCFG.ini", root + "/FrmCFG.ini");
    TFormCfgStore store;
    ASSERT_TRUE(FormCfgOpen(store));
    TFormPlacementRec rec;
    bool maximized = false, hasClient = false;
    int ppi = 0;
    ASSERT_TRUE(FormCfgReadPlacement(*store, "CfgForm", rec, maximized, ppi, hasClient));
    EXPECT_EQ(rec.Left, 5);
    ASSERT_TRUE(FormCfgWriteInteger(*store, "CfgForm", "Left", 40));
    FormCfgClose(store);
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/FrmCFG.ini"));
    EXPECT_EQ(FileText().toStdString(), "; okná pokladne č. 2\n[CfgForm]\nLeft=40\nTop=6\n");

    // Several GiB, sparse, beginning as an ini.
    ASSERT_EQ(::truncate(kept.c_str(), off_t(4) << 30), 0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(FormCfgOpen(store));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(root + "/FrmCFG.ini: soubor je delší než jakýkoli soubor ini (4294967296 bajtů"),
              std::string::npos)
        << said;
    int left = 0;
    FormCfgReadInteger(*store, "CfgForm", "Left", 7, left);
    EXPECT_EQ(left, 7);
    EXPECT_FALSE(FormCfgWriteInteger(*store, "CfgForm", "Left", 50));
    FormCfgClose(store);
    EXPECT_EQ(std::filesystem::file_size(kept), std::uintmax_t(4) << 30);
    EXPECT_TRUE(std::filesystem::is_symlink(root + "/FrmCFG.ini"));
}

} // namespace
