/*
 * Plays the register's side of the line: bytes are cut into frames, and each frame moves a state
 * machine through one command and back to idle. MatchFrame finds a frame, the responder passes it
 * to Respond, which applies a queued fault or lets Handle choose the answer; Handle uses
 * ApplyWrite for writes and ReadBlockFor for reads. Tests set up and inspect the same state
 * through the public methods, so stateMutex_ guards it; the private helpers rely on Respond
 * holding that lock. Settings act on packets handled after them, so make them before the traffic
 * they are meant for.
 */
#include "sim/EERegisterSim.h"

#include <chrono>
#include <cstring>

namespace sim {

namespace {

std::string Le16(std::uint32_t v)
{
    // The brace list makes a string of exactly two bytes, zero bytes included. Higher bits are
    // dropped: 0x12345 becomes 45 23.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

// Works for n up to 4. Reading past the end throws std::out_of_range through at(); the unsigned
// char cast keeps bytes from 0x80 up from sign-extending into the higher bits.
std::uint32_t ReadLe(const std::string& s, std::size_t at, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s.at(at + static_cast<std::size_t>(i)))) << (8 * i);
    return v;
}

std::string Double(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

std::uint16_t Sum16(const std::string& bytes)
{
    // Summed as unsigned bytes and cut to 16 bits at the end, so the sum wraps at 65536.
    std::uint32_t sum = 0;
    for (unsigned char b : bytes)
        sum += b;
    return static_cast<std::uint16_t>(sum);
}

// The name width group of a model type byte: C is group 1, K and M group 0, the others group 2.
int GroupOf(char typeByte)
{
    switch (typeByte) {
    case 'C': return 1;
    case 'K':
    case 'M': return 0;
    case 'F': case 'G': case 'H': case 'L': case 'N': case 'O': case 'P': return 2;
    default: return -1;
    }
}

}  // namespace

namespace {

// A frame at the start of the pending bytes; a byte before a lead byte is noise of its own.
bool MatchFrame(const std::string& pending, std::string& key, std::size_t& length)
{
    if (pending.empty())
        return false;
    if (pending[0] != '\xFE') {
        key = "noise";
        length = 1;
        return true;
    }
    // Lead byte, type, two length bytes and two checksum bytes make 6, the size of a frame with an
    // empty payload. A length field of 01 00 therefore means 7 bytes in all. The checksum is not
    // judged here, so that a damaged frame still reaches Handle and gets its refusal.
    if (pending.size() < 6)
        return false;
    const std::size_t size = ReadLe(pending, 2, 2) + 6;
    if (pending.size() < size)
        return false;
    key = "frame";
    length = size;
    return true;
}

}  // namespace

TEERegisterSim::TEERegisterSim() : TLineDeviceSim(MatchFrame)
{
    SetResponder([this](const std::string& key, const std::string& frame, TSimReply& reply) {
        return key == "frame" && Respond(frame, reply);
    });
}

TEERegisterSim::~TEERegisterSim()
{
    // Must happen here and not be left to the base destructor: the responder captures this and
    // uses the mutex and maps, which are already destroyed when the base destructor runs.
    Stop();
}

std::string TEERegisterSim::Frame(std::uint8_t type, const std::string& payload)
{
    return std::string(1, '\xFE') + static_cast<char>(type) + Le16(static_cast<std::uint32_t>(payload.size())) +
           payload + Le16(Sum16(payload));
}

std::string TEERegisterSim::IdentificationBlock(const std::string& name, std::uint16_t firmware)
{
    // Pads with spaces and also cuts longer text, so a long name cannot shift the fields behind
    // it. The texts take 32 bytes, the sixteen 16-bit values 32 and the zero tail 20, which gives
    // 84.
    auto fixed = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    std::string block = fixed("SK", 3) + fixed(name, 10) + fixed("TP1", 3) + fixed("LCD", 4) + fixed("FIS 1.0", 12);
    block += Le16(firmware);
    block += Le16(3);     // protocol
    block += Le16(8);     // cashiers
    block += Le16(2000);  // PLU
    block += Le16(30);    // departments
    block += Le16(4);     // VAT levels
    block += Le16(24);
    block += Le16(18);
    block += Le16(13);
    block += Le16(1);
    block += Le16(0) + Le16(16);  // journal size
    block += Le16(0) + Le16(8);   // free
    block += Le16(7);
    block += Le16(0);
    block += std::string(20, '\0');
    return block;
}

int TEERegisterSim::OnlineLength(char typeByte)
{
    switch (GroupOf(typeByte)) {
    case 0: return 27;
    case 1: return 31;
    case 2: return 37;
    default: return -1;
    }
}

void TEERegisterSim::SetIdentity(char typeByte, int registerNumber)
{
    std::lock_guard lock(stateMutex_);
    typeByte_ = typeByte;
    registerNumber_ = registerNumber;
}

void TEERegisterSim::SetReadBlock(std::uint8_t commandNumber, const std::string& block)
{
    std::lock_guard lock(stateMutex_);
    readBlocks_[commandNumber] = block;
}

void TEERegisterSim::SetInitAck(std::uint8_t commandNumber, std::uint8_t code, bool once)
{
    std::lock_guard lock(stateMutex_);
    initAcks_[commandNumber] = {code, once};
}

void TEERegisterSim::SetDataAck(std::uint8_t commandNumber, std::uint8_t code, bool once)
{
    std::lock_guard lock(stateMutex_);
    dataAcks_[commandNumber] = {code, once};
}

void TEERegisterSim::QueueFault(int packetsFromNow, TEESimFault fault)
{
    std::lock_guard lock(stateMutex_);
    // Keyed by absolute packet number: with 5 packets seen, a 2 here hits key 7, the eighth
    // packet. Packets with a bad checksum count too, noise bytes do not. A second fault for the
    // same packet replaces the first.
    faults_[packetsSeen_ + packetsFromNow] = std::move(fault);
}

std::vector<std::string> TEERegisterSim::Frames() const
{
    std::vector<std::string> frames;
    for (const auto& request : Requests())
        if (request.size() >= 6)
            frames.push_back(request);
    return frames;
}

std::vector<TEESimCommand> TEERegisterSim::Commands() const
{
    std::lock_guard lock(stateMutex_);
    return commands_;
}

int TEERegisterSim::AnswersSent() const
{
    std::lock_guard lock(stateMutex_);
    return answers_;
}

bool TEERegisterSim::WaitCommands(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(stateMutex_);
    // The count is the total since construction, not since this call, so commands completed
    // earlier satisfy it at once.
    return commandsChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return commands_.size() >= count; });
}

