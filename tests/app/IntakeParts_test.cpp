// The intake's parts on their own: queue order, lock, request files, TCP
// framing and the server's connections.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IntakeTestSupport.h"
#include "common/SharedMount.h"
#include "engine/LumoLockFile.h"
#include "engine/LumoPOSARequestsContainer.h"
#include "engine/LumoRequestFileLoader.h"
#include "engine/LumoTakenRequests.h"
#include "engine/LumoTCPIPDocumentBuffer.h"
#include "engine/LumoTCPIPServer.h"
#include "platform/ProcessIdentity.h"
#include "posa/POSARequest.h"
#include "posa/versions/POSAPackTransformer.h"

using namespace intake_test;

namespace {

// ---- queue order ----

struct QueueEntry {
    const char* name;
    const char* authorId;
    std::uint16_t date;
    std::int32_t time;
    std::optional<TLumoFileTime> fileTime;
};

// The batch sorts descending and runs from the last item to the first.
std::vector<std::string> BatchOrder(const std::vector<QueueEntry>& entries)
{
    TLumoPOSARequestsContainer queue;
    for (const auto& e : entries) {
        auto request = std::make_unique<TPOSARequest>();
        request->SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
        request->AuthorMessage->SetAuthorId(e.authorId);
        request->AuthorMessage->SetDate(e.date);
        request->AuthorMessage->SetTime(e.time);
        queue.Add(std::move(request), "2.1", "", e.fileTime, e.name);
    }
    queue.Sort(false);
    std::vector<std::string> order;
    for (int i = queue.Count() - 1; i >= 0; --i)
        order.push_back(queue.Items(i)->fileName());
    return order;
}

struct OrderCase {
    const char* what;
    std::vector<QueueEntry> entries;
    std::vector<std::string> expected;
};

TEST(RequestQueue, BatchRunsInTheDocumentedOrder)
{
    const OrderCase cases[] = {
        {"same author stamp: creation time decides",
         {{"c", "A", 1, 10, 300}, {"a", "A", 1, 10, 100}, {"b", "A", 1, 10, 200}},
         {"a", "b", "c"}},
        {"author ids byte by byte: A10 before A9",
         {{"nine", "A9", 1, 1, 1}, {"ten", "A10", 1, 1, 2}, {"low", "a", 1, 1, 0}},
         {"ten", "nine", "low"}},
        {"date before time, time before creation",
         {{"late-day", "A", 2, 5, 1}, {"late-time", "A", 1, 50, 1}, {"first", "A", 1, 5, 9}},
         {"first", "late-time", "late-day"}},
        {"without file times equal stamps keep the order they came in",
         {{"1", "A", 1, 1, std::nullopt}, {"2", "A", 1, 1, std::nullopt}, {"3", "A", 1, 1, 5}},
         {"1", "2", "3"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchOrder(c.entries), c.expected) << c.what;
}

TEST(RequestQueue, ExtractKeepsTheItemAliveAndDeleteFreesIt)
{
    TLumoPOSARequestsContainer queue;
    queue.Add(std::make_unique<TPOSARequest>(), "1.5", "{MARK}", 7, "x.arq");
    queue.Add(std::make_unique<TPOSARequest>(), "2.1", "", std::nullopt, "y.arq");
    auto item = queue.Extract(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->receivedVersion(), "1.5");
    EXPECT_EQ(item->socketMark(), "{MARK}");
    EXPECT_NE(item->request(), nullptr);
    queue.Delete(0);
    EXPECT_EQ(queue.Count(), 0);
}

// ---- lock ----

struct LockFixture : ::testing::Test {
    QTemporaryDir dir;
    std::string tmp() const { return dir.path().toStdString() + "/"; }
};

TEST_F(LockFixture, OneHolderAtATimeAndTheFileIsCreatedEmpty)
{
    TLumoLockFile first(tmp()), second(tmp());
    std::string error;
    ASSERT_TRUE(first.AcquireLock(error)) << error;
    EXPECT_EQ(ReadFile(tmp() + "UniqLck.acc"), "");
    EXPECT_FALSE(second.AcquireLock(error));
    EXPECT_EQ(error, "") << "a lock held elsewhere is no error";
    first.ReleaseLock();
    EXPECT_TRUE(second.AcquireLock(error)) << error;
}

TEST_F(LockFixture, LockHeldByAnotherProcessBlocksUntilReleased)
{
    LockHolderProcess other(TLumoLockFile::LockFileName(tmp()));
    ASSERT_TRUE(other.Holding());
    TLumoLockFile lock(tmp());
    std::string error;
    EXPECT_FALSE(lock.AcquireLock(error));
    other.Release();
    EXPECT_TRUE(lock.AcquireLock(error)) << error;
}

// Lumos on two machines, one with the working folders on its own disk and
// one through a share of them (bindfs standing in for SMB, NFS or sshfs,
// whose flocks never meet the folder's own): one runs its batch at a time,
// whichever holds the lock. Each sees the lock of the earlier builds,
// UniqLck.acc, as it always was.
TEST(LockThroughAShare, ALumoOnTheFoldersAndALumoThroughTheShareNeverBothHoldIt)
{
    testfiles::SharedMount share;
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    for (const bool holderThroughShare : {false, true}) {
        SCOPED_TRACE(holderThroughShare ? "held through the share" : "held on the folders");
        TLumoLockFile own(share.Own()), through(share.Mount());
        TLumoLockFile& holder = holderThroughShare ? through : own;
        TLumoLockFile& other = holderThroughShare ? own : through;
        std::string error;
        ASSERT_TRUE(holder.AcquireLock(error)) << error;
        EXPECT_FALSE(other.AcquireLock(error));
        EXPECT_EQ(error, "") << "a lock held elsewhere is no error";
        EXPECT_EQ(ReadFile(share.Own() + "UniqLck.acc"), "");
        holder.ReleaseLock();
        EXPECT_TRUE(other.AcquireLock(error)) << error;
        other.ReleaseLock();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(share.Own() + "UniqLck.acc.lumo-turn")));
    }
}

TEST_F(LockFixture, MissingFolderIsAnErrorWithItsReason)
{
    TLumoLockFile lock(tmp() + "missing/");
    std::string error;
    EXPECT_FALSE(lock.AcquireLock(error));
    EXPECT_NE(error.find("UniqLck.acc"), std::string::npos);
}

// ---- request files ----

struct LoaderFixture : ::testing::Test {
    QTemporaryDir dir;
    TPOSAPackTransformer transformer;
    std::string in, tmp;
    std::unique_ptr<TLumoRequestFileLoader> loader;
    int waits = 0;

