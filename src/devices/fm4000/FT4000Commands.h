#pragma once
// The FM4000 command set: one request data, one response data and one
// command class per printer command.
#include "devices/fm4000/FT4000CommonCommands.h"
#include "devices/fm4000/FT4000Stack.h"

#include <cstdint>
#include <string>

// An answer that starts with a two-byte big-endian length.
class TFT4000DataCommandRsData : public TFT4000CommandRsData {
public:
    using TFT4000CommandRsData::TFT4000CommandRsData;
    TAckNakKind GetReturnCode() const override { return TAckNakKind::None; }
    bool IsSuccess() const override { return !NoParts; }
    int GetDataLength() const { return devstack::BigEndianLength(LengthField); }

    std::string LengthField;
    bool NoParts = false;
};

// Status answer: length, four bytes of the fiscal memory's serial, the rest.
class TFT4000StavovaInfoICommandRsData : public TFT4000DataCommandRsData {
public:
    using TFT4000DataCommandRsData::TFT4000DataCommandRsData;
    std::int64_t GetExpectedLength() const override { return GetDataLength() + 2; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override;
    void SetRsFields(const devstack::TParts& parts) override;
    void GetRsFields(TFT4000CommandDataList& list) const override;

    std::string FiskalMemorySerial;
    std::string Unparsed;
};

// Document-state answer: 23 lines; lines 2 and 3 are the running numbers of
// the last cash document and of the last Z report.
class TFT4000InfoFileICommandRsData : public TFT4000CommandRsData {
public:
    static constexpr int LineCount = 23;
    using TFT4000CommandRsData::TFT4000CommandRsData;
    TAckNakKind GetReturnCode() const override { return TAckNakKind::None; }
    bool IsSuccess() const override { return !Unparsed.empty(); }
    std::int64_t GetExpectedLength() const override { return ExpectedLength; }
    void SplitResponse(const std::string& raw, devstack::TParts& parts, std::string& rest) const override;
    void SetRsFields(const devstack::TParts& parts) override;
    void GetRsFields(TFT4000CommandDataList& list) const override;

    std::int32_t ExpectedLength = 0;
    std::string Unparsed;
    std::int32_t PoradoveCisloPoklDokl = 0;
    std::int32_t PoradoveCisloReportZ = 0;
    std::string IdFiskTlaciarne;
};

// An item line: ESC, the VAT code, the kind letter, then the prepared line text.
class TFT4000SumaPolozkyCommandRqData : public TFT4000CommandRqData {
public:
    std::uint8_t GetCommandKind() const override { return ft4000SumaPolozky; }
    std::string GetCodeSuffix() const override
    {
        return std::to_string(VatCode) + TFT4000Utils::GetItemKindLetter(ItemKind);
    }
    void GetRqFields(TFT4000CommandDataList& list) const override { list.Add("SumaStr", SumaStr, {}, SumaStr); }

    std::uint8_t VatCode = 0;
    std::string SumaStr;
    TFT4000ItemKind ItemKind = TFT4000ItemKind::positive;
};

// The state-check carrier hung on the FileInfoI command talks around a document.
class TFT4000DokladLikeCheckInfoCarrier : public devstack::TTalkData {
public:
    std::int32_t ObjectNo = 0;
    TFT4000Talk* Talk = nullptr;
};

FT4000_SHARED_RQ_DATA(FT4000, FT4000Family, ft4000)

FT4000_COMMAND_OF(FT4000, FT4000Family, StavovaInfoI, TFT4000StavovaInfoICommandRsData)
FT4000_COMMAND_OF(FT4000, FT4000Family, InfoFileI, TFT4000InfoFileICommandRsData)
FT4000_SHARED_NONE_COMMANDS(FT4000, FT4000Family)
