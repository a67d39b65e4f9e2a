/*
 * Holds the machine-wide settings in memory as plain values behind getters and setters; nothing
 * here reads or writes the file. The constructor takes the version and the folders, and the other
 * fields start from the defaults written beside them. UpgradeConfig then turns some switches on by
 * the version of the file, so it has to run after the file's own values are set, or they would
 * overwrite its work. The per-kind answer settings sit in a nested object that is handed out by
 * reference and changed in place.
 */
#pragma once
// The machine settings of the ".cfg" file: folders, intake mode, archive
// switches, readiness shortcuts and the per-kind answer settings.
#include <cstdint>
#include <string>

#include "framework/LumoCfgEntity.h"
#include "framework/LumoHwTypes.h"
#include "framework/LumoMachinePOSARequestsCfg.h"
#include "framework/VersionCtrl.h"

// Cannot be copied, because POSARequests_ holds a list that owns its entries and forbids copying.
class TLumoMachineCfg : public TLumoCfgEntity {
public:
    // The four folders share one type, so a swapped pair still compiles: tmp comes before archive
    // here, while the fields are declared the other way round.
    TLumoMachineCfg(TLumoCfg* owner, const TVersionCtrl& version, const std::string& dirIn, const std::string& dirOut,
                    const std::string& dirTmp, const std::string& dirArchive);

    // Version of the running program.
    const TVersionCtrl& version() const { return version_; }
    const std::string& id() const { return id_; }
    const std::string& dirIn() const { return dirIn_; }
    const std::string& dirOut() const { return dirOut_; }
    const std::string& dirArchive() const { return dirArchive_; }
    const std::string& dirTmp() const { return dirTmp_; }
    std::int32_t POSAReadInterval() const { return POSAReadInterval_; }
    bool archive() const { return archive_; }
    // Requests must carry exactly this interface version.
    const std::string& POSAIntefaceVersion() const { return POSAIntefaceVersion_; }
    bool launchOnStartUp() const { return launchOnStartUp_; }
    bool quickDisplayText() const { return quickDisplayText_; }
    bool quickNonDisplayAction() const { return quickNonDisplayAction_; }
    bool posaRsWithSystemInfo() const { return posaRsWithSystemInfo_; }
    bool dispArchiveAllowed() const { return dispArchiveAllowed_; }
    TLumoMachinePOSARequestsCfg& POSARequests() { return POSARequests_; }
    const TLumoMachinePOSARequestsCfg& POSARequests() const { return POSARequests_; }
    bool allowService1LumoStarterCheck() const { return allowService1LumoStarterCheck_; }
    TLumoCommunicationMode communicationMode() const { return communicationMode_; }
    std::int32_t port() const { return port_; }
    // Address the TCP/IP server listens on; only this computer unless the
    // administrator opens it for a Ledra on another one.
    const std::string& listenAddress() const { return listenAddress_; }

    void SetVersion(const TVersionCtrl& value) { version_ = value; }
    void SetId(const std::string& value) { id_ = value; }
    void SetDirIn(const std::string& value) { dirIn_ = value; }
    void SetDirOut(const std::string& value) { dirOut_ = value; }
    void SetDirArchive(const std::string& value) { dirArchive_ = value; }
    void SetDirTmp(const std::string& value) { dirTmp_ = value; }
    // Stored as given: zero and negative numbers are not refused here, nor in SetPort.
    void SetPOSAReadInterval(std::int32_t value) { POSAReadInterval_ = value; }
    void SetArchive(bool value) { archive_ = value; }
    void SetLaunchOnStartUp(bool value) { launchOnStartUp_ = value; }
    void SetQuickDisplayText(bool value) { quickDisplayText_ = value; }
    void SetQuickNonDisplayAction(bool value) { quickNonDisplayAction_ = value; }
    void SetPosaRsWithSystemInfo(bool value) { posaRsWithSystemInfo_ = value; }
    void SetDispArchiveAllowed(bool value) { dispArchiveAllowed_ = value; }
    void SetAllowService1LumoStarterCheck(bool value) { allowService1LumoStarterCheck_ = value; }
    void SetCommunicationMode(TLumoCommunicationMode value) { communicationMode_ = value; }
    void SetPort(std::int32_t value) { port_ = value; }
    void SetListenAddress(const std::string& value) { listenAddress_ = value; }

    // Settings that older program versions left wrong or missing.
    void UpgradeConfig(const TVersionCtrl& fileVersion);

private:
    // Separate from the fileVersion passed to UpgradeConfig, which leaves this field as it is.
    TVersionCtrl version_;
    std::string id_;
    std::string dirIn_;
    std::string dirOut_;
    std::string dirArchive_;
    std::string dirTmp_;
    std::int32_t POSAReadInterval_ = 0;
    // Starts true, as do the three other switches UpgradeConfig can set, so on a freshly built
    // object that call changes nothing.
    bool archive_ = true;
    // Has no setter, so it keeps this value for the life of the object.
    std::string POSAIntefaceVersion_ = "2.1";
    bool launchOnStartUp_ = false;
    bool quickDisplayText_ = true;
    bool quickNonDisplayAction_ = false;
    bool posaRsWithSystemInfo_ = true;
    bool dispArchiveAllowed_ = false;
    // Builds its own entries for kinds 1 to 17, so lookups work before a file is read.
    TLumoMachinePOSARequestsCfg POSARequests_;
    bool allowService1LumoStarterCheck_ = true;
    TLumoCommunicationMode communicationMode_ = LumoCommMode::File;
    std::int32_t port_ = 0;
    // The loopback address: a server bound to it cannot be reached from other computers.
    std::string listenAddress_ = "127.0.0.1";
};
