#pragma once
// The message log: shows a message in the message box, records it as a
// fixed-size record and raises for chosen message types.
#include "library/ui/AbstractListCtrl.h"
#include "library/ui/MessageLogTypes.h"
#include "library/ui/MessageValues.h"
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The 32-byte head of a record.
struct TMessageLogHeader {
    std::int32_t Level = 0;
    TMessageType Type = mltError;
    std::string ShortCode;          // at most 2 characters
    std::int32_t Code = 0;
    std::uint16_t AnswerClass = 0;
    std::uint16_t ModalResult = 0;
    std::int32_t Extra = 0;
    double Time = 0;                // days since 30 December 1899
};

class TMessageLogView;

class TMessageLog : public QObject {
    Q_OBJECT
public:
    explicit TMessageLog(QObject* owner = nullptr);
    ~TMessageLog() override;

    std::int32_t MaxMessageLength() const { return maxMessageLength_; }
    void SetMaxMessageLength(std::int32_t v);
    std::int32_t MaxDetailMessageLength() const { return maxDetailLength_; }
    void SetMaxDetailMessageLength(std::int32_t v);
    TLogFileFormat LogFileFormat() const { return logFileFormat_; }
    void SetLogFileFormat(TLogFileFormat v);
    const std::string& LogFileName() const { return logFileName_; }
    void SetLogFileName(const std::string& v);
    TMessageTypeSet ExceptionsMask() const { return exceptionsMask_; }
    void SetExceptionsMask(TMessageTypeSet v) { exceptionsMask_ = v; }
    std::int32_t DialogWidth() const { return dialogWidth_; }
    void SetDialogWidth(std::int32_t v) { dialogWidth_ = v; }
    bool DialogButtsSameWidth() const { return dialogButtsSameWidth_; }
    void SetDialogButtsSameWidth(bool v) { dialogButtsSameWidth_ = v; }

    // The view that is given every new record; cleared when the view is destroyed.
    TMessageLogView* LogView() const;
    void SetLogView(TMessageLogView* view);

    // Chooses the record list's class and its memory count.
    std::function<void(TMessageLog* sender, TAbstractListClass& listClass, std::int32_t& memorySize)>
        OnLogListTypeClass;
    // Asked whether a newly named log file may be rewritten.
    std::function<void(TMessageLog* sender, const std::string& fileName, bool& rewrite)> OnLogFileExist;

    std::uint16_t AddMessage(std::int32_t level, TMessageType type, const std::string& shortCode,
                             std::int32_t code, TMessageValues* valuesB, TMessageValues* valuesA,
                             const std::string& title, const std::string& msg, const std::string& detail,
                             bool noRecord, const TDialogRec& dialogRec, std::int32_t extra);
    std::uint16_t ShowDialogMessage(TMessageType type, std::int32_t code, const std::string& title,
                                    const std::string& msg, const std::string& detail,
                                    const TDialogRec& dialogRec);
    // Reads record index; the message has its markup removed unless keepMarkup.
    bool GetItemTexts(int index, TMessageLogHeader& header, bool keepMarkup, std::string& detail, std::string& msg);
    // Reads the value objects of record index into b and a (either may be null).
    bool GetItemValues(int index, TMessageValues* b, TMessageValues* a);

    bool HasRecordList() const { return bool(records_); }
    int RecordCount() const { return records_ ? records_->Count() : 0; }

private:
    int RecordSize() const;
    int MakeRecord(std::int32_t level, TMessageType type, const std::string& shortCode, std::int32_t code,
                   TMessageValues* valuesB, TMessageValues* valuesA, const std::string& msg,
                   const std::string& detail, std::uint16_t answerClass, std::uint16_t modalResult,
                   std::int32_t extra);
    void CloseLogFile();

    std::int32_t maxMessageLength_ = 100;
    std::int32_t maxDetailLength_ = 300;
    TLogFileFormat logFileFormat_ = lffXML;
    std::string logFileName_;
    TMessageTypeSet exceptionsMask_ = 0;
    std::int32_t dialogWidth_ = 440;
    bool dialogButtsSameWidth_ = true;

    std::unique_ptr<TAbstractList> records_;
    int sizeB_ = 0;
    int sizeA_ = 0;
    bool logFileOpen_ = false;
    bool collect_ = false;
    TDialogRec collectRec_;
    TMessageType collectType_ = mltError;
    std::string collectMsg_, collectDetail_;
    int collectFirst_ = -1;
    int collectLast_ = -1;
    QPointer<TMessageLogView> logView_;
};
