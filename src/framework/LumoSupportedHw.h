#pragma once
// The model driver of one hardware type: stateless, one per type, it turns a
// device-neutral operation into the device's request and the device's answer
// into a device-neutral result.
#include <memory>
#include <string>

#include "framework/LumoCfgEntity.h"
#include "framework/LumoHwTypes.h"
#include "framework/POSORequest.h"

class TPOSARequest;
class TPOSSRequest;
class TPOSSResponse;
class TPOSOResponse;
class TVersionCtrl;

class TLumoSupportedHw : public TLumoCfgEntity {
public:
    explicit TLumoSupportedHw(TLumoCfg* owner) : TLumoCfgEntity(owner) {}

    virtual TLumoHwType GetHwType() const = 0;
    // Called for every driver when a file of another program version is read.
    virtual void UpgradeConfig(const TVersionCtrl& fileVersion) { (void)fileVersion; }
    // Fills the (empty) device request with the device's commands for the
    // operation; leaving it empty refuses the request with the error text.
    virtual void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                              std::string& error) = 0;
    // A new result of the operation kind's class, or nothing.
    virtual std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                         TPOSOOperationType kind, const std::string& requestId) = 0;
    // The device's code text of a tender position (device dialogs).
    virtual std::string GetDeviceCodeText(int tenderIndex) const = 0;

    std::string GetManufacturer() const { return std::string(HwTypeInfo(GetHwType()).maker); }
    int GetHwTypeCode() const { return HwTypeInfo(GetHwType()).typeCode; }
    std::string GetTypeName() const { return std::string(HwTypeInfo(GetHwType()).displayName); }
};

class TLumoSupportedHws : public TLumoCfgEntities<TLumoSupportedHw> {
public:
    // Asks the driver factory for types 1 to 8 and keeps every driver it gets.
    explicit TLumoSupportedHws(TLumoCfg* owner);
    TLumoSupportedHw* FindByType(TLumoHwType type) const
    {
        for (const auto& driver : items_)
            if (driver->GetHwType() == type)
                return driver.get();
        return nullptr;
    }
};
