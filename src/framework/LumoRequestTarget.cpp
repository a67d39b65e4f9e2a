/*
 * Supplies the id by which FindRequestTarget looks up both caller and instance.
 */
#include "framework/LumoRequestTarget.h"

#include "posa/POSARequest.h"

std::string RequestAuthorId(const TPOSARequest& request)
{
    return request.AuthorMessage ? request.AuthorMessage->AuthorId : std::string();
}
