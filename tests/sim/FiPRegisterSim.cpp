/*
 * Plays the register's side of the FiP protocol. MatchFrame cuts the incoming bytes into frames,
 * and the base class's thread hands each one to Respond, which checks it and picks a queued reply
 * or has OwnAnswer work one out from the simulated state. The document commands build on each
 * other: FTUID starts fresh sums, amounts are stored until a VAT index books them, and FTCLOSE
 * moves the journal on. The test's setters and the answering thread share that state under this
 * class's mutex_, which is taken after the base's own lock, never before it.
 */
#include "sim/FiPRegisterSim.h"

#include <cstdlib>

namespace sim {

namespace {

// The check byte covers the body only, not the prefix or the length bytes; an empty body gives 0.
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
    // Characters other than digits and the first minus or points are skipped, and decimals after
    // the second are cut, not rounded: "12.509" gives 1250.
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
    // Pads a short fraction to two places: "0.5" leaves fraction 5 with one digit, so one pass
    // makes it 50.
    while (digits++ < 2)
        fraction *= 10;
    const long long value = whole * 100 + fraction;
    return negative ? -value : value;
}

std::string AmountText(long long hundredths)
{
    // The sign is taken off first because -5 / 100 is 0 and would lose it; -5 must come out as
    // "-0.05".
    const bool negative = hundredths < 0;
    const long long v = negative ? -hundredths : hundredths;
    std::string fraction = std::to_string(v % 100);
    if (fraction.size() < 2)
        fraction = "0" + fraction;
    return (negative ? "-" : "") + std::to_string(v / 100) + "." + fraction;
}

const std::string Ok(1, '\x06');

}  // namespace

// A request is one frame: prefix, length, body, check byte; its key is the
// command word. Bytes before a prefix are cut off as a request of their own
// (key empty) that gets no answer.
bool MatchFrame(const std::string& pending, std::string& key, std::size_t& length)
{
    const auto start = pending.find("\x01\x01");
    if (start == std::string::npos) {
        key.clear();
        // The last byte stays pending, since it may be the first half of a prefix whose second
        // half has not arrived yet. A single byte therefore yields no request.
        length = pending.size() > 1 ? pending.size() - 1 : 0;
        return length > 0;
    }
    if (start > 0) {
        key.clear();
        length = start;
        return true;
    }
    if (pending.size() < 4)
        return false;
    // The length is big-endian, so 0x01 0x02 means 258. The casts keep bytes from 0x80 up from
    // turning negative where char is signed.
    const std::size_t bodyLength = static_cast<unsigned char>(pending[2]) * 256u + static_cast<unsigned char>(pending[3]);
    if (pending.size() < 4 + bodyLength + 1)
        return false;
    // The check byte is not tested here; a damaged frame still counts as a request, and Respond
    // answers it with an error.
    key = TFiPRegisterSim::WordOf(pending.substr(4, bodyLength));
    length = 4 + bodyLength + 1;
    return true;
}

TFiPRegisterSim::TFiPRegisterSim() : TLineDeviceSim(&MatchFrame)
{
    // Runs on the base's thread while the base holds its lock, so Respond must not call base
    // methods that take that lock, such as Requests.
    SetResponder([this](const std::string& key, const std::string& frame, TSimReply& reply) {
        return Respond(key, frame, reply);
    });
}

TFiPRegisterSim::~TFiPRegisterSim()
{
    // The thread has to end here, before this class's members are destroyed, because the responder
    // uses them; the base destructor would stop it too late.
    Stop();
}

// Unlike a request, an answer has no 0x01 0x01 prefix: the body 0x06 becomes 00 01 06 06, two
// length bytes, the body and its check byte.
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
    // The first match is returned, so a word that begins with another listed word must stand ahead
    // of it. The table is needed because a value may itself start with capitals: "FTEXTABC" must
    // give "FTEXT", not the whole run of letters.
    for (const char* word : words) {
        const std::string w = word;
        if (body.compare(0, w.size(), w) == 0)
            return w;
    }
    // A word not in the table is taken as the leading capitals, which is empty when the body
    // starts with anything else.
    return body.substr(0, n);
}

void TFiPRegisterSim::QueueReply(const std::string& word, TFiPSimReply reply)
{
    std::lock_guard lock(mutex_);
    queued_[word].push_back(std::move(reply));
}

// Code 0x06 still lets the command change the register's state; with another code Respond leaves
// that state as it was.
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

