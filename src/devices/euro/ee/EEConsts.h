#pragma once
// Vocabulary of the EE packet protocol of the older Euro cash registers:
// register models, packet kinds, commands, PC ONLINE sub-commands, the
// single-byte enumerations, the acknowledgement results and the messages the
// EE layers raise. Texts are Slovak as the register maker names them (UTF-8
// in the program).
#include "deviceedge/StackTypes.h"

#include <cstdint>
#include <string>

// Register model: index 0 to 9 into the model table.
using TEEModel = std::uint8_t;
inline constexpr int EEModelCount = 10;

// Result of a talk node: notSent, ok, error (the shared talk results).
using devstack::TTalkResult;

enum class TEEPacketType : std::uint8_t { regnum = 0, init = 1, datablock = 2, ack = 3, eoc = 4 };
inline constexpr int EEPacketTypeCount = 5;

// Command kinds 0 to 11.
using TEECommandKind = std::uint8_t;
namespace EECmd {
inline constexpr TEECommandKind SystemFlagsWrite = 0;
inline constexpr TEECommandKind DennaUzavierka = 1;
inline constexpr TEECommandKind OnlineComm = 2;
inline constexpr TEECommandKind OtvorenieZasuvky = 3;
inline constexpr TEECommandKind IntervalovaUzavierka = 4;
inline constexpr TEECommandKind VkladVyber = 5;
inline constexpr TEECommandKind OnlineCommFast = 6;
inline constexpr TEECommandKind SystemFlagsRead = 7;
inline constexpr TEECommandKind ReadVATSettings = 8;
inline constexpr TEECommandKind PCOnlineCurrentSaleInfo = 9;
inline constexpr TEECommandKind ReadFiscalSaleData = 10;
inline constexpr TEECommandKind ReadIdentificationData = 11;
inline constexpr int Count = 12;
}  // namespace EECmd

enum class TEECommandDirection : std::uint8_t { write = 0, read = 1 };

// PC ONLINE sub-command kinds 0 to 9.
using TEESubCommandKind = std::uint8_t;
namespace EESub {
inline constexpr TEESubCommandKind Predaj = 0;
inline constexpr TEESubCommandKind Vratenie = 1;
inline constexpr TEESubCommandKind UkonceniePredaja = 2;
inline constexpr TEESubCommandKind UkonceniePCOnline = 3;
inline constexpr TEESubCommandKind Platba = 4;
inline constexpr TEESubCommandKind PrirazkaZlava = 5;
inline constexpr TEESubCommandKind AnulaciaUctenky = 6;
inline constexpr TEESubCommandKind CisloZakaznika = 7;
inline constexpr TEESubCommandKind TlacNefiskalnehoTextu = 8;
inline constexpr TEESubCommandKind UhradaFaktury = 9;
inline constexpr int Count = 10;
}  // namespace EESub

// Single-byte enumerations (value = byte, except the adjust source).
using TEEDailyClosingType = std::uint8_t;     // 0 X, 1 Z
using TEEIntervalClosingType = std::uint8_t;  // 0, 1
using TEERangeType = std::uint8_t;            // 0 dates, 1 closing numbers
using TEECashOperation = std::uint8_t;        // 0 vklad, 1 výber
using TEECurrencyType = std::uint8_t;         // 0 základná, 1 druhotná
using TEEPaymentMeans = std::uint8_t;         // 0 Hotovosť, 1 Šek, 2 Kreditná karta
using TEERoundingType = std::uint8_t;         // 0..3
using TEEAdjustType = std::uint8_t;           // 0 prirážka, 1 zľava
using TEEAdjustObject = std::uint8_t;         // 0 last item, 1 subtotal
using TEEAdjustSource = std::uint8_t;         // 0 as programmed, 1 from this packet
using TEEAdjustMode = std::uint8_t;           // 0 percent, 1 value
using TEESalesUnit = std::uint8_t;            // 0..8

inline constexpr TEEDailyClosingType EEClosingX = 0;
inline constexpr TEEDailyClosingType EEClosingZ = 1;
inline constexpr TEERangeType EERangeDates = 0;
inline constexpr TEERangeType EERangeNumbers = 1;
inline constexpr TEECashOperation EECashVklad = 0;
inline constexpr TEECashOperation EECashVyber = 1;

// Acknowledgement result: an index 0 to 104 into the code and text tables.
using TEEAckResult = std::uint8_t;
inline constexpr int EEAckResultCount = 105;
inline constexpr TEEAckResult EEAckUnknown = 104;

// Message ids of the EE layers; EEMessage gives their texts.
namespace EEMsg {
inline constexpr int PacketNullData = 65263;
inline constexpr int PacketBaseLength = 65232;
inline constexpr int PacketLength = 65233;
inline constexpr int PacketLeadingByte = 65234;
inline constexpr int PacketChecksum = 65235;
inline constexpr int PacketDataParse = 65236;
inline constexpr int PacketType = 65237;
inline constexpr int NumberRange = 65238;
inline constexpr int TypeError = 65239;
inline constexpr int PacketDataLength = 65240;
inline constexpr int AckBadSuccess = 65221;
inline constexpr int CommandDataLength = 65241;
inline constexpr int WrongWriteCommand = 65245;
inline constexpr int WrongReadCommand = 65246;
inline constexpr int TalkItemRange = 65247;
inline constexpr int DruhPlatidla = 65222;
inline constexpr int TypMeny = 65223;
inline constexpr int VkladVyberOperation = 65224;
inline constexpr int OnlineGroupBranch = 65242;
inline constexpr int UnexpectedPLU = 65243;
inline constexpr int OnlineSubCommandType = 65244;
inline constexpr int UnexpectedEEType = 65216;
inline constexpr int AdjustType = 65217;
inline constexpr int AdjustObject = 65218;
inline constexpr int AdjustSource = 65219;
inline constexpr int AdjustMode = 65220;
inline constexpr int SystemFlagsCommand = 65225;
}  // namespace EEMsg

// The text of an EE message id (empty for an id that is none of them).
std::string EEMessage(int id);

// --- raw tables; TEEUtils offers the lookups ---
struct TEEModelRow {
    char typeByte;
    const char* name;
    std::uint8_t nameWidthGroup;
    std::uint8_t maxGoodsGroup;
    bool flagsLayoutA;
    bool breakBeforeCommand;
};
extern const TEEModelRow EEModelTable[EEModelCount];

struct TEECommandRow {
    std::uint8_t number;
    TEECommandDirection direction;
    const char* name;
};
extern const TEECommandRow EECommandTable[EECmd::Count];

struct TEESubCommandRow {
    std::uint8_t number;
    const char* name;
};
extern const TEESubCommandRow EESubCommandTable[EESub::Count];

struct TEEAckRow {
    std::uint8_t code;
    const char* text;
};
extern const TEEAckRow EEAckTable[EEAckResultCount];
