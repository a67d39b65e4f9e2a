/*
 * Answers EkET request lines, either as a test has planned or from the register's own data.
 * Respond looks for a queued reply first, then for the word's default, and otherwise uses a plain
 * reply with code 0; OwnAnswer builds the text whenever the chosen reply has no bytes of its own.
 * Record access takes two steps: SETHEAD names a table and its members, and later GETREC and
 * SETREC lines work on that selection. One mutex guards the data, the replies and the selection.
 */
#include "sim/EkETRegisterSim.h"

namespace sim {

namespace {

// Empty fields are kept, so a value left blank in SETREC still holds its place among the members.
std::vector<std::string> SplitTabs(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

}  // namespace

TEkETRegisterSim::TEkETRegisterSim() : TLineDeviceSim(MatchLines("\n", "\t"))
{
    SetResponder([this](const std::string& word, const std::string& request, TSimReply& reply) {
        return Respond(word, request, reply);
    });
}

TEkETRegisterSim::~TEkETRegisterSim()
{
    // The responder uses this object's data: the line stops first.
    Stop();
}

void TEkETRegisterSim::QueueReply(const std::string& word, TEkETReply reply)
{
    std::lock_guard lock(dataMutex_);
    queued_[word].push_back(std::move(reply));
}

void TEkETRegisterSim::SetDefaultReply(const std::string& word, TEkETReply reply)
{
    std::lock_guard lock(dataMutex_);
    defaults_[word] = std::move(reply);
}

void TEkETRegisterSim::SetSerialNumber(const std::string& serial)
{
    std::lock_guard lock(dataMutex_);
    serial_ = serial;
}

void TEkETRegisterSim::SetFiscalInfo(const std::vector<std::string>& fields)
{
    std::lock_guard lock(dataMutex_);
    fiscalInfo_ = fields;
}

void TEkETRegisterSim::SetRecord(const std::string& table, const std::string& record,
                                 const std::map<std::string, std::string>& values)
{
    std::lock_guard lock(dataMutex_);
    // Values are merged: members not named here keep what they had, and a missing table or record
    // is created.
    for (const auto& [member, value] : values)
        tables_[table][record][member] = value;
}

std::string TEkETRegisterSim::RecordValue(const std::string& table, const std::string& record,
                                          const std::string& member) const
{
    std::lock_guard lock(dataMutex_);
    const auto t = tables_.find(table);
    // Lookups use find because operator[] would create entries, which a const method cannot do. A
    // missing table, record or member reads as empty, just like a stored empty value.
    if (t == tables_.end())
        return {};
    const auto r = t->second.find(record);
    if (r == t->second.end())
        return {};
    const auto m = r->second.find(member);
    return m == r->second.end() ? std::string() : m->second;
}

std::vector<std::string> TEkETRegisterSim::Words() const
{
    std::vector<std::string> words;
    // The search stops at a tab or an LF, so a command without fields, such as "CONNECT" and its
    // LF, gives the bare word.
    for (const auto& line : Requests())
        words.push_back(line.substr(0, line.find_first_of("\t\n")));
    return words;
}

bool TEkETRegisterSim::Respond(const std::string& word, const std::string& request, TSimReply& reply)
{
    const std::vector<std::string> parts = SplitTabs(request.substr(0, request.size() - 1));
    // The first two parts are dropped: fields[0] is the table, fields[1] the record and fields[2]
    // the first value. A line of two parts or fewer has no fields.
    const std::vector<std::string> fields(parts.size() > 2 ? parts.begin() + 2 : parts.end(), parts.end());
    std::lock_guard lock(dataMutex_);
    TEkETReply own;
    // A queued reply is used up by one request, while a default is copied and stays for the next.
    if (auto& queue = queued_[word]; !queue.empty()) {
        own = queue.front();
        queue.pop_front();
    } else if (auto it = defaults_.find(word); it != defaults_.end()) {
        own = it->second;
    }
    // The own answer is built even for a silent reply, so a SETREC that gets no answer still
    // stores its values. A reply with bytes skips that step and changes nothing.
    reply.bytes = own.bytes.empty() ? OwnAnswer(word, fields, own.returnCode) : own.bytes;
    reply.delayMs = own.delayMs;
    reply.chunkSize = own.chunkSize;
    reply.gapMs = own.gapMs;
    reply.silent = own.silent;
    return true;
}

std::string TEkETRegisterSim::OwnAnswer(const std::string& word, const std::vector<std::string>& fields,
                                        std::int64_t code)
{
    std::string answer = word + "\tRSP\t" + std::to_string(code);
    const auto add = [&](const std::string& value) { answer += "\t" + value; };
    if (word == "GETDEVINFO" && code == 0) {
        for (const char* value : {"EURO-150", "SK", "1.05", "2", "EKASA"})
            add(value);
        add(serial_);
    } else if (word == "GETFISCALINFO") {
        // These fields are sent with any return code, unlike those of the other commands here.
        for (const auto& value : fiscalInfo_)
            add(value);
    } else if (word == "DUPLICATE" && code == 0) {
        add("12");
        add(fiscalInfo_.size() > 1 ? fiscalInfo_[1] : "1");
    } else if (word == "SETHEAD" && code == 0) {
        headTable_ = fields.empty() ? std::string() : fields[0];
        // The order of the members matters, because GETREC and SETREC match values to them by
        // position.
        headMembers_.assign(fields.size() > 1 ? fields.begin() + 1 : fields.end(), fields.end());
    } else if (word == "GETREC" && code == 0) {
        const std::string record = fields.size() > 1 ? fields[1] : std::string();
        // The table comes from the last SETHEAD, not from this request's first field. A member
        // without a value adds an empty field, so the answer has one field for each selected
        // member.
        for (const auto& member : headMembers_)
            add(tables_[headTable_][record][member]);
    } else if (word == "SETREC" && code == 0) {
        const std::string record = fields.size() > 1 ? fields[1] : std::string();
        // The shorter list ends the loop: with three members and the fields T, 1, a, b, the first
        // two members get a and b and the third keeps its value.
        for (std::size_t i = 0; i < headMembers_.size() && i + 2 < fields.size(); ++i)
            tables_[headTable_][record][headMembers_[i]] = fields[i + 2];
    }
    return answer + "\n";
}

}  // namespace sim
