/*
 * Gives an FM4000 instance its VAT defaults, brings settings from older files up to date, and
 * finds the printer's VAT level for a rate. It also copies the printer's info file around a
 * document: the copy taken before is passed back in when the copy after is made, and both names
 * end up in the response.
 */
#include "devices/fm4000/LumoFM4000HwInstance.h"

namespace {

bool AtMost(const TVersionCtrl& fileVersion, const char* version)
{
    // The bound is inclusive: a file of exactly the named version is still upgraded.
    return CompareVersion(fileVersion, version) < 1;
}

}  // namespace

void TLumoFM4000HwInstance::SetDefaultVatRates()
{
    vatSetup.SaleLevel(1)->SetRate(Currency::fromRaw(200000));
    vatSetup.SaleLevel(2)->SetRate(Currency::fromRaw(100000));
    vatSetup.SaleLevel(0)->SetRate(Currency::fromRaw(InvoicePaymentRate));
}

void TLumoFM4000HwInstance::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    // The steps below build on each other and run from oldest to newest, so a very old file passes
    // through nearly all of them.
    TLumoHwInstance::UpgradeConfig(fileVersion);
    if (AtMost(fileVersion, "1.22"))
        nonFiscalLineLength = 40;
    if (AtMost(fileVersion, "1.23")) {
        SetDspCodePage(LumoCodePage::None);
        quickCheckReadyWaitTime = ft4000dev::DefaultQuickCheckReadyWaitMs;
    }
    if (AtMost(fileVersion, "1.50")) {
        SetDisplayLinesCount(1);
        SetDisplayLineCharsCount(16);
    }
    if (AtMost(fileVersion, "1.51"))
        vatSetup.SaleLevel(0)->SetRate(Currency::fromRaw(InvoicePaymentRate));
    // Styles from such old files are dropped, not converted.
    if (AtMost(fileVersion, "1.52"))
        visualStyles().Clear();
    // Older files named the exchange files themselves; later ones their folders.
    const bool fromFileNames = AtMost(fileVersion, "1.74");
    // Both folder steps test this flag, as a file at 1.74 also satisfies the 1.75 test. Without
    // it, the next step would overwrite the answer folder just taken from tmOutputFileName with
    // the request folder.
    if (fromFileNames) {
        fmCommDir = ft4000dev::FolderOf(tmInputFileName);
        fmCommRqDir = fmCommDir;
        fmCommRsDir = ft4000dev::FolderOf(tmOutputFileName);
    }
    if (!fromFileNames && AtMost(fileVersion, "1.75")) {
        fmCommRqDir = fmCommDir;
        fmCommRsDir = fmCommDir;
    }
    if (AtMost(fileVersion, "1.83.304.0")) {
        commMode = FT4000CommMode::file;
        comPort = 1;
        comPortSpeed = devstack::SerialSpeed::B9600;
        comPortRsWait = ft4000dev::DefaultRsWaitMs;
    }
    if (AtMost(fileVersion, "1.84.310.0")) {
        comPortLifetime = FT4000Family::HolderLifetimeMs;
        comPortLifetimeLogActive = false;
    }
    if (AtMost(fileVersion, "1.91.321.0")) {
        notePrintMode = 1;
        itemNotePrintMode = 1;
    }
    // Only raises the timeout; a longer one set by the user stays.
    if (AtMost(fileVersion, "1.96.329.0") && tmRsDataFileBeforePostCheckTimeout < ft4000dev::DefaultBeforePostCheckMs)
        tmRsDataFileBeforePostCheckTimeout = ft4000dev::DefaultBeforePostCheckMs;
}

bool TLumoFM4000HwInstance::GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                                               Currency)
{
    // Stays 1 when no level has the rate, so callers must look at the result to tell this from a
    // match.
    vatLevel = 1;
    const bool refund = kind == TPOSOItemKind::Refund || kind == TPOSOItemKind::EmptyPackagesRefund ||
                        kind == TPOSOItemKind::Discount;
    // The first code with an equal rate wins when two levels share one. The rate must match
    // exactly, and the level reported is its DeviceCode, not the loop's code.
    for (std::uint8_t code : TLumoFM4000VatSetup::Codes) {
        const auto* level = refund ? vatSetup.RefundLevel(code) : vatSetup.SaleLevel(code);
        if (level->Rate() == vatRate) {
            vatLevel = level->DeviceCode();
            return true;
        }
    }
    return false;
}

bool TLumoFM4000HwInstance::IsVatSetupValid()
{
    // The invoice payment level must keep its fixed rate; the other levels are not checked.
    return vatSetup.SaleLevel(TLumoFM4000VatSetup::InvoicePaymentCode)->Rate() ==
           Currency::fromRaw(InvoicePaymentRate);
}

devcfg::TSettingRows TLumoFM4000HwInstance::ModelRows()
{
    return {devcfg::PartRow("itemRound", itemRound),
            devcfg::PartRow("totalRound", totalRound),
            devcfg::IntRow("nonFiscalLineLength", nonFiscalLineLength)};
}

std::string TLumoFM4000HwInstance::TakeBeforeCopy(const TPOSSFM4000Request& request) const
{
    // An empty name means no copy was made, because the request has no document kind or the file
    // does not exist yet.
    if (!request.DocumentKind || !devcommon::VendorFileExists(InfoFulFilePath()))
        return {};
    return CopySettled(InfoFulFilePath(), request.tmpDir());
}

bool TLumoFM4000HwInstance::TakeAfterCopies(const TPOSSFM4000Request& request, TPOSSFM4000Response& response,
                                            const std::string& beforeCopy) const
{
    // On false the response is left untouched.
    if (!request.DocumentKind || !devcommon::VendorFileExists(InfoFulFilePath()))
        return false;
    // The printer updates its counters a moment after the answer.
    PauseBeforeReadingAgain();
    // May be empty if the info file first appeared during the exchange.
    response.SetInfoFulBeforeFileName(beforeCopy);
    // Must follow the pause, or the copy could still hold the counters from before the document.
    response.SetInfoFulAfterFileName(CopySettled(InfoFulFilePath(), request.tmpDir()));
    return true;
}
