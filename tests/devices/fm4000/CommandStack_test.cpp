// The stack layers the FM4000 and eFT4000 stacks share: field cutting,
// check events, the talk result, helpers, and the communication log.
#include "devices/eft4000/EFT4000Commands.h"
#include "devices/fm4000/FT4000Commands.h"
#include "devices/fm4000/FT4000Communicator.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// CutField counts positions from 1 and returns the text after the field as the rest; what lies
// before the position lands in neither. From "abcdef", position 3 and length 4 give "cdef" and no
// rest. A length past the end is cut short (position 5, length 4 gives "ef"), and a position past
// the end gives two empty texts instead of an error.
TEST(CutField, CutsByPositionFromOne)
{
    struct Case {
        std::string text;
        std::size_t position, length;
        std::string field, rest;
    } cases[] = {
        {"abcdef", 1, 2, "ab", "cdef"}, {"abcdef", 3, 4, "cdef", ""}, {"abcdef", 5, 4, "ef", ""},
        {"abc", 4, 1, "", ""},          {"", 1, 2, "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start with junk, so a call that left one of them unwritten would fail the
        // comparison.
        std::string field = "x", rest = "y";
        TFT4000CommandRsData::CutField(c.text, c.position, c.length, field, rest);
        EXPECT_EQ(field, c.field) << c.text << "@" << c.position;
        EXPECT_EQ(rest, c.rest) << c.text << "@" << c.position;
    }
}

TEST(StackHelpers, TextsAndNumbers)
{
    std::vector<std::string> parts;
    // An empty piece between two separators is kept, but the separator at the very end does not
    // open another piece.
    devstack::SplitText("a;;b;", ";", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b"}));
    // The same vector is passed again on purpose: SplitText has to drop the earlier pieces, not
    // append to them.
    devstack::SplitText("", ";", parts);
    EXPECT_TRUE(parts.empty());

    EXPECT_EQ(TFT4000Utils::FormatLogBytes("\r\n"), "#0D#0A");
    EXPECT_EQ(TFT4000Utils::FormatLogBytes(""), "");
    // The bytes are read highest first: 0x00BC614E is 12345678, padded with zeros to ten digits.
    EXPECT_EQ(TFT4000Utils::BytesToDecimalText(0x00, 0xBC, 0x61, 0x4E), "0012345678");
    // A null date-time is written as the zero date 30.12.1899, so an unset time still has the full
    // layout in the log.
    EXPECT_EQ(TFT4000Utils::FormatTimeStamp(QDateTime()), "30.12.1899 00:00:00.000");
    EXPECT_EQ(TFT4000Utils::FormatTimeStamp(QDateTime(QDate(2024, 5, 7), QTime(8, 9, 1, 23))),
              "07.05.2024 08:09:01.023");
    char d1, d2, d3, d4;
    // The four outputs are digit characters, thousands first, so 7 comes back as '0', '0', '0',
    // '7'.
    TFT4000Utils::SplitDigits(7, d1, d2, d3, d4);
    EXPECT_EQ(std::string({d1, d2, d3, d4}), "0007");
    TFT4000Utils::SplitDigits(2016, d1, d2, d3, d4);
    EXPECT_EQ(std::string({d1, d2, d3, d4}), "2016");
}

TEST(AmountText, FollowsTheGivenSeparator)
{
    // Raw amounts count ten-thousandths, so 125000 is 12.50. Rounding goes to the nearest step
    // with halves away from zero: -50 is -0.005 and becomes "-0.01", while 5 is 0.0005 and becomes
    // "0.00". With no decimals the separator is left out too, as 15000 (1.5) becomes "2".
    struct Case {
        std::int64_t raw;
        int decimals;
        char separator;
        std::string text;
    } cases[] = {
        {125000, 2, '.', "12.50"}, {125000, 2, ',', "12,50"}, {-125000, 2, '.', "-12.50"},
        {5, 2, '.', "0.00"},       {-50, 2, '.', "-0.01"},    {20000, 4, '.', "2.0000"},
        {15000, 0, '.', "2"},      {0, 2, '.', "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(devstack::FormatFixedAmount(c.decimals, Currency::fromRaw(c.raw), c.separator), c.text) << c.raw;
    // The general form drops trailing zeros, and the separator as well when nothing follows it:
    // 120000 gives "12".
    EXPECT_EQ(devstack::FormatGeneralAmount(Currency::fromRaw(125000), '.'), "12.5");
    EXPECT_EQ(devstack::FormatGeneralAmount(Currency::fromRaw(120000), '.'), "12");
}

// The handler's verdict replaces the command's own: the same well-formed answer is refused with
// false and accepted with true.
TEST(CheckEvent, DecidesInPlaceOfIsSuccess)
{
    // The first two bytes hold the data length, high byte first: 00 04 announces the four bytes
    // that follow. The explicit size is needed because the literal contains zero bytes, at which a
    // plain C string would end.
    const std::string good = std::string("\x00\x04\x00\x00\x30\x39", 6);
    const std::string emptyData = std::string("\x00\x00", 2);
    struct Case {
        std::string raw;
        bool verdict;
        bool throws;
    } cases[] = {{good, false, true}, {good, true, false}, {emptyData, true, false}};
    for (const auto& c : cases) {
        bool asked = false;
        TFT4000CommandTalk talk(std::make_unique<TFT4000StavovaInfoICommand>(), [&](TFT4000CommandTalk&, TFT4000Command&, bool& success) {
            asked = true;
            success = c.verdict;
        });
        if (c.throws)
            EXPECT_THROW(talk.SetReceived(c.raw), TFT4000Exception);
        else
            EXPECT_NO_THROW(talk.SetReceived(c.raw));
        EXPECT_TRUE(asked);
        // The result is recorded even when SetReceived throws, so the caller can still read it
        // from the command talk after catching the exception.
        EXPECT_EQ(talk.Result, c.throws ? TTalkResult::error : TTalkResult::ok);
    }
}

// The handler would accept everything here, yet it is not asked, because the length check comes
// first and a handler cannot override it.
TEST(CheckEvent, LengthIsCheckedBeforeTheEvent)
{
    bool asked = false;
    TFT4000CommandTalk talk(std::make_unique<TFT4000StavovaInfoICommand>(),
                            [&](TFT4000CommandTalk&, TFT4000Command&, bool& success) {
                                asked = true;
                                success = true;
                            });
    // The prefix announces nine bytes and none follow.
    EXPECT_THROW(talk.SetReceived(std::string("\x00\x09", 2)), TFT4000Exception);
    EXPECT_FALSE(asked);
    EXPECT_EQ(talk.Report, "FT4000 command result bad success");
}

// The reverse of a veto: the handler starts from a refusal and turns it into success. It gets the
// command by mutable reference, so it can also write into the response data before the result is
// settled.
TEST(CheckEvent, CanRescueAnAnswerIsSuccessRefuses)
{
    TEFT4000CommandTalk talk(std::make_unique<TEFT4000StavovaInfoICommand>(),
                             [](TEFT4000CommandTalk&, TEFT4000Command& command, bool& success) {
                                 command.RsData().SetExtendedReturnInfo("accepted");
                                 success = true;
                             });
    EXPECT_NO_THROW(talk.SetReceived(std::string("\x15\x00\x00", 3)));
    EXPECT_EQ(talk.Result, TTalkResult::ok);
}

// For a command without an answer the expected length is 0, so a single stray byte counts as an
// error and is not ignored.
TEST(NoneAnswer, ExpectsNothing)
{
    TFT4000ReportXCommand command;
    EXPECT_NO_THROW(command.ParseResponse(""));
    EXPECT_EQ(command.Response().GetExpectedLength(), 0);
    EXPECT_FALSE(command.RsData().ExpectsAnswer());
    EXPECT_THROW(command.ParseResponse("x"), TFT4000Exception);
}

// The talk's result is derived from its command talks: none gives notSent, an accepted one beside
// an unsent one gives ok, and one error outweighs an ok.
TEST(TalkResult, FollowsTheCommandTalks)
{
    TFT4000Talk empty;
    EXPECT_EQ(devstack::ResultOfItems(empty), TTalkResult::notSent);

    TFT4000Talk talk;
    // Add takes ownership and returns a plain pointer, which is valid only as long as the talk
    // lives.
    auto* first = talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000ReportXCommand>()));
    auto* second = talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000ReportZCommand>()));
    first->SetReceived("");
    EXPECT_EQ(devstack::ResultOfItems(talk), TTalkResult::ok);
    second->SetResult(TTalkResult::error);
    EXPECT_EQ(devstack::ResultOfItems(talk), TTalkResult::error);
}

