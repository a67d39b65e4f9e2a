#pragma once
// What a model driver looks up for one request: the caller the request comes
// from (by the author id of its author message) and the caller's hardware
// instance as the driver's own instance class.
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoHwInstance.h"

#include <string>

class TLumoCfg;
class TPOSARequest;

// The author id of a POSA request; empty without an author message.
std::string RequestAuthorId(const TPOSARequest& request);

template <class TInstance>
struct TLumoRequestTarget {
    const TLumoCaller* caller = nullptr;  // the active caller, or none
    TInstance* instance = nullptr;        // its active instance of this class, or none
};

// The active caller of the request and its active hardware instance; the
// instance is none when it is of another class than TInstance.
template <class TInstance>
TLumoRequestTarget<TInstance> FindRequestTarget(const TLumoCfg* cfg, const TPOSARequest& request)
{
    const std::string authorId = RequestAuthorId(request);
    TLumoRequestTarget<TInstance> target;
    target.caller = CfgFindCaller(cfg, authorId, true);
    target.instance = dynamic_cast<TInstance*>(CfgFindHwInstance(cfg, authorId, true));
    return target;
}
