#pragma once
// Request documents and folders for the intake tests.
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <string>

namespace intake_test {

struct RequestText {
    std::string id = "{6F1C2A40-1B2D-4E5F-8A9B-0C1D2E3F4A51}";
    std::string type = "ping";
    std::string version = "2.1";
    std::string authorId = "LEDRA";
    std::string authorName = "Ledra";
    std::string time = "2026-12-14T10:00:00.000";
    std::string responseFileName = "answer.ars";
    std::string data = "<data/>";
};

inline std::string MakeRequest(const RequestText& r)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"" + r.id + "\" type=\"" + r.type + "\" version=\"" + r.version + "\"><authorMessage><time>" + r.time +
                       "</time><authorId>" + r.authorId + "</authorId><authorName>" + r.authorName +
                       "</authorName>";
    if (!r.responseFileName.empty())
        text += "<responseFileName>" + r.responseFileName + "</responseFileName>";
    text += "</authorMessage>" + r.data + "</request></lumo>\r\n";
    return text;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int CountFiles(const std::string& folder)
{
    return static_cast<int>(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size());
}

}  // namespace intake_test
