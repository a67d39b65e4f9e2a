/*
 * Turns command fields into the hexadecimal request text for FPConnector and turns its answer file
 * into a verdict. On the way out, CommandLine frames the fields and RequestFileText puts the
 * status query behind each line. On the way back, ReadAnswerFile splits the file and picks out the
 * id and the result code; EvaluateAnswer then judges the lines through CheckAnswerLine or
 * CheckAnswer and builds the message from the text tables. Nothing is kept between calls, so the
 * caller carries the request id and the number of commands written over to the judgement.
 */
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"

#include "deviceedge/CodeTexts.h"
#include "deviceedge/FileExchange.h"
#include "platform/StringResources.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace fpt88 {

namespace {

constexpr int DayClosingMissingId = 65251;
constexpr platform::ResString Texts[] = {
    {DayClosingMissingId, "Neprovedena denní závěrka."},
};

using devcommon::TCodeText;

constexpr TCodeText ConnectorResults[] = {
    {0, "ok. (korektní provedení)"},
    {1, "chyba načítaní souboru s požadavkem"},
    {2, "v souboru s požadavkem je neproveditelný požadavek"},
    {3, "chyba ve struktuře (např. chybí identifikátor)"},
    {4, "požadavek byl již obsloužen"},
    {20, "chyba registr. pokladny (např. status timeout)"},
    {30, "chyba EJ (např. neexistující COM port)"},
    {99, "interní chyba aplikace"},
};

constexpr TCodeText PrinterErrors[] = {
    {0, "no error (OK)"},
    {18, "CMOS RAM failure"},
    {20, "battery discharged"},
    {21, "battery backed RAM memory checksum error"},
    {22, "real time clock failure"},
    {24, "service switch in active position"},
    {33, "not original fiscal memory, or memory disconnected or memory damaged"},
    {34, "attempt of storing byte in the fiscal memory failed"},
    {37, "check sum error while storing data in the fiscal memory"},
    {38, "fiscal memory is full"},
    {39, "wrong fiscal memory address"},
    {42, "data block not written down into the fiscal memory"},
    {49, "exceeded time of waiting for response to the printing mechanism status enquiry"},
    {66, "no communication with customer display"},
    {82, "this command cannot be executed at the moment, algorithm of fiscal printer does not admit this command, "
         "considering that the sequence of commands is incorrect"},
    {87, "wrong format of the command or wrong format of the command parameters"},
    {89, "fiscal memory is not formatted"},
    {90, "unknown command"},
    {97, "error occurred during setting the fiscal module clock date / time, so time or date was not changed. The "
         "cause of the error could be: wrong format of data, or data out of allowed range"},
    {113, "accumulator overflow"},
    {114, "sale transaction value out of supported range"},
    {115, "incorrect VAT category code"},
    {116, "quantity * price <> amount"},
    {118, "receipt total rounding error"},
    {121, "wrong proportions of discount amount"},
    {123, "not defined payment type"},
    {129, "receipt total calculated by the fiscal module and receipt total from the application program do not match"},
    {130, "bad item name"},
    {131, "too many item sale lines"},
    {160, "closing fiscal day and/or transferring EJ data is requested"},
    {162, "Corrupt EJ data set"},
    {240, "shell error"},
    {241, "low level error"},
    {242, "unable to run task"},
};

// Codes the printer reserves without a description.
constexpr int NotAvailable[] = {17, 19, 23, 40, 41, 43, 44, 51, 92, 117, 119, 120, 122, 145, 146, 147, 161, 176, 177,
                                178, 179};

// Takes either case. The -1 lets CheckAnswerLine drop a garbled status instead of working out a
// wrong code.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A whole decimal integer (optional sign); false for anything else.
bool ParseInt(const std::string& text, int& value)
{
    if (text.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        // Checked after every digit, so v cannot overflow however long the text is. 2147483648
        // itself passes here because -2147483648 is a valid int; the check after the sign is
        // applied refuses the positive one.
        if (v > 2147483648LL)
            return false;
    }
    v = negative ? -v : v;
    if (v > 2147483647LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

// "RqIdCheck=%s; FPCRes=%s; Cmd(%d/%d)=%s"
std::string DeviceMessage(const std::string& a, const std::string& b, int c, int d, const std::string& e)
{
    return "RqIdCheck=" + a + "; FPCRes=" + b + "; Cmd(" + std::to_string(c) + "/" + std::to_string(d) + ")=" + e;
}

}  // namespace

std::string ByteToHex(std::uint8_t value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    return {Digits[value >> 4], Digits[value & 0x0F]};
}

std::string TextToHex(const std::string& text)
{
    std::string hex;
    hex.reserve(text.size() * 2);
    for (const char c : text)
        hex += ByteToHex(static_cast<std::uint8_t>(c));
    return hex;
}

std::string WithoutControlBytes(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative, and
    // accented letters would be dropped along with the control bytes.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20)
            kept += c;
    return kept;
}

// Only the letters are converted here. Letters "A" with the field "31" give "1BB0" "41" "31"
// "1BB3"; a field passed as plain text would go out unconverted.
std::string CommandLine(const std::string& letters, const std::string& firstHex)
{
    return CommandStart + TextToHex(letters) + firstHex + CommandEnd;
}

std::string CommandLine(const std::string& letters, const std::string& firstHex, const std::string& secondHex)
{
    return CommandStart + TextToHex(letters) + firstHex + SecondField + secondHex + CommandEnd;
}

std::string CommandLine(const std::string& letters, const std::string& firstHex, const std::string& secondHex,
                        const std::string& thirdHex)
{
    return CommandStart + TextToHex(letters) + firstHex + SecondField + secondHex + ThirdField + thirdHex + CommandEnd;
}

// Two commands make five lines: the id and two pairs. CheckAnswerLine counts on this pairing when
// it looks for an answer and its status side by side.
std::string RequestFileText(const std::string& requestId, const std::vector<std::string>& commands)
{
    std::string text = requestId + "\r\n";
    for (const auto& command : commands)
        text += command + "\r\n" + StatusQueryLine + "\r\n";
    return text;
}

std::vector<std::string> SplitAnswerText(const std::string& bytes)
{
    std::string_view text(bytes);
    // Cut before splitting, so nothing behind the end mark can add lines and be counted as
    // answered commands.
    const auto end = text.find_first_of(std::string_view("\r\x1A", 2));
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
        lines.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    // A closing LF adds no empty line: "a\nb\n" and "a\nb" both give two lines, while "a\n\nb"
    // gives three. CommandsCovered works from this count, so an extra line could pass for an
    // answer.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

bool ReadAnswerFile(const std::string& fileName, std::string& echoedId, std::vector<std::string>& lines,
                    int& connectorResult, std::string* read)
{
    // Cleared before the read, so a failure leaves no id, code or lines from an earlier call
    // behind.
    echoedId.clear();
    connectorResult = -1;
    lines.clear();
    // FPConnector's file, never a link planted in its place.
    std::string bytes;
    if (!devcommon::ReadVendorFile(fileName, bytes))
        return false;
    lines = SplitAnswerText(bytes);
    // A shorter answer leaves the id empty and the code at -1, which EvaluateAnswer judges as an
    // error.
    if (lines.size() >= 3) {
        echoedId = lines[0];
        if (!ParseInt(lines[2], connectorResult))
            connectorResult = -1;
    }
    // The lines hold their own copies of the text, so the bytes can be moved out without touching
    // them.
    if (read)
        *read = std::move(bytes);
    return true;
}

// Four or five lines cover one command, six cover two: a command counts as soon as its answer line
// is there, even without the status line behind it.
int CommandsCovered(int lineCount)
{
    return lineCount < 4 ? 0 : (lineCount - 4) / 2 + 1;
}

bool CheckAnswerLine(const std::vector<std::string>& lines, int command, int& printerError, int& commands)
{
    const int count = static_cast<int>(lines.size());
    commands = CommandsCovered(count);
    printerError = -1;
    const int answerAt = 3 + 2 * command;
    if (command < 0 || answerAt >= count)
        return false;
    const std::string& answer = lines[static_cast<std::size_t>(answerAt)];
    // "1B" on its own is bad, since it must be longer than two characters; rfind from position 0
    // tests the start of the line only.
    const bool good = (answer.size() == 2 && answer == AckAnswer) || (answer.size() > 2 && answer.rfind("1B", 0) == 0);
    if (good)
        return true;
    const int statusAt = answerAt + 1;
    if (statusAt < count) {
        const std::string& status = lines[static_cast<std::size_t>(statusAt)];
        // The code is the byte in characters 11 and 12: "A0" gives 10 * 16 + 0 = 160. A shorter
        // line or a character that is no hexadecimal digit leaves -1.
        if (status.size() >= 12) {
            const int high = HexDigit(status[10]);
            const int low = HexDigit(status[11]);
            if (high >= 0 && low >= 0)
                printerError = high * 16 + low;
        }
    }
    return false;
}

// Stops at the first bad answer, so the printer error belongs to the command in failed. An answer
// too short to cover a command passes with commands at 0; EvaluateAnswer catches that by comparing
// with the number written.
bool CheckAnswer(const std::vector<std::string>& lines, int& failed, int& printerError, int& commands)
{
    failed = -1;
    printerError = -1;
    commands = CommandsCovered(static_cast<int>(lines.size()));
    if (lines.size() > 3 && commands > 0) {
        for (int k = 0; k < commands; ++k) {
            int covered = 0;
            if (!CheckAnswerLine(lines, k, printerError, covered)) {
                failed = k + 1;
                return false;
            }
        }
    }
    return true;
}

TFPT88Judgement EvaluateAnswer(const std::string& requestId, const std::string& echoedId,
                               const std::vector<std::string>& lines, int connectorResult, int command, int written)
{
    const bool idOk = echoedId == requestId;
    int failed = -1;
    int printerError = -1;
    // Counted up front because CheckAnswerLine, which also sets it, is skipped when the deciding
    // answer is missing.
    int commands = CommandsCovered(static_cast<int>(lines.size()));
    bool good = true;
    bool missing = false;
    bool decidingMissing = false;
    // With a deciding command, a bad answer to another command does not count, though the number
    // of commands covered is still checked below.
    if (command >= 0) {
        decidingMissing = 3 + 2 * command >= static_cast<int>(lines.size());
        if (!decidingMissing && !CheckAnswerLine(lines, command, printerError, commands)) {
            good = false;
            failed = command + 1;
        }
    } else {
        good = CheckAnswer(lines, failed, printerError, commands);
    }
    // A bad answer already found takes precedence. With three commands written and six lines of
    // good answers, two are covered, so failed becomes 3 and the message ends in "Cmd(3/2)=" and
    // the missing-answer text. With written at 0 the count check cannot trigger.
    if (good && (decidingMissing || written > commands)) {
        // FPConnector stopped before it answered every command line.
        good = false;
        failed = commands + 1;
        missing = true;
    }
    TFPT88Judgement judgement;
    // A code without a text of its own is shown as its number.
    std::string commandText = missing ? MissingAnswerText() : FPT88PrinterErrorText(printerError);
    // Code 50 is in no table and shows as "50".
    if (!missing && commandText.empty() && printerError >= 0)
        commandText = std::to_string(printerError);
    std::string connectorText = FPT88ConnectorResultText(connectorResult);
    // -1 means no readable result code and stays an empty text.
    if (connectorText.empty() && connectorResult != -1)
        connectorText = std::to_string(connectorResult);
    // When no command failed, the first number stays -1, as in "Cmd(-1/2)=".
    judgement.deviceMessage = DeviceMessage(idOk ? "OK" : "NOK", connectorText, failed, commands, commandText);
    // All three must hold: result code 0, the request's own id echoed, and good answers. A good
    // answer to another request is therefore still an error.
    judgement.error = !(connectorResult == 0 && idOk && good);
    judgement.detailMessage = PrinterErrorDetail(printerError);
    return judgement;
}

std::string FPT88ConnectorResultText(int code)
{
    return devcommon::CodeText(ConnectorResults, code);
}

// The table is asked first, then the range 225 to 236, then the list: 18 has its own text, 230
// gives "N/A", and 50 gives an empty text, which EvaluateAnswer replaces by the number.
std::string FPT88PrinterErrorText(int code)
{
    if (code < 0 || code > 242)
        return {};
    const std::string text = devcommon::CodeText(PrinterErrors, code);
    if (!text.empty())
        return text;
    if (code >= 225 && code <= 236)
        return "N/A";
    for (const int na : NotAvailable)
        if (na == code)
            return "N/A";
    return {};
}

std::string PrinterErrorDetail(int code)
{
    return code == 160 ? platform::LoadResString(Texts, DayClosingMissingId) : std::string();
}

std::string MissingAnswerText()
{
    return "bez odpovede tlačiarne";
}

}  // namespace fpt88