// The printer answered only when the first command talk got an answer it accepted.
TEST(FirstCommandAnswered, OnlyAnAcceptedFirstAnswer)
{
    TFT4000Talk empty;
    EXPECT_FALSE(FirstCommandAnswered(empty));

    const std::string status = std::string("\x00\x04\x00\x00\x30\x39", 6);
    // A marker compared by the lambda below; with it SetReceived is not called at all, which
    // differs from receiving a bad answer.
    const std::string notSent = "not sent";
    const auto talkWith = [&](const std::string& answer, TTalkResult talkResult) {
        auto talk = std::make_unique<TFT4000Talk>();
        auto* first = talk->Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000StavovaInfoICommand>()));
        talk->Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000ReportZCommand>()));
        if (answer != notSent) {
            try {
                first->SetReceived(answer);
            } catch (const TFT4000Exception&) {
                // Recorded on the command talk.
            }
        }
        // The talk's result is set by hand, apart from its command talks, so each case can combine
        // the two freely.
        talk->SetResult(talkResult);
        return talk;
    };
    EXPECT_TRUE(FirstCommandAnswered(*talkWith(status, TTalkResult::ok)));
    EXPECT_TRUE(FirstCommandAnswered(*talkWith(status, TTalkResult::error)));  // a later command failed
    EXPECT_FALSE(FirstCommandAnswered(*talkWith(notSent, TTalkResult::error)));
    // An accepted first answer is not enough when the talk as a whole counts as not sent.
    EXPECT_FALSE(FirstCommandAnswered(*talkWith(status, TTalkResult::notSent)));
}

