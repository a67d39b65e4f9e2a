#include "sim/FiPRegisterSim.h"

#include <chrono>
#include <cstdlib>

namespace sim {

namespace {

void Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

char Xor(const std::string& body)
{
    unsigned char lrc = 0;
    for (unsigned char c : body)
        lrc ^= c;
    return static_cast<char>(lrc);
}

// "12.50" -> 1250; whatever else -> 0.
long long Hundredths(const std::string& text)
{
    const bool negative = !text.empty() && text[0] == '-';
    long long whole = 0, fraction = 0;
    int digits = 0;
    bool afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            if (!afterPoint)
                whole = whole * 10 + (c - '0');
            else if (digits < 2) {
                fraction = fraction * 10 + (c - '0');
                ++digits;
            }
        }
    }
    while (digits++ < 2)
        fraction *= 10;
    const long long value = whole * 100 + fraction;
    return negative ? -value : value;
}

std::string AmountText(long long hundredths)
{
    const bool negative = hundredths < 0;
    const long long v = negative ? -hundredths : hundredths;
    std::string fraction = std::to_string(v % 100);
    if (fraction.size() < 2)
        fraction = "0" + fraction;
    return (negative ? "-" : "") + std::to_string(v / 100) + "." + fraction;
}

const std::string Ok(1, '\x06');

}  // namespace

TFiPRegisterSim::TFiPRegisterSim() : thread_([this] { Run(); }) {}

TFiPRegisterSim::~TFiPRegisterSim()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    line_.Close();
}

std::string TFiPRegisterSim::AnswerFrame(const std::string& body)
{
    std::string frame;
    frame += static_cast<char>((body.size() >> 8) & 0xFF);
    frame += static_cast<char>(body.size() & 0xFF);
    return frame + body + Xor(body);
}

std::string TFiPRegisterSim::WordOf(const std::string& body)
{
    std::size_t n = 0;
    while (n < body.size() && body[n] >= 'A' && body[n] <= 'Z')
        ++n;
    // FXREPF and FXREPDF are words of their own; the longest known word wins.
    static const char* const words[] = {
        "FTEKASASTATE", "FTEKASADOCNR", "FTEKASADOCDT", "FTEKASAEMAIL", "FTCUSTOMER", "FTDOCINFO", "FTVATINFO",
        "FRPAYINFO",    "FTERRUID",     "FTCUSTID",     "FTSIGNAL",     "FTCLOSE",    "FTREFNR",   "FXREPDF",
        "FXREPDT",      "FTOPEN",       "FXREPF",       "FXREPT",       "FRINFO",     "FDCOPY",    "FDISPR",
        "FDISPT",       "FITEMT",       "FITEMQ",       "FITEMP",       "FITEMA",     "FITEMV",    "FITEMU",
        "FITEMO",       "FITEMG",       "FITEMH",       "FIDIST",       "FIDISA",     "FIDISV",    "FRDPK",
        "FSRST",        "FTUID",        "FTOTA",        "FTEXT",        "FPAYI",      "FPAYA",     "FPAYR",
        "FPAYE",        "FZREP",        "FSGPS"};
    for (const char* word : words) {
        const std::string w = word;
        if (body.compare(0, w.size(), w) == 0)
            return w;
    }
    return body.substr(0, n);
}

void TFiPRegisterSim::QueueReply(const std::string& word, TFiPSimReply reply)
{
    std::lock_guard lock(mutex_);
    queued_[word].push_back(std::move(reply));
}

void TFiPRegisterSim::QueueCode(const std::string& word, std::uint8_t code)
{
    TFiPSimReply reply;
    reply.body = std::string(1, static_cast<char>(code));
    QueueReply(word, reply);
}

void TFiPRegisterSim::SetEKasaState(int state)
{
    std::lock_guard lock(mutex_);
    eKasaState_ = state;
}

void TFiPRegisterSim::SetBlockingDocument(const std::string& uid, int eKasaError)
{
    std::lock_guard lock(mutex_);
    eKasaState_ = 6;
    blockingUid_ = uid;
    blockingError_ = eKasaError;
}

void TFiPRegisterSim::SetSerialNumber(const std::string& serial)
{
    std::lock_guard lock(mutex_);
    serial_ = serial;
}

void TFiPRegisterSim::SetVatRates(const std::array<std::string, 5>& rates)
{
    std::lock_guard lock(mutex_);
    rates_ = rates;
}

void TFiPRegisterSim::SetTenderName(int tender, const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (tender >= 1 && tender <= 10)
        tenders_[static_cast<std::size_t>(tender - 1)] = name;
}

void TFiPRegisterSim::SetNextJournalNumber(int number)
{
    std::lock_guard lock(mutex_);
    journal_ = number;
}

void TFiPRegisterSim::SetOkpOnly(const std::string& okp)
{
    std::lock_guard lock(mutex_);
    okpOnly_ = okp;
}

std::vector<std::string> TFiPRegisterSim::Bodies() const
{
    std::lock_guard lock(mutex_);
    return bodies_;
}

std::vector<std::string> TFiPRegisterSim::Words() const
{
    std::vector<std::string> words;
    for (const auto& body : Bodies())
        words.push_back(WordOf(body));
    return words;
}

