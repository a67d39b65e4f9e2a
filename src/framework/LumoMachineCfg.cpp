/*
 * Starts the machine settings from the program's version and its four folders, and later switches
 * options on for settings that came from an older file.
 */
#include "framework/LumoMachineCfg.h"

TLumoMachineCfg::TLumoMachineCfg(TLumoCfg* owner, const TVersionCtrl& version, const std::string& dirIn,
                                 const std::string& dirOut, const std::string& dirTmp, const std::string& dirArchive)
    : TLumoCfgEntity(owner), version_(version), dirIn_(dirIn), dirOut_(dirOut), dirArchive_(dirArchive), dirTmp_(dirTmp)
{
}

void TLumoMachineCfg::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    // The tests are separate, not else branches, so one old file can pass several of them; a
    // comparison result of 0 passes too.
    if (fileVersion.Compare(TVersionCtrl("1.52")) < 1)
        quickDisplayText_ = true;
    if (fileVersion.Compare(TVersionCtrl("1.75")) < 1)
        allowService1LumoStarterCheck_ = true;
    if (fileVersion.Compare(TVersionCtrl("1.96.329.0")) < 1) {
        archive_ = true;
        posaRsWithSystemInfo_ = true;
    }
}
