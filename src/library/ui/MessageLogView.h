#pragma once
// A window onto a running message log: every new record is written, with its
// formatting, into a rich-text pane and as a row into a grid of all its fields.
#include "library/ui/MessageLogCtrl.h"
#include "library/ui/MessageLogTypes.h"
#include "library/ui/MessageValues.h"
#include <QWidget>
#include <string>
#include <vector>

class QTableWidget;
class QTextEdit;

// One value of a record's value objects, ready for the grid.
struct TLogViewValue {
    std::string Name;
    std::string Text;
    bool Quoted = false;    // a text, written in double quotes in the row text
};

// What the view keeps of one record.
struct TLogViewEntry {
    TMessageLogHeader Header;
    std::string Msg;        // with its markup
    std::string Detail;
    std::vector<TLogViewValue> Values;   // of value object B, then of A
};

// The values of the two value objects (either may be null), day numbers as
// yyyy-mm-dd and times of day as hh:nn:ss.
std::vector<TLogViewValue> LogViewValues(TMessageValues* valuesB, TMessageValues* valuesA);
// Column names of the grid for records carrying values with these names.
std::vector<std::string> LogViewHeader(const std::vector<std::string>& valueNames);
// The cells of an entry's grid row, in the order of LogViewHeader.
std::vector<std::string> LogViewRowCells(const TLogViewEntry& entry);
// The row as one line: cells joined with ";", texts in double quotes (a quote
// inside doubled), line breaks turned into spaces.
std::string LogViewRowText(const TLogViewEntry& entry);
std::string LogViewHeaderText(const std::vector<std::string>& valueNames);

class TMessageLogView : public QWidget {
    Q_OBJECT
public:
    explicit TMessageLogView(QWidget* owner = nullptr);

    // Message types shown; bit n stands for type n. All types at first.
    TMessageTypeSet Filter() const { return filter_; }
    void SetFilter(TMessageTypeSet filter);

    // Called by a linked log for each record it makes; the value objects are
    // the ones the record was made from.
    void AddLogRecord(TMessageLog* log, int index, TMessageValues* valuesB, TMessageValues* valuesA);

    QTextEdit* RichText() const { return richText_; }
    QTableWidget* Grid() const { return grid_; }
    int EntryCount() const { return int(entries_.size()); }

private:
    void Rebuild();
    void ShowEntry(const TLogViewEntry& entry);
    void AppendRichText(const TLogViewEntry& entry);
    void AppendGridRow(const TLogViewEntry& entry);

    TMessageTypeSet filter_ = 0x0F;
    std::vector<TLogViewEntry> entries_;
    std::vector<std::string> header_;
    QTextEdit* richText_ = nullptr;
    QTableWidget* grid_ = nullptr;
};
