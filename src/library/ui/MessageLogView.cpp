/*
 * Keeps a copy of each log record it is given and shows it both as formatted text and as a grid
 * row. AddLogRecord fetches the texts, turns the value objects into texts, sets up the columns on
 * the first record and stores the entry. ShowEntry then applies the type filter and writes to both
 * panes. Because the entries are kept, a new filter can rebuild both panes without the log. The
 * free functions build the header and row cells, and join them with semicolons for use as text
 * lines.
 */
#include "library/ui/MessageLogView.h"

#include "library/PREVDtTm.h"
#include "library/ui/LabelLinkCtrl.h"
#include <QDateTime>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Columns every row has, before the values of the record's value objects.
const char* const LeadingColumns[] = {"ObjectRef", "ObjectVar", "ObjectID", "TestMode", "Status",
                                      "ErrorCode", "ResultCode", "Date", "Time", "Modul", "ErrorAdress",
                                      "HInstance", "UnitName", "FunctionName", "RowNumber"};
constexpr int LeadingCount = int(sizeof LeadingColumns / sizeof LeadingColumns[0]);
// These positions index LeadingColumns; inserting or moving a name there means changing them too.
constexpr int StatusColumn = 4;
constexpr int ErrorCodeColumn = 5;
constexpr int ResultCodeColumn = 6;
constexpr int DateColumn = 7;
constexpr int TimeColumn = 8;