    void SetUp() override
    {
        in = dir.path().toStdString() + "/In/";
        tmp = dir.path().toStdString() + "/Tmp/";
        QDir().mkpath(QString::fromStdString(in));
        QDir().mkpath(QString::fromStdString(tmp));
        loader = std::make_unique<TLumoRequestFileLoader>(tmp, &transformer);
        loader->SetWait([this](int) { ++waits; });
    }
};

TEST_F(LoaderFixture, ReadRequestLeavesTheInputFolderAndKeepsItsCopy)
{
    WriteFile(in + "a.arq", MakeRequest({}));
    std::string version;
    std::optional<TLumoFileTime> fileTime;
    auto request = loader->LoadRetry(in + "a.arq", version, fileTime);
    ASSERT_TRUE(request);
    EXPECT_EQ(version, "2.1");
    ASSERT_TRUE(fileTime);
    EXPECT_GT(*fileTime, 0);
    EXPECT_EQ(CountFiles(in), 0);
    EXPECT_EQ(request->FileName.rfind(tmp, 0), 0u) << request->FileName;
    // The copy, and its record in the journal of taken requests.
    EXPECT_EQ(CountFiles(tmp), 2);
    const auto record = LumoTakenRequests::Read(request->FileName);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, in + "a.arq");
    EXPECT_EQ(record->holder, platform::CurrentProcess());
    EXPECT_FALSE(record->running);
    EXPECT_EQ(waits, 0);
}

TEST_F(LoaderFixture, OlderVersionIsRaisedAndRemembersWhatItCameIn)
{
    RequestText r;
    r.version = "1.5";
    WriteFile(in + "old.arq", MakeRequest(r));
    std::string version;
    std::optional<TLumoFileTime> fileTime;
    auto request = loader->Load(in + "old.arq", version, fileTime);
    ASSERT_TRUE(request);
    EXPECT_EQ(version, "1.5");
    EXPECT_EQ(request->Version, "2.1");
    EXPECT_EQ(request->GetRequestType(), TPOSARequestType(1));
    EXPECT_EQ(request->FileName.rfind(tmp, 0), 0u);
}

TEST_F(LoaderFixture, VersionOffTheChainKeepsItsVersion)
{
    RequestText r;
    r.version = "9.9";
    WriteFile(in + "odd.arq", MakeRequest(r));
    std::string version;
    std::optional<TLumoFileTime> fileTime;
    auto request = loader->Load(in + "odd.arq", version, fileTime);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Version, "9.9");
}

TEST_F(LoaderFixture, UnreadableFileStaysAfterOneRetryAndLeavesNoCopy)
{
    const std::string half = MakeRequest({}).substr(0, 80);  // its writer is still writing
    const char* cases[] = {"", "not xml at all", "<other/>"};
    for (const std::string& bytes : {std::string(cases[0]), std::string(cases[1]), std::string(cases[2]), half}) {
        waits = 0;
        WriteFile(in + "bad.arq", bytes);
        std::string version = "x";
        std::optional<TLumoFileTime> fileTime = 1;
        EXPECT_FALSE(loader->LoadRetry(in + "bad.arq", version, fileTime)) << bytes;
        EXPECT_EQ(waits, 1);
        EXPECT_EQ(version, "");
        EXPECT_FALSE(fileTime);
        EXPECT_EQ(CountFiles(in), 1);
        EXPECT_EQ(CountFiles(tmp), 0);
    }
}

TEST_F(LoaderFixture, MissingFileGivesNothing)
{
    std::string version;
    std::optional<TLumoFileTime> fileTime;
    EXPECT_FALSE(loader->Load(in + "none.arq", version, fileTime));
    EXPECT_EQ(CountFiles(tmp), 0);
}

TEST_F(LoaderFixture, RequestThatCannotLeaveTheInputFolderIsNotTaken)
{
    // Answering it would print it again on every tick. Root may remove files
    // from a read-only folder: as root the loader runs as an unprivileged
    // user in a child process.
    WriteFile(in + "a.arq", MakeRequest({}));
    ASSERT_EQ(chmod(in.c_str(), 0555), 0);
    ASSERT_EQ(chmod(tmp.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.path().toUtf8().constData(), 0755), 0);
    const int taken = RunUnprivileged([&] {
        std::string version;
        std::optional<TLumoFileTime> fileTime;
        return loader->Load(in + "a.arq", version, fileTime) ? 1 : 0;
    });
    chmod(in.c_str(), 0755);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(CountFiles(in), 1);
    // A run in a child process leaves its run file behind as a killed run
    // does, for the next sweep; nothing else may stay.
    platform::RemoveEndedRunFiles(tmp);
    EXPECT_EQ(CountFiles(tmp), 0);
}

// ---- TCP framing ----

TEST(TcpFraming, WholeDocuments)
{
    const std::string request = MakeRequest({});
    struct Case {
        std::string text;
        bool whole;
    } cases[] = {
        {request, true},
        {request.substr(0, request.size() - 10), false},
        {"<lumo><request/></lumo >\r\n", true},
        {"<?xml version=\"1.0\"?><lumo/>", true},
        {"<?xml version=\"1.0\"?><lumo", false},
        {"<foo>text</foo>", true},           // parses: a document, though no request
        {"<lumo><lumo/>", false},            // an empty element inside is no end
        {"\xEF\xBB\xBF<lumo></lumo>", true},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLumoTCPIPDocumentBuffer::IsWholeDocument(c.text), c.whole) << c.text;
}

TEST(TcpFraming, DocumentInPiecesIsCollected)
{
    const std::string request = MakeRequest({});
    TLumoTCPIPDocumentBuffer buffer;
    std::string document;
    EXPECT_EQ(buffer.Append(request.substr(0, 100), 0, document), TLumoTCPIPDocumentBuffer::TState::Incomplete);
    EXPECT_EQ(buffer.Append(request.substr(100, 100), 5000, document),
              TLumoTCPIPDocumentBuffer::TState::Incomplete);
    EXPECT_FALSE(buffer.DropIfOverdue(TLumoTCPIPDocumentBuffer::BaseDocumentMs - 1));
    EXPECT_EQ(buffer.Append(request.substr(200), TLumoTCPIPDocumentBuffer::BaseDocumentMs - 1, document),
              TLumoTCPIPDocumentBuffer::TState::Complete);
    EXPECT_EQ(document, request);
    EXPECT_TRUE(buffer.IsEmpty());
}

