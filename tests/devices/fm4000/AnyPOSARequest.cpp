// A POSA request for the drivers' response side, which reads only the device
// response; kept apart because the POSA vocabulary and the eFT4000 commands
// both name the customer's id kinds.
#include "posa/POSARequest.h"

const TPOSARequest& AnyPOSARequest()
{
    static const TPOSARequest request;
    return request;
}
