#pragma once
// The device request of an FM4000 or eFT4000 instance carries the instance's
// way to the printer (serial line or the vendor's program).
#include "framework/LumoHwInstance.h"
#include "framework/POSSRequest.h"

#include <memory>
#include <string>

namespace ft4000dev {

template <class Request, class Instance>
std::unique_ptr<TPOSSRequest> CreateRequest(const std::string& tmpDir, const TLumoHwInstance& instance)
{
    auto request = std::make_unique<Request>(tmpDir);
    if (const auto* own = dynamic_cast<const Instance*>(&instance))
        request->SetCommMode(own->commMode);
    return request;
}

}  // namespace ft4000dev
