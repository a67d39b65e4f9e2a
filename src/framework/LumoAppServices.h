#pragma once
// Services that the engine, the configuration, the dialogs and every model
// family share: configuration lookups for objects that hold only their owner
// and the names of archive and exchange-log files. What the device edge needs
// (code pages, rounding, wrapping by letters) lives in devices/common.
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