struct Log {
    platform::XmlDocument document;
    platform::XmlNode talk;
};

// Three commands take the three possible ways: answered, refused and never sent. The saved file is
// then read back, so the test covers the written XML as a reader of the log meets it.
TEST(CommunicationLog, ShowsSentFailedAndUnsentCommands)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("talk.xml").toStdString();

    TFT4000Talk talk;
    talk.SetName("POSSSale");
    auto tender = std::make_unique<TFT4000UhradaPlatidlomCommand>();
    // The payment code becomes part of the command's name in the log, UhradaPlatidlom1, and is not
    // listed among the request's properties.
    tender->Request().PaymentCode = "1";
    tender->Request().Suma = Currency::fromRaw(125000);
    tender->Request().PostText = "Hotovos\x9D";  // windows-1250 letter
    auto* sent = talk.Add(std::make_unique<TFT4000CommandTalk>(std::move(tender)));
    sent->SetRqAt({2024, 5, 7, 8, 9, 1, 23});
    sent->SetReceived("");
    auto* failed = talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000StavovaInfoICommand>()));
    failed->SetRqAt({2024, 5, 7, 8, 9, 2, 0});
    failed->SetRsAt({2024, 5, 7, 8, 9, 3, 0});
    // The prefix announces five bytes but only one follows. The talk still keeps the received
    // bytes, the error and its report for the log.
    EXPECT_THROW(failed->SetReceived(std::string("\x00\x05\x01", 3)), TFT4000Exception);
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000ReportXCommand>()));
    // The result is computed from the items and set before saving; the failed second command makes
    // it "error".
    talk.SetResult(devstack::ResultOfItems(talk));
    ASSERT_TRUE(talk.SaveToFile(path));

    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromFile(path));
    ASSERT_EQ(document.root().name(), "ft4000Communication");
    const auto node = document.root().firstChild("ft4000Talk");
    EXPECT_EQ(node.attribute("type"), "talk");
    EXPECT_EQ(node.attribute("name"), "POSSSale");
    EXPECT_EQ(node.attribute("result"), "error");
    // 38 characters is the length of a GUID in braces: 32 digits, four hyphens and two braces.
    EXPECT_EQ(node.attribute("id").size(), 38u);
    EXPECT_FALSE(node.hasAttribute("report"));
    const auto items = node.children();
    ASSERT_EQ(items.size(), 3u);

    EXPECT_EQ(items[0].attribute("type"), "command");
    EXPECT_EQ(items[0].attribute("name"), "UhradaPlatidlom1");
    EXPECT_EQ(items[0].attribute("result"), "ok");
    // The bytes as sent: ESC, "P", the payment code "1", the amount "12.50", the text and CR LF.
    EXPECT_EQ(items[0].attribute("sent"), "#1B#50#31#31#32#2E#35#30#48#6F#74#6F#76#6F#73#9D#0D#0A");
    EXPECT_FALSE(items[0].hasAttribute("received"));
    EXPECT_EQ(items[0].attribute("rqAt"), "07.05.2024 08:09:01.023");
    // An unset answer time is left out, whereas an unset request time is written as the zero date,
    // as the third item shows.
    EXPECT_FALSE(items[0].hasAttribute("rsAt"));
    const auto command = items[0].firstChild("ft4000Command");
    EXPECT_EQ(command.attribute("name"), "UhradaPlatidlom1");
    const auto request = command.firstChild("request");
    EXPECT_EQ(request.attribute("raw"), items[0].attribute("sent"));
    const auto properties = request.children("property");
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties[0].attribute("name"), "Suma");
    // The raw attribute holds the bytes as sent, "12.50", while the node's text shows the general
    // form of the same amount, "12.5".
    EXPECT_EQ(properties[0].attribute("raw"), "#31#32#2E#35#30");
    EXPECT_EQ(properties[0].text(), "12.5");
    EXPECT_EQ(properties[1].text(), "Hotovosť");
    const auto response = command.firstChild("response");
    EXPECT_EQ(response.attribute("raw"), "");
    EXPECT_EQ(response.attribute("returnCode"), "None");
    EXPECT_TRUE(response.hasAttribute("extendedReturnInfo"));

    EXPECT_EQ(items[1].attribute("result"), "error");
    EXPECT_EQ(items[1].attribute("report"), "FT4000 command result bad success");
    EXPECT_EQ(items[1].attribute("received"), "#00#05#01");
    EXPECT_EQ(items[1].attribute("rsAt"), "07.05.2024 08:09:03.000");
    const auto status = items[1].firstChild("ft4000Command").firstChild("response").children("property");
    // A refused answer is still broken into its properties, so the log shows the announced length
    // of 5 that did not fit.
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[0].attribute("name"), "dataLength");
    EXPECT_EQ(status[0].text(), "5");

    EXPECT_EQ(items[2].attribute("result"), "notSent");
    EXPECT_FALSE(items[2].hasAttribute("sent"));
    EXPECT_EQ(items[2].attribute("rqAt"), "30.12.1899 00:00:00.000");
}

