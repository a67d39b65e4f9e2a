#pragma once
// A simulated FM4000 / eFT4000 printer on a pseudo-terminal. It listens on
// its own thread, keeps every byte the program sent, and answers the two
// commands that get an answer (status ESC "!I" and document state ESC "I")
// as a test tells it: at once, late, in pieces with gaps, not at all, or
// with whatever bytes (a NAK answer, a garbled one).
#include "sim/LineDeviceSim.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace sim {

class TFT4000PrinterSim : public TLineDeviceSim {
public:
    static inline const std::string StatusCommand = "\x1B!I";
    static inline const std::string InfoFileCommand = "\x1BI";

    TFT4000PrinterSim() : TLineDeviceSim(MatchEndsWith({StatusCommand, InfoFileCommand})) {}

    // A status answer of an FM4000: two length bytes, the serial, more data.
    static std::string FT4000Status(std::uint32_t serial, const std::string& more = {});
    // An eFT4000 status answer with the given first byte (ACK 0x06, NAK 0x15).
    static std::string EFT4000Status(char answerByte, std::uint32_t serial, const std::string& more = {});
    // A document-state answer of `lines` lines joined by CR LF, with the given first lines.
    static std::string InfoFileAnswer(int lines, std::initializer_list<std::string> firstLines);

    // The printer keeps count of its documents: a document-state question
    // that follows other commands (a document was sent) counts one more, and
    // the answer is `answer` of the count so far. It applies while no reply
    // is queued or set for the document-state command.
    void CountDocuments(std::function<std::string(int documents)> answer);
};

}  // namespace sim
