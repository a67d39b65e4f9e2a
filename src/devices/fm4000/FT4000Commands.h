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

using TFT4000StavovaInfoICommandRqData = ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000StavovaInfoI>;
using TFT4000InfoFileICommandRqData = ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000FileInfoI>;
using TFT4000ReportXCommandRqData = ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000ReportX>;
using TFT4000ReportZCommandRqData = ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000ReportZ>;
using TFT4000ReportIDateDetailCommandRqData = ft4000cmd::TReportIDateRqData<FT4000Family, ft4000ReportIDateDetail>;
using TFT4000ReportIDateSummaryCommandRqData = ft4000cmd::TReportIDateRqData<FT4000Family, ft4000ReportIDateSummary>;
using TFT4000ReportINumberDetailCommandRqData =
    ft4000cmd::TReportINumberRqData<FT4000Family, ft4000ReportINumberDetail>;
using TFT4000ReportINumberSummaryCommandRqData =
    ft4000cmd::TReportINumberRqData<FT4000Family, ft4000ReportINumberSummary>;
using TFT4000KopiaPoslednehoDokladuCommandRqData =
    ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000KopiaPoslednehoDokladu>;
using TFT4000KopiaDokladuCommandRqData = ft4000cmd::TKopiaDokladuRqData<FT4000Family>;
using TFT4000KopiaDennejUzavierkyCommandRqData = ft4000cmd::TKopiaDennejUzavierkyRqData<FT4000Family>;
using TFT4000ZaciatokPokladnicnehoDokladuCommandRqData =
    ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000ZaciatokPokladnicnehoDokladu>;
using TFT4000ZaciatokUhradyFakturyCommandRqData =
    ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000ZaciatokUhradyFaktury>;
using TFT4000VkladDoPokladneCommandRqData = ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000VkladDoPokladne>;
using TFT4000VyberZPokladneCommandRqData = ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000VyberZPokladne>;
using TFT4000KoniecPokladnicnehoDokladuCommandRqData =
    ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000KoniecPokladnicnehoDokladu>;
using TFT4000UhradaPlatidlomCommandRqData = ft4000cmd::TUhradaPlatidlomRqData<FT4000Family>;
using TFT4000NefiskalnaTlacCommandRqData = ft4000cmd::TNefiskalnaTlacRqData<FT4000Family>;
using TFT4000KonecnaSumaCommandRqData = ft4000cmd::TKonecnaSumaRqData<FT4000Family>;
using TFT4000TextNaDisplejCommandRqData = ft4000cmd::TTextNaDisplejRqData<FT4000Family>;
using TFT4000NastavenieDatumuACasuVnutornehoCasovacaCommandRqData =
    ft4000cmd::TNastavenieDatumuACasuRqData<FT4000Family>;
using TFT4000OtvoreniePenaznejZasuvkyCommandRqData =
    ft4000cmd::TCodeOnlyRqData<FT4000Family, ft4000OtvoreniePenaznejZasuvky>;

// The commands without an answer keep the plain none response data.
#define FT4000_COMMAND(X, RsData) \
    using TFT4000##X##CommandRsData = RsData; \
    using TFT4000##X##Command = devstack::TCommandOf<FT4000Family, TFT4000##X##CommandRqData, RsData>;

FT4000_COMMAND(StavovaInfoI, TFT4000StavovaInfoICommandRsData)
FT4000_COMMAND(InfoFileI, TFT4000InfoFileICommandRsData)
FT4000_COMMAND(ReportX, TFT4000NoneCommandRsData)
FT4000_COMMAND(ReportZ, TFT4000NoneCommandRsData)
FT4000_COMMAND(ReportIDateDetail, TFT4000NoneCommandRsData)
FT4000_COMMAND(ReportIDateSummary, TFT4000NoneCommandRsData)
FT4000_COMMAND(ReportINumberDetail, TFT4000NoneCommandRsData)
FT4000_COMMAND(ReportINumberSummary, TFT4000NoneCommandRsData)
FT4000_COMMAND(KopiaPoslednehoDokladu, TFT4000NoneCommandRsData)
FT4000_COMMAND(KopiaDokladu, TFT4000NoneCommandRsData)
FT4000_COMMAND(KopiaDennejUzavierky, TFT4000NoneCommandRsData)
FT4000_COMMAND(ZaciatokPokladnicnehoDokladu, TFT4000NoneCommandRsData)
FT4000_COMMAND(ZaciatokUhradyFaktury, TFT4000NoneCommandRsData)
FT4000_COMMAND(VkladDoPokladne, TFT4000NoneCommandRsData)
FT4000_COMMAND(VyberZPokladne, TFT4000NoneCommandRsData)
FT4000_COMMAND(KoniecPokladnicnehoDokladu, TFT4000NoneCommandRsData)
FT4000_COMMAND(UhradaPlatidlom, TFT4000NoneCommandRsData)
FT4000_COMMAND(NefiskalnaTlac, TFT4000NoneCommandRsData)
FT4000_COMMAND(SumaPolozky, TFT4000NoneCommandRsData)
FT4000_COMMAND(KonecnaSuma, TFT4000NoneCommandRsData)
FT4000_COMMAND(TextNaDisplej, TFT4000NoneCommandRsData)
FT4000_COMMAND(NastavenieDatumuACasuVnutornehoCasovaca, TFT4000NoneCommandRsData)
FT4000_COMMAND(OtvoreniePenaznejZasuvky, TFT4000NoneCommandRsData)

#undef FT4000_COMMAND
