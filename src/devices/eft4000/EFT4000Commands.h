#pragma once
// The eFT4000 command set: the FM4000 commands on the eFT4000 table, the
// eKasa item and document commands, and the answers with ACK or NAK.
#include "devices/eft4000/EFT4000Stack.h"
#include "devices/fm4000/FT4000CommonCommands.h"
#include "posa/vocab/POSAGlTypes.h"

#include <cstdint>
#include <string>

// An answer that starts with ACK or NAK and a two-byte big-endian length.
class TEFT4000AckNakDataCommandRsData : public TEFT4000CommandRsData {
public:
    using TEFT4000CommandRsData::TEFT4000CommandRsData;
    TAckNakKind GetReturnCode() const override { return TEFT4000Utils::FindAckNak(ReturnCode); }
    bool IsSuccess() const override { return GetReturnCode() == TAckNakKind::ACK; }
    int GetDataLength() const { return devstack::BigEndianLength(LengthField); }

    std::string ReturnCode;
    std::string LengthField;
    bool NoParts = false;
};

class TEFT4000StavovaInfoICommandRsData : public TEFT4000AckNakDataCommandRsData {
public:
    using TEFT4000AckNakDataCommandRsData::TEFT4000AckNakDataCommandRsData;
    std::int64_t GetExpectedLength() const override { return GetDataLength() + 3; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override;
    void SetRsFields(const devstack::TParts& parts) override;
    void GetRsFields(TEFT4000CommandDataList& list) const override;

    std::string FiskalMemorySerial;
    std::string Unparsed;
};

// Document-state answer: 17 lines, the first four being the document state,
// the eKasa document id, the control code and the receipt number.
class TEFT4000InfoFileICommandRsData : public TEFT4000CommandRsData {
public:
    static constexpr int LineCount = 17;
    using TEFT4000CommandRsData::TEFT4000CommandRsData;
    TAckNakKind GetReturnCode() const override { return TAckNakKind::None; }
    bool IsSuccess() const override { return !Unparsed.empty(); }
    std::int64_t GetExpectedLength() const override { return ExpectedLength; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override;
    void SetRsFields(const devstack::TParts& parts) override;
    void GetRsFields(TEFT4000CommandDataList& list) const override;
    // The eKasa id when the printer got one, else the offline control code.
    std::string GetDocumentId() const;

    std::int32_t ExpectedLength = 0;
    std::string Unparsed;
    std::string StavDokladu;
    std::string UID;
    std::string OKP;
    std::string BillNumber;
};

namespace eft4000cmd {

// An eKasa field: the value, the "^k" mark, and CR LF after a non-empty value where the printer wants a line.
template <std::uint8_t Kind, bool LineAfterValue>
class TMarkedFieldRqData : public TEFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(TEFT4000CommandDataList& list) const override
    {
        const std::string value = EFT4000Family::RequestText(Value);
        list.Add(FieldName(), value, std::string("^k") + (LineAfterValue && !value.empty() ? "\r\n" : ""), value);
    }
    virtual const char* FieldName() const = 0;
    std::string Value;
};

}  // namespace eft4000cmd

class TEFT4000PopisPolozkyCommandRqData : public eft4000cmd::TMarkedFieldRqData<eft4000PopisPolozky, true> {
public:
    const char* FieldName() const override { return "Popis"; }
    std::string& Popis = Value;
};

class TEFT4000MnozstvoPolozkyCommandRqData
    : public eft4000cmd::TMarkedFieldRqData<eft4000MnozstvoPolozky, false> {
public:
    const char* FieldName() const override { return "MnozstvoStr"; }
    std::string& MnozstvoStr = Value;
};

class TEFT4000JednotkovaCenaPolozkyCommandRqData
    : public eft4000cmd::TMarkedFieldRqData<eft4000JednotkovaCenaPolozky, false> {
public:
    const char* FieldName() const override { return "JednotkovaCenaStr"; }
    std::string& JednotkovaCenaStr = Value;
};

class TEFT4000ReferenceIdPolozkyCommandRqData
    : public eft4000cmd::TMarkedFieldRqData<eft4000ReferenceIdPolozky, false> {
public:
    const char* FieldName() const override { return "ReferenceId"; }
    std::string& ReferenceId = Value;
};

class TEFT4000CisloFakturyCommandRqData : public eft4000cmd::TMarkedFieldRqData<eft4000CisloFaktury, true> {
public:
    const char* FieldName() const override { return "CisloFaktury"; }
    std::string& CisloFaktury = Value;
};

// Item total: the five-character item code and a blank, then the prepared line.
class TEFT4000SumaPolozkyCommandRqData : public TEFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return eft4000SumaPolozky; }
    std::string GetCodeSuffix() const override { return ItemCode + " "; }
    void GetRqFields(TEFT4000CommandDataList& list) const override { list.Add("SumaStr", SumaStr, {}, SumaStr); }
    std::string SumaStr;
    std::string ItemCode;
};