// A document must be whole within its time from its first byte, which a
// byte now and then lengthens by next to nothing; blanks between documents
// start none.
TEST(TcpFraming, TimeAndSizeDropTheBuffer)
{
    TLumoTCPIPDocumentBuffer buffer;
    std::string document;
    buffer.Append("<lumo><request>", 1000, document);
    for (std::int64_t at = 1500; at < 1000 + TLumoTCPIPDocumentBuffer::BaseDocumentMs; at += 500) {
        buffer.Append("x", at, document);
        EXPECT_FALSE(buffer.DropIfOverdue(at)) << at;
    }
    const std::int64_t allowed = TLumoTCPIPDocumentBuffer::AllowedMs(buffer.Size());
    EXPECT_LT(allowed, TLumoTCPIPDocumentBuffer::BaseDocumentMs + 100);
    EXPECT_FALSE(buffer.DropIfOverdue(1000 + allowed - 1));
    EXPECT_TRUE(buffer.DropIfOverdue(1000 + allowed));
    EXPECT_TRUE(buffer.IsEmpty());

    // The time of the next document begins with its own first byte.
    EXPECT_EQ(buffer.Append("<lumo/>\r\n<lu", 20000, document), TLumoTCPIPDocumentBuffer::TState::Complete);
    EXPECT_EQ(buffer.StartedAt(), 20000);
    EXPECT_EQ(buffer.Append("mo/>\r\n", 25000, document), TLumoTCPIPDocumentBuffer::TState::Complete);
    EXPECT_EQ(buffer.Append("\r\n \r\n", 26000, document), TLumoTCPIPDocumentBuffer::TState::Incomplete);
    EXPECT_TRUE(buffer.IsEmpty()) << "blanks after a document start no new one";

    std::string big = "<lumo>";
    big.resize(TLumoTCPIPDocumentBuffer::MaxBytes, 'x');
    EXPECT_EQ(buffer.Append(big, 0, document), TLumoTCPIPDocumentBuffer::TState::Incomplete);
    EXPECT_EQ(buffer.Append("xx", 0, document), TLumoTCPIPDocumentBuffer::TState::Dropped);
    EXPECT_TRUE(buffer.IsEmpty());
    // The next document on the same connection is read normally.
    EXPECT_EQ(buffer.Append("<lumo></lumo>", 0, document), TLumoTCPIPDocumentBuffer::TState::Complete);
}

TEST(TcpFraming, TextThatIsNoMarkupIsDroppedAtOnce)
{
    TLumoTCPIPDocumentBuffer buffer;
    std::string document;
    EXPECT_EQ(buffer.Append("hello lumo\r\n", 0, document), TLumoTCPIPDocumentBuffer::TState::Dropped);
    EXPECT_TRUE(buffer.IsEmpty());
}

struct FramingCase {
    const char* name;
    std::string text;
    bool whole;
};

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, EndOfTheRootDecides)
{
    EXPECT_EQ(TLumoTCPIPDocumentBuffer::IsWholeDocument(GetParam().text), GetParam().whole) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    TcpFraming, Framing,
    ::testing::Values(
        FramingCase{"AttributeWithClosingMarks", "<lumo a=\"x/>y\" b='</lumo>'>text</lumo>", true},
        FramingCase{"AttributeStillOpen", "<lumo a=\"x/></lumo>", false},
        FramingCase{"CommentHidesTheEnd", "<lumo><!-- </lumo> --></lumo>", true},
        FramingCase{"CommentStillOpen", "<lumo><!-- </lumo> -- ></lumo>", false},
        FramingCase{"CDataHidesTheEnd", "<lumo><![CDATA[</lumo>]]></lumo>", true},
        FramingCase{"CDataStillOpen", "<lumo><![CDATA[</lumo>]></lumo>", false},
        FramingCase{"InstructionInside", "<lumo><?pi </lumo> ?></lumo>", true},
        FramingCase{"CommentBeforeTheRoot", "<!-- <x> --><lumo/>", true},
        FramingCase{"NestedSameName", "<lumo><lumo></lumo>", false},
        FramingCase{"NestedClosed", "<lumo><lumo></lumo></lumo>", true},
        FramingCase{"SelfClosingChildren", "<lumo><a/><b x='1'/></lumo>", true},
        FramingCase{"TextAfterTheRoot", "<lumo/>tail", false},
        FramingCase{"ClosingTagFirst", "</lumo>", false},
        FramingCase{"MarkupCutInsideItsOpening", "<lumo><!-", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TcpFraming, TwoDocumentsInOneWriteAreHandedOnInTheirOrder)
{
    const std::string first = MakeRequest({});
    RequestText other;
    other.id = "{SECOND}";
    const std::string second = MakeRequest(other);
    TLumoTCPIPDocumentBuffer buffer;
    std::string document;
    EXPECT_EQ(buffer.Append(first + second + "<lumo><req", 0, document), TLumoTCPIPDocumentBuffer::TState::Complete);
    EXPECT_EQ(document, first);
    ASSERT_TRUE(buffer.TakeComplete(document));
    EXPECT_EQ(document, second);
    EXPECT_FALSE(buffer.TakeComplete(document));
    // The third is still arriving.
    EXPECT_EQ(buffer.Append("uest/></lumo>", 0, document), TLumoTCPIPDocumentBuffer::TState::Complete);
    EXPECT_EQ(document, "<lumo><request/></lumo>");
}

TEST(TcpFraming, DocumentArrivingByteByByteIsFoundOnce)
{
    const std::string request = MakeRequest({});
    TLumoTCPIPDocumentBuffer buffer;
    std::string document;
    std::vector<std::string> found;
    for (char c : request)
        if (buffer.Append(std::string(1, c), 0, document) == TLumoTCPIPDocumentBuffer::TState::Complete)
            found.push_back(document);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], request.substr(0, request.size() - 2));  // its line break came after the end
}

// Of a document given up as too large only its start is kept; made whole,
// it still holds the request's id, kind and author, and its data as far as
// they came whole. What the cut goes through is left out whole.
struct ClosedStartCase {
    const char* name;
    std::string start;
    std::string closed;
};

class ClosedStart : public ::testing::TestWithParam<ClosedStartCase> {};

TEST_P(ClosedStart, KeepsWhatIsWholeAndClosesWhatIsOpen)
{
    EXPECT_EQ(TLumoTCPIPDocumentBuffer::ClosedStart(GetParam().start), GetParam().closed);
}

