/*
 * Writes a request's id, kind, author message and payload as XML and reads them back. Reading
 * first drops the former author message and payload, then picks the payload class from the `type`
 * attribute through CreatePOSARequestData. A conversion failure is recorded both on the pack and
 * on the payload, so the document still loads while the payload's Validate refuses it.
 */
#include "posa/POSARequest.h"

#include "platform/Guid.h"

#include <exception>

#include "posa/POSAXml.h"

using platform::XmlNode;

std::string NewPOSAGuid()
{
    return platform::NewGuidText();
}

TPOSARequest::TPOSARequest() : Id(NewPOSAGuid()) {}

TPOSARequest::~TPOSARequest() = default;

TPOSARequestType TPOSARequest::GetRequestType() const
{
    return Data ? Data->GetRequestType() : static_cast<TPOSARequestType>(0);
}

void TPOSARequest::SetData(std::unique_ptr<TPOSARequestData> data) { Data = std::move(data); }

XmlNode TPOSARequest::WriteContent(XmlNode root) const
{
    XmlNode request = root.appendElement("request");
    request.setAttribute("id", Id);
    request.setAttribute("type", POSAWireName(GetRequestType()));
    // Both or neither: a request lacking one of them is written with its id and type alone.
    if (AuthorMessage && Data) {
        AuthorMessage->WriteXml(request);
        Data->WriteData(request);
    }
    return request;
}

XmlNode TPOSARequest::ReadContent(XmlNode root)
{
    AuthorMessage.reset();
    Data.reset();
    const XmlNode request = root.firstChild("request");
    if (!request) return {};

    auto author = std::make_unique<TPOSAAuthorMessage>();
    std::string authorError;
    if (author->ReadXml(request, &authorError)) AuthorMessage = std::move(author);
    if (!authorError.empty()) SetInvalidData(authorError);

    if (request.hasAttribute("id")) Id = posa::ShortStr(request.attribute("id"));

    if (request.hasAttribute("type")) {
        const TPOSARequestType kind = StrToPOSARequestType(request.attribute("type"));
        if (auto data = CreatePOSARequestData(kind)) {
            XmlNode dataElement;
            try {
                dataElement = data->ReadData(request);
            } catch (const std::exception& e) {
                // The payload is kept with its kind so that the request gets
                // its answer (-1013 with this text) instead of being retried.
                dataElement = TPOSARequestData::FindDataElement(request);
                data->SetReadError(e.what());
                SetInvalidData(e.what());
            }
            // Without a `data` element the payload is dropped, and GetRequestType gives 0 although
            // `type` named a known kind.
            if (dataElement) {
                // The payload's own error takes precedence over the author message's.
                if (!authorError.empty() && data->ReadError().empty()) data->SetReadError(authorError);
                Data = std::move(data);
            }
        }
    }
    return request;
}
