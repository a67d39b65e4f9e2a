/*
 * Builds the printer's binary status answers and its text answers on the document state, and can
 * tie the latter to a running count of documents. That count rests on one sign: a document-state
 * request with other bytes before the command.
 */
#include "sim/FT4000PrinterSim.h"

#include <memory>

namespace sim {

namespace {

std::string BigEndian32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string BigEndian16(std::size_t v)
{
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

}  // namespace

std::string TFT4000PrinterSim::FT4000Status(std::uint32_t serial, const std::string& more)
{
    const std::string data = BigEndian32(serial) + more;
    // The length covers the serial and the extra data but not itself: with two extra bytes it is
    // 6, sent as 00 06.
    return BigEndian16(data.size()) + data;
}

std::string TFT4000PrinterSim::EFT4000Status(char answerByte, std::uint32_t serial, const std::string& more)
{
    return std::string(1, answerByte) + FT4000Status(serial, more);
}

std::string TFT4000PrinterSim::InfoFileAnswer(int lines, std::initializer_list<std::string> firstLines)
{
    std::string out;
    int i = 0;
    for (const auto& line : firstLines) {
        out += (i ? "\r\n" : "") + line;
        ++i;
    }
    // Filler lines carry their one-based number: 3 lines with "A" given become A, L2 and L3.
    for (; i < lines; ++i)
        out += (i ? "\r\n" : "") + std::string("L") + std::to_string(i + 1);
    return out;
}

void TFT4000PrinterSim::CountDocuments(std::function<std::string(int documents)> answer)
{
    // Called on the simulator's thread only, one request at a time.
    auto documents = std::make_shared<int>(0);
    // The count is held by a shared pointer, so copies of this responder go on with the same
    // number.
    SetResponder([answer = std::move(answer), documents](const std::string& key, const std::string& request,
                                                         TSimReply& reply) {
        if (key != InfoFileCommand)
            return false;
        // A bare question leaves the count alone, so asking again repeats the state.
        if (request.size() > InfoFileCommand.size())
            ++*documents;
        reply.bytes = answer(*documents);
        return true;
    });
}

}  // namespace sim
