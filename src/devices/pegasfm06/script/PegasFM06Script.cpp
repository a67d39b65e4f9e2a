/*
 * Builds the text of printer commands and judges the lines that come back. Each builder returns
 * one line made of a keyword, a colon and its parameters; descriptive texts pass through
 * EscapeText so that their commas and control characters cannot break the fields. ScriptText then
 * joins the lines into the file's content. On the way back, lines starting with ">" are answers
 * and the other non-empty ones are status lines, and SummarizeResult combines the first failed
 * status, the number of statuses and the error table into one message. The functions keep no
 * state, so the caller supplies the running line counter.
 */
#include "devices/pegasfm06/script/PegasFM06Script.h"

#include "deviceedge/AmountText.h"
#include "deviceedge/CodeTexts.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/FileExchange.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"
#include "platform/StringResources.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pegasfm06 {

namespace {

constexpr int DayClosingMissingId = 65251;
constexpr platform::ResString Texts[] = {
    {DayClosingMissingId, "Neprovedena denní závěrka."},
};

constexpr devcommon::TCodeText ErrorTexts[] = {
    {32, "nesprávny počet položiek v príkaze"},
    {33, "nesprávny počet znakov v niektorej položke príkazu"},
    {34, "neznáme platidlo"},
    {35, "cena Celkom je nesprávna, ak je zapnutý GP kontroly tejto hodnoty"},
    {36, "cena Celkom nie je v minimálnom platidle"},
    {37, "v položkách platby nie sú žiadne znaky"},
    {38, "v položke Ponúknuta suma , alebo Cena celkom je chyba"},
    {39, "v položke Kurz je chyba"},
    {40, "v položke Popis sú nepovolené znaky"},
    {42, "preplatenie platidlom nie je povolené"},
    {48, "odpojená tlačiaren /prerušený loop na doske FM/"},
    {49, "nesprávne heslo v príkaze vyžadujúce heslo"},
    {50, "odmietnutie opätovnej fiškalizácie /FM už je zfiškalizovaný/"},
    {51, "odmietnutie dalšieho otvorenia dna do 24:00h po vykonanej závierke"},
    {52, "neznámy, alebo nepovolený príkaz v danom stave FM"},
    {53, "neúspešná fiškalizácia, lebo FP je bud nevložená, alebo nie je čistá"},
    {64, "znak EOT v príkaze neprišiel do 3 sek. od začiatku prenosu /time over pri príjme príkazu z PC/, resp. "
         "chyba časového rámca , time over čakania na príkaz z PC pri blokových prenosoch"},
    {65, "chybné BCC v príkaze od PC"},
    {66, "nesprávny formát dátumu, času"},
    {67, "chyba číslovania riadkov v príkazoch"},
    {69, "chyba pretečenia buffera. PC posiela príkaz, ktorý obsahuje viac ako 320 bytov"},
    {70, "nastavovaný dátum do RTC je menší ako dátum poslednej DU z FP ak DU existuje a ak FM je zfiškalizovaný"},
    {80, "nevložená FP"},
    {81, "cudzia FP"},
    {82, "FP s dosiahnutými limitami"},
    {83, "čistá FP"},
    {84, "nezasunutá uSD karta"},
    {85, "cudzia uSD karta"},
    {86, "odpojený displej"},
    {87, "chybný zápis do uSD karty"},
    {88, "chybný zápis do FP"},
    {89, "SD karta je zapísaná do max. kapacity"},
    {96, "chyba parametra v príkaze"},
    {97, "odmietnutie príkazu otvorenia účtenky z dôvodu prechodu 24:00h bez závierky"},
    {98, "odmietnute iného príkazu ako potvrdenie o servisnej prehliadke a get variable"},
    {99, "odmietnute iného príkazu ako potvrdenie o zostatkoch DU vo FP a get variable"},
    {100, "odmietnutie príkazu zmeň heslo z dôvodu, že HW prepínač je v polohe nedovolujúcej menit heslo tzn. v "
          "tejto polohe platí default heslo."},
    {101, "Nepovolené použitie Z závierky. V danom dni je otvorená druhá smena"},
};

// A whole decimal integer with an optional sign.
bool ParseInt(const std::string& text, std::int32_t& value)
{
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A lone sign has no digits and is refused.
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v cannot overflow however long the text is. The bound is
        // one above the largest 32-bit value because -2147483648 is valid; the check after the
        // sign is applied then refuses the positive 2147483648.
        if (v > 2147483648LL)
            return false;
    }
    if (text[0] == '-')
        v = -v;
    if (v > 2147483647LL)
        return false;
    // Written only on success, so the caller's variable keeps its old content when the text is
    // refused.
    value = static_cast<std::int32_t>(v);
    return true;
}

