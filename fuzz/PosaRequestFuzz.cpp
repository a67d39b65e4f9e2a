// POSA request documents as they arrive in the input folder or over TCP/IP:
// read, raised to the engine's version, validated and written again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/versions/POSAPackTransformer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = JoinPosaLines(std::string(reinterpret_cast<const char*>(data), size));
    TPOSARequest request;
    if (!request.LoadFromString(text))
        return 0;
    static const TPOSAPackTransformer transformer;
    std::string raised;
    if (request.Version != "2.1" &&
        transformer.TransformRequest(text, request.Version, request.GetRequestType(), "2.1", raised)) {
        TPOSARequest upgraded;
        upgraded.LoadFromString(raised);
    }
    std::string reason;
    if (request.Data)
        request.Data->Validate(reason);
    std::string written;
    request.SaveToString(written);
    TPOSAResponse response;
    response.LoadFromString(text);
    return 0;
}
