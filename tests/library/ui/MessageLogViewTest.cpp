#include "library/PREVDtTm.h"
#include "library/ui/CSVFormatCtrl.h"
#include "library/ui/MessageLogCtrl.h"
#include "library/ui/MessageLogView.h"

#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QDateTime>
#include <gtest/gtest.h>

namespace {

class SaleValues : public TMessageValues {
public:
    std::int32_t Day = 0;
    std::int32_t At = 0;
    std::string Terminal;
    std::int16_t Port = 0;
    std::vector<TMessageValueProp> Properties() override
    {
        return {LogDate("Day", Day), LogTime("At", At), ShortStr("Terminal", Terminal, 20), Int16("Port", Port)};
    }
};

class CardValues : public TMessageValues {
public:
    std::int64_t Card = 0;
    std::vector<TMessageValueProp> Properties() override { return {Int64("Card", Card)}; }
};

double Days(const QDateTime& t)
{
    return double(QDateTime(QDate(1899, 12, 30), QTime(0, 0)).msecsTo(t)) / 86400000.0;
}

const char* const FixedHeader = "ObjectRef;ObjectVar;ObjectID;TestMode;Status;ErrorCode;ResultCode;Date;Time;"
                                "Modul;ErrorAdress;HInstance;UnitName;FunctionName;RowNumber";

TEST(LogViewRow, HeaderPutsValueNamesBetweenFixedColumnsAndTexts)
{
    EXPECT_EQ(LogViewHeaderText({}), std::string(FixedHeader) + ";MsgText;DetMsgText");
    EXPECT_EQ(LogViewHeaderText({"Day", "Card"}), std::string(FixedHeader) + ";Day;Card;MsgText;DetMsgText");
}

TEST(LogViewRow, RecordWithValueObjects)
{
    SaleValues b;
    b.Day = EncodeDayNumber(14, 12, 2026);
    b.At = 3600 * 9 + 60 * 7 + 5;
    b.Terminal = "POS \"A\"";
    b.Port = 3;
    CardValues a;
    a.Card = 9876543210LL;

    TLogViewEntry e;
    e.Header.ShortCode = "E1";
    e.Header.Code = -17;
    e.Header.ModalResult = 6;
    e.Header.Time = Days(QDateTime(QDate(2026, 12, 14), QTime(10, 5, 9)));
    e.Msg = "Karta <B>odmítnuta";
    e.Detail = "řádek 1\r\nřádek 2";
    e.Values = LogViewValues(&b, &a);

    const std::string row = LogViewRowText(e);
    EXPECT_EQ(row, ";;;;\"E1\";-17;6;2026-12-14;10:05:09;;;;;;;"
                   "2026-12-14;09:07:05;\"POS \"\"A\"\"\";3;9876543210;"
                   "\"Karta odmítnuta\";\"řádek 1 řádek 2\"");

    // The line reads back field by field, one per column of the header.
    std::vector<std::string> names;
    for (const TLogViewValue& v : e.Values)
        names.push_back(v.Name);
    std::vector<TDelimitedField> fields;
    SplitDelimited(row, fields, ";");
    ASSERT_EQ(fields.size(), LogViewHeader(names).size());
    EXPECT_EQ(fields[17].Text, "POS \"A\"");
    EXPECT_TRUE(fields[17].Quoted);
}

TEST(LogViewRow, TextsBecomeOneQuotedLine)
{
    struct Case {
        std::string detail;
        std::string cell;
    } cases[] = {
        {"a\r\nb", "\"a b\""},
        {"a\nb\rc", "\"a b c\""},
        {"\r\n\r\n", "\"  \""},
        {"", "\"\""},
        {"řekl \"ne\"", "\"řekl \"\"ne\"\"\""},
    };
    for (const Case& c : cases) {
        TLogViewEntry e;
        e.Msg = "m";
        e.Detail = c.detail;
        const std::string row = LogViewRowText(e);
        const std::string tail = ";\"m\";" + c.cell;
        ASSERT_GE(row.size(), tail.size()) << c.detail;
        EXPECT_EQ(row.substr(row.size() - tail.size()), tail) << c.detail;
        EXPECT_EQ(row.find('\n'), std::string::npos);
        EXPECT_EQ(row.find('\r'), std::string::npos);
    }
}

TDialogRec NoDialog()
{
    return TDialogRec{};
}

std::vector<std::string> GridColumn(QTableWidget* grid, int column)
{
    std::vector<std::string> out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out.push_back(grid->item(r, column) ? grid->item(r, column)->text().toStdString() : std::string());
    return out;
}

TEST(MessageLogView, LinkedLogFillsRichTextAndGrid)
{
    TMessageLogView view;
    TMessageLog log;
    log.SetLogView(&view);
    EXPECT_EQ(log.LogView(), &view);
    CardValues a;
    a.Card = 42;
    log.AddMessage(0, mltInformation, "", 0, nullptr, &a, "", "Start", "", false, NoDialog(), 0);
    log.AddMessage(2, mltError, "", 5, nullptr, &a, "", "Stav <B>chyba", "", false, NoDialog(), 0);
    // Messages only shown, never recorded, do not reach the view.
    log.ShowDialogMessage(mltWarning, 0, "", "jen dialog", "", NoDialog());

    EXPECT_EQ(view.RichText()->toPlainText(), QStringLiteral("Start\n    Stav chyba"));
    QTableWidget* grid = view.Grid();
    ASSERT_EQ(grid->columnCount(), 18);
    EXPECT_EQ(grid->horizontalHeaderItem(15)->text(), QStringLiteral("Card"));
    EXPECT_EQ(grid->horizontalHeaderItem(16)->text(), QStringLiteral("MsgText"));
    EXPECT_EQ(GridColumn(grid, 16), (std::vector<std::string>{"Start", "Stav chyba"}));
    EXPECT_EQ(GridColumn(grid, 15), (std::vector<std::string>{"42", "42"}));

    // The marked-up part is bold on the pane's own font, the rest is not.
    const QFont base = view.RichText()->document()->defaultFont();
    const QTextBlock block = view.RichText()->document()->lastBlock();
    bool sawBold = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const bool bold = f.charFormat().font().bold();
        if (f.text().contains(QStringLiteral("chyba"))) {
            EXPECT_TRUE(bold);
            EXPECT_EQ(f.charFormat().font().family(), base.family());
            sawBold = true;
        } else {
            EXPECT_FALSE(bold) << f.text().toStdString();
        }
    }
    EXPECT_TRUE(sawBold);
}

