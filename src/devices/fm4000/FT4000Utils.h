#pragma once
// The FM4000 protocol's vocabulary: command codes and names, item letters,
// the pauses of one exchange, and the class-level helpers of the stack.
#include "deviceedge/AmountText.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/SerialLine.h"
#include "deviceedge/StackTypes.h"
#include "deviceedge/StackUtils.h"
#include "devices/fm4000/FT4000ResponseData.h"
#include "platform/Currency.h"

#include <cstdint>
#include <string>
#include <vector>

using TTalkResult = devstack::TTalkResult;

// Rows of the code and name tables.
enum TFT4000CommandKind : std::uint8_t {
    ft4000ReportX = 0,
    ft4000ReportZ = 1,
    ft4000ReportIDateDetail = 2,
    ft4000ReportIDateSummary = 3,
    ft4000ReportINumberDetail = 4,
    ft4000ReportINumberSummary = 5,
    ft4000StavovaInfoI = 6,
    ft4000FileInfoI = 7,
    ft4000KopiaPoslednehoDokladu = 8,
    ft4000KopiaDokladu = 9,
    ft4000ZaciatokPokladnicnehoDokladu = 10,
    ft4000ZaciatokUhradyFaktury = 11,
    ft4000VkladDoPokladne = 12,
    ft4000VyberZPokladne = 13,
    ft4000KoniecPokladnicnehoDokladu = 14,
    ft4000UhradaPlatidlom = 15,
    ft4000NefiskalnaTlac = 16,
    ft4000SumaPolozky = 17,
    ft4000KonecnaSuma = 18,
    ft4000TextNaDisplej = 19,
    ft4000NastavenieDatumuACasu = 20,
    ft4000OtvoreniePenaznejZasuvky = 21,
};

// Kind of a sale line; all but positive end the item code with a letter.
enum class TFT4000ItemKind : std::uint8_t { positive = 0, refund = 1, adjust = 2, negative = 3, voidItem = 4 };

// Traits of the FT4000 command stack.
struct FT4000Family {
    static constexpr const char* RootElement = "ft4000Communication";
    static constexpr const char* TalkElement = "ft4000Talk";
    static constexpr const char* CommandElement = "ft4000Command";
    // The printer needs a pause after each request; an answer is complete
    // once the line has been quiet for a tenth of a second.
    // Hardware flow control; one more attempt to open the port after 100 ms.
    // The longest answer: a two-byte length and as many data bytes.
    static constexpr devstack::TSerialLineSettings LineSettings{
        .FlowControl = devstack::TSerialPort::HardwareControl, .LongestAnswer = 2 + 65535};
    // The communicator holder keeps the open port this long after a use;
    // the file exchange looks at the vendor's folders this often.
    static constexpr int HolderLifetimeMs = 5000;
    static constexpr int FilePollMs = 100;
    static constexpr int CommandCount = 22;

    static std::string CommandCode(std::uint8_t kind);
    static std::string CommandName(std::uint8_t kind);
    static std::string NoDataText();
    static std::string BadSuccessText();
    // Request texts reach a command without the bytes the printer reads as control.
    static std::string RequestText(const std::string& text) { return devstack::BlankControlBytes(text, ""); }

    // Kinds the command templates shared with the eFT4000 set refer to.
    static constexpr std::uint8_t NefiskalnaTlac = ft4000NefiskalnaTlac;
    static constexpr std::uint8_t KonecnaSuma = ft4000KonecnaSuma;
    static constexpr std::uint8_t TextNaDisplej = ft4000TextNaDisplej;
    static constexpr std::uint8_t NastavenieDatumuACasu = ft4000NastavenieDatumuACasu;
    static constexpr std::uint8_t OtvoreniePenaznejZasuvky = ft4000OtvoreniePenaznejZasuvky;
};

class TFT4000Utils : public devstack::TStackUtils<FT4000Family> {
public:
    static std::string GetItemKindLetter(TFT4000ItemKind kind);
    // The integer of the text, 0 when it is none.
    static std::int32_t TryStrToInt(const std::string& text) { return devcommon::TryStrToInt(text); }
};
