#pragma once
// Texts of the list captions and the base device dialogs, looked up by
// resource id so that the resource module can replace them.
#include <QString>
#include <string>

namespace LumoUiTextId {
// Captions of the code lists.
inline constexpr int Active = 64977;
inline constexpr int Inactive = 64978;
inline constexpr int NoStyle = 64979;
inline constexpr int CodePageNone = 64980;
inline constexpr int CodePageMJK = 64981;
inline constexpr int CodePage852 = 64982;
inline constexpr int CodePage1250 = 64983;
inline constexpr int CodePageUtf8 = 64984;
inline constexpr int Primary = 64985;
inline constexpr int VatGroupNormal = 64986;
inline constexpr int VatGroupUntaxed = 64987;
inline constexpr int VatGroupReturnable = 64988;
inline constexpr int VatGroupUnused = 64989;
inline constexpr int VatGroupInvoicePayment = 64990;
inline constexpr int FPT88VatGroupNormal = 64991;
inline constexpr int FPT88VatGroupUntaxed = 64960;
inline constexpr int FPT88VatGroupUnused = 64961;
inline constexpr int CommModeTcpIp = 65254;
inline constexpr int CommModeFile = 65255;

// Messages of the device dialogs.
inline constexpr int CommunicationFailed = 64600;
inline constexpr int CommunicationSucceeded = 64601;
inline constexpr int IdentifyRunning = 64602;
inline constexpr int IdentifySucceeded = 64603;
inline constexpr int IdentifyFailed = 64604;
inline constexpr int TestRunning = 64605;
inline constexpr int TestSucceeded = 64606;
inline constexpr int TestFailed = 64607;
inline constexpr int Communicating = 64608;
inline constexpr int CommunicatingWith = 64609;
inline constexpr int CannotStore = 64610;
inline constexpr int DeviceMustHave = 64611;
inline constexpr int DeviceMustHaveId = 64612;
inline constexpr int DeviceMustHaveUniqueId = 64613;
inline constexpr int ConfirmRemove = 64614;
}  // namespace LumoUiTextId

// The text of a resource id of the list captions and base dialogs.
std::string LumoUiText(int id);
QString LumoUiQText(int id);
