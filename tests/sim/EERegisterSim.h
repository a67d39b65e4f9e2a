#pragma once
// A simulated Euro cash register of the EE protocol on a pseudo-terminal.
// It follows the packet sequence of one command (register number, command
// announcement, data block, closing packets), answers each packet as the
// register does, keeps every command it was sent and a little state of its
// own (an open receipt, its total, the receipt and Z closing counters).
// Tests steer it: the model and register number it answers to, the data
// blocks of the read commands, the acknowledgement codes it gives, and
// faults (silence, a late answer, a broken checksum, the line going away).
// It runs on the shared simulated line device, which cuts the frames out of
// the byte stream and sends the answers.
// A pseudo-terminal carries no BREAK, so the simulator never sees one.
#include "sim/LineDeviceSim.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// A command the register took: its number and its data block (empty for a read).
struct TEESimCommand {
    std::uint8_t number = 0;
    std::string data;
};

// A fault for one of the next answers.
struct TEESimFault {
    enum Kind { Silent, Late, BadChecksum, Garbage } kind = Silent;
    int delayMs = 0;           // Late: before the answer
    std::string garbage;       // Garbage: sent instead of the answer
};

class TEERegisterSim : public TLineDeviceSim {
public:
    TEERegisterSim();
    ~TEERegisterSim() override;

    // The model type byte ('C' ...) and register number it answers to.
    void SetIdentity(char typeByte, int registerNumber);
    // The data block it sends for a read command.
    void SetReadBlock(std::uint8_t commandNumber, const std::string& block);
    // The acknowledgement code it gives to the announcement (init) or the
    // data block of a command; 0 unless set. Once: only for the next command.
    void SetInitAck(std::uint8_t commandNumber, std::uint8_t code, bool once = false);
    void SetDataAck(std::uint8_t commandNumber, std::uint8_t code, bool once = false);
    // The fault applies to the answer to the n-th packet from now (0: the next one).
    void QueueFault(int packetsFromNow, TEESimFault fault);

    // Frames received, complete, in order.
    std::vector<std::string> Frames() const;
    // Commands completed (write: the data block was taken; read: the block was sent).
    std::vector<TEESimCommand> Commands() const;
    int AnswersSent() const;
    // Waits until `count` commands were completed (true) or the time is up.
    bool WaitCommands(std::size_t count, int timeoutMs) const;

    // State of the receipt entry.
    bool ReceiptOpen() const;
    std::int64_t ReceiptTotal() const;  // in the register's smallest units
    std::uint16_t LastReceipt() const;
    std::uint16_t LastZClosing() const;

    // A frame as the register builds it.
    static std::string Frame(std::uint8_t type, const std::string& payload);
    // An 84-byte identification block with the name and firmware version.
    static std::string IdentificationBlock(const std::string& name, std::uint16_t firmware);
    // The command data length a PC ONLINE command must have for a type byte (-1: unknown model).
    static int OnlineLength(char typeByte);

private:
    enum class State { Idle, Announced, ReadAnnounced, ReadSent, ReadClosing, WriteAnnounced, WriteTaken };

    // The answer to one frame, with the fault queued for it applied.
    bool Respond(const std::string& frame, TSimReply& reply);
    // The register's answer frame to a packet; empty for none.
    std::string Handle(std::uint8_t type, const std::string& payload, bool checksumOk);
    std::string Ack(std::uint8_t code) { return Frame(3, std::string(1, static_cast<char>(code))); }
    std::uint8_t TakeAck(std::map<std::uint8_t, std::pair<std::uint8_t, bool>>& table, std::uint8_t command);
    std::string ReadBlockFor(std::uint8_t command);
    void ApplyWrite(std::uint8_t command, const std::string& data);
    bool IsReadCommand(std::uint8_t command) const { return command >= 0x80; }

    mutable std::mutex stateMutex_;
    mutable std::condition_variable commandsChanged_;
    std::vector<TEESimCommand> commands_;
    std::map<std::uint8_t, std::string> readBlocks_;
    std::map<std::uint8_t, std::pair<std::uint8_t, bool>> initAcks_;
    std::map<std::uint8_t, std::pair<std::uint8_t, bool>> dataAcks_;
    std::map<int, TEESimFault> faults_;  // by packet number
    int answers_ = 0;
    int packetsSeen_ = 0;
    char typeByte_ = 'M';
    int registerNumber_ = 1;
    State state_ = State::Idle;
    std::uint8_t command_ = 0;
    bool receiptOpen_ = false;
    std::int64_t receiptTotal_ = 0;
    std::uint16_t lastReceipt_ = 41;
    std::uint16_t lastZ_ = 9;
};

}  // namespace sim
