#pragma once
// Which request (and which document) a response answers.
#include <string>

class TPOSARsRequestAssociation {
public:
    std::string DocumentId;  // attribute `documentId`
    std::string Id;          // attribute `id`

    void SetId(const std::string& id) { Id = id; }
    void SetDocumentId(const std::string& documentId) { DocumentId = documentId; }
};