class TEFT4000EmailReceiptRequestCommandRqData : public TEFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return eft4000EmailReceiptRequest; }
    std::string GetCodeSuffix() const override { return "^k"; }
    void GetRqFields(TEFT4000CommandDataList& list) const override
    {
        const std::string address = EFT4000Family::RequestText(ReceiptRequestAddress);
        list.Add("receiptRequestAddress", address, {}, address);
    }
    std::string ReceiptRequestAddress;
};

// A paragon (a receipt written by hand while the printer was out) registered afterwards.
class TEFT4000ParagonCommandRqData : public TEFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return eft4000Paragon; }
    std::string GetCodeSuffix() const override { return "^k"; }
    void GetRqFields(TEFT4000CommandDataList& list) const override;
    std::int32_t IssueTime = 0;  // seconds of the day
    std::string Number;
    std::uint16_t IssueDate = 0;
};

class TEFT4000SaleOdberatelCommandRqData : public TEFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return eft4000SaleOdberatel; }
    std::string GetCodeSuffix() const override;
    void GetRqFields(TEFT4000CommandDataList& list) const override
    {
        const std::string id = EFT4000Family::RequestText(OdberatelId);
        list.Add("OdberatelId", id, {}, id);
    }
    std::string OdberatelId;
    TPOSARegistrationIdType OdberatelIdType = TPOSARegistrationIdType::None;
};

class TEFT4000RegisterLocationCommandRqData : public TEFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return eft4000RegisterLocation; }
    std::string GetCodeSuffix() const override { return std::string("^") + LocationKind; }
    void GetRqFields(TEFT4000CommandDataList& list) const override
    {
        list.Add("AddressExpression", AddressExpression, "^k\x1B" "e", AddressExpression);
    }
    std::string AddressExpression;
    char LocationKind = 'G';
};

// The state-check carrier; the receipt number is a text on this printer.
class TEFT4000DokladLikeCheckInfoCarrier : public devstack::TTalkData {
public:
    std::string ObjectNo;
    TEFT4000Talk* Talk = nullptr;
};

FT4000_SHARED_RQ_DATA(EFT4000, EFT4000Family, eft4000)
using TEFT4000BillReceiptRequestCommandRqData =
    ft4000cmd::TCodeOnlyRqData<EFT4000Family, eft4000BillReceiptRequest>;

FT4000_COMMAND_OF(EFT4000, EFT4000Family, StavovaInfoI, TEFT4000StavovaInfoICommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, InfoFileI, TEFT4000InfoFileICommandRsData)
FT4000_SHARED_NONE_COMMANDS(EFT4000, EFT4000Family)
// The eKasa commands of this printer alone; their answers are not read either.
FT4000_COMMAND_OF(EFT4000, EFT4000Family, PopisPolozky, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, MnozstvoPolozky, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, JednotkovaCenaPolozky, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, ReferenceIdPolozky, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, BillReceiptRequest, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, EmailReceiptRequest, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, Paragon, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, SaleOdberatel, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, CisloFaktury, TEFT4000NoneCommandRsData)
FT4000_COMMAND_OF(EFT4000, EFT4000Family, RegisterLocation, TEFT4000NoneCommandRsData)
