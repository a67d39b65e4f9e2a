#pragma once
// A simulated Euro cash register of the EE protocol on a pseudo-terminal.
// It follows the packet sequence of one command (register number, command
// announcement, data block, closing packets), answers each packet as the
// register does, keeps every command it was sent and a little state of its
// own (an open receipt, its total, the receipt and Z closing counters).
// Tests steer it: the model and register number it answers to, the data
// blocks of the read commands, the acknowledgement codes it gives, and
// faults (silence, a late answer, a broken checksum, the line going away).
// A pseudo-terminal carries no BREAK, so the simulator never sees one.
#include "sim/PtyLine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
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

class TEERegisterSim {
public:
    TEERegisterSim();
    ~TEERegisterSim();

    void LinkAsPort(const std::string& folder, int portNumber) { line_.LinkAsPort(folder, portNumber); }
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
    // Bytes sent now, unasked (a late answer of an earlier exchange).
    void SendNow(const std::string& bytes) { line_.Write(bytes); }
    // The line goes away.
    void Vanish();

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

    void Run();
    void Handle(std::uint8_t type, const std::string& payload, bool checksumOk);
    void Reply(std::uint8_t type, const std::string& payload);
    void Ack(std::uint8_t code) { Reply(3, std::string(1, static_cast<char>(code))); }
    std::uint8_t TakeAck(std::map<std::uint8_t, std::pair<std::uint8_t, bool>>& table, std::uint8_t command);
    std::string ReadBlockFor(std::uint8_t command);
    void ApplyWrite(std::uint8_t command, const std::string& data);
    bool IsReadCommand(std::uint8_t command) const { return command >= 0x80; }

    TPtyLine line_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string pending_;
    std::vector<std::string> frames_;
    std::vector<TEESimCommand> commands_;
    std::map<std::uint8_t, std::string> readBlocks_;
    std::map<std::uint8_t, std::pair<std::uint8_t, bool>> initAcks_;
    std::map<std::uint8_t, std::pair<std::uint8_t, bool>> dataAcks_;
    std::map<int, TEESimFault> faults_;  // by answer number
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
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim
