/*
 * Base parts of a device request and its response: each object gets its own new GUID text as id.
 */
#include "framework/POSSRequest.h"

#include <utility>

#include "platform/Guid.h"

TPOSSRequest::TPOSSRequest(std::string tmpDir) : tmpDir_(std::move(tmpDir)), id_(platform::NewGuidText()) {}

TPOSSResponse::TPOSSResponse(std::string tmpDir) : tmpDir_(std::move(tmpDir)), id_(platform::NewGuidText()) {}
