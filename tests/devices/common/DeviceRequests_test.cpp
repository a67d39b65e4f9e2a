// The device request and response bases: what they own goes with them, and
// what they write into the archive.
#include "deviceedge/CommandStack.h"
#include "devices/common/DeviceRequests.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Policy type for the devstack templates: it supplies the element names and command codes that end
// up in the log. The code letter is counted up from 'X', so kind 0 gives "X" and kind 1 gives "Y".
struct LogFamily {
    static constexpr const char* RootElement = "logCommunication";
    static constexpr const char* TalkElement = "logTalk";
    static constexpr const char* CommandElement = "logCommand";
    static std::string CommandCode(std::uint8_t kind) { return std::string(1, static_cast<char>('X' + kind)); }
    static std::string CommandName(std::uint8_t kind) { return CommandCode(kind); }
    static std::string BadSuccessText() { return "bad"; }
};
using TLogTalk = devstack::TTalk<LogFamily>;

// Smallest request the templates accept: kind 0, which LogFamily turns into "X", and no fields of
// its own.
class TPingRq : public devstack::TCommandRqData<LogFamily> {
public:
    std::uint8_t GetCommandKind() const override { return 0; }
    void GetRqFields(devstack::TCommandDataList&) const override {}
};
using TPingCommand = devstack::TCommandOf<LogFamily, TPingRq, devstack::TNoneCommandRsData<LogFamily>>;

std::string Touch(const std::string& path, const std::string& text = "data")
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller uses the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(DeviceRequests, ATalkRequestOwnsItsTalkAndWritesItsLog)
{
    // Declared first and so destroyed last: the folder is still there when the request and
    // response are destroyed.
    QTemporaryDir dir;
    const std::string tmp = dir.path().toStdString();
    devcommon::TTalkRequest<TLogTalk> request(tmp);
    EXPECT_TRUE(request.IsEmpty());
    // Saving an empty request must leave no file at all, not an empty one.
    request.SaveTo(tmp + "/none.srq");
    EXPECT_FALSE(fs::exists(tmp + "/none.srq"));

    auto talk = std::make_unique<TLogTalk>();
    talk->SetName("POSSPing");
    // Ownership passes inwards by moves: command into command talk, that into the talk, and the
    // talk into the request below.
    talk->Add(std::make_unique<devstack::TCommandTalk<LogFamily>>(std::make_unique<TPingCommand>()));
    request.SetTalk(std::move(talk));
    EXPECT_FALSE(request.IsEmpty());
    request.SaveTo(tmp + "/ping.srq");
    std::ifstream in(tmp + "/ping.srq", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(in), {});
    // The tag is left open in the search because attributes such as the name follow it.
    EXPECT_NE(log.find("<logCommunication><logTalk"), std::string::npos) << log;
    EXPECT_NE(log.find("name=\"POSSPing\""), std::string::npos) << log;
    EXPECT_NE(log.find("<logCommand name=\"X\">"), std::string::npos) << log;

    // The response refers to the request's talk, or owns one of its own.
    devcommon::TTalkResponse<TLogTalk> response(tmp);
    EXPECT_TRUE(response.IsEmpty());
    // A plain pointer: the talk stays the request's, which is declared earlier and so outlives the
    // response.
    response.SetTalk(request.Talk.get());
    EXPECT_EQ(response.Talk, request.Talk.get());
    response.SetOwnedTalk(std::make_unique<TLogTalk>());
    // The request's talk is still alive, so the new one cannot have the same address by chance.
    EXPECT_NE(response.Talk, request.Talk.get());
    // The owned talk has no commands, yet the response counts as filled.
    EXPECT_FALSE(response.IsEmpty());
}

TEST(DeviceRequests, FilesOfRequestsAndResponsesGoWithThem)
{
    QTemporaryDir dir;
    const std::string tmp = dir.path().toStdString();
    const std::string requestFile = Touch(tmp + "/request.tmp", "ESC x");
    const std::string answerFile = Touch(tmp + "/answer.tmp", "42");
    {
        // The inner block ends the lives of request and response, so the checks after it see what
        // their destructors did.
        devcommon::TFileRequest request(tmp);
        EXPECT_TRUE(request.IsEmpty());
        request.SetFileName(requestFile);
        EXPECT_FALSE(request.IsEmpty());
        request.SaveTo(tmp + "/copy.srq");
        devcommon::TFileResponse response(tmp);
        response.SetAnswerFileName(answerFile);
        response.SaveTo(tmp + "/copy.srs");
    }
    EXPECT_FALSE(fs::exists(requestFile));
    EXPECT_FALSE(fs::exists(answerFile));
    EXPECT_TRUE(fs::exists(tmp + "/copy.srq"));
    EXPECT_TRUE(fs::exists(tmp + "/copy.srs"));

    const std::string kept = Touch(tmp + "/kept.tmp");
    {
        devcommon::TTempFile file(kept);
        // Release hands back the name and ends the duty to delete, so the destructor must leave
        // the file.
        EXPECT_EQ(file.Release(), kept);
    }
    EXPECT_TRUE(fs::exists(kept));  // given away, not deleted
}

}  // namespace