// The log reads every command's texts in the code page its command talk was
// given: the talk's page for one added after the page was set, its own for
// one that was given another. Writing the log changes none of them.
TEST(CommunicationLog, ReadsEachCommandInItsCodePageAndChangesNothing)
{
    const auto tender = [](const std::string& text) {
        auto command = std::make_unique<TFT4000UhradaPlatidlomCommand>();
        command->Request().PaymentCode = "1";
        command->Request().PostText = text;
        return std::make_unique<TFT4000CommandTalk>(std::move(command));
    };
    TFT4000Talk talk;
    // The page has to be set before Add, because a command talk takes over the talk's page when it
    // is added.
    talk.SetCodePage(devcommon::CodePage::UTF8);
    talk.Add(tender("Hotovosť č. 1"));                                  // UTF-8, the talk's page
    // In windows-1250 the byte 9D is "ť" and E8 is "č"; read as UTF-8 they would be invalid.
    talk.Add(tender("Hotovos\x9D \xE8. 2"))->SetLogCodePage(devcommon::CodePage::CP1250);  // its own
    // The second pass would show a text converted twice if the first had written its converted
    // form back into the command.
    for (int pass = 0; pass < 2; ++pass) {
        platform::XmlDocument document;
        ASSERT_TRUE(document.loadFromBytes(talk.SaveToBytes()));
        const auto items = document.root().firstChild("ft4000Talk").children();
        ASSERT_EQ(items.size(), 2u);
        const auto text = [&](int i) {
            return items[i].firstChild("ft4000Command").firstChild("request").children("property")[1].text();
        };
        EXPECT_EQ(text(0), "Hotovosť č. 1") << pass;
        EXPECT_EQ(text(1), "Hotovosť č. 2") << pass;
    }
}

// A talk that failed before its first command still gives a loadable log, with its report and no
// items.
TEST(CommunicationLog, EFT4000NamesAndAnEmptyTalk)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("e.xml").toStdString();
    TEFT4000Talk talk;
    talk.SetName("POSSPing");
    talk.SetReport("port\x01gone");
    ASSERT_TRUE(talk.SaveToFile(path));
    platform::XmlDocument document;
    ASSERT_TRUE(document.loadFromFile(path));
    EXPECT_EQ(document.root().name(), "eFt4000Communication");
    const auto node = document.root().firstChild("eFt4000Talk");
    EXPECT_EQ(node.attribute("result"), "notSent");
    EXPECT_EQ(node.attribute("report"), "port\\x01gone");  // the control byte quoted, the log still loads
    EXPECT_TRUE(node.children().empty());
}

}  // namespace
