// Talks of the EuroEk register and their communication log: results of the
// command talks, ownership of the framing command talks, and the XML log
// that must load again whatever bytes the register sent.
#include "devices/euroek/eket/EkETCommands.h"
#include "devices/euroek/eket/EkETStack.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// The search covers direct children and returns the first match in document order, so with two
// entries of the same name the later one is not reached. No match gives a default-constructed
// node, which callers can test with isNull().
platform::XmlNode ChildWithName(const platform::XmlNode& parent, const std::string& element, const std::string& name)
{
    for (const auto& child : parent.children(element))
        if (child.attribute("name") == name)
            return child;
    return {};
}

// Saves the talk and parses the file back, so the tests check what a reader of the log gets rather
// than the talk's own state. The temporary folder and the file in it are gone once this returns;
// the parsed document is what remains.
platform::XmlDocument SavedLog(const TEkETBaseTalk& talk)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/talk.srq";
    std::string error;
    // EXPECT is used because the ASSERT macros need a function returning void. A failed save or
    // load is recorded, but the caller still goes on with whatever document it gets.
    EXPECT_TRUE(talk.SaveToXml(file, &error)) << error;
    platform::XmlDocument document;
    EXPECT_TRUE(document.loadFromFile(file, &error)) << error;
    return document;
}

TEST(EkETTalk, EmptyTalkLogsItsFramingCommandsNotSent)
{
    TEkETTalk talk(false, true);
    talk.SetName("POSSPing");
    const auto document = SavedLog(talk);
    const auto root = document.root();
    EXPECT_EQ("etCommunication", root.name());
    const auto talkElement = root.firstChild("etTalk");
    EXPECT_EQ("talk", talkElement.attribute("type"));
    EXPECT_EQ("POSSPing", talkElement.attribute("name"));
    EXPECT_EQ("notSent", talkElement.attribute("result"));
    EXPECT_FALSE(talkElement.hasAttribute("report"));
    const auto commands = talkElement.children("etTalk");
    // Must stop the test on a mismatch, since the indexes 0 to 2 are read below.
    ASSERT_EQ(3u, commands.size());
    EXPECT_EQ("CONNECT", commands[0].attribute("name"));
    EXPECT_EQ("GETFISCALINFO", commands[1].attribute("name"));
    EXPECT_EQ("DISCONNECT", commands[2].attribute("name"));
    for (const auto& command : commands) {
        EXPECT_EQ("notSent", command.attribute("result"));
        // Day zero of the TDateTime and OLE date count, meaning no time was set. The request time
        // is written even for an unsent command, while rsAt is left out.
        EXPECT_EQ("30.12.1899 00:00:00.000", command.attribute("rqAt"));
        EXPECT_FALSE(command.hasAttribute("sent"));
        EXPECT_FALSE(command.hasAttribute("rsAt"));
        EXPECT_TRUE(command.firstChild("EkETCommand").firstChild("response").isNull());
    }
}

TEST(EkETTalk, RefusedCommandIsErrorAndItsCodeIsLoggedWithItsMessage)
{
    TEkETTalk talk(false, false);
    auto& item = talk.AddCommand(std::make_unique<TEkETSaleItemCommand>());
    item.Request().SetDescription("Chlieb");
    // Items counts added commands without the framing ones, so index 0 is SALEITEM although
    // CONNECT precedes it in the log.
    auto& commandTalk = talk.Items(0);
    talk.ConnectTalk->SetReceived("CONNECT\tRSP\t0\n");
    // The nonzero return code makes SetReceived throw, but only after result, report and code are
    // stored. The checks below and the log depend on that order.
    EXPECT_THROW(commandTalk.SetReceived("SALEITEM\tRSP\t393227\n"), TEkETException);
    EXPECT_EQ(TEkETTalkResult::error, commandTalk.Result);
    EXPECT_EQ("ET command result bad success", commandTalk.Report);
    EXPECT_EQ(393227, item.RsData().ReturnCode);

    const auto document = SavedLog(talk);
    const auto talkElement = document.root().firstChild("etTalk");
    const auto connect = ChildWithName(talkElement, "etTalk", "CONNECT");
    // The log spells a tab as a backslash and a t, hence the doubled backslash here. The test
    // hands over an answer without sending anything, and that is enough for the sent attribute to
    // appear.
    EXPECT_EQ("CONNECT\\tREQ\\n", connect.attribute("sent"));
    EXPECT_EQ("CONNECT\\tREQ\\n", connect.firstChild("EkETCommand").firstChild("request").attribute("raw"));
    EXPECT_EQ("ok", connect.attribute("result"));

    const auto sale = ChildWithName(talkElement, "etTalk", "SALEITEM");
    EXPECT_EQ("error", sale.attribute("result"));
    EXPECT_EQ("ET command result bad success", sale.attribute("report"));
    EXPECT_EQ("SALEITEM\\tRSP\\t393227\\n", sale.attribute("received"));
    EXPECT_TRUE(sale.hasAttribute("rsAt"));
    const auto response = sale.firstChild("EkETCommand").firstChild("response");
    ASSERT_FALSE(response.isNull());
    EXPECT_EQ("SALEITEM\\tRSP\\t393227\\n", response.attribute("raw"));
    const auto code = ChildWithName(response, "property", "returnCode");
    EXPECT_EQ("393227 (chybná hodnota parametra)", code.text());
    const auto request = sale.firstChild("EkETCommand").firstChild("request");
    EXPECT_EQ("Chlieb", ChildWithName(request, "property", "description").text());
}