// "<lumo><request id="{ĎALŠÍ}" type="sale"><authorMessage><authorName>Pokladňa č. 1</authorName></authorMessage>"
// in windows-1250.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"{\xCF" "AL\x8A\xCD}\" "
                          "type=\"sale\"><authorMessage><authorName>Poklad\xF2" "a \xE8. 1</authorName></authorMessage>";

INSTANTIATE_TEST_SUITE_P(
    TcpFraming, ClosedStart,
    ::testing::Values(
        ClosedStartCase{"CutInAComment", kHead + "<data><!-- Pozn\xE1mka \xE8\xBE", kHead + "<data></data></request></lumo>"},
        ClosedStartCase{"CutInAText", kHead + "<data><items><item><description>\xC8okol\xE1",
                        kHead + "<data><items><item><description></description></item></items></data></request></lumo>"},
        ClosedStartCase{"CutInAnAttribute", kHead + "<data a='1' documentId=\"{A1B2 > \xE8",
                        kHead + "<data a='1'></data></request></lumo>"},
        ClosedStartCase{"CutInTheNameOfATag", kHead + "<data><ite", kHead + "<data></data></request></lumo>"},
        ClosedStartCase{"CutAfterTheNameOfATag", kHead + "<data><item ty", kHead + "<data><item></item></data></request></lumo>"},
        ClosedStartCase{"CutInAnEndTag", kHead + "<data></da", kHead + "<data></data></request></lumo>"},
        ClosedStartCase{"WholeCommentsAndTextsStay", kHead + "<data><!-- a --><x>1</x><y a='>'/>2<",
                        kHead + "<data><!-- a --><x>1</x><y a='>'/>2</data></request></lumo>"},
        ClosedStartCase{"WholeDocument", "<lumo><request/></lumo>", "<lumo><request/></lumo>"},
        ClosedStartCase{"EndTagOfNoOpenElement", "<lumo><request><a></b><c/>", "<lumo><request><a></a></request></lumo>"},
        ClosedStartCase{"NoElement", "<?xml version=\"1.0\"?>\r\n<!-- ", ""},
        ClosedStartCase{"NoMarkup", "hello lumo", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A connection that brought a document of megabytes keeps no memory of it
// once it was handed on: a client that stays connected after its answer
// must not hold the size of its largest request for as long as it stays.
TEST(TcpFraming, AWholeLargeDocumentLeavesNoMemoryBehind)
{
    const std::string large = MakeLargeSale(9 * 1024 * 1024);
    const struct {
        const char* name;
        std::string after;  // what came behind it in the same read
        std::size_t unfinished;  // bytes of it still waiting in the buffer
    } cases[] = {
        {"NothingBehindIt", "", 0},
        {"MoreLineBreaks", "\r\n\r\n", 0},
        // "<lumo><request id="{ĎALŠÍ}">" in windows-1250.
        {"TheStartOfTheNext", "<lumo><request id=\"{\xCF" "AL\x8A\xCD}\">", 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLumoTCPIPDocumentBuffer buffer;
        std::string document;
        std::string whole;
        const std::string bytes = large + c.after;
        constexpr std::size_t Read = 64 * 1024;
        for (std::size_t at = 0; at < bytes.size(); at += Read)
            if (buffer.Append(bytes.substr(at, Read), 0, document) == TLumoTCPIPDocumentBuffer::TState::Complete)
                whole = std::move(document);
        EXPECT_EQ(whole.substr(0, large.size()), large);
        EXPECT_EQ(buffer.Size(), c.unfinished);
        EXPECT_LE(buffer.Reserved(), c.unfinished + 64 * 1024) << "held after the document went on";
    }
}

// ---- TCP server ----

struct ServerFixture : ::testing::Test {
    TLumoTCPIPServer server;
    std::vector<std::pair<std::string, std::string>> documents;

    void SetUp() override
    {
        server.SetOnDocument([this](const std::string& mark, const std::string& bytes) {
            documents.emplace_back(mark, bytes);
        });
        std::string error;
        ASSERT_TRUE(server.Start("", 0, error)) << error;
    }

    // The server's time is the test's; a connection counts as having sent
    // nothing for no time before it was accepted.
    void UseClock(std::int64_t& now)
    {
        server.SetClock([&now] { return now; });
        server.SetSilenceBeforeAccept([](int) { return std::int64_t(0); });
    }

    std::unique_ptr<QTcpSocket> Connect()
    {
        auto client = std::make_unique<QTcpSocket>();
        const int before = server.Sockets().Count();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        EXPECT_TRUE(client->waitForConnected(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == before + 1; }, 5000));
        return client;
    }
};

TEST_F(ServerFixture, DocumentInTwoPiecesIsHandedOnOnceAndAnsweredOnItsConnection)
{
    auto client = Connect();
    const std::string request = MakeRequest({});
    client->write(request.substr(0, 50).c_str());
    client->flush();
    QTest::qWait(50);
    EXPECT_TRUE(documents.empty());
    client->write(request.substr(50).c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !documents.empty(); }, 5000));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].second, request);

    ASSERT_TRUE(server.Send(documents[0].first, "answer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->bytesAvailable() >= 6; }, 5000));
    EXPECT_EQ(client->readAll().toStdString(), "answer");
}

TEST_F(ServerFixture, ClientThatLeftCannotBeAnsweredAndLosesItsMark)
{
    auto client = Connect();
    client->write(MakeRequest({}).c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !documents.empty(); }, 5000));
    client->disconnectFromHost();
    client.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == 0; }, 5000));
    EXPECT_FALSE(server.Send(documents[0].first, "answer"));
}

TEST_F(ServerFixture, RefusesATakenPortAndAnAddressOrPortThatIsNone)
{
    TLumoTCPIPServer second;
    std::string error;
    EXPECT_FALSE(second.Start("127.0.0.1", server.ServerPort(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(second.Start("adresa čaj", 0, error));
    EXPECT_EQ(error, "neplatná adresa adresa čaj");
    EXPECT_FALSE(second.Start("127.0.0.1", 70000, error));
    EXPECT_EQ(error, "neplatný port 70000");
}

TEST_F(ServerFixture, ClientThatShutsItsSendingSideStillGetsItsAnswer)
{
    std::set<std::string> answering;
    server.SetAnsweringCheck([&](const std::string& mark) { return answering.count(mark) > 0; });
    server.SetOnDocument([&](const std::string& mark, const std::string& bytes) {
        documents.emplace_back(mark, bytes);
        answering.insert(mark);
    });
    auto client = Connect();
    client->write(MakeRequest({}).c_str());
    client->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !documents.empty(); }, 5000));
    ASSERT_EQ(::shutdown(static_cast<int>(client->socketDescriptor()), SHUT_WR), 0);
    QTest::qWait(100);  // the server sees the end of the client's input
    EXPECT_EQ(server.Sockets().Count(), 1);
    answering.clear();  // the answer is the last thing of that request
    ASSERT_TRUE(server.Send(documents[0].first, "answer"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->bytesAvailable() >= 6; }, 5000));
    EXPECT_EQ(client->readAll().toStdString(), "answer");
    // Then the server ends the connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == 0; }, 5000));
}