// FTCLOSE raises journal_ and FTDOCINFO reports one less: after setting 7, the next closed
// document is reported as 7 and journal_ holds 8.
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
    // Requests takes the base's lock, so it is called before mutex_ is locked. The answering
    // thread locks base first, then mutex_; the opposite order here could deadlock.
    const auto requests = Requests();
    std::size_t skipped = 0;
    {
        std::lock_guard lock(mutex_);
        skipped = skipped_;
    }
    std::vector<std::string> bodies;
    // Stray bytes between frames are in the base's list too and are left out here. From a frame,
    // the four leading bytes and the check byte are removed; one with a wrong check byte is still
    // listed.
    for (std::size_t i = skipped; i < requests.size(); ++i)
        if (requests[i].size() >= 5 && requests[i].compare(0, 2, "\x01\x01") == 0)
            bodies.push_back(requests[i].substr(4, requests[i].size() - 5));
    return bodies;
}

std::vector<std::string> TFiPRegisterSim::Words() const
{
    std::vector<std::string> words;
    for (const auto& body : Bodies())
        words.push_back(WordOf(body));
    return words;
}

// Leaves the base's list as it is and only remembers how many requests to pass over.
void TFiPRegisterSim::ClearBodies()
{
    const std::size_t count = Requests().size();
    std::lock_guard lock(mutex_);
    skipped_ = count;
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
    // Starts a new document. FTCLOSE does not clear the sums, so FTVATINFO still reports them
    // until the next FTUID.
    if (word == "FTUID") {
        uid_ = value;
        vatSums_ = {};
        itemAmount_ = 0;
        return Ok;
    }
    // The amount waits here until FITEMV names its VAT index: "FITEMA12.50" then "FITEMV1" adds
    // 1250 to vatSums_[0].
    if (word == "FITEMA") {
        itemAmount_ = Hundredths(value);
        return Ok;
    }
    if (word == "FIDISA") {
        discountAmount_ = Hundredths(value);
        return Ok;
    }
    if (word == "FITEMV" || word == "FIDISV") {
        // Text that is no number becomes 0 and is refused like any index outside 1 to 5, leaving
        // the sums unchanged.
        const int index = std::atoi(value.c_str());
        if (index < 1 || index > 5)
            return std::string(1, '\x1B');
        // A discount is added with the sign it was sent with, so only a negative FIDISA value
        // lowers the sum.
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
        // An OKP set by SetOkpOnly replaces the generated one and empties the UID, even when FTUID
        // gave one.
        const std::string uid = okpOnly_.empty() ? (uid_.empty() ? "" : "O-" + uid_) : "";
        const std::string okp = okpOnly_.empty() ? "OKP-" + std::to_string(journal_ - 1) : okpOnly_;
        return std::to_string(journal_ - 1) + "\n5\n20240131\n" + std::to_string(journal_ - 1) + "\n" + okp + "\n" +
               uid;
    }
    // Any other word, known or not, is simply accepted.
    return Ok;
}

bool TFiPRegisterSim::Respond(const std::string& word, const std::string& frame, TSimReply& reply)
{
    // Returning false makes the base send nothing for stray bytes. A real frame whose body has no
    // command word goes on and is answered.
    if (word.empty() && (frame.size() < 2 || frame.compare(0, 2, "\x01\x01") != 0))
        return false;
    const std::string body = frame.substr(4, frame.size() - 5);
    std::lock_guard lock(mutex_);
    // Checked before the queue is touched, so a damaged request neither uses up a queued reply nor
    // changes the state.
    if (frame.back() != Xor(body)) {
        reply.bytes = AnswerFrame(std::string(1, '\x04'));  // communication error
        return true;
    }
    const std::string value = body.substr(word.size());
    auto& queue = queued_[word];
    TFiPSimReply own;
    if (!queue.empty()) {
        own = queue.front();
        queue.pop_front();
        // The register still takes a queued document step into its state.
        if (own.raw.empty() && own.body.empty())
            own.body = OwnAnswer(word, value);
        else if (own.body.size() == 1 && own.body[0] == '\x06')
            OwnAnswer(word, value);
    } else {
        own.body = OwnAnswer(word, value);
    }
    // Raw bytes win over a body and go out without length or check byte, which lets a test send a
    // malformed answer.
    reply.bytes = own.raw.empty() ? AnswerFrame(own.body) : own.raw;
    reply.delayMs = own.delayMs;
    reply.chunkSize = own.chunkSize;
    reply.gapMs = own.gapMs;
    reply.silent = own.silent;
    return true;
}

}  // namespace sim
