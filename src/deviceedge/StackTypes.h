#pragma once
// Vocabulary shared by the serial command stacks: talk results and the small
// text helpers every communication log uses.
#include "platform/Clock.h"

#include <QDateTime>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace devstack {

// The state of a talk or command talk. missingResponse: no byte of an
// answer came (the families whose talks tell it apart from a failed answer).
enum class TTalkResult : std::uint8_t { notSent = 0, ok = 1, error = 2, missingResponse = 3 };

// One row of a family's command table: the bytes that start the command on
// the wire and its name in the log; the row's position is the command kind.
struct TCommandRow {
    const char* code;
    const char* name;
};
// The code and name of a kind; empty for a kind outside the table.
std::string CommandCodeOf(std::span<const TCommandRow> table, std::uint8_t kind);
std::string CommandNameOf(std::span<const TCommandRow> table, std::uint8_t kind);

// "notSent", "ok", "error", "missingResponse".
const char* GetTalkResultName(TTalkResult result);

// "#1B#6F": every byte as '#' and two upper-case hex digits.
std::string FormatLogBytes(const std::string& bytes);

// "dd.mm.yyyy hh:nn:ss.zzz"; a null date-time is the zero date-time
// (30.12.1899 00:00:00.000) the logs show for a command that never went out.
std::string FormatTimeStamp(const QDateTime& at);
std::string FormatTimeStamp(const platform::LocalDateTime& at);
// The program clock's local date and time (platform::Clock): talk stamps,
// clock commands and port logs read it, so a test can fix it.
QDateTime DeviceNow();

// Drops characters an XML 1.0 document cannot carry (device control bytes in
// a logged text), so that a communication log always loads again.
std::string XmlSafeText(const std::string& utf8);
// Every control byte an XML document cannot carry as "\xNN" (TAB, LF and CR
// stay): a device's bytes quoted in a report or message keep what came and
// can still be written into an answer or a log.
std::string EscapeControlBytes(const std::string& text);

// A device or vendor program that stayed silent, named as a silence with the
// command it was given and the wait: "pRT: no answer within 2000 ms".
std::string SilenceText(const std::string& command, std::uint32_t waitMs);

// The separators of a line protocol made visible in its log: every TAB as
// `mark` and 't', every LF as `mark` and 'n' ("/t", "/n" or "\t", "\n").
std::string MarkSeparatorsForLog(const std::string& text, char mark);

// The byte strings of the device edge are in its code page; the log reads
// them as windows-1250 like the rest of the system's documents, and so do the
// logs and results of a register that writes windows-1250 only (ET, EkET,
// FiP, the EE printers' texts). Control bytes an XML document cannot carry
// are dropped.
std::string DeviceBytesToUtf8(const std::string& bytes);

std::string GenerateGuidText();

// A text taken from a request, made harmless for a printer protocol: every
// byte below 0x20 and every byte of `alsoBlank` becomes a blank.
std::string BlankControlBytes(const std::string& text, const std::string& alsoBlank = {});

// Parts between delimiters; a trailing delimiter adds no empty part, an
// empty text adds nothing.
void SplitText(const std::string& text, const std::string& delimiter, std::vector<std::string>& parts);

std::string ByteToHex(std::uint8_t value);
// Four bytes as one unsigned number, b1 most significant, ten decimal digits.
std::string BytesToDecimalText(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4);
// The decimal text of a 16-bit value padded to at least four digits; its last four digits.
void SplitDigits(std::uint16_t value, char& d1, char& d2, char& d3, char& d4);
void SplitTwoDigits(std::uint16_t value, char& d1, char& d2);

// Big-endian 16-bit length of the first two bytes of a field; 0 when shorter.
int BigEndianLength(const std::string& field);
// Big-endian unsigned 32-bit number of four bytes as ten digits; empty when shorter.
std::string SerialFromBytes(const std::string& fourBytes);
// The other way: four big-endian bytes of a ten-digit serial text; empty for an empty text.
std::string SerialBytes(const std::string& decimal);
// Length of the parts joined with CR LF; 1 without parts, so that nothing fits.
std::int32_t JoinedLength(const std::vector<std::string>& parts);
// An information file of exactly lineCount CR LF lines: its first fieldCount
// lines, then the rest joined again as the last part, and no rest. A file of
// another length stays whole in rest.
void SplitInfoLines(const std::string& raw, std::size_t lineCount, std::size_t fieldCount,
                    std::vector<std::string>& parts, std::string& rest);

// yyyymmdd of a day number (1 = 1 January 1900).
std::string FormatDeviceDate(std::uint16_t dayNumber);

}  // namespace devstack
