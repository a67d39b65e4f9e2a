#pragma once
// The command scripts that PegasServer runs against a PegasFM06 printer and
// the result files it answers with: the parameter formats, one builder per
// command line, the script writer, and the reading and judging of a result.
#include "platform/Currency.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pegasfm06 {

// --- parameter formats ---
// The counter's last decimal digit.
int LineNumberDigit(int counter);
// "," becomes "\,"; "~", "\", TAB, CR, LF and every other byte below 0x20 become a blank.
std::string EscapeText(const std::string& text);
// Shortest decimal text with "." (12.5, 100, 0.05, -3.2, 0); quantities too.
std::string AmountText(Currency amount);
// 2 "B" .. 5 "E", any other level "A".
std::string VatLetter(std::uint8_t vatLevel);
// 1..15 stay, the primary tender 0 and anything else is 16.
int TenderNumber(int tenderId);
// 0 for a detailed report (1), 1 for any other.
int IntervalDetailFlag(std::uint8_t reportType);
// ddmmyyyy.
std::string DateText(std::uint16_t dayNumber);

// --- a script being written: its lines and the running line counter ---
class TPegasFM06Script {
public:
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // The counter of the next numbered line; counts it.
    int Next() { return counter++; }

    std::vector<std::string> lines;
    int counter = 0;
};

// --- one builder per command (counter: the running line counter) ---
std::string GetVariableLine(const std::string& name);
std::string ParagonBeginLine(int counter, int documentType, int graphicHeader);
// The item text of a sale or return is cut to 40 letters of the printer's code page.
std::string ItemSaleLine(int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                         Currency quantity, Currency unitPrice, const std::string& unitName, std::uint8_t codePage);
std::string ItemReturnLine(int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                           Currency quantity, Currency unitPrice, const std::string& unitName, std::uint8_t codePage);
std::string ItemNegativeLine(int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                             Currency quantity, Currency unitPrice, const std::string& unitName);
std::string ItemDiscountLine(int counter, const std::string& text, Currency amount, std::uint8_t vatLevel);
std::string PaymentLine(int counter, int tenderId, Currency total, Currency paid, const std::string& symbol);
// direction 0 cash put in, 1 taken out.
std::string DepositeInDrawerLine(int counter, const std::string& text, int direction, Currency amount, int tenderId);
std::string PrintAnnouncementLine(int counter, const std::string& text);
std::string ParagonEndLine(int counter, int graphicFooter);
std::string SetPrelineLine(const std::string& text);
std::string SetPostlineLine(const std::string& text);
// Drawer 2 for index 1, drawer 1 otherwise.
std::string DrawerLine(int drawerIndex);
std::string ClearDisplayLine(int displayType);
std::string PrintDisplayLine(int displayType, const std::string& text);
std::string PrintReportLine(const std::string& letter, int subType);
std::string PrintIntervalFPDLine(int detailFlag, std::uint16_t first, std::uint16_t last);
std::string PrintIntervalFPCLine(int detailFlag, std::int32_t first, std::int32_t last);
std::string PrintJournalStructULine(const std::string& reportZId, const std::string& billId);
std::string PrintJournalStructZLine(const std::string& reportZId);
std::string RepeatParagonLine();
std::string DestroyParagonLine();

// The script's file text: lines joined by CR LF, the last one ended only when
// asked; devcommon::WriteRequestFile writes it.
std::string ScriptText(const std::vector<std::string>& lines, bool lastLineEnded);

// --- result files ---
// The code before the first "/"; -1 without "/" or when it is no integer.
int ResultLineCode(const std::string& line);
// ">" dropped, then cut at every ";"; a trailing ";" gives no empty field.
std::vector<std::string> SplitAnswerFields(const std::string& line);
// True when every status line has code 0 (empty lines and answers skipped).
bool FindFailedLine(const std::vector<std::string>& lines, int& position, int& code);
// Number of status lines (neither empty nor answers).
int StatusLineCount(const std::vector<std::string>& lines);

struct TPegasFM06Summary {
    bool error = true;
    std::string deviceText;  // "Cmd(%d/%d)=%d %s"
    std::string detailText;
};
// The judgement of a result; `commands` is the number of script lines (0
// when not known): fewer status lines than that is an error naming the
// first command without a status.
TPegasFM06Summary SummarizeResult(const std::vector<std::string>& lines, int commands);
// "Neprovedena denní závěrka." for 97, else empty.
std::string GetResultDetailText(int code);
// The printer's error texts; empty for any code it does not list.
std::string PegasFM06ErrorText(int code);
std::string MissingStatusText();

// The line after the first "0/getVariable:<name>" line.
bool FindVariableAnswer(const std::string& name, const std::vector<std::string>& lines, std::string& answer);
// Exactly two (five) fields, the first the name; the number is the second.
// A number field that is no integer raises the conversion error.
bool ReadTwoFieldVariable(const std::string& name, const std::string& answer, std::int32_t& number);
bool ReadFiveFieldVariable(const std::string& name, const std::string& answer, std::int32_t& number);
// The serial number of a status result (second line, second field); empty when there is none.
std::string SerialNumberOfStatus(const std::vector<std::string>& lines);

}  // namespace pegasfm06
