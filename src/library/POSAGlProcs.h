#pragma once
// The fixed, locale-independent texts of the system's files and protocols:
// Booleans as 0 and 1, amounts and floats with "." as decimal separator,
// date-time stamps; the XML helpers of the POSA documents; the data folders;
// and the safe replacement of a file.
//
// The number readers raise platform::EConvertError for a text that is not a
// plain decimal number (the document readers let it travel); StrDotToCurr
// raises platform::EInvalidOp for a value outside the currency range.
// Nothing here reads or changes the process locale.
#include "library/PREVDtTm.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/SafeFile.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <ostream>
#include <string>

std::uint8_t BoolToInt(bool value);
// Only the low eight bits count: 256 reads as false, 257 as true.
bool IntToBool(int value);

// "-1234567.8", "0.0001", "100": no group separators, no trailing zeros,
// at most 15 significant digits (rounded half away from zero).
std::string CurrToStrDot(Currency value);
// The text as a number with "." (optional sign, digits, optional decimals
// and exponent; blanks around it are allowed) times 10000 rounded to the
// nearest count, ties to even.
Currency StrDotToCurr(const std::string& text);
// Five decimals, "." as separator, no group separators: 0.50000, -2.00000.
std::string FloatToStrDot(long double value);
long double StrDotToFloat(const std::string& text);

// yyyymmddhhnnsszzz (compact) or dd.mm.yyyy hh:nn:ss.zzz.
std::string DateTimeToStrMs(bool compact, platform::TDateTime value);
// Reads dd.mm.yyyy hh:nn:ss.zzz by position (separators not examined);
// raises EConvertError "Invalid argument to date encode" for anything else.
platform::TDateTime StrMsToDateTime(const std::string& text);

// dd.mm.yy(yy) hh:nn:ss of a day number and seconds of the day.
std::string DayTimeToStr(TDayNumber day, TTimeValue seconds);
// Reads dd.mm.yyyy hh:nn:ss by position; a field that is not a number
// raises EConvertError ("'%s' is not a valid integer value") and leaves
// both outputs 0; an impossible date gives day number 0.
void StrToDayTime(const std::string& text, TDayNumber& day, TTimeValue& seconds);
// yyyy-mm-ddThh:nn:ss.000
std::string DayTimeToXMLStr(TDayNumber day, TTimeValue seconds);
// Reads yyyy-mm-ddThh:nn:ss by position; what follows (fractions, zone) is
// ignored. Failures as StrToDayTime.
void XMLStrToDayTime(const std::string& text, TDayNumber& day, TTimeValue& seconds);

// Distributes the children of `node` that carry `attributeName` to the five
// VAT levels by the attribute's integer value (ids outside 0..4 are
// ignored); stops once all five are found. Raises EConvertError for an
// attribute that holds no integer; levels found before stay set.
void GetVatLevelNodes(platform::XmlNode node, const std::string& attributeName,
                      platform::XmlNode& level0, platform::XmlNode& level1,
                      platform::XmlNode& level2, platform::XmlNode& level3,
                      platform::XmlNode& level4);
// The document's own serialisation (windows-1250 bytes with the declaration).
void SaveXMLDocToStream(const platform::XmlDocument& document, std::ostream& stream);
void XMLDocToStr(const platform::XmlDocument& document, std::string& text);

// The machine-wide data folder with a trailing "/", or empty when this user
// cannot write to it (then the user's own folder is used).
std::string GetCommonAppDataDir();
// The special folder by its number (5 = the user's data folder, 19 = the
// temporary folder, ...), with a trailing "/", or empty when Linux has no
// such folder.
std::string GetSpecialDir(std::uint8_t number);

// Replaces `target` with a copy of `source`: the copy is written to a
// "<target>.<GUID>.part" file in the target's folder, checked (every write,
// the flush to the disk), and renamed over
// the target in one step. True when the new content is in place; on any
// failure the old target is kept and no temporary file is left.
// error (when given) names the file and the reason ("No space left on device").
// Content given as bytes goes through platform::SafeWriteFile the same way.
bool SafeCopyFile(const std::string& source, const std::string& target, std::string* error = nullptr,
                  platform::SafeSync sync = platform::SafeSync::FileAndFolder);