// Shared by the sale, return and negative lines, which differ in the keyword and in whether the
// text was cut beforehand. With counter 12, text "Tea, green", price 25, level 2, quantity 2, unit
// price 12.5 and unit "ks", a sale reads itemSale:2,Tea\, green,25,B,2,12.5,ks.
std::string Item(const char* keyword, int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                 Currency quantity, Currency unitPrice, const std::string& unitName)
{
    return std::string(keyword) + ":" + std::to_string(LineNumberDigit(counter)) + "," + EscapeText(text) + "," +
           AmountText(price) + "," + VatLetter(vatLevel) + "," + AmountText(quantity) + "," + AmountText(unitPrice) +
           "," + EscapeText(unitName);
}

// The first 40 letters of an item text in the printer's code page.
std::string First40(const std::string& text, std::uint8_t codePage)
{
    return devcommon::FirstChars(text, 40, codePage);
}

// Pads with leading zeros to five characters and keeps a longer id whole: "42" becomes "00042" and
// "123456" stays as it is.
std::string FillId(const std::string& id)
{
    return id.size() >= 5 ? id : std::string(5 - id.size(), '0') + id;
}

// Separates two kinds of failure. A wrong field count or name returns false and leaves number
// alone, while an answer of the right shape whose second field is no integer throws. The name is
// compared after the leading ">" is gone, so ">x;5" matches the name "x" with two fields and gives
// 5.
bool ReadVariable(const std::string& name, const std::string& answer, std::size_t fields, std::int32_t& number)
{
    const auto parts = SplitAnswerFields(answer);
    if (parts.size() != fields || parts[0] != name)
        return false;
    if (!ParseInt(parts[1], number))
        throw platform::EConvertError(platform::FormatConvertMessage(platform::SInvalidInteger, parts[1]));
    return true;
}

}  // namespace

int LineNumberDigit(int counter)
{
    // The % operator keeps the sign of a negative counter, so a single step would give -3 for -3.
    // Adding 10 and reducing again gives 7, and a counter of 12 gives 2 either way.
    return ((counter % 10) + 10) % 10;
}