TEST_F(ServerFixture, SilentConnectionsAreClosedUnlessAnAnswerIsComing)
{
    std::int64_t now = 1000;
    UseClock(now);
    std::set<std::string> answering;
    server.SetAnsweringCheck([&](const std::string& mark) { return answering.count(mark) > 0; });
    auto waiting = Connect();
    waiting->write(MakeRequest({}).c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !documents.empty(); }, 5000));
    answering.insert(documents[0].first);
    auto idle = std::make_unique<QTcpSocket>();
    idle->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
    ASSERT_TRUE(idle->waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == 2; }, 5000));

    now += TLumoTCPIPServer::IdleMs - 1;
    server.DropSilentBuffers();
    EXPECT_EQ(server.Sockets().Count(), 2);
    now += 1;
    server.DropSilentBuffers();
    EXPECT_TRUE(QTest::qWaitFor([&] { return idle->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(server.Sockets().Count(), 1) << "the client waiting for its answer stays";
    EXPECT_TRUE(server.ConnectedSocket(documents[0].first));
}

TEST_F(ServerFixture, FullServerMakesRoomForANewClient)
{
    std::int64_t now = 0;
    UseClock(now);
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < TLumoTCPIPServer::MaxConnections; ++i) {
        now += 10;  // the first one is the one silent longest
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        ASSERT_TRUE(client->waitForConnected(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == i + 1; }, 5000));
        clients.push_back(std::move(client));
    }
    now += TLumoTCPIPServer::GraceToMakeRoomMs;  // silent long enough to make room
    auto late = std::make_unique<QTcpSocket>();
    late->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
    ASSERT_TRUE(late->waitForConnected(5000));
    ::testing::internal::CaptureStderr();
    late->write(MakeRequest({}).c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !documents.empty(); }, 5000)) << "the new client is served";
    EXPECT_TRUE(QTest::qWaitFor([&] { return clients[0]->state() == QAbstractSocket::UnconnectedState; }, 5000));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(clients[1]->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server.Sockets().Count(), TLumoTCPIPServer::MaxConnections);
    // The closed one is named in the log with the reason.
    EXPECT_NE(log.find("spojení uzavřeno: uvolňuje místo novému klientovi"), std::string::npos) << log;
}

// Clients that keep adding bytes to a document they never finish hold no
// place: once their grace has passed, a newcomer takes the place of the one
// whose document began longest ago.
TEST_F(ServerFixture, ClientsThatNeverFinishADocumentMakeRoom)
{
    std::int64_t now = 0;
    UseClock(now);
    std::vector<std::unique_ptr<QTcpSocket>> trickling;
    for (int i = 0; i < TLumoTCPIPServer::MaxConnections; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        ASSERT_TRUE(client->waitForConnected(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == i + 1; }, 5000));
        client->write("<lumo><request type=\"ping\"><data>");
        client->flush();
        trickling.push_back(std::move(client));
    }
    // One byte each every half second, past the grace.
    for (std::int64_t step = 0; step < 2 * TLumoTCPIPServer::GraceToMakeRoomMs / 500; ++step) {
        now += 500;
        for (auto& client : trickling) {
            client->write("x");
            client->flush();
        }
        QTest::qWait(20);
        server.DropSilentBuffers();
    }
    ASSERT_EQ(server.Sockets().Count(), TLumoTCPIPServer::MaxConnections);
    ::testing::internal::CaptureStderr();
    auto late = std::make_unique<QTcpSocket>();
    late->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
    ASSERT_TRUE(late->waitForConnected(5000));
    late->write(MakeRequest({}).c_str());
    const bool served = QTest::qWaitFor([&] { return !documents.empty(); }, 10000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(served) << log;
    EXPECT_EQ(server.Sockets().Count(), TLumoTCPIPServer::MaxConnections);
    EXPECT_NE(log.find("spojení uzavřeno: uvolňuje místo novému klientovi (nejvýš 64 spojení; jeho nedokončený "
                       "dokument začal před "),
              std::string::npos)
        << log;
}