TEST(MessageLogView, FilterShowsOnlyChosenTypes)
{
    TMessageLogView view;
    TMessageLog log;
    log.SetLogView(&view);
    const struct {
        TMessageType type;
        const char* msg;
    } messages[] = {{mltError, "e"}, {mltWarning, "w"}, {mltInformation, "i"}, {mltConfirmation, "c"}};
    view.SetFilter(MessageTypeBit(mltError) | MessageTypeBit(mltInformation));
    for (const auto& m : messages)
        log.AddMessage(0, m.type, "", 0, nullptr, nullptr, "", m.msg, "", false, NoDialog(), 0);
    EXPECT_EQ(view.RichText()->toPlainText(), QStringLiteral("e\ni"));
    EXPECT_EQ(GridColumn(view.Grid(), 15), (std::vector<std::string>{"e", "i"}));

    // Turning a filter on later shows the records received meanwhile, in order.
    view.SetFilter(0x0F);
    EXPECT_EQ(view.RichText()->toPlainText(), QStringLiteral("e\nw\ni\nc"));
    EXPECT_EQ(GridColumn(view.Grid(), 15), (std::vector<std::string>{"e", "w", "i", "c"}));
    view.SetFilter(0);
    EXPECT_TRUE(view.RichText()->toPlainText().isEmpty());
    EXPECT_EQ(view.Grid()->rowCount(), 0);
}

TEST(MessageLogView, DestroyedViewIsUnlinked)
{
    TMessageLog log;
    auto* view = new TMessageLogView;
    log.SetLogView(view);
    log.AddMessage(0, mltError, "", 0, nullptr, nullptr, "", "a", "", false, NoDialog(), 0);
    EXPECT_EQ(view->EntryCount(), 1);
    delete view;
    EXPECT_EQ(log.LogView(), nullptr);
    // Recording goes on without the view.
    log.AddMessage(0, mltError, "", 0, nullptr, nullptr, "", "b", "", false, NoDialog(), 0);
    EXPECT_EQ(log.RecordCount(), 2);
}

} // namespace