bool TEERegisterSim::ReceiptOpen() const
{
    std::lock_guard lock(stateMutex_);
    return receiptOpen_;
}

std::int64_t TEERegisterSim::ReceiptTotal() const
{
    std::lock_guard lock(stateMutex_);
    return receiptTotal_;
}

std::uint16_t TEERegisterSim::LastReceipt() const
{
    std::lock_guard lock(stateMutex_);
    return lastReceipt_;
}

std::uint16_t TEERegisterSim::LastZClosing() const
{
    std::lock_guard lock(stateMutex_);
    return lastZ_;
}

bool TEERegisterSim::Respond(const std::string& frame, TSimReply& reply)
{
    std::string answer;
    {
        std::lock_guard lock(stateMutex_);
        // Cannot underflow, because MatchFrame gives the key "frame" only to 6 bytes or more.
        const std::size_t length = frame.size() - 6;
        const std::string payload = frame.substr(4, length);
        const bool checksumOk = Sum16(payload) == ReadLe(frame, 4 + length, 2);
        const int index = packetsSeen_++;
        TEESimFault fault;
        bool faulty = false;
        if (auto it = faults_.find(index); it != faults_.end()) {
            fault = it->second;
            faults_.erase(it);
            faulty = true;
        }
        if (faulty && (fault.kind == TEESimFault::Silent || fault.kind == TEESimFault::Garbage)) {
            // The packet never reaches Handle, so the command is abandoned and the other side must
            // start again with the register number. Such replies are not counted in answers_.
            state_ = State::Idle;
            reply.silent = fault.kind == TEESimFault::Silent;
            reply.bytes = fault.garbage;
            return true;
        }
        answer = Handle(static_cast<std::uint8_t>(frame[1]), payload, checksumOk);
        if (answer.empty())
            return false;
        // Handle has already moved the state on, so only the answer is damaged, not the command.
        // Flipping bits in the last byte, the high half of the checksum, is sure to make it wrong.
        if (faulty && fault.kind == TEESimFault::BadChecksum)
            answer.back() = static_cast<char>(answer.back() ^ 0x55);
        if (faulty && fault.kind == TEESimFault::Late)
            reply.delayMs = fault.delayMs;
        ++answers_;
    }
    // Waiters wake before the reply is returned for sending, so WaitCommands can succeed while a
    // late answer is still outstanding.
    commandsChanged_.notify_all();
    reply.bytes = answer;
    return true;
}

