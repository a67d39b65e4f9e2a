#pragma once
// The common envelope of POSA requests and responses: root `lumo` holding one
// content element with `version`, loaded from and saved to text or files.
#include <memory>
#include <string>

#include "platform/XmlDom.h"
#include "posa/POSAAuthorMessage.h"

class TPOSAPack {
public:
    TPOSAPack();
    virtual ~TPOSAPack();
    TPOSAPack(const TPOSAPack&) = delete;
    TPOSAPack& operator=(const TPOSAPack&) = delete;

    std::unique_ptr<TPOSAAuthorMessage> AuthorMessage;  // none until read or set
    std::string Version = "2.1";                        // interface version
    std::string FileName;                               // file it was loaded from

    // Reads the file, joins its lines without separators (a line ends at CR,
    // LF or CR LF), remembers the file name and loads the text. False when
    // the file cannot be opened (text empty, file name not taken over) or
    // when the text is no POSA document.
    bool LoadFromFileText(const std::string& fileName, std::string& text);
    bool LoadFromFile(const std::string& fileName);
    // True when the root `lumo` and the content element were found. Never
    // raises: a value that does not convert leaves the load true with
    // HasInvalidData() set and the conversion text in InvalidDataText().
    bool LoadFromString(const std::string& text);

    // The document as windows-1250 XML text with the declaration; a
    // character windows-1250 has not becomes a character reference. False,
    // with no text, when a field holds no valid UTF-8 text: `error` names it.
    bool SaveToString(std::string& text) const;
    bool SaveToString(std::string& text, std::string& error) const;
    // The text written as lines ended by CR LF, replacing the file through a
    // temporary file. False when the file cannot be written or the document
    // cannot be written whole (the file then stays as it was).
    bool SaveToFile(const std::string& fileName, std::string* error = nullptr) const;

    // Takes ownership; a replaced author message is freed.
    void SetAuthorMessage(std::unique_ptr<TPOSAAuthorMessage> authorMessage);
    void SetFileName(const std::string& fileName) { FileName = fileName; }
    void SetVersion(const std::string& version) { Version = version; }

    // "Envelope read, payload invalid": the document was read, but a value in
    // it did not convert. The text is the conversion error.
    bool HasInvalidData() const { return !invalidDataText_.empty(); }
    const std::string& InvalidDataText() const { return invalidDataText_; }

protected:
    // Creates the content element under `root` and gives it.
    virtual platform::XmlNode WriteContent(platform::XmlNode root) const = 0;
    // Reads the content element of `root`; a null node when it is missing.
    virtual platform::XmlNode ReadContent(platform::XmlNode root) = 0;
    // "request" or "response".
    virtual const char* ContentElementName() const = 0;

    void SetInvalidData(const std::string& text);

private:
    std::string invalidDataText_;
};

// Splits a text into lines (CR, LF or CR LF) and joins them without separators.
std::string JoinPosaLines(const std::string& text);
