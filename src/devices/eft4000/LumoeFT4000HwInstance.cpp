#include "devices/eft4000/LumoeFT4000HwInstance.h"

#include "deviceedge/DeviceText.h"
#include "devices/eft4000/LumoeFT4000SupportedHw.h"

void TLumoeFT4000HwInstance::SetDefaults()
{
    TFT4000HwInstanceBase::SetDefaults();
    itemUnitPriceRound.SetDefaults();
}

void TLumoeFT4000HwInstance::SetDefaultVatRates()
{
    vatSetup.Level(1)->SetRate(Currency::fromRaw(200000));
    vatSetup.Level(2)->SetRate(Currency::fromRaw(100000));
}

void TLumoeFT4000HwInstance::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    TLumoHwInstance::UpgradeConfig(fileVersion);
    if (CompareVersion(fileVersion, "2.3.339.0") < 1) {
        commMode = FT4000CommMode::file;
        comPort = 1;
        comPortSpeed = devstack::SerialSpeed::B9600;
        comPortRsWait = ft4000dev::DefaultRsWaitMs;
        comPortLifetime = EFT4000Family::HolderLifetimeMs;
        comPortLifetimeLogActive = false;
    }
}

bool TLumoeFT4000HwInstance::GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                                                Currency)
{
    vatLevel = 0;
    for (std::uint8_t code : {1, 2, 3})
        if (vatSetup.Level(code)->Rate() == vatRate) {
            vatLevel = code;
            return true;
        }
    // Codes 4 and 5 serve refunds only.
    if (kind == TPOSOItemKind::Refund)
        for (std::uint8_t code : {4, 5})
            if (vatSetup.Level(code)->Rate() == vatRate) {
                vatLevel = code;
                return true;
            }
    return false;
}

devcfg::TSettingRows TLumoeFT4000HwInstance::ModelRows()
{
    return {devcfg::PartRow("itemUnitPriceRound", itemUnitPriceRound),
            devcfg::PartRow("itemRound", itemRound),
            devcfg::PartRow("totalRound", totalRound),
            devcfg::IntRow("fiscalLineLength", fiscalLineLength)};
}

bool TLumoeFT4000HwInstance::TakeAfterCopies(const TPOSSeFT4000Request& request, TPOSSeFT4000Response& response,
                                             const std::string&) const
{
    if (!request.DocumentKind)
        return false;
    // What the printer reports for the eKasa document settles a moment after
    // the first answer. Read then, where it is there (no look before: through
    // a share each is a few round trips); found as the first read had it
    // (which was read settled), it needs no read more.
    const std::string copy = NewTempCopyName(request.tmpDir());
    std::string firstRead;
    const bool first = devcommon::ReadOwnCopy(response.AnswerFileName, firstRead);
    // Through a share read as the pause ended, beside the judging of the answer.
    const std::optional<std::string> again = ReadAgainAhead(InfoFileAgainPath());
    if (!again)
        PauseBeforeReadingAgain();
    if (!ft4000dev::CopySettledFile(InfoFileAgainPath(), copy, EFT4000Family::FilePollMs,
                                    devcfg::WaitMs(responseWaitTime), first ? &firstRead : nullptr,
                                    again ? &*again : nullptr))
        return false;
    // Read again as the first read was judged: the last receipt's answer,
    // written again meanwhile, leaves the document what its first read said.
    if (SaidAnotherReadAgain(response.AnswerFileName, copy, TypeOf(request)))
        devcommon::CopyVendorFile(response.AnswerFileName, copy);
    response.SetInfoFileAgainName(copy);
    return false;
}

TLumoeFT4000HwInstance::TReceiptDocument TLumoeFT4000HwInstance::ReceiptOf(const std::string& answerBytes) const
{
    // The control code (OKP) names one receipt, and so does its UID once
    // given; the number line tells a Z report's answer from its receipt's.
    const auto lines = TLumoeFT4000SupportedHw::EKasaInfoLines(devcommon::TextLines(answerBytes));
    if (lines.size() < 4 || lines[2].empty() || lines[2] == "OFFLINE" || lines[2] == "NONE")
        return {};
    const bool uid = !lines[1].empty() && lines[1] != "OFFLINE" && lines[1] != "NONE";
    return {lines[2], uid ? lines[1] : std::string(), lines[3]};
}