// A document must be whole within its time: a client that is not waiting
// for an answer is closed; one that is keeps its connection and loses only
// the unfinished document.
TEST_F(ServerFixture, DocumentNotWholeInItsTimeIsGivenUp)
{
    std::int64_t now = 0;
    UseClock(now);
    std::set<std::string> answering;
    server.SetAnsweringCheck([&](const std::string& mark) { return answering.count(mark) > 0; });
    server.SetOnDocument([&](const std::string& mark, const std::string& bytes) {
        documents.emplace_back(mark, bytes);
        if (bytes.find("<request") != std::string::npos)
            answering.insert(mark);
    });
    // Each sends a whole document and the start of another in one write: once
    // the first is handed on, the start is known to have come at 0.
    auto trickling = Connect();
    trickling->write("<lumo/><lumo><request type=\"ping\"><data>");
    auto waiting = Connect();
    waiting->write((MakeRequest({}) + "<lumo><request type=\"ping\"><data>").c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == 2; }, 5000));
    ::testing::internal::CaptureStderr();
    std::size_t sent = std::strlen("<lumo><request type=\"ping\"><data>");
    for (now = 500; now < TLumoTCPIPDocumentBuffer::BaseDocumentMs; now += 500) {
        trickling->write("x");
        trickling->flush();
        ++sent;
        QTest::qWait(10);
        server.DropSilentBuffers();
    }
    // Its bytes lengthened its time by next to nothing.
    const std::int64_t allowed = TLumoTCPIPDocumentBuffer::AllowedMs(sent);
    ASSERT_LT(allowed, TLumoTCPIPDocumentBuffer::BaseDocumentMs + 100);
    now = allowed - 1;
    server.DropSilentBuffers();
    EXPECT_EQ(server.Sockets().Count(), 2);
    now = allowed;
    server.DropSilentBuffers();
    const bool closed =
        QTest::qWaitFor([&] { return trickling->state() == QAbstractSocket::UnconnectedState; }, 5000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed) << log;
    EXPECT_EQ(waiting->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(server.Sockets().Count(), 1);
    EXPECT_NE(log.find("spojení uzavřeno: jeho dokument nebyl celý do 10 s od svého prvního bajtu (přišlo " +
                       std::to_string(sent) + " B)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("nedokončený dokument byl zahozen: nebyl celý do 10 s od svého prvního bajtu"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("spojení uzavřeno:"), log.rfind("spojení uzavřeno:")) << "once: " << log;
}

// A client with as many requests queued as it may have is not read from:
// the document it had begun meanwhile is not held against its time, which
// starts again once Lumo reads from it again.
TEST_F(ServerFixture, UnfinishedDocumentWaitsWhileItsClientIsNotReadFrom)
{
    std::int64_t now = 0;
    UseClock(now);
    std::map<std::string, int> pending;
    server.SetPendingCount([&](const std::string& mark) { return pending[mark]; });
    server.SetAnsweringCheck([&](const std::string& mark) { return pending[mark] > 0; });
    server.SetOnDocument([&](const std::string& mark, const std::string& bytes) {
        documents.emplace_back(mark, bytes);
        ++pending[mark];
    });
    auto client = Connect();
    std::string burst;
    for (int n = 0; n < TLumoTCPIPServer::MaxQueuedPerClient; ++n)
        burst += MakeRequest({});
    const std::string last = MakeRequest({});
    burst += last.substr(0, 60);
    client->write(burst.data(), static_cast<qint64>(burst.size()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return documents.size() == static_cast<std::size_t>(TLumoTCPIPServer::MaxQueuedPerClient); }, 5000));
    const std::string mark = documents[0].first;
    ::testing::internal::CaptureStderr();
    now = 3 * TLumoTCPIPDocumentBuffer::LongestDocumentMs;  // a slow device answers the first
    server.DropSilentBuffers();
    --pending[mark];
    ASSERT_TRUE(server.Send(mark, "answer"));
    QTest::qWait(50);
    now += TLumoTCPIPDocumentBuffer::BaseDocumentMs - 1;
    server.DropSilentBuffers();
    client->write(last.substr(60).c_str());
    const bool whole = QTest::qWaitFor(
        [&] { return documents.size() == static_cast<std::size_t>(TLumoTCPIPServer::MaxQueuedPerClient) + 1; }, 5000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(whole) << log;
    EXPECT_EQ(documents.back().second, last);
    EXPECT_EQ(log.find("zahozen"), std::string::npos) << log;
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
}

// Connections that send nothing stand in the listen backlog before a
// newcomer. Those that waited there longer than the grace are let go as
// soon as they are accepted: one pass reaches the newcomer, however many
// stand before it.
TEST_F(ServerFixture, NewcomerBehindAnIdleFloodGetsAPlaceInOnePass)
{
    std::int64_t now = 0;
    std::int64_t waited = 0;  // what the system says each accepted one waited silently
    server.SetClock([&] { return now; });
    server.SetSilenceBeforeAccept([&](int) { return waited; });
    std::set<std::string> answering;
    server.SetAnsweringCheck([&](const std::string& mark) { return answering.count(mark) > 0; });
    server.SetOnDocument([&](const std::string& mark, const std::string& bytes) {
        documents.emplace_back(mark, bytes);
        answering.insert(mark);
    });
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    const auto connectIdle = [&] {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        EXPECT_TRUE(client->waitForConnected(5000));
        idle.push_back(std::move(client));
    };
    for (int i = 0; i < TLumoTCPIPServer::MaxConnections; ++i)
        connectIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == TLumoTCPIPServer::MaxConnections; }, 5000));
    constexpr int Waiting = 300;
    for (int i = 0; i < Waiting; ++i)
        connectIdle();
    auto late = std::make_unique<QTcpSocket>();
    late->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
    ASSERT_TRUE(late->waitForConnected(5000));
    late->write(MakeRequest({}).c_str());
    ASSERT_TRUE(late->waitForBytesWritten(5000));
    QTest::qWait(50);
    EXPECT_TRUE(documents.empty()) << "none has held its place for the grace yet";

    now += TLumoTCPIPServer::GraceToMakeRoomMs;
    waited = TLumoTCPIPServer::GraceToMakeRoomMs;
    ::testing::internal::CaptureStderr();
    server.DropSilentBuffers();
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(documents.size(), 1u) << "the newcomer is reached in one pass";
    EXPECT_TRUE(server.ConnectedSocket(documents[0].first));
    EXPECT_EQ(server.Sockets().Count(), TLumoTCPIPServer::MaxConnections);
    // Every connection let go is named once.
    int closed = 0;
    for (std::size_t at = log.find("spojení uzavřeno: uvolňuje místo"); at != std::string::npos;
         at = log.find("spojení uzavřeno: uvolňuje místo", at + 1))
        ++closed;
    EXPECT_EQ(closed, Waiting + 1);
}