std::uint8_t TEERegisterSim::TakeAck(std::map<std::uint8_t, std::pair<std::uint8_t, bool>>& table, std::uint8_t command)
{
    // A code set for once is removed when it is used, so a repeated command then gets 0. No entry
    // also means 0, which is acceptance.
    auto it = table.find(command);
    if (it == table.end())
        return 0;
    const std::uint8_t code = it->second.first;
    if (it->second.second)
        table.erase(it);
    return code;
}

std::string TEERegisterSim::Handle(std::uint8_t type, const std::string& payload, bool checksumOk)
{
    if (!checksumOk) {
        state_ = State::Idle;
        return Ack(1);
    }
    // A read takes packet types 0, 1, 0, 3, 4 and is answered with 3, 3, 2, 4 and nothing. A write
    // takes 0, 1, 2, 4 and is answered with 3, 3, 3, 4. A packet out of order gets code 1 and
    // drops the command.
    switch (state_) {
    case State::Idle:
        if (type != 0 || payload.size() != 1) {
            return Ack(1);
        }
        if (static_cast<unsigned char>(payload[0]) != registerNumber_) {
            return Ack(2);
        }
        state_ = State::Announced;
        return Ack(0);
    case State::Announced: {
        if (type != 1 || payload.size() != 6) {
            state_ = State::Idle;
            return Ack(1);
        }
        if (payload[0] != typeByte_) {
            state_ = State::Idle;
            return Ack(3);
        }
        command_ = static_cast<std::uint8_t>(payload[1]);
        const std::uint8_t code = TakeAck(initAcks_, command_);
        state_ = code != 0 ? State::Idle : IsReadCommand(command_) ? State::ReadAnnounced : State::WriteAnnounced;
        return Ack(code);
    }
    case State::ReadAnnounced:
        if (type != 0) {
            state_ = State::Idle;
            return Ack(1);
        }
        state_ = State::ReadSent;
        commands_.push_back({command_, {}});
        return Frame(2, ReadBlockFor(command_));
    case State::ReadSent:
        if (type != 3) {
            state_ = State::Idle;
            return Ack(1);
        }
        state_ = State::ReadClosing;
        return Frame(4, std::string(1, '\0'));
    case State::ReadClosing:
        // The closing eoc of a read gets no answer.
        state_ = State::Idle;
        return type != 4 ? Ack(1) : std::string();
    case State::WriteAnnounced: {
        if (type != 2) {
            state_ = State::Idle;
            return Ack(1);
        }
        // A code set by the test wins, as the checks below run only while the code is 0. The
        // online block is its fixed length plus a final sub-command byte, 27 + 1 = 28 bytes for
        // type M.
        std::uint8_t code = TakeAck(dataAcks_, command_);
        if (code == 0 && command_ == 0x12 && static_cast<int>(payload.size()) != OnlineLength(typeByte_) + 1)
            code = 6;
        if (code == 0 && command_ == 0x12) {
            // Payments, discounts and the end of sale need an open receipt.
            const auto sub = static_cast<unsigned char>(payload.back());
            if ((sub == 3 || sub == 5 || sub == 7) && !receiptOpen_)
                code = 16;
        }
        if (code == 0) {
            ApplyWrite(command_, payload);
            commands_.push_back({command_, payload});
            state_ = State::WriteTaken;
        } else {
            state_ = State::Idle;
        }
        return Ack(code);
    }
    case State::WriteTaken:
        // The write was applied and recorded with its data block, so a wrong closing packet is
        // refused without undoing it.
        state_ = State::Idle;
        if (type != 4) {
            return Ack(1);
        }
        return Frame(4, std::string(1, '\0'));
    }
    return {};
}

