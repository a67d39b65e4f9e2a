// The one request-file writer and the families that write through it: a
// request file (or script, or FisRetail document) that cannot be written whole
// never stays behind for the vendor's program to take, and the error names
// the file and the reason. The failure is real: the write runs in a child
// process whose files may not grow beyond a few bytes (RLIMIT_FSIZE).
#include "deviceedge/FileExchange.h"
#include "devices/efox/FisRetail.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"
#include "devices/pegasfm06/script/PegasFM06Script.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "Hotovosť 12,50 € – ďakujeme, čaká ľudí" in windows-1250, as a request file carries it, long
// enough to pass any small size limit several times over.
const std::string Cp1250Text = [] {
    std::string line = "Hotovos\x9D 12,50 \x80 \x96 \xEF" "akujeme, \xE8" "ak\xE1 \xBEud\xED\r\n";
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += line;
    return text;
}();

struct TWriterCase {
    const char* name;
    // Writes a request of Cp1250Text to the file the way the family does; the bytes it should hold.
    std::function<void(const std::string& fileName)> write;
    std::string expected;
};

std::string FisRetailBytes()
{
    TFisRetailRequest request("FS_CMND_PRINT", "FiscalPrinter");
    request.AddBody("PrintNormalReq").appendElement("Data", "Hotovos\xC5\xA5 12,50 \xE2\x82\xAC \xC4\x8D\xC4\xBE");
    return request.Bytes();
}

const TWriterCase WriterCases[] = {
    {"SharedWriter", [](const std::string& f) { devcommon::WriteRequestFile(f, Cp1250Text); }, Cp1250Text},
    {"FPT88RequestFile", [](const std::string& f) { devcommon::WriteRequestFile(f, fpt88::RequestFileText("{ID}", {Cp1250Text})); },
     fpt88::RequestFileText("{ID}", {Cp1250Text})},
    {"PegasFM06Script", [](const std::string& f) { devcommon::WriteRequestFile(f, pegasfm06::ScriptText({Cp1250Text, Cp1250Text}, true)); },
     pegasfm06::ScriptText({Cp1250Text, Cp1250Text}, true)},
    {"EFoxFisRetailDocument",
     [](const std::string& f) {
         TFisRetailRequest request("FS_CMND_PRINT", "FiscalPrinter");
         request.AddBody("PrintNormalReq")
             .appendElement("Data", "Hotovos\xC5\xA5 12,50 \xE2\x82\xAC \xC4\x8D\xC4\xBE");
         request.SaveToFile(f);
     },
     FisRetailBytes()},
};

void PrintTo(const TWriterCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestFileWriter : public testing::TestWithParam<TWriterCase> {
protected:
    // A Slovak name, as a shop's folder may have one.
    std::string FileName() const { return dir.path().toStdString() + "/po\xC5\xBEiadavka-\xC4\x8D.tmp"; }
    QTemporaryDir dir;
};

TEST_P(RequestFileWriter, WritesTheWholeRequestAndReplacesAnOlderOne)
{
    const std::string file = FileName();
    std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
    GetParam().write(file);
    EXPECT_EQ(Read(file), GetParam().expected);
}

// Runs in a child whose files may grow to 20 bytes: the write fails half-way. Gives 0 only when the
// partial file was removed and the error names the file and the reason. (The child's own stderr is
// held to 20 bytes too, so it judges for itself and answers with its exit code.)
int WriteUnderSizeLimit(const TWriterCase& writer, const std::string& file)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20, 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        writer.write(file);
        return 1;
    } catch (const devcommon::TRequestFileError& e) {
        std::error_code ec;
        if (fs::exists(file, ec))
            return 2;
        if (e.FileName() != file)
            return 3;
        const std::string what = e.what();
        if (what.find(file) == std::string::npos || e.Reason() != std::generic_category().message(EFBIG) ||
            what.find(e.Reason()) == std::string::npos)
            return 4;
        return 0;
    }
}

TEST_P(RequestFileWriter, AFailedWriteLeavesNoFileAndNamesFileAndReason)
{
    ASSERT_GT(GetParam().expected.size(), 20u);
    const std::string file = FileName();
    // Exit codes: 1 no error raised, 2 the partial file stayed, 3 another file named, 4 file or reason missing.
    EXPECT_EXIT(std::_Exit(WriteUnderSizeLimit(GetParam(), file)), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Writers, RequestFileWriter, testing::ValuesIn(WriterCases),
                         [](const testing::TestParamInfo<TWriterCase>& info) { return std::string(info.param.name); });

TEST(RequestFileWriterRules, AFolderThatIsMissingGivesNoFile)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/ch\xC3\xBD" "ba/r.tmp";
    // The builders' rule: a refused file is no request, nothing is written.
    EXPECT_FALSE(devcommon::WriteRequestFile(file, Cp1250Text));
    EXPECT_FALSE(devcommon::WriteRequestFile(file, fpt88::RequestFileText("{ID}", {"A"})));
    EXPECT_FALSE(devcommon::WriteRequestFile(file, pegasfm06::ScriptText({"a"}, false)));
    // A document that must exist raises, naming the file.
    try {
        devcommon::WriteRequiredRequestFile(file, Cp1250Text);
        ADD_FAILURE() << "no error raised";
    } catch (const devcommon::TRequestFileError& e) {
        EXPECT_EQ(e.FileName(), file);
        EXPECT_EQ(e.Reason(), std::generic_category().message(ENOENT));
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