// Clients that send request after request and read none of their answers
// do not keep every place: one that has taken nothing of the answers
// waiting for it for UnreadAnswersMs loses its place, and a newcomer gets
// one in the same pass. A client that reads slowly, and one that reads all
// at once, keep theirs though their requests keep coming.
TEST_F(ServerFixture, ClientsThatReadNoneOfTheirAnswersLoseTheirPlaces)
{
    std::int64_t now = 0;
    UseClock(now);
    std::set<std::string> answering;  // each has requests queued, for ever
    std::map<std::string, std::string> markOf;  // by request id
    server.SetAnsweringCheck([&](const std::string& mark) { return answering.count(mark) > 0; });
    server.SetOnDocument([&](const std::string& mark, const std::string& bytes) {
        documents.emplace_back(mark, bytes);
        answering.insert(mark);
        const std::size_t at = bytes.find("id=\"") + 4;
        markOf[bytes.substr(at, bytes.find('"', at) - at)] = mark;
    });
    const auto request = [](const std::string& id) {
        RequestText r;
        r.id = id;
        return MakeRequest(r);
    };
    const int port = server.ServerPort();
    constexpr int Unreading = TLumoTCPIPServer::MaxConnections - 2;
    std::vector<std::unique_ptr<UnreadingClient>> unreading;
    for (int i = 0; i < Unreading; ++i) {
        unreading.push_back(std::make_unique<UnreadingClient>(port));
        ASSERT_TRUE(unreading.back()->Connected());
        ASSERT_TRUE(unreading.back()->Send(request("{NEČTE-" + std::to_string(i) + "}")));
    }
    UnreadingClient slow(port);
    ASSERT_TRUE(slow.Send(request("{POMALÝ}")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == Unreading + 1u; }, 10000));
    auto reader = Connect();
    reader->write(request("{ČTE}").c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == Unreading + 2u; }, 5000));

    // Every one is answered more than its receive buffer holds.
    const std::string answer(256 * 1024, 'a');
    for (const auto& [mark, bytes] : documents)
        ASSERT_TRUE(server.Send(mark, answer));
    auto late = std::make_unique<QTcpSocket>();
    late->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    ASSERT_TRUE(late->waitForConnected(5000));
    late->write(request("{NOVÝ}").c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.AcceptingPaused(); }, 10000));
    QTest::qWait(100);  // what the system sends meanwhile has gone

    ::testing::internal::CaptureStderr();
    for (now = 0; now < TLumoTCPIPServer::UnreadAnswersMs; now += 1000) {
        slow.Read(1 << 20);
        QTest::qWait(20);
        server.DropSilentBuffers();
    }
    now = TLumoTCPIPServer::UnreadAnswersMs - 1;
    server.DropSilentBuffers();
    EXPECT_EQ(server.Sockets().Count(), TLumoTCPIPServer::MaxConnections);
    EXPECT_EQ(markOf.count("{NOVÝ}"), 0u);
    now = TLumoTCPIPServer::UnreadAnswersMs;
    slow.Read(1 << 20);
    QTest::qWait(20);
    server.DropSilentBuffers();
    const bool served = QTest::qWaitFor([&] { return markOf.count("{NOVÝ}") > 0; }, 5000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(served) << log.substr(0, 2000);
    EXPECT_TRUE(server.ConnectedSocket(markOf["{NOVÝ}"]));
    EXPECT_TRUE(server.ConnectedSocket(markOf["{POMALÝ}"])) << "it reads, however slowly";
    EXPECT_TRUE(server.ConnectedSocket(markOf["{ČTE}"]));
    EXPECT_EQ(server.Sockets().Count(), 3);
    EXPECT_GE(reader->bytesAvailable(), static_cast<qint64>(answer.size()));
    // Every one let go is named once, with what it left unread.
    int closed = 0;
    for (std::size_t at = log.find("spojení uzavřeno: nepřebírá své odpovědi: "); at != std::string::npos;
         at = log.find("spojení uzavřeno: nepřebírá své odpovědi: ", at + 1))
        ++closed;
    EXPECT_EQ(closed, Unreading) << log.substr(0, 2000);
    EXPECT_NE(log.find(" B čeká na odeslání a za 5 s z nich nic neubylo; jeho převzaté požadavky, které ještě nejsou na "
                       "zařízení, se neprovedou"),
              std::string::npos)
        << log.substr(0, 2000);
}

// A document that keeps coming is taken however long it takes, as long as
// it comes at about 1 KiB/s or faster; one that trickles is given up after
// little more than the base time, and the log names its client and the
// bytes that came.
struct PaceCase {
    const char* name;
    std::size_t bytesPerHalfSecond;
    bool taken;
};

class DocumentPace : public ServerFixture, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(DocumentPace, DocumentThatKeepsComingIsTaken)
{
    std::int64_t now = 0;
    UseClock(now);
    const std::string sale = MakeLargeSale(40000);
    auto client = Connect();
    ::testing::internal::CaptureStderr();
    std::size_t sent = 0;
    for (; sent < sale.size() && client->state() == QAbstractSocket::ConnectedState &&
           now <= TLumoTCPIPDocumentBuffer::LongestDocumentMs;
         now += 500) {
        const std::size_t chunk = std::min(GetParam().bytesPerHalfSecond, sale.size() - sent);
        client->write(sale.data() + sent, static_cast<qint64>(chunk));
        sent += chunk;
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->bytesToWrite() == 0; }, 5000));
        QTest::qWait(5);  // the server takes it
        server.DropSilentBuffers();
    }
    const bool settled = QTest::qWaitFor(
        [&] { return !documents.empty() || client->state() != QAbstractSocket::ConnectedState; }, 5000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(settled) << log;
    if (GetParam().taken) {
        ASSERT_EQ(documents.size(), 1u) << log;
        EXPECT_EQ(documents[0].second, sale);
        EXPECT_GT(now, TLumoTCPIPDocumentBuffer::BaseDocumentMs) << "it took longer than the base time";
        EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(log, "");
    } else {
        EXPECT_TRUE(documents.empty());
        EXPECT_LT(sent, sale.size());
        EXPECT_LE(now, TLumoTCPIPDocumentBuffer::BaseDocumentMs + 2000);
        EXPECT_EQ(client->state(), QAbstractSocket::UnconnectedState);
        const std::string said = ": spojení uzavřeno: jeho dokument nebyl celý do 10 s od svého prvního bajtu (přišlo ";
        EXPECT_NE(log.find("lumo: TCP/IP klient 127.0.0.1:"), std::string::npos) << log;
        EXPECT_NE(log.find(said), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TcpServer, DocumentPace,
    ::testing::Values(PaceCase{"FortyKilobytesAtTwoKilobytesPerSecond", 1000, true},
                      PaceCase{"FortyKilobytesAtOneKilobytePerSecond", 500, true},
                      PaceCase{"TwentyBytesPerSecondIsGivenUp", 10, false}),
    [](const auto& info) { return std::string(info.param.name); });

// When every client waits for its answer, a new one is not accepted and
// closed: it waits in the listen backlog, its request sent, and is served
// as soon as a connection has ended.
TEST_F(ServerFixture, FullServerLetsNewClientsWaitInTheBacklog)
{
    std::set<std::string> answering;
    server.SetAnsweringCheck([&](const std::string& mark) { return answering.count(mark) > 0; });
    server.SetOnDocument([&](const std::string& mark, const std::string& bytes) {
        documents.emplace_back(mark, bytes);
        answering.insert(mark);
    });
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < TLumoTCPIPServer::MaxConnections; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        ASSERT_TRUE(client->waitForConnected(5000));
        client->write(MakeRequest({}).c_str());
        clients.push_back(std::move(client));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return documents.size() == clients.size(); }, 10000));
    ::testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<QTcpSocket>> late;
    for (int i = 0; i < 3; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        ASSERT_TRUE(client->waitForConnected(5000));  // the system completes the handshake
        client->write(MakeRequest({}).c_str());
        late.push_back(std::move(client));
    }
    // The server pauses once it has seen the late ones, however busy the machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.AcceptingPaused(); }, 10000));
    EXPECT_EQ(server.Sockets().Count(), TLumoTCPIPServer::MaxConnections);
    for (const auto& client : late)
        EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState) << "never reset";

    // Each answered client that leaves makes room for one that waits.
    for (int i = 0; i < 3; ++i) {
        const std::string mark = documents[static_cast<std::size_t>(i)].first;
        ASSERT_TRUE(server.Send(mark, "answer"));
        answering.erase(mark);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clients[static_cast<std::size_t>(i)]->bytesAvailable() >= 6; }, 5000));
        clients[static_cast<std::size_t>(i)]->disconnectFromHost();
    }
    const bool allServed =
        QTest::qWaitFor([&] { return documents.size() == clients.size() + late.size(); }, 10000);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(allServed) << log;
    EXPECT_NE(log.find("noví klienti čekají, až jedno skončí"), std::string::npos) << log;
    for (const auto& client : late)
        EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
}