void TEERegisterSim::ApplyWrite(std::uint8_t command, const std::string& data)
{
    if (command == 0x0D && !data.empty() && data[0] == 1)
        ++lastZ_;
    if (command != 0x12 || data.empty())
        return;
    const auto sub = static_cast<unsigned char>(data.back());
    const int group = GroupOf(typeByte_);
    // The name width shifts the fields behind it: with 14 the price starts at byte 17 and the
    // quantity at 21, with 24 at 27 and 31. It must stay in step with OnlineLength, which is w +
    // 13.
    const std::size_t w = group == 0 ? 14 : group == 1 ? 18 : 24;
    switch (sub) {
    case 1:
    case 2: {
        const auto price = static_cast<std::int32_t>(ReadLe(data, w + 3, 4));
        const auto quantity = static_cast<std::int32_t>(ReadLe(data, w + 7, 4));
        // Widened before multiplying, since 100000 * 50000 does not fit 32 bits. Sub-command 1
        // adds the line and 2 takes it back.
        const std::int64_t line = static_cast<std::int64_t>(price) * quantity;
        receiptOpen_ = true;
        receiptTotal_ += sub == 1 ? line : -line;
        break;
    }
    case 7:
        // The amount sits at byte 5 whatever the name width. With a total of 3000 and an amount of
        // 500, a first byte of 1 gives 2500, another value 3500.
        if (data[0] == 1)
            receiptTotal_ -= static_cast<std::int32_t>(ReadLe(data, 5, 4));
        else
            receiptTotal_ += static_cast<std::int32_t>(ReadLe(data, 5, 4));
        break;
    case 3:
        if (receiptOpen_) {
            ++lastReceipt_;
            receiptOpen_ = false;
            receiptTotal_ = 0;
        }
        break;
    // Drops the receipt without advancing the receipt counter, unlike 3.
    case 9:
        receiptOpen_ = false;
        receiptTotal_ = 0;
        break;
    case 14:
        ++lastReceipt_;
        break;
    default:
        break;
    }
}

std::string TEERegisterSim::ReadBlockFor(std::uint8_t command)
{
    // A block set by the test comes first, even an empty one.
    if (auto it = readBlocks_.find(command); it != readBlocks_.end())
        return it->second;
    const bool layoutA = GroupOf(typeByte_) != 1 && typeByte_ != 'F' && typeByte_ != 'G' && typeByte_ != 'H';
    switch (command) {
    case 0xFF:
        return IdentificationBlock("EURO", 0x0102);
    case 0x9B:
        return Le16(lastZ_) + Le16(lastReceipt_) + std::string(28, ' ');
    case 0x94: {
        // The running total leads 14 doubles, so the block has 14 * 8 + 8 = 120 bytes.
        std::string block = Double(static_cast<double>(receiptTotal_));
        for (int i = 1; i < 14; ++i)
            block += Double(0);
        return block + std::string(8, ' ');
    }
    case 0x81: {
        std::string block(layoutA ? 34 : 40, '\0');
        block[0] = 0x02;  // two decimals of prices
        block[4] = ' ';
        block[5] = ' ';
        block[6] = static_cast<char>(registerNumber_);
        return block;
    }
    case 0x85: {
        std::string block;
        const char* names[4] = {"DPH A     ", "DPH B     ", "DPH C     ", "DPH D     "};
        const std::uint16_t rates[4] = {2000, 1000, 0, 0};
        // Each entry has 10 + 2 + 24 + 32 = 68 bytes, 272 for the four.
        for (int i = 0; i < 4; ++i) {
            block += names[i];
            block += Le16(rates[i]);
            block += Double(0) + Double(0) + Double(0);
            block += std::string(32, '\0');
        }
        return block;
    }
    default:
        // The command still succeeds: Handle sends a data frame with an empty payload.
        return {};
    }
}

}  // namespace sim
