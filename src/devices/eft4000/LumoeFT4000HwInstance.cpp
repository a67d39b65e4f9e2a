#include "devices/eft4000/LumoeFT4000HwInstance.h"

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
    if (!request.DocumentKind || !devcommon::VendorFileExists(InfoFileAgainPath()))
        return false;
    // What the printer reports for the eKasa document settles a moment after the first answer.
    const std::string copy = NewTempCopyName(request.tmpDir());
    devstack::SleepMs(devcfg::WaitMs(tmRsDataFileBeforePostCheckTimeout));
    ft4000dev::CopySettledFile(InfoFileAgainPath(), copy, EFT4000Family::FilePollMs, devcfg::WaitMs(responseWaitTime));
    response.SetInfoFileAgainName(copy);
    return false;
}

std::string TLumoeFT4000HwInstance::ReceiptOf(const std::string& answerBytes) const
{
    // The eKasa answer: the state, the UID (or OFFLINE), the control code
    // (OKP) and the bill number, each on a line; a line of the printer's
    // ("FM5...") may stand before them. The control code names one receipt,
    // whatever the UID says by now.
    std::vector<std::string> lines;
    std::string line;
    for (const char c : answerBytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    if (!lines.empty() && lines.front().rfind("FM5", 0) == 0)
        lines.erase(lines.begin());
    if (lines.size() < 4)
        return {};
    std::string code = lines[2];
    while (!code.empty() && (code.back() == ' ' || code.back() == '\t'))
        code.pop_back();
    return code == "OFFLINE" || code == "NONE" ? std::string() : code;
}