// A client that resets its connection is named once in the log with the reason.
TEST_F(ServerFixture, ResetConnectionIsLoggedWithItsReason)
{
    auto client = Connect();
    client->write("<lumo><request");
    client->flush();
    QTest::qWait(100);
    ::testing::internal::CaptureStderr();
    const linger abort{1, 0};  // closing sends a reset instead of an orderly end
    ::setsockopt(static_cast<int>(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    client->abort();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sockets().Count() == 0; }, 5000));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("spojení přerušeno: Connection reset by peer"), std::string::npos) << log;
    EXPECT_EQ(log.find("spojení přerušeno"), log.rfind("spojení přerušeno")) << "once: " << log;
}

TEST_F(ServerFixture, UnfinishedDocumentsTogetherAreBounded)
{
    // Clients that each start a large document and never finish it.
    const std::string start = "<lumo>" + std::string(TLumoTCPIPDocumentBuffer::MaxBytes - 100, ' ');
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    const int fit = static_cast<int>(TLumoTCPIPServer::MaxBufferedBytes / start.size());
    for (int i = 0; i <= fit; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.ServerPort()));
        ASSERT_TRUE(client->waitForConnected(5000));
        client->write(start.data(), static_cast<qint64>(start.size()));
        clients.push_back(std::move(client));
    }
    // The one that would pass the bound is given up; the others are kept.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            int open = 0;
            for (const auto& c : clients)
                open += c->state() == QAbstractSocket::ConnectedState ? 1 : 0;
            return open == fit && server.Sockets().Count() == fit;
        },
        20000));
}

// A document larger than a document may be: the server hands on its start
// once, takes nothing more from its client (the rest of it, a request
// behind it) and ends the connection at once; documents the client
// finished before it still go on, and other clients are served. The
// server's clock stands still: no silence or time limit closes anything.
TEST_F(ServerFixture, DocumentTooLargeEndsItsConnectionAtOnce)
{
    std::int64_t now = 1'000'000;
    UseClock(now);
    std::vector<std::pair<std::string, std::string>> tooLarge;
    server.SetOnTooLarge([&](const std::string& mark, const std::string& start, std::size_t received) {
        EXPECT_GT(received, TLumoTCPIPDocumentBuffer::MaxBytes);
        tooLarge.emplace_back(mark, start);
    });
    // The request it finished before waits for its answer until told.
    bool answered = false;
    server.SetAnsweringCheck([&](const std::string& mark) {
        return !answered && !documents.empty() && mark == documents[0].first;
    });
    auto other = Connect();
    auto client = Connect();
    RequestText before;
    before.id = "{BEFORE}";
    RequestText r;
    r.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A62}";
    r.data = "<data><!--" + std::string(12'000'000, 'x') + "--></data>";
    RequestText behind;
    behind.id = "{BEHIND}";
    const std::string sent = MakeRequest(before) + MakeRequest(r) + MakeRequest(behind);
    ::testing::internal::CaptureStderr();
    client->write(sent.data(), static_cast<qint64>(sent.size()));
    // Its whole document before is handed on and waits for its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tooLarge.empty(); }, 20000));
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_NE(documents[0].second.find("{BEFORE}"), std::string::npos);
    QTest::qWait(100);
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState) << "its answer is still to come";
    ASSERT_TRUE(server.Send(documents[0].first, "<lumo>odpoveď</lumo>"));
    answered = true;
    std::string got;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            got += client->readAll().toStdString();
            return client->state() == QAbstractSocket::UnconnectedState;
        },
        20000))
        << "the connection ends once its answer is out";
    got += client->readAll().toStdString();
    EXPECT_EQ(got, "<lumo>odpoveď</lumo>") << "the answer comes before the end";
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(tooLarge.size(), 1u);
    EXPECT_EQ(tooLarge[0].first, documents[0].first);
    EXPECT_EQ(tooLarge[0].second.size(), TLumoTCPIPDocumentBuffer::StartKept);
    EXPECT_NE(tooLarge[0].second.find(r.id), std::string::npos);
    EXPECT_EQ(documents.size(), 1u) << "nothing behind it is taken";
    EXPECT_EQ(log.find("lumo: "), std::string::npos) << "the handler says it: " << log.substr(0, 2000);

    other->write(MakeRequest({}).c_str());
    EXPECT_TRUE(QTest::qWaitFor([&] { return documents.size() == 2; }, 5000));
    EXPECT_NE(documents.back().first, documents[0].first);
}

// Without a handler the server says it itself, in one line.
TEST_F(ServerFixture, DocumentTooLargeWithoutAHandlerIsSaidOnce)
{
    std::int64_t now = 1'000'000;
    UseClock(now);
    auto client = Connect();
    const std::string sent = "<lumo>" + std::string(12'000'000, ' ') + "</lumo>";
    ::testing::internal::CaptureStderr();
    client->write(sent.data(), static_cast<qint64>(sent.size()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 20000));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("spojení uzavřeno: jeho dokument přesáhl 10 MiB"), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("lumo: "), log.rfind("lumo: ")) << "one line: " << log.substr(0, 2000);
    EXPECT_TRUE(documents.empty());
}

TEST_F(ServerFixture, StopClosesClients)
{
    auto client = Connect();
    server.Stop();
    EXPECT_FALSE(server.IsListening());
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(server.Sockets().Count(), 0);
}

}  // namespace
