#pragma once
// Services that the engine, the configuration, the dialogs and every model
// family share: configuration lookups for objects that hold only their owner,
// texts in a device's code page, amount rounding, word wrapping, and the
// names of archive and exchange-log files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/LumoHwTypes.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

class TLumoCfg;
class TLumoCfgEntity;
class TLumoCaller;
class TLumoHwInstance;
class TLumoSupportedHw;
class TPOSSRequest;
class TPOSSResponse;
class TVersionCtrl;

// Date-time as the POSA documents keep it: days since 30 December 1899.
using TLumoDateTime = platform::TDateTime;

// --- configuration lookups (nothing when there is no configuration) ---
TLumoCfg* AsCfg(const TLumoCfgEntity* entity);
TLumoCaller* CfgFindCaller(const TLumoCfg* cfg, const std::string& callerId, bool activeOnly);
// The hardware instance that serves the caller.
TLumoHwInstance* CfgFindHwInstance(const TLumoCfg* cfg, const std::string& callerId, bool activeOnly);
// A hardware instance by its own id.
TLumoHwInstance* CfgFindHwInstanceById(const TLumoCfg* cfg, const std::string& instanceId, bool activeOnly);
TLumoSupportedHw* CfgFindSupportedHw(const TLumoCfg* cfg, const TLumoHwInstance* instance);
// Compare of the version with the version read from text; a result below 1
// reads as "the version is at most the given one".
int CompareVersion(const TVersionCtrl& version, std::string_view text);

// --- code pages ---
// The program's text (UTF-8) as bytes of the device's code page: code page 4
// gives the whole text in UTF-8; the others its first 255 characters with
// the national letters converted (none drops their accents).
std::string ToDeviceCodePage(const std::string& text, TLumoCodePage codePage);
// 0 to 3 stay, anything else becomes 0 (none).
TLumoCodePage CodePageToConvertCode(TLumoCodePage codePage);

// --- amounts ---
// Rounds to a multiple of the minimal step; the remainder moves the result
// one step away from zero when it reaches (inclusive) or exceeds the upper
// border (a value in currency units). A step of 0 leaves the amount.
Currency RoundAmount(Currency amount, Currency minimalStep, double upperBorder, bool inclusive);

// --- device lines ---
// Replaces lines by the text split into its lines, each wrapped to width.
void WrapText(const std::string& text, int width, std::vector<std::string>& lines);
void WrapLines(const std::vector<std::string>& source, int width, std::vector<std::string>& lines);

// --- archive and exchange-log names ---
// folder + 17-digit stamp + "__" + base name + "__" + GUID + extension.
std::string ExchangeFileName(const std::string& fileName, const std::string& guid, TLumoDateTime dateTime);
// dirArchive + the year and month of the date-time ("2024_05"), no trailing separator.
std::string ArchiveMonthFolder(const TLumoCfg& cfg, TLumoDateTime dateTime);
// Writes the device request as ".srq" and the device response as ".srs"
// exchange logs beside each other in the folder (created when missing);
// a missing request or response is skipped.
void SaveExchangeLog(const std::string& folder, const std::string& fileName, const TPOSSRequest* request,
                     const std::string& guid, TLumoDateTime dateTime, const TPOSSResponse* response);
// 14 digits: year, month, day, hour, minute, second.
std::string TimeStampText(std::uint16_t dayNumber, std::int32_t seconds);
// 17 digits: year, month, day, hour, minute, second, milliseconds.
std::string StampText17(TLumoDateTime dateTime);

// --- system ---
// Full path of the running program; empty when the system gives none.
std::string GetModuleFileName();
// The program's version text (four parts).
std::string ProgramVersionText();
