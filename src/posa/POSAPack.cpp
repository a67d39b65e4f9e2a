/*
 * Turns the shared envelope into text or files and back, leaving the content element to the
 * derived class through WriteContent and ReadContent. Loading from a file joins its lines and
 * hands the text to LoadFromString, which parses it and records a conversion failure met in the
 * content. Saving builds the whole text in memory first, so SaveToFile does not touch the file
 * when the document cannot be written.
 */
#include "posa/POSAPack.h"

#include <QFile>
#include <QString>

#include <exception>

#include "platform/SafeFile.h"
#include "posa/POSAXml.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {
constexpr char kRootName[] = "lumo";
constexpr char kVersionAttr[] = "version";
}  // namespace

std::string JoinPosaLines(const std::string& text)
{
    std::string joined;
    joined.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') joined += c;
    return joined;
}

TPOSAPack::TPOSAPack() = default;
TPOSAPack::~TPOSAPack() = default;

void TPOSAPack::SetAuthorMessage(std::unique_ptr<TPOSAAuthorMessage> authorMessage)
{
    AuthorMessage = std::move(authorMessage);
}

void TPOSAPack::SetInvalidData(const std::string& text)
{
    // Keep the first failure: it is the one the caller has to fix.
    if (invalidDataText_.empty()) invalidDataText_ = text.empty() ? std::string("?") : text;
}

bool TPOSAPack::LoadFromFileText(const std::string& fileName, std::string& text)
{
    text.clear();
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    text = JoinPosaLines(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    // Set before the text is parsed, so a file that opens but holds no POSA document still leaves
    // its name here.
    FileName = fileName;
    return LoadFromString(text);
}

bool TPOSAPack::LoadFromFile(const std::string& fileName)
{
    std::string text;
    return LoadFromFileText(fileName, text);
}

bool TPOSAPack::LoadFromString(const std::string& text)
{
    // Must come before reading: SetInvalidData keeps the text already there, so a failure from an
    // earlier load would hide the new one.
    invalidDataText_.clear();
    XmlDocument document;
    posa::LoadDocumentText(document, text);
    const XmlNode root = document.root();
    if (!root || root.name() != kRootName) return false;
    XmlNode content;
    try {
        content = ReadContent(root);
    } catch (const std::exception& e) {
        // A conversion failure outside the parts that record their own
        // (a response's codes or stamps): the envelope still counts as read
        // when its content element exists.
        SetInvalidData(e.what());
        content = root.firstChild(ContentElementName());
    }
    if (!content) return false;
    // A content element without the attribute leaves Version as it was, which is "2.1" on a fresh
    // pack.
    if (content.hasAttribute(kVersionAttr)) Version = posa::ShortStr(content.attribute(kVersionAttr));
    return true;
}

bool TPOSAPack::SaveToString(std::string& text) const
{
    std::string error;
    return SaveToString(text, error);
}

bool TPOSAPack::SaveToString(std::string& text, std::string& error) const
{
    text.clear();
    error.clear();
    XmlDocument document;
    XmlNode root = document.createRoot(kRootName);
    XmlNode content = WriteContent(root);
    content.setAttribute(kVersionAttr, Version);
    return document.saveToBytes(text, &error);
}

bool TPOSAPack::SaveToFile(const std::string& fileName, std::string* error) const
{
    std::string text, notWritten;
    if (!SaveToString(text, notWritten)) {
        if (error)
            *error = notWritten;
        return false;
    }
    // Every line ends with CR LF, the last one too.
    std::string lines;
    lines.reserve(text.size() + 8);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.append(text, start, end - start);
        lines += "\r\n";
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
        // For "a", CR, LF, "b" the first pass finds end 1, moves it to 2 and starts the next line
        // at 3.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    // Whole or not at all: a short copy never takes the answer's name.
    return platform::SafeWriteFile(fileName, lines, error);
}