// An answer with no return code is a structure error, unlike a refusal: nothing is parsed into the
// response data, so no response element is written, whereas a refused command gets one.
TEST(EkETTalk, AnswerWithoutValuesLeavesTheResponseEmpty)
{
    TEkETCommandTalk commandTalk(std::make_unique<TEkETConnectCommand>());
    EXPECT_THROW(commandTalk.SetReceived("CONNECT\tRSP\n"), TEkETException);
    EXPECT_EQ(TEkETTalkResult::error, commandTalk.Result);
    EXPECT_EQ("ET response command data structure error", commandTalk.Report);
    EXPECT_TRUE(commandTalk.Command()->RsData().IsEmpty());
    platform::XmlDocument document;
    // A command talk can be logged without an enclosing talk; the returned element is inspected
    // directly, with no file in between.
    const auto element = commandTalk.WriteXml(document);
    EXPECT_TRUE(element.firstChild("EkETCommand").firstChild("response").isNull());
}

// Whatever the register sends, the log is a document that loads again.
TEST(EkETTalk, DeviceBytesXmlCannotCarryAreReplacedInTheLog)
{
    TEkETTalk talk(false, false);
    talk.SetName("POSSLastBillCopy");
    talk.AddCommand(std::make_unique<TEkETDuplicateCommand>());
    talk.ConnectTalk->SetReceived("CONNECT\tRSP\t0\n");
    // The values after RSP are code 0, then 1 with bytes 01 and 1B, then bytes 02 and 9A. XML 1.0
    // forbids those three control characters, so each is logged as visible text such as \x1B. Byte
    // 9A is a letter in code page 1250 and comes out as š.
    talk.Items(0).SetReceived(std::string("DUPLICATE\tRSP\t0\t1\x01\x1B\t\x02") + "\x9A\n");
    const auto document = SavedLog(talk);
    // SavedLog does not stop the test when loading fails, so this does.
    ASSERT_FALSE(document.isEmpty());
    const auto duplicate = ChildWithName(document.root().firstChild("etTalk"), "etTalk", "DUPLICATE");
    EXPECT_EQ("DUPLICATE\\tRSP\\t0\\t1\\x01\\x1B\\t\\x02š\\n", duplicate.attribute("received"));
    const auto response = duplicate.firstChild("EkETCommand").firstChild("response");
    EXPECT_EQ("1\\x01\\x1B", ChildWithName(response, "property", "reportNum").text());
}

// Only the return code is described in the log; the receipt status is logged as its letter.
TEST(EkETTalk, FiscalInfoAnswerIsLoggedWithOnlyTheReturnCodeDescribed)
{
    TEkETCommandTalk commandTalk(std::make_unique<TEkETGetFiscalInfoCommand>());
    // Values are matched by position: 0 is the return code, S the receipt status and OFF-9, the
    // fourth, the receipt ID.
    commandTalk.SetReceived("GETFISCALINFO\tRSP\t0\tS\t9\tOFF-9\n");
    platform::XmlDocument document;
    const auto element = commandTalk.WriteXml(document);
    const auto response = element.firstChild("EkETCommand").firstChild("response");
    EXPECT_EQ("S", ChildWithName(response, "property", "receiptStatus").text());
    EXPECT_EQ("0 (príkaz bol vykonaný bez chyby)", ChildWithName(response, "property", "returnCode").text());
    EXPECT_EQ("OFF-9", ChildWithName(response, "property", "receiptID").text());
}

// The talk owns its command talks, framing and fiscal-info ones included,
// and every command talk owns its command (the sanitizers of CI see a leak
// or a double free).
TEST(EkETTalk, OwnsItsCommandTalksAndTheirCommands)
{
    // Both flags are set so that the leading and the trailing fiscal-info talks both exist and
    // take part in the destruction below.
    auto talk = std::make_unique<TEkETTalk>(true, true);
    // The reference points into the talk, which has taken over the command, so it must not be used
    // after the reset.
    auto& sale = talk->AddCommand(std::make_unique<TEkETSaleItemCommand>());
    sale.Request().SetDescription("Rožok");
    // One, although four framing and fiscal-info talks exist besides the added one.
    EXPECT_EQ(1, talk->Count());
    EXPECT_EQ(&sale, talk->Items(0).Command());
    EXPECT_EQ("CONNECT", talk->ConnectTalk->GetTalkName());
    EXPECT_EQ("GETFISCALINFO", talk->LeadingFiscalInfoTalk->GetTalkName());
    EXPECT_EQ("GETFISCALINFO", talk->TrailingFiscalInfoTalk->GetTalkName());
    EXPECT_EQ("DISCONNECT", talk->DisconnectTalk->GetTalkName());
    talk.reset();
}

}  // namespace
