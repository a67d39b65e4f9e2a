#pragma once
// The eFT4000 protocol's vocabulary: the FM4000 commands plus the eKasa
// commands, answers that begin with ACK or NAK, and the receipt-line layout.
#include "deviceedge/AmountText.h"
#include "deviceedge/SerialLine.h"
#include "deviceedge/StackTypes.h"
#include "deviceedge/StackUtils.h"
#include "devices/fm4000/FT4000ResponseData.h"
#include "platform/Currency.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using TTalkResult = devstack::TTalkResult;

enum TEFT4000CommandKind : std::uint8_t {
    eft4000ReportX = 0,
    eft4000ReportZ = 1,
    eft4000ReportIDateDetail = 2,
    eft4000ReportIDateSummary = 3,
    eft4000ReportINumberDetail = 4,
    eft4000ReportINumberSummary = 5,
    eft4000StavovaInfoI = 6,
    eft4000FileInfoI = 7,
    eft4000KopiaPoslednehoDokladu = 8,
    eft4000KopiaDokladu = 9,
    eft4000ZaciatokPokladnicnehoDokladu = 10,
    eft4000ZaciatokUhradyFaktury = 11,
    eft4000VkladDoPokladne = 12,
    eft4000VyberZPokladne = 13,
    eft4000KoniecPokladnicnehoDokladu = 14,
    eft4000UhradaPlatidlom = 15,
    eft4000NefiskalnaTlac = 16,
    eft4000PopisPolozky = 17,
    eft4000SumaPolozky = 18,
    eft4000MnozstvoPolozky = 19,
    eft4000JednotkovaCenaPolozky = 20,
    eft4000ReferenceIdPolozky = 21,
    eft4000KonecnaSuma = 22,
    eft4000TextNaDisplej = 23,
    eft4000NastavenieDatumuACasu = 24,
    eft4000OtvoreniePenaznejZasuvky = 25,
    eft4000BillReceiptRequest = 26,
    eft4000EmailReceiptRequest = 27,
    eft4000Paragon = 28,
    eft4000SaleOdberatel = 29,
    eft4000CisloFaktury = 30,
    eft4000RegisterLocation = 31,
};

enum class TEFT4000ItemKind : std::uint8_t {
    positive = 0,
    refund = 1,
    refundPs = 2,
    refundVo = 3,
    adjust = 4,
    negative = 5,
    voidItem = 6
};

struct EFT4000Family {
    static constexpr const char* RootElement = "eFt4000Communication";
    static constexpr const char* TalkElement = "eFt4000Talk";
    static constexpr const char* CommandElement = "eFt4000Command";
    // Same printer hardware as the FM4000: the same pauses on the line.
    // Hardware flow control; one more attempt to open the port after 100 ms.
    // The longest answer: ACK or NAK, a two-byte length and as many data bytes.
    static constexpr devstack::TSerialLineSettings LineSettings{
        .FlowControl = devstack::TSerialPort::HardwareControl, .LongestAnswer = 1 + 2 + 65535};
    // The communicator holder keeps the open port this long after a use;
    // the file exchange looks at the vendor's folders this often.
    static constexpr int HolderLifetimeMs = 5000;
    static constexpr int FilePollMs = 100;
    static constexpr int CommandCount = 32;

    static std::string CommandCode(std::uint8_t kind);
    static std::string CommandName(std::uint8_t kind);
    static std::string NoDataText();
    static std::string BadSuccessText();
    // Request texts reach a command without the bytes the printer reads as control.
    static std::string RequestText(const std::string& text) { return devstack::BlankControlBytes(text, "^"); }

    static constexpr std::uint8_t NefiskalnaTlac = eft4000NefiskalnaTlac;
    static constexpr std::uint8_t KonecnaSuma = eft4000KonecnaSuma;
    static constexpr std::uint8_t TextNaDisplej = eft4000TextNaDisplej;
    static constexpr std::uint8_t NastavenieDatumuACasu = eft4000NastavenieDatumuACasu;
    static constexpr std::uint8_t OtvoreniePenaznejZasuvky = eft4000OtvoreniePenaznejZasuvky;
};

// The twelve texts that together print one sale line.
struct TEFT4000PolozkaPredajaDataStruct {
    std::array<std::string, 12> Texts;
    std::string Joined() const;
};

class TEFT4000Utils : public devstack::TStackUtils<EFT4000Family> {
public:
    // Empty gives None, 0x06 ACK, anything else NAK.
    static TAckNakKind FindAckNak(const std::string& text);
    static std::string GetAckNakRaw(TAckNakKind kind);
    // One sale line laid out for a print line of lineLength characters.
    static void FormatReceiptLine(int lineLength, TEFT4000ItemKind kind, const std::string& extraText1,
                                  Currency quantity, const std::string& extraText2, Currency unitPrice,
                                  const std::string& unitText, Currency amount, const std::string& vatText,
                                  const std::string& name, std::uint8_t codePage,
                                  TEFT4000PolozkaPredajaDataStruct& line);
};
