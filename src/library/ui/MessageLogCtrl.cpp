/*
 * Turns a message into a dialog, a fixed-size record and, for chosen types, an exception.
 * AddMessage drives this in a fixed order: the dialog first, since its answer goes into the
 * record, then MakeRecord, then the attached view, and the exception last. MakeRecord lays out the
 * header, two text fields and two value blocks, and GetItemTexts and GetItemValues read them back
 * at the same offsets. Both sides depend on the two text lengths and the two value sizes, which
 * therefore must not change while records exist.
 */
#include "library/ui/MessageLogCtrl.h"

#include "library/ui/ExceptionCtrl.h"
#include "library/ui/LabelLinkCtrl.h"
#include "library/ui/MessageDialogForm.h"
#include "library/ui/MessageLogView.h"
#include <QDateTime>
#include <cstring>
#include <vector>

namespace {

// Byte offsets: level 0, type 4, short code length 5, its characters 6 and 7, code 8, answer class
// 12, modal result 14, extra 16, time 24. Bytes 20 to 23 stay zero. Writer and reader must be
// changed together.
constexpr int HeaderSize = 32;

// Cuts a UTF-8 text to at most maxBytes without splitting a character.
std::string CutUtf8(const std::string& s, int maxBytes)
{
    // Handled before the cast below, which would turn a negative limit into a huge one and let the
    // whole text through.
    if (maxBytes <= 0)
        return {};
    if (s.size() <= std::size_t(maxBytes))
        return s;
    std::size_t n = std::size_t(maxBytes);
    // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until it stands at
    // the start of a character. With the bytes 61 C3 A9 and a limit of 2, byte 2 is A9, n drops to
    // 1, and only 61 is kept.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// Writes a 4-byte length and then exactly room bytes, zero-filled behind the text. The destination
// must hold room + 4 bytes; "abc" with room 100 gives length 3, three characters and 97 zeros.
void PutText(std::uint8_t* dst, const std::string& text, int room)
{
    const std::string cut = CutUtf8(text, room);
    const std::int32_t len = std::int32_t(cut.size());
    std::memcpy(dst, &len, 4);
    std::memset(dst + 4, 0, std::size_t(room));
    std::memcpy(dst + 4, cut.data(), cut.size());
}

std::string GetText(const std::uint8_t* src, int room)
{
    std::int32_t len = 0;
    std::memcpy(&len, src, 4);
    // Clamps the stored length to the field, so a bad value cannot make the read run past it.
    len = std::max(0, std::min(len, room));
    return std::string(reinterpret_cast<const char*>(src) + 4, std::size_t(len));
}

double NowAsDays()
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    const QDateTime now = QDateTime::currentDateTime();
    // 86400000 is the number of milliseconds in a day, so 36 hours come out as 1.5.
    return double(epoch.msecsTo(now)) / 86400000.0;
}

} // namespace

TMessageLog::TMessageLog(QObject* owner) : QObject(owner) {}

TMessageLog::~TMessageLog()
{
    CloseLogFile();
}

void TMessageLog::SetMaxMessageLength(std::int32_t v)
{
    // Offsets are computed from the current length, so a change would misread stored records; it
    // is silently ignored while there are any. An empty list is dropped instead, because its
    // record size was fixed on creation, and the next record builds a new one.
    if (records_ && records_->Count() > 0)
        return;
    records_.reset();
    maxMessageLength_ = v;
}

void TMessageLog::SetMaxDetailMessageLength(std::int32_t v)
{
    if (records_ && records_->Count() > 0)
        return;
    records_.reset();
    maxDetailLength_ = v;
}

void TMessageLog::SetLogFileFormat(TLogFileFormat v)
{
    if (v == logFileFormat_)
        return;
    CloseLogFile();
    logFileFormat_ = v;
}

