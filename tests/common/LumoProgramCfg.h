// The configuration a shop makes in the dialogs: caller Ledra printing on
// one device instance, as the engine and the drivers see it, and saved as
// the program's configuration file before the built program runs.
#pragma once

#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace programtest {

// An empty configuration whose folders lie in the program's folder `base` ("<root>/Lumo/").
inline std::unique_ptr<TLumoCfg> NewProgramCfg(const std::string& base)
{
    return std::make_unique<TLumoCfg>(TVersionCtrl(ProgramVersionText()), base + "Data/In/", base + "Data/Out/",
                                      base + "Tmp/", base + "Data/Archive/");
}

// The active caller `callerId` sending its requests to the instance `instanceId`.
inline void AddCaller(TLumoCfg& cfg, const std::string& callerId, const std::string& instanceId)
{
    auto caller = std::make_unique<TLumoCaller>(&cfg);
    caller->SetId(callerId);
    caller->SetHwInstance(instanceId);
    caller->SetActive(true);
    cfg.callers().Add(std::move(caller));
}

// An active device instance with its defaults.
template <class Instance>
Instance& AddInstance(TLumoCfg& cfg, const std::string& instanceId)
{
    auto* instance = static_cast<Instance*>(cfg.hwInstances().Add(std::make_unique<Instance>(&cfg)));
    instance->SetDefaults();
    instance->SetId(instanceId);
    instance->SetActive(true);
    return *instance;
}

// Saves the configuration where the program reads it (a test failure when it cannot).
inline void SaveProgramCfg(TLumoCfg& cfg, const std::string& base)
{
    std::string error;
    ASSERT_TRUE(cfg.SaveToFile(base + "lumo.cfg", error)) << error;
}

}  // namespace programtest