std::string EscapeText(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // Works byte by byte. In UTF-8 the bytes of a multi-byte letter are all 0x80 or above, so such
    // letters pass unchanged. The cast to unsigned matters for them: where char is signed they are
    // negative and would count as below 0x20.
    for (const char c : text) {
        // The backslash marks an escaped comma in the output, so a backslash already in the text
        // is blanked and cannot be mistaken for one: a\,b becomes "a \,b".
        if (c == ',')
            escaped += "\\,";
        else if (c == '~' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            escaped += ' ';
        else
            escaped += c;
    }
    return escaped;
}

std::string AmountText(Currency amount)
{
    return devstack::FormatGeneralAmount(amount, '.');
}

// Level 1 needs no case of its own, since the fallback "A" is also what the formula would give it.
// Level 0 and levels above 5 share that fallback, so the letter stays between A and E.
std::string VatLetter(std::uint8_t vatLevel)
{
    return vatLevel >= 2 && vatLevel <= 5 ? std::string(1, static_cast<char>('A' + vatLevel - 1)) : std::string("A");
}

int TenderNumber(int tenderId)
{
    return tenderId >= 1 && tenderId <= 15 ? tenderId : 16;
}

int IntervalDetailFlag(std::uint8_t reportType)
{
    return reportType == 1 ? 0 : 1;
}

std::string DateText(std::uint16_t dayNumber)
{
    return DayNumberToStrFmt(dayNumber, 0);
}

std::string GetVariableLine(const std::string& name)
{
    return "getVariable:" + name;
}

std::string ParagonBeginLine(int counter, int documentType, int graphicHeader)
{
    return "paragonBegin:" + std::to_string(LineNumberDigit(counter)) + "," + std::to_string(documentType) +
           ",0,0,0," + std::to_string(graphicHeader);
}

std::string ItemSaleLine(int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                         Currency quantity, Currency unitPrice, const std::string& unitName, std::uint8_t codePage)
{
    // The text is cut before Item escapes it, so the backslashes added for commas do not count
    // towards the 40 letters and an escape is not split in the middle.
    return Item("itemSale", counter, First40(text, codePage), price, vatLevel, quantity, unitPrice, unitName);
}

std::string ItemReturnLine(int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                           Currency quantity, Currency unitPrice, const std::string& unitName, std::uint8_t codePage)
{
    return Item("itemReturn", counter, First40(text, codePage), price, vatLevel, quantity, unitPrice, unitName);
}

std::string ItemNegativeLine(int counter, const std::string& text, Currency price, std::uint8_t vatLevel,
                             Currency quantity, Currency unitPrice, const std::string& unitName)
{
    // The text is escaped but not cut here, so its length is up to the caller.
    return Item("itemNegative", counter, text, price, vatLevel, quantity, unitPrice, unitName);
}

std::string ItemDiscountLine(int counter, const std::string& text, Currency amount, std::uint8_t vatLevel)
{
    return "itemDiscount:" + std::to_string(LineNumberDigit(counter)) + "," + EscapeText(text) + ",0," +
           AmountText(amount) + "," + VatLetter(vatLevel);
}

std::string PaymentLine(int counter, int tenderId, Currency total, Currency paid, const std::string& symbol)
{
    return "payment:" + std::to_string(LineNumberDigit(counter)) + "," + std::to_string(TenderNumber(tenderId)) + "," +
           AmountText(total) + "," + AmountText(paid) + ",0," + EscapeText(symbol);
}

std::string DepositeInDrawerLine(int counter, const std::string& text, int direction, Currency amount, int tenderId)
{
    return "depositeInDrawer:" + std::to_string(LineNumberDigit(counter)) + "," + EscapeText(text) + "," +
           std::to_string(direction) + "," + AmountText(amount) + "," + std::to_string(TenderNumber(tenderId));
}

std::string PrintAnnouncementLine(int counter, const std::string& text)
{
    return "printAnnouncement:" + std::to_string(LineNumberDigit(counter)) + "," + EscapeText(text);
}

std::string ParagonEndLine(int counter, int graphicFooter)
{
    return "paragonEnd:" + std::to_string(LineNumberDigit(counter)) + "," + std::to_string(graphicFooter);
}

std::string SetPrelineLine(const std::string& text)
{
    return "setPreline:" + EscapeText(text);
}

std::string SetPostlineLine(const std::string& text)
{
    return "setPostline:" + EscapeText(text);
}

std::string DrawerLine(int drawerIndex)
{
    // The sequence is written as it stands and must not go through EscapeText, which would turn
    // each "~" into a blank. Any index other than 1 selects the first sequence.
    return drawerIndex == 1 ? "setEscapeSequence:~1B~70~01~20~80" : "setEscapeSequence:~1B~70~00~20~80";
}

std::string ClearDisplayLine(int displayType)
{
    return "clearDisplay:" + std::to_string(displayType);
}

std::string PrintDisplayLine(int displayType, const std::string& text)
{
    // The double comma is an empty parameter. Without it the text would move one field to the
    // left.
    return "printDisplay:" + std::to_string(displayType) + ",," + EscapeText(text);
}

std::string PrintReportLine(const std::string& letter, int subType)
{
    return "printReport:" + letter + "," + std::to_string(subType);
}

std::string PrintIntervalFPDLine(int detailFlag, std::uint16_t first, std::uint16_t last)
{
    return "printIntervalFPD:" + std::to_string(detailFlag) + "," + DateText(first) + "," + DateText(last);
}

std::string PrintIntervalFPCLine(int detailFlag, std::int32_t first, std::int32_t last)
{
    return "printIntervalFPC:" + std::to_string(detailFlag) + "," + std::to_string(first) + "," + std::to_string(last);
}

std::string PrintJournalStructULine(const std::string& reportZId, const std::string& billId)
{
    // Both ids go out as one parameter with no separator, so the padding is what keeps them apart:
    // "12" and "7" give 0001200007.
    return "printJournalStructU:" + EscapeText(FillId(reportZId) + FillId(billId));
}

std::string PrintJournalStructZLine(const std::string& reportZId)
{
    const std::string id = EscapeText(reportZId);
    // One id fills both parameters, and unlike in PrintJournalStructULine it is not padded.
    return "printJournalStructZ:" + id + "," + id;
}

std::string RepeatParagonLine()
{
    return "repeatParagon:";
}

std::string DestroyParagonLine()
{
    return "destroyParagon:1,";
}

std::string ScriptText(const std::vector<std::string>& lines, bool lastLineEnded)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // Comparing i + 1 with the size avoids subtracting from an unsigned size. The lines "a"
        // and "b" get one CR LF between them, and a second one at the end only when lastLineEnded
        // is set. An empty list gives an empty text in both cases.
        if (i + 1 < lines.size() || lastLineEnded)
            text += "\r\n";
    }
    return text;
}

// A line starting "97/" gives 97. The -1 for an unreadable line is not 0, so FindFailedLine counts
// such a line as failed.
int ResultLineCode(const std::string& line)
{
    const auto slash = line.find('/');
    std::int32_t code = -1;
    if (slash == std::string::npos || !ParseInt(line.substr(0, slash), code))
        return -1;
    return code;
}