void TFiPRegisterSim::ClearBodies()
{
    std::lock_guard lock(mutex_);
    bodies_.clear();
}

bool TFiPRegisterSim::WaitForBodies(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return bodies_.size() >= count; });
}

std::string TFiPRegisterSim::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

// The register's own answer body (under the lock).
std::string TFiPRegisterSim::OwnAnswer(const std::string& word, const std::string& value)
{
    if (word == "FRDPK")
        return "DKP-" + serial_;
    if (word == "FRINFO") {
        std::string out = serial_;
        for (int k = 0; k < 5; ++k)
            out += "\n" + tenders_[static_cast<std::size_t>(k)];
        for (const auto& rate : rates_)
            out += "\n" + rate;
        return out + "\nOK\n314";
    }
    if (word == "FRPAYINFO") {
        const int tender = std::atoi(value.c_str());
        std::string out = tender >= 1 && tender <= 10 ? tenders_[static_cast<std::size_t>(tender - 1)] : "";
        for (int k = 1; k <= 10; ++k)
            out += "\n0\n\n1.0000\nEUR";
        return out;
    }
    if (word == "FTEKASASTATE")
        return std::to_string(eKasaState_) + "\\365\\202612312359\\SK2020000000\\STANDARD\\0\\1000";
    if (word == "FTERRUID")
        return blockingUid_ + "\\" + std::to_string(blockingError_);
    if (word == "FTUID") {
        uid_ = value;
        vatSums_ = {};
        itemAmount_ = 0;
        return Ok;
    }
    if (word == "FITEMA") {
        itemAmount_ = Hundredths(value);
        return Ok;
    }
    if (word == "FIDISA") {
        discountAmount_ = Hundredths(value);
        return Ok;
    }
    if (word == "FITEMV" || word == "FIDISV") {
        const int index = std::atoi(value.c_str());
        if (index < 1 || index > 5)
            return std::string(1, '\x1B');
        vatSums_[static_cast<std::size_t>(index - 1)] += word == "FITEMV" ? itemAmount_ : discountAmount_;
        return Ok;
    }
    if (word == "FTVATINFO") {
        std::string out;
        for (std::size_t k = 0; k < 5; ++k)
            out += (k ? "\n" : "") + AmountText(vatSums_[k]);
        return out + "\n0.00\n0.00\n0.00\n0.00";
    }
    if (word == "FTCLOSE") {
        ++journal_;
        return Ok;
    }
    if (word == "FTDOCINFO") {
        const std::string uid = okpOnly_.empty() ? (uid_.empty() ? "" : "O-" + uid_) : "";
        const std::string okp = okpOnly_.empty() ? "OKP-" + std::to_string(journal_ - 1) : okpOnly_;
        return std::to_string(journal_ - 1) + "\n5\n20240131\n" + std::to_string(journal_ - 1) + "\n" + okp + "\n" +
               uid;
    }
    return Ok;
}

void TFiPRegisterSim::Send(const TFiPSimReply& reply)
{
    if (reply.silent)
        return;
    Sleep(reply.delayMs);
    const std::string bytes = reply.raw.empty() ? AnswerFrame(reply.body) : reply.raw;
    if (reply.chunkSize <= 0) {
        line_.Write(bytes);
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(reply.chunkSize)) {
        if (at > 0)
            Sleep(reply.gapMs);
        line_.Write(bytes.substr(at, static_cast<std::size_t>(reply.chunkSize)));
    }
}

void TFiPRegisterSim::Run()
{
    while (!stop_) {
        const std::string bytes = line_.Read(5);
        if (bytes.empty())
            continue;
        std::vector<TFiPSimReply> replies;
        {
            std::lock_guard lock(mutex_);
            received_ += bytes;
            pending_ += bytes;
            for (;;) {
                // Skip anything before a frame prefix.
                const auto start = pending_.find("\x01\x01");
                if (start == std::string::npos) {
                    if (pending_.size() > 1)
                        pending_.erase(0, pending_.size() - 1);
                    break;
                }
                pending_.erase(0, start);
                if (pending_.size() < 4)
                    break;
                const std::size_t length =
                    static_cast<unsigned char>(pending_[2]) * 256u + static_cast<unsigned char>(pending_[3]);
                if (pending_.size() < 4 + length + 1)
                    break;
                const std::string body = pending_.substr(4, length);
                const char lrc = pending_[4 + length];
                pending_.erase(0, 4 + length + 1);
                bodies_.push_back(body);
                TFiPSimReply reply;
                const std::string word = WordOf(body);
                auto& queue = queued_[word];
                if (lrc != Xor(body)) {
                    reply.body = std::string(1, '\x04');  // communication error
                } else if (!queue.empty()) {
                    reply = queue.front();
                    queue.pop_front();
                    // The register still takes a queued document step into its state.
                    if (reply.raw.empty() && reply.body.empty())
                        reply.body = OwnAnswer(word, body.substr(word.size()));
                    else if (reply.body.size() == 1 && reply.body[0] == '\x06')
                        OwnAnswer(word, body.substr(word.size()));
                } else {
                    reply.body = OwnAnswer(word, body.substr(word.size()));
                }
                replies.push_back(reply);
            }
        }
        changed_.notify_all();
        for (const auto& reply : replies)
            Send(reply);
    }
}

}  // namespace sim