void TMessageLog::SetLogFileName(const std::string& v)
{
    // Names differing only in case count as the same, so the handler is not asked again for them.
    if (QString::fromStdString(v).compare(QString::fromStdString(logFileName_), Qt::CaseInsensitive) == 0)
        return;
    CloseLogFile();
    logFileName_ = v;
    // Starts as true, so the name is accepted when no handler is set. A refusal leaves the log
    // with an empty file name, not with the previous one.
    bool rewrite = true;
    if (OnLogFileExist)
        OnLogFileExist(this, logFileName_, rewrite);
    if (!rewrite)
        logFileName_.clear();
}

TMessageLogView* TMessageLog::LogView() const
{
    return logView_.data();
}

void TMessageLog::SetLogView(TMessageLogView* view)
{
    logView_ = view;
}

void TMessageLog::CloseLogFile()
{
    // No operation of this program opens a log file; there is nothing to end.
    logFileOpen_ = false;
}

int TMessageLog::RecordSize() const
{
    // With the default lengths this is 32 + 4 + 100 + 4 + 300 = 440 bytes, plus the value blocks.
    return HeaderSize + 4 + maxMessageLength_ + 4 + maxDetailLength_ + sizeB_ + sizeA_;
}

std::uint16_t TMessageLog::ShowDialogMessage(TMessageType type, std::int32_t code, const std::string& title,
                                             const std::string& msg, const std::string& detail,
                                             const TDialogRec& dialogRec)
{
    // Passes noRecord as true, so nothing is stored, but the exception mask still applies and the
    // exception then carries index -1.
    return AddMessage(0, type, std::string(), code, nullptr, nullptr, title, msg, detail, true, dialogRec, 0);
}

std::uint16_t TMessageLog::AddMessage(std::int32_t level, TMessageType type, const std::string& shortCode,
                                      std::int32_t code, TMessageValues* valuesB, TMessageValues* valuesA,
                                      const std::string& title, const std::string& msg,
                                      const std::string& detail, bool noRecord, const TDialogRec& dialogRec,
                                      std::int32_t extra)
{
    std::uint16_t modalResult = 0;
    std::uint16_t answerClass = 0;
    int index = -1;
    if (!collect_ && dialogRec.ShowDialog) {
        TMessDlgForm form;
        form.SetRegistryKey(MessageDialogSetupKey);
        form.SetMessageType(type);
        form.SetTitle(title);
        form.SetMessage(msg);
        form.SetDetailMessage(detail);
        form.SetButtsSameWidth(dialogButtsSameWidth_);
        form.SetDialogRec(dialogRec);
        form.SetDialogWidth(dialogWidth_);
        // GetItemTexts takes the detail before the message, the reverse of this callback's order.
        // Both are strings, so a swap would compile unnoticed.
        form.SetItemDetailSource([this](int i, bool keepMarkup, std::int32_t& lvl, std::string& m, std::string& d) {
            TMessageLogHeader h;
            if (!GetItemTexts(i, h, keepMarkup, d, m))
                return false;
            lvl = h.Level;
            return true;
        });
        form.SetItems(-1, -1);
        modalResult = std::uint16_t(form.ShowDialog());
        answerClass = form.AnswerClass();
    }
    if (!noRecord)
        index = MakeRecord(level, type, shortCode, code, valuesB, valuesA, msg, detail, answerClass, modalResult,
                           extra);
    if (collect_) {
        if (collectFirst_ < 0) {
            collectRec_ = dialogRec;
            collectType_ = type;
            collectMsg_ = msg;
            collectDetail_ = detail;
            collectFirst_ = index;
        }
        collectLast_ = index;
    }
    if (logView_ && index >= 0)
        logView_->AddLogRecord(this, index, valuesB, valuesA);
    // Comes last so that the record is stored and the view informed before control leaves. The
    // caller then gets no modal result, but the exception carries the record index.
    if (exceptionsMask_ & MessageTypeBit(type))
        throw ExceptionMessageLog(msg, code, index);
    return modalResult;
}

