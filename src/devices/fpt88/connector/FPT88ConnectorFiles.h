#pragma once
// The two files exchanged with FPConnector, the UPOS FP printer vendor's
// connector program: the request file (the request id, then every command
// line in hexadecimal text followed by the status query line) and the answer
// file (the echoed id, FPConnector's result code and two answer lines per
// request line), and how an answer is judged.
#include <cstdint>
#include <string>
#include <vector>

namespace fpt88 {

// The pieces of a command line, already hexadecimal.
inline constexpr const char* CommandStart = "1BB0";   // ESC 176
inline constexpr const char* SecondField = "1BB1";    // ESC 177
inline constexpr const char* ThirdField = "1BB2";     // ESC 178
inline constexpr const char* CommandEnd = "1BB3";     // ESC 179
inline constexpr const char* FieldPart = "0A";        // LF between the parts of one field
inline constexpr const char* StatusQueryLine = "1B2B09";  // ESC "+" TAB after every command line
inline constexpr const char* AckAnswer = "06";

// Two upper-case hexadecimal digits, high half first.
std::string ByteToHex(std::uint8_t value);
// Every byte as two digits; nothing converted, escaped or cut.
std::string TextToHex(const std::string& text);
// A text of the request without the bytes below 0x20: the printer would take
// an ESC or LF inside a field for one of its separators.
std::string WithoutControlBytes(const std::string& text);

// "1BB0" + hex(letters) + first [+ "1BB1" + second [+ "1BB2" + third]] + "1BB3";
// the fields are hexadecimal text already (an empty field keeps its separator).
std::string CommandLine(const std::string& letters, const std::string& firstHex);
std::string CommandLine(const std::string& letters, const std::string& firstHex, const std::string& secondHex);
std::string CommandLine(const std::string& letters, const std::string& firstHex, const std::string& secondHex,
                        const std::string& thirdHex);

// The whole request file: the id, then each command line and the status
// query line, every line ended by CR LF; devcommon::WriteRequestFile writes it.
std::string RequestFileText(const std::string& requestId, const std::vector<std::string>& commands);

// The answer text up to its first CR or byte 26, cut at every LF; text after
// the last LF is one more line when it is not empty.
std::vector<std::string> SplitAnswerText(const std::string& bytes);
// False when the file cannot be opened. With 3 lines or more the echoed id
// is line 0 and the result code line 2 (-1 when it is no integer). `read`,
// where given, gets the bytes read.
bool ReadAnswerFile(const std::string& fileName, std::string& echoedId, std::vector<std::string>& lines,
                    int& connectorResult, std::string* read = nullptr);

// Commands an answer of that many lines covers: 0 below 4 lines, else (n - 4) / 2 + 1.
int CommandsCovered(int lineCount);
// The answer to command k (from 0) is line 3 + 2k: "06", or longer and
// starting "1B". A bad answer takes the printer error from characters 11-12
// of its status line when that line is there (else -1). A missing answer
// line is bad.
bool CheckAnswerLine(const std::vector<std::string>& lines, int command, int& printerError, int& commands);
// Every covered command in order; failed is the first bad one counted from 1, else -1.
bool CheckAnswer(const std::vector<std::string>& lines, int& failed, int& printerError, int& commands);

struct TFPT88Judgement {
    bool error = true;
    std::string deviceMessage;  // "RqIdCheck=%s; FPCRes=%s; Cmd(%d/%d)=%s"
    std::string detailMessage;
};

// The whole judgement. `command` is the index of the deciding command, -1
// when every command decides. `written` is the number of command lines the
// request file held (0 when not known): an answer covering fewer of them,
// or without the deciding command's answer line, is an error naming the
// first command without an answer.
TFPT88Judgement EvaluateAnswer(const std::string& requestId, const std::string& echoedId,
                               const std::vector<std::string>& lines, int connectorResult, int command, int written);

// FPConnector's result texts; an empty text for any other code.
std::string FPT88ConnectorResultText(int code);
// The printer's error texts (0 to 242); an empty text for any other code.
std::string FPT88PrinterErrorText(int code);
// "Neprovedena denní závěrka." for 160, else empty.
std::string PrinterErrorDetail(int code);
// The text behind a command without an answer.
std::string MissingAnswerText();

}  // namespace fpt88