std::vector<std::string> SplitAnswerFields(const std::string& line)
{
    std::vector<std::string> fields;
    // The first character is dropped without a look at it, so the caller must pass an answer line
    // that still has its ">".
    const std::string rest = line.empty() ? std::string() : line.substr(1);
    std::size_t start = 0;
    for (;;) {
        const auto at = rest.find(';', start);
        if (at == std::string::npos) {
            // Keeps the result from ever being empty, which lets ReadVariable read its first
            // field. A lone ">" gives one empty field, while ">a;;b;" gives "a", an empty field
            // and "b".
            if (start < rest.size() || fields.empty())
                fields.push_back(rest.substr(start));
            break;
        }
        fields.push_back(rest.substr(start, at - start));
        start = at + 1;
    }
    return fields;
}

// An empty list returns false but leaves position at -1 and code at 0, which tells it apart from a
// failed command. Otherwise the search stops at the first bad status. The position counts from 0
// over all lines, answers and empty ones included.
bool FindFailedLine(const std::vector<std::string>& lines, int& position, int& code)
{
    position = -1;
    code = 0;
    if (lines.empty())
        return false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (line.empty() || line[0] == '>')
            continue;
        const int lineCode = ResultLineCode(line);
        if (lineCode != 0) {
            position = static_cast<int>(i);
            code = lineCode;
            return false;
        }
    }
    return true;
}

int StatusLineCount(const std::vector<std::string>& lines)
{
    int count = 0;
    for (const auto& line : lines)
        if (!line.empty() && line[0] != '>')
            ++count;
    return count;
}

TPegasFM06Summary SummarizeResult(const std::vector<std::string>& lines, int commands)
{
    int position = -1;
    int code = 0;
    TPegasFM06Summary summary;
    const bool good = FindFailedLine(lines, position, code);
    const int statuses = StatusLineCount(lines);
    const std::string count = std::to_string(lines.size());
    // A failed status takes precedence: missing statuses are reported only when those present are
    // all good. With commands 0 the condition cannot hold, so an unknown script length skips this
    // check.
    if (!lines.empty() && good && commands > statuses) {
        // PegasServer stopped before it ran every line of the script.
        summary.error = true;
        summary.deviceText = "Cmd(" + std::to_string(statuses + 1) + "/" + count + ")=-1 " + MissingStatusText();
        return summary;
    }
    summary.error = !good;
    // The position is shown counting from 1. The lines "0/a" and "97/b" give position 1 and code
    // 97, so the text starts with "Cmd(2/2)=97" and detailText is filled too. An empty list gives
    // "Cmd(0/0)=0" and counts as an error, while a good result keeps position -1 and shows a 0
    // before the slash.
    summary.deviceText =
        "Cmd(" + std::to_string(position + 1) + "/" + count + ")=" + std::to_string(code) + " " + PegasFM06ErrorText(code);
    summary.detailText = GetResultDetailText(code);
    return summary;
}

std::string GetResultDetailText(int code)
{
    return code == 97 ? platform::LoadResString(Texts, DayClosingMissingId) : std::string();
}

std::string PegasFM06ErrorText(int code)
{
    return devcommon::CodeText(ErrorTexts, code);
}

std::string MissingStatusText()
{
    return "bez odpovede tlačiarne";
}

bool FindVariableAnswer(const std::string& name, const std::vector<std::string>& lines, std::string& answer)
{
    // The whole line must match, so a request that came back with a code other than 0 is passed
    // over as if it were not there.
    const std::string status = "0/" + GetVariableLine(name);
    // Stops one line short of the end because the answer is the line after the status. A matching
    // status in the last place therefore counts as no answer, and answer stays untouched.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == status) {
            answer = lines[i + 1];
            return true;
        }
    return false;
}

bool ReadTwoFieldVariable(const std::string& name, const std::string& answer, std::int32_t& number)
{
    return ReadVariable(name, answer, 2, number);
}

bool ReadFiveFieldVariable(const std::string& name, const std::string& answer, std::int32_t& number)
{
    return ReadVariable(name, answer, 5, number);
}

std::string SerialNumberOfStatus(const std::vector<std::string>& lines)
{
    // Expects the status line first and its answer second. An answer ">A;B" gives "B", and one
    // with a single field gives an empty text.
    if (lines.size() < 2)
        return {};
    const auto fields = SplitAnswerFields(lines[1]);
    return fields.size() >= 2 ? fields[1] : std::string();
}

}  // namespace pegasfm06