std::string OneLine(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A CR LF pair counts as one break, so "a", CR, LF, "b" becomes "a b" with a single space.
        if (s[i] == '\r') {
            out += ' ';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (s[i] == '\n') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string Quote(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        out += c;
        // The quote was already copied, so this second one doubles it: a"b becomes "a""b".
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::string PlainMessage(const std::string& msg)
{
    std::string plain;
    ParseMessageMarkup(msg, plain, nullptr, nullptr);
    return plain;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            line += ';';
        line += parts[i];
    }
    return line;
}

QDateTime FromDays(double days)
{
    // Day 0 is 30 December 1899 and the fraction is the time of day, so 1.5 gives noon on 31
    // December 1899. Rounding to whole milliseconds keeps a tiny floating-point shortfall from
    // showing the previous second.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.addMSecs(std::llround(days * 86400000.0));
}

// Which cells of a row are texts (quoted in the row text).
std::vector<bool> QuotedCells(const TLogViewEntry& entry)
{
    // The flags must follow the cell order of LogViewRowCells: leading cells, values, message,
    // detail. LogViewRowText reads both lists with the same index.
    std::vector<bool> quoted(std::size_t(LeadingCount), false);
    quoted[StatusColumn] = true;
    for (const TLogViewValue& v : entry.Values)
        quoted.push_back(v.Quoted);
    quoted.push_back(true);
    quoted.push_back(true);
    return quoted;
}

} // namespace

std::vector<TLogViewValue> LogViewValues(TMessageValues* valuesB, TMessageValues* valuesA)
{
    std::vector<TLogViewValue> values;
    for (TMessageValues* v : {valuesB, valuesA}) {
        if (!v)
            continue;
        for (const TMessageValueField& f : v->Fields('.')) {
            TLogViewValue out{f.Name, f.Text, f.Kind == TValueKind::ShortString};
            if (f.Kind == TValueKind::Integer && f.Meaning != TIntegerMeaning::Plain) {
                // The text of an integer field is plain decimal, written by TMessageValues::Texts,
                // so it can be read back as a number here.
                const long long n = std::stoll(f.Text);
                if (f.Meaning == TIntegerMeaning::LogDate)
                    out.Text = DayNumberToStrFmt(TDayNumber(n), 8);
                else
                    out.Text = TimeValueToStr(TTimeValue(n), tuSeconds, false);
            }
            values.push_back(std::move(out));
        }
    }
    return values;
}

std::vector<std::string> LogViewHeader(const std::vector<std::string>& valueNames)
{
    // Value columns sit between the fixed columns and the two message texts, the same order in
    // which LogViewRowCells adds its cells.
    std::vector<std::string> header(LeadingColumns, LeadingColumns + LeadingCount);
    header.insert(header.end(), valueNames.begin(), valueNames.end());
    header.emplace_back("MsgText");
    header.emplace_back("DetMsgText");
    return header;
}

std::string LogViewHeaderText(const std::vector<std::string>& valueNames)
{
    return Join(LogViewHeader(valueNames));
}

std::vector<std::string> LogViewRowCells(const TLogViewEntry& entry)
{
    std::vector<std::string> cells(static_cast<std::size_t>(LeadingCount));
    // The record carries no object, unit or address of its own; those cells stay empty.
    cells[StatusColumn] = entry.Header.ShortCode;
    cells[ErrorCodeColumn] = std::to_string(entry.Header.Code);
    cells[ResultCodeColumn] = std::to_string(entry.Header.ModalResult);
    const QDateTime when = FromDays(entry.Header.Time);
    cells[DateColumn] = when.date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    cells[TimeColumn] = when.time().toString(QStringLiteral("hh:mm:ss")).toStdString();
    for (const TLogViewValue& v : entry.Values)
        cells.push_back(OneLine(v.Text));
    // Markup is removed before line breaks are replaced, so the grid shows only the readable
    // message.
    cells.push_back(OneLine(PlainMessage(entry.Msg)));
    cells.push_back(OneLine(entry.Detail));
    return cells;
}

std::string LogViewRowText(const TLogViewEntry& entry)
{
    std::vector<std::string> cells = LogViewRowCells(entry);
    const std::vector<bool> quoted = QuotedCells(entry);
    // Quoting comes after the cells are made one-line, and it touches only text cells; numbers,
    // dates and times stay bare.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (quoted[i])
            cells[i] = Quote(cells[i]);
    return Join(cells);
}

TMessageLogView::TMessageLogView(QWidget* owner) : QWidget(owner)
{
    richText_ = new QTextEdit;
    richText_->setReadOnly(true);
    richText_->setLineWrapMode(QTextEdit::NoWrap);
    grid_ = new QTableWidget;
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    // The splitter becomes the parent of both panes and the layout puts the splitter under this
    // widget, so Qt deletes them all and the member pointers need no delete.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(richText_);
    splitter->addWidget(grid_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

void TMessageLogView::SetFilter(TMessageTypeSet filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    Rebuild();
}

void TMessageLogView::AddLogRecord(TMessageLog* log, int index, TMessageValues* valuesB, TMessageValues* valuesA)
{
    TLogViewEntry entry;
    if (!log || !log->GetItemTexts(index, entry.Header, true, entry.Detail, entry.Msg))
        return;
    entry.Values = LogViewValues(valuesB, valuesA);
    // The first record fixes the columns for the life of the view. Later records are not compared
    // with them, so records of one view should carry the same value objects.
    if (header_.empty()) {
        std::vector<std::string> names;
        for (const TLogViewValue& v : entry.Values)
            names.push_back(v.Name);
        header_ = LogViewHeader(names);
        grid_->setColumnCount(int(header_.size()));
        QStringList labels;
        for (const std::string& h : header_)
            labels << QString::fromStdString(h);
        grid_->setHorizontalHeaderLabels(labels);
    }
    // The entry is stored even when the filter hides it, so that Rebuild can show it later. It has
    // been moved from at this point, hence the use of entries_.back() below.
    entries_.push_back(std::move(entry));
    ShowEntry(entries_.back());
}

void TMessageLogView::Rebuild()
{
    richText_->clear();
    // Removing the rows leaves the column count and header labels in place.
    grid_->setRowCount(0);
    for (const TLogViewEntry& e : entries_)
        ShowEntry(e);
}

void TMessageLogView::ShowEntry(const TLogViewEntry& entry)
{
    // A filter of 5 (bits 0 and 2) shows errors and information, and skips warnings and
    // confirmations in both panes.
    if (!(filter_ & MessageTypeBit(entry.Header.Type)))
        return;
    AppendRichText(entry);
    AppendGridRow(entry);
}

void TMessageLogView::AppendRichText(const TLogViewEntry& entry)
{
    // The pane's default font and text colour are the starting point for the markup and also
    // format the text before the first run.
    const TUiFont base{richText_->document()->defaultFont(), richText_->palette().color(QPalette::Text)};
    std::string plain;
    std::vector<TMarkupRun> runs;
    ParseMessageMarkup(entry.Msg, plain, &runs, &base);

    auto format = [](const TUiFont& f) {
        QTextCharFormat fmt;
        fmt.setFont(f.Font);
        fmt.setForeground(f.Color);
        return fmt;
    };
    QTextCursor cursor(richText_->document());
    cursor.movePosition(QTextCursor::End);
    // A new block is started only when there is text already; otherwise the first record would
    // have an empty line above it.
    if (!richText_->document()->isEmpty())
        cursor.insertBlock();
    // Two spaces per level: level 3 gives six. A negative level gives none instead of a huge size.
    const std::string indent(std::size_t(std::max(0, entry.Header.Level)) * 2, ' ');
    cursor.insertText(QString::fromStdString(indent), format(base));
    // Runs give 1-based byte positions in the plain text; each holds the whole font from there on.
    std::size_t from = 0;
    TUiFont current = base;
    for (const TMarkupRun& run : runs) {
        // The position is clamped to the text, then the stretch before it is written in the font
        // that held so far. For "Hello world" with a run at 7, at is 6: "Hello " keeps the base
        // font and "world" gets the run's. Cutting is done on the byte string, before conversion
        // to QString, because a non-ASCII character takes several bytes but fewer QString units.
        const std::size_t at = std::min(plain.size(), std::size_t(std::max(1, run.Position) - 1));
        if (at > from)
            cursor.insertText(QString::fromStdString(plain.substr(from, at - from)), format(current));
        // Never going back prevents text from being written twice when runs are out of order. Of
        // several runs at one position the last font wins.
        from = std::max(from, at);
        current = run.Font;
    }
    // Writes the rest after the last run, or the whole message when there are no runs.
    if (from < plain.size())
        cursor.insertText(QString::fromStdString(plain.substr(from)), format(current));
}

void TMessageLogView::AppendGridRow(const TLogViewEntry& entry)
{
    const std::vector<std::string> cells = LogViewRowCells(entry);
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    // Cells beyond the columns set up by the first record are left out. The grid takes ownership
    // of each item.
    for (int c = 0; c < int(cells.size()) && c < grid_->columnCount(); ++c)
        grid_->setItem(row, c, new QTableWidgetItem(QString::fromStdString(cells[std::size_t(c)])));
}