int TMessageLog::MakeRecord(std::int32_t level, TMessageType type, const std::string& shortCode,
                            std::int32_t code, TMessageValues* valuesB, TMessageValues* valuesA,
                            const std::string& msg, const std::string& detail, std::uint16_t answerClass,
                            std::uint16_t modalResult, std::int32_t extra)
{
    // The first record fixes the value sizes for the life of the list. Later value objects must
    // have the same sizes, and a block missing from the first record has size 0 and is not stored
    // afterwards.
    if (!records_) {
        sizeB_ = valuesB ? valuesB->RecordSize() : 0;
        sizeA_ = valuesA ? valuesA->RecordSize() : 0;
        TAbstractListClass listClass = [](std::uint16_t size, std::int32_t memory) {
            return std::make_unique<TAbstractList>(size, memory);
        };
        std::int32_t memory = 2147483647;
        // The handler may replace the list class, the memory count or both; what it leaves alone
        // keeps the defaults set above.
        if (OnLogListTypeClass)
            OnLogListTypeClass(this, listClass, memory);
        records_ = listClass(std::uint16_t(RecordSize()), memory);
    }
    std::vector<std::uint8_t> rec(std::size_t(RecordSize()), 0);
    std::uint8_t* p = rec.data();
    std::memcpy(p, &level, 4);
    p[4] = type;
    const std::string sc = CutUtf8(shortCode, 2);
    p[5] = std::uint8_t(sc.size());
    std::memcpy(p + 6, sc.data(), sc.size());
    std::memcpy(p + 8, &code, 4);
    std::memcpy(p + 12, &answerClass, 2);
    std::memcpy(p + 14, &modalResult, 2);
    std::memcpy(p + 16, &extra, 4);
    const double now = NowAsDays();
    std::memcpy(p + 24, &now, 8);
    p += HeaderSize;
    PutText(p, msg, maxMessageLength_);
    p += 4 + maxMessageLength_;
    PutText(p, detail, maxDetailLength_);
    p += 4 + maxDetailLength_;
    if (valuesB && sizeB_ > 0)
        valuesB->Store(p);
    // Advances even when no values were given, leaving that block zero, so the second block keeps
    // its fixed place.
    p += sizeB_;
    if (valuesA && sizeA_ > 0)
        valuesA->Store(p);
    return records_->Add(rec.data());
}

bool TMessageLog::GetItemTexts(int index, TMessageLogHeader& header, bool keepMarkup, std::string& detail,
                               std::string& msg)
{
    if (!records_)
        return false;
    std::vector<std::uint8_t> rec(records_->RecordSize(), 0);
    // On a failed read the caller's header and texts are left untouched.
    if (!records_->Get(index, rec.data()))
        return false;
    const std::uint8_t* p = rec.data();
    std::memcpy(&header.Level, p, 4);
    header.Type = TMessageType(p[4]);
    header.ShortCode.assign(reinterpret_cast<const char*>(p) + 6, std::min<std::size_t>(p[5], 2));
    std::memcpy(&header.Code, p + 8, 4);
    std::memcpy(&header.AnswerClass, p + 12, 2);
    std::memcpy(&header.ModalResult, p + 14, 2);
    std::memcpy(&header.Extra, p + 16, 4);
    std::memcpy(&header.Time, p + 24, 8);
    p += HeaderSize;
    msg = GetText(p, maxMessageLength_);
    // Only the message is stripped of markup; the detail is returned as stored.
    if (!keepMarkup) {
        std::string plain;
        ParseMessageMarkup(msg, plain, nullptr, nullptr);
        msg = plain;
    }
    p += 4 + maxMessageLength_;
    detail = GetText(p, maxDetailLength_);
    return true;
}

bool TMessageLog::GetItemValues(int index, TMessageValues* b, TMessageValues* a)
{
    if (!records_)
        return false;
    std::vector<std::uint8_t> rec(records_->RecordSize(), 0);
    if (!records_->Get(index, rec.data()))
        return false;
    // Skips the header and both text fields, 440 bytes with the default lengths. True means that
    // the record was read, even if it holds no value blocks and b and a stay unchanged.
    const std::uint8_t* p = rec.data() + HeaderSize + 4 + maxMessageLength_ + 4 + maxDetailLength_;
    if (b && sizeB_ > 0)
        b->Load(p);
    if (a && sizeA_ > 0)
        a->Load(p + sizeB_);
    return true;
}
