// FM4000 and eFT4000 instances at work: readiness and execution on the
// serial line against the simulated printer, and in file mode against the
// fake vendor program, including one configured and read back from a file.
#include "devices/common/DeviceNames.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "framework/LumoCfg.h"
#include "framework/LumoFactories.h"
#include "platform/Clock.h"
#include "platform/ShareLock.h"
#include "sim/FT4000PrinterSim.h"
#include "sim/FakeFT4000VendorProgram.h"
#include "common/ConfiguredWaits.h"
#include "common/LapsingClock.h"
#include "common/TestFiles.h"
#include "devices/fm4000/FT4000StatusExchange.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"

#include "deviceedge/Outgoing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using sim::TFT4000PrinterSim;

namespace {

constexpr int Port = 3;

using testfiles::ReadFile;

class Exchange : public testing::Test {
protected:
    Exchange()
    {
        for (const char* sub : {"tmp", "rq", "rs", "ports"})
            fs::create_directories(Path(sub));
    }
    std::string Path(const std::string& sub) const { return dir.filePath(QString::fromStdString(sub)).toStdString(); }

    template <class Instance>
    Instance& AddInstance(TFT4000CommMode mode)
    {
        auto* instance = static_cast<Instance*>(cfg.hwInstances().Add(std::make_unique<Instance>(&cfg)));
        instance->SetDefaults();
        instance->SetId("PRN1");
        instance->commMode = mode;
        instance->comPort = Port;
        instance->comPortRsWait = 800;
        instance->fmCommRqDir = Path("rq");
        instance->fmCommRsDir = Path("rs");
        instance->responseWaitTime = 2500;
        instance->quickCheckReadyWaitTime = 300;
        instance->checkReadyWaitTime = 500;
        instance->checkReadyRecoveryTimeout = 10;
        instance->tmRsDataFileBeforePostCheckTimeout = 50;
        return *instance;
    }

    template <class Request>
    std::unique_ptr<Request> FileRequest(const std::string& text, bool status = false, bool document = false)
    {
        auto request = std::make_unique<Request>(Path("tmp"));
        request->SetFileName(Path("tmp") + "/rq-" + std::to_string(++requests) + ".tmp");
        std::ofstream(request->FileName, std::ios::binary) << text;
        request->SetStatusFileAnswer(status);
        request->SetDocumentKind(document);
        // Every document but a Z report is a receipt.
        request->SetReceiptKind(document && text.rfind("\x1B" "d", 0) != 0);
        return request;
    }

    // `run`(instance, request) with a document on a file-mode FM4000 or eFT4000.
    template <class Run>
    void OnFilePrinter(bool eft, Run run)
    {
        if (eft) {
            auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file);
            instance.SetId("PRN2");
            run(instance, FileRequest<TPOSSeFT4000Request>("\x1B" "b...\x1B" "e", false, true));
        } else {
            auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
            run(instance, FileRequest<TPOSSFM4000Request>("\x1B" "b...\x1B" "e", false, true));
        }
    }

    // What the vendor's program owes, beside blocek.txt.
    template <class Instance>
    static std::string OwedFile(const Instance& instance)
    {
        return instance.RequestFilePath() + ".lumo-held";
    }

    // The vendor's folders emptied for one more case.
    struct TFreshFolders {
        explicit TFreshFolders(Exchange& exchange)
        {
            for (const char* sub : {"rq", "rs"}) {
                fs::remove_all(exchange.Path(sub));
                fs::create_directories(exchange.Path(sub));
            }
        }
    };

    int TempFiles() const
    {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(Path("tmp")))
            count += entry.path().extension() == ".tmp";
        return count;
    }

    QTemporaryDir dir;
    TLumoCfg cfg{TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"), Path("archive")};
    int requests = 0;
};

// --- serial line ---

class SerialInstance : public Exchange {
protected:
    SerialInstance()
    {
        printer.LinkAsPort(Path("ports"), Port);
        printer.UseClock(clock);
    }
    // The printer keeps the program's time: its answer waits are the same however busy the machine is.
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    TFT4000PrinterSim printer;
};

TEST_F(SerialInstance, IdentifiesAReadyPrinterAndKeepsThePortForTheNextRequest)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::comPort);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(99)});
    EXPECT_TRUE(instance.Identify());
    EXPECT_TRUE(instance.Holder().HasCommunicator());

    TPOSSFM4000Request request(Path("tmp"));
    request.SetCommMode(FT4000CommMode::comPort);
    auto owned = std::make_unique<TFT4000Talk>();
    auto* talk = owned.get();
    talk->Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000OtvoreniePenaznejZasuvkyCommand>()));
    request.SetTalk(std::move(owned));
    auto response = instance.Execute(request, true);
    ASSERT_NE(response, nullptr);
    auto& own = static_cast<TPOSSFM4000Response&>(*response);
    EXPECT_EQ(own.Talk, talk);
    EXPECT_EQ(own.CommMode, FT4000CommMode::comPort);
    EXPECT_FALSE(own.IsEmpty());
    EXPECT_TRUE(printer.WaitReceivedEndsWith("\x1Bo", 1000));
    EXPECT_EQ(printer.Received(), "\x1B!I\x1Bo");
}

TEST_F(SerialInstance, SilentPrinterIsNotReadyAndGivesNoResponse)
{
    auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::comPort);
    EXPECT_FALSE(instance.Identify());

    TPOSSeFT4000Request request(Path("tmp"));
    request.SetCommMode(FT4000CommMode::comPort);
    ft4000dev::BuildStatusRequest<TEFT4000StavovaInfoICommand>(request, "POSSGetInfo");
    EXPECT_EQ(instance.Execute(request, true), nullptr);
    EXPECT_EQ(request.Talk->Result, TTalkResult::error);
    EXPECT_EQ(request.Talk->Items(0).Report, "eFT4000 response none data error");
}

TEST_F(SerialInstance, NakIsNotReady)
{
    auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::comPort);
    printer.QueueReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x15', 1)});
    EXPECT_FALSE(instance.Identify());
    printer.QueueReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x06', 1)});
    EXPECT_TRUE(instance.Identify());
}

TEST_F(SerialInstance, EmptyTalkAndRefusedUseGiveNoResponse)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::comPort);
    TPOSSFM4000Request empty(Path("tmp"));
    empty.SetCommMode(FT4000CommMode::comPort);
    empty.SetTalk(std::make_unique<TFT4000Talk>());
    EXPECT_EQ(instance.Execute(empty, true), nullptr);

    // A use that arrives while another one runs (events pumped during a wait) is refused.
    TPOSSFM4000Request inner(Path("tmp"));
    inner.SetCommMode(FT4000CommMode::comPort);
    auto talk = std::make_unique<TFT4000Talk>();
    auto* drawer =
        talk->Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000OtvoreniePenaznejZasuvkyCommand>()));
    inner.SetTalk(std::move(talk));
    std::unique_ptr<TPOSSResponse> innerResponse;
    bool innerRan = false;

    TPOSSFM4000Request outer(Path("tmp"));
    outer.SetCommMode(FT4000CommMode::comPort);
    auto outerTalk = std::make_unique<TFT4000Talk>();
    auto* first =
        outerTalk->Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000ReportXCommand>()));
    first->SetOnAfterExchange([&](TFT4000CommandTalk&) {
        innerRan = true;
        innerResponse = instance.Execute(inner, true);
    });
    outer.SetTalk(std::move(outerTalk));
    EXPECT_NE(instance.Execute(outer, true), nullptr);
    EXPECT_TRUE(innerRan);
    EXPECT_EQ(innerResponse, nullptr);
    EXPECT_EQ(drawer->Result, TTalkResult::notSent);
}

TEST_F(SerialInstance, PortThatCannotOpenPassesOnAndThePortLogShowsTheHolder)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::comPort);
    instance.comPortLifetimeLogActive = true;
    instance.comPort = 8;
    fs::create_symlink(Path("no-device"), Path("ports") + "/COM8");
    TPOSSFM4000Request request(Path("tmp"));
    request.SetCommMode(FT4000CommMode::comPort);
    ft4000dev::BuildStatusRequest<TFT4000StavovaInfoICommand>(request, "POSSGetInfo");
    EXPECT_THROW(instance.Execute(request, true), devstack::TSerialPortError);
    EXPECT_EQ(request.Talk->Result, TTalkResult::notSent);
    cfg.hwInstances().Delete(0);  // the holder goes with its instance

    const std::string log = ReadFile(Path("tmp") + "/PRN1.log");
    EXPECT_NE(log.find("create communicator\t"), std::string::npos) << log;
    EXPECT_NE(log.find("ticket communicator\t"), std::string::npos) << log;
    EXPECT_NE(log.find("free communicator\t"), std::string::npos) << log;
}

TEST_F(SerialInstance, ThePortStaysOpenForTheConfiguredLifetime)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::comPort);
    instance.comPortLifetime = 60000;
    std::uint32_t now = 1000;
    instance.Holder().SetTickSource([&] { return now; });
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(1)});
    ASSERT_TRUE(instance.Identify());
    EXPECT_EQ(instance.Holder().Lifetime(), 60000);
    now += 59999;
    instance.Holder().CheckIdle();
    EXPECT_TRUE(instance.Holder().HasCommunicator());
    now += 1;
    instance.Holder().CheckIdle();
    EXPECT_FALSE(instance.Holder().HasCommunicator());
}

// --- waits from a hand-edited lumo.cfg ---

class ConfiguredWait : public Exchange, public testing::WithParamInterface<instancetest::ConfiguredWaitCase> {
protected:
    // Reads the waits of the line and of the vendor's folders, all holding the case's value.
    template <class Instance>
    Instance& Configured(TFT4000CommMode mode)
    {
        auto& instance = AddInstance<Instance>(mode);
        const auto& c = GetParam();
        std::string children;
        for (const char* name : {"comPortRsWait", "responseWaitTime", "quickCheckReadyWaitTime", "checkReadyWaitTime",
                                 "checkReadyRecoveryTimeout", "tmRsDataFileBeforePostCheckTimeout"})
            children += instancetest::WaitElement(name, c);
        platform::XmlDocument document;
        EXPECT_TRUE(document.loadFromBytes("<instance>" + children + "</instance>"));
        instance.LoadFromXml(document.root());
        instance.AfterLoad();
        return instance;
    }

    // The printer's first-byte wait is never one of weeks, and the file keeps what it holds.
    template <class Instance>
    void ExpectLineWait()
    {
        auto& instance = Configured<Instance>(FT4000CommMode::comPort);
        EXPECT_EQ(instance.AnswerWaitMs(), GetParam().waitMs);
        platform::XmlDocument document;
        auto root = document.createRoot("instance");
        instance.SaveToXml(document, root);
        EXPECT_EQ(root.firstChild("comPortRsWait").text(), GetParam().stored);
    }

    // No vendor program: the readiness test waits its quick and its full wait
    // for the status file; a request file nobody takes is waited for once.
    template <class Instance>
    void ExpectFolderWaits()
    {
        const std::int64_t waitMs = GetParam().waitMs;
        auto& instance = Configured<Instance>(FT4000CommMode::file);
        platform::SimulatedClock clock;
        platform::ScopedClock use(clock);
        EXPECT_FALSE(instance.Identify());
        EXPECT_GE(clock.monotonicMs(), 2 * waitMs);
        EXPECT_LE(clock.monotonicMs(), 2 * waitMs + 2 * Instance::F::FilePollMs);
        EXPECT_NE(instance.IdentifyFailureText().find(" do " + std::to_string(waitMs) + " ms"), std::string::npos)
            << instance.IdentifyFailureText();

        std::ofstream(instance.RequestFilePath()) << "older request";
        const std::int64_t before = clock.monotonicMs();
        EXPECT_FALSE(instance.Identify());
        EXPECT_GE(clock.monotonicMs() - before, waitMs);
        EXPECT_LE(clock.monotonicMs() - before, waitMs + Instance::F::FilePollMs);
        EXPECT_EQ(ReadFile(instance.RequestFilePath()), "older request");
    }
};

TEST_P(ConfiguredWait, FM4000LineWaitIsNeverNegative)
{
    ExpectLineWait<TLumoFM4000HwInstance>();
}

TEST_P(ConfiguredWait, EFT4000LineWaitIsNeverNegative)
{
    ExpectLineWait<TLumoeFT4000HwInstance>();
}

TEST_P(ConfiguredWait, FM4000FolderWaitsAreNeverNegative)
{
    ExpectFolderWaits<TLumoFM4000HwInstance>();
}

TEST_P(ConfiguredWait, EFT4000FolderWaitsAreNeverNegative)
{
    ExpectFolderWaits<TLumoeFT4000HwInstance>();
}

INSTANTIATE_TEST_SUITE_P(Waits, ConfiguredWait, testing::ValuesIn(instancetest::ConfiguredWaitCases),
                         instancetest::ConfiguredWaitName);

// --- links where the vendor's program writes ---

// Whoever may write the vendor's answer folder can plant a link where an
// answer is expected, to a file only root may read. It is no answer: never
// read, never copied into the answer or the archive.
class PlantedLink : public Exchange {
protected:
    PlantedLink()
    {
        std::ofstream(secret, std::ios::binary) << SecretText;
        fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    }
    ~PlantedLink() override
    {
        // The secret is untouched.
        EXPECT_EQ(ReadFile(secret), SecretText);
        EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    // No copy in the machine's temporary folder holds the secret.
    void ExpectNoSecretCopied() const
    {
        for (const auto& entry : fs::directory_iterator(Path("tmp"))) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(ReadFile(entry.path().string()).find("tajné"), std::string::npos) << entry.path();
            }
        }
    }
    void PlantLink(const std::string& at) const
    {
        fs::remove(at);
        fs::create_symlink(secret, at);
    }

    static constexpr const char* SecretText = "\x01\x02\x03\x04 0\r\ntajné: žltý kôň\r\n17\r\n";
    std::string secret = Path("secret.bin");
};

TEST_F(PlantedLink, StatusOrAnswerThatIsALinkIsNoAnswer)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    for (const bool eft : {false, true}) {
        SCOPED_TRACE(eft ? "eFT4000" : "FM4000");
        auto run = [&](auto& instance, auto request) {
            // The request is taken at once and a link appears in place of each answer.
            clock.At(clock.monotonicMs() + 150, [&instance, this] {
                fs::remove(instance.RequestFilePath());
                PlantLink(instance.StatusFilePath());
                PlantLink(instance.InfoFilePath());
            });
            EXPECT_FALSE(instance.Identify());
            EXPECT_EQ(instance.IdentifyFailureText(), "Program výrobce nezapsal fm_sts.bin do 2500 ms.");
            clock.At(clock.monotonicMs() + 150, [&instance, this] {
                fs::remove(instance.RequestFilePath());
                PlantLink(instance.StatusFilePath());
                PlantLink(instance.InfoFilePath());
            });
            EXPECT_EQ(instance.Execute(*request, true), nullptr);
            ExpectNoSecretCopied();
        };
        OnFilePrinter(eft, run);
    }
}

// The status reader itself takes no link for fm_sts.bin.
TEST_F(PlantedLink, StatusReaderTakesNoLink)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    PlantLink(instance.StatusFilePath());
    TPOSSFM4000Response response(Path("tmp"));
    response.SetCommMode(FT4000CommMode::file);
    response.SetAnswerFileName(instance.StatusFilePath());
    bool failed = false, ready = true;
    std::string serial = "x";
    ft4000dev::ReadStatus<TFT4000StavovaInfoICommandRsData>(response, failed, serial, ready);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(ready);
    EXPECT_EQ(serial, "");
    response.SetAnswerFileName({});
}

// info.ful, the counters the FM4000 copies around a document, as a link: the
// document still gets its answer, but no counter copies.
TEST_F(PlantedLink, CountersThatAreALinkAreNotCopied)
{
    sim::TFakeVendorBehaviour behaviour;
    behaviour.keepInfoFul = false;
    sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), behaviour);
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    PlantLink(instance.InfoFulFilePath());
    auto request = FileRequest<TPOSSFM4000Request>("\x1B" "b...\x1B" "e", false, true);
    auto response = instance.Execute(*request, true);
    ASSERT_NE(response, nullptr);
    auto& own = static_cast<TPOSSFM4000Response&>(*response);
    EXPECT_EQ(ReadFile(own.AnswerFileName), "0\r\nUID-1\r\nOKP-1\r\n17\r\n");
    EXPECT_EQ(own.InfoFulBeforeFileName, "");
    EXPECT_EQ(own.InfoFulAfterFileName, "");
    ExpectNoSecretCopied();
    fs::remove(instance.InfoFulFilePath());
}

// --- file mode ---

class FileInstance : public Exchange {
protected:
    sim::TFakeFT4000VendorProgram vendor{Path("rq"), Path("rs")};
};

TEST_F(FileInstance, IdentifiesThroughTheStatusFile)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    EXPECT_TRUE(instance.Identify());
    ASSERT_EQ(vendor.Requests().size(), 1u);
    EXPECT_EQ(vendor.Requests()[0], "\x1B!I\r\n");
    EXPECT_FALSE(fs::exists(instance.StatusFilePath()));
    EXPECT_FALSE(fs::exists(instance.RequestFilePath()));
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(FileInstance, StatusOnTheSecondPutStillIdentifies)
{
    auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file);
    sim::TFakeVendorBehaviour behaviour;
    behaviour.ignoreRequests = 1;
    vendor.SetBehaviour(behaviour);
    EXPECT_TRUE(instance.Identify());
    EXPECT_EQ(vendor.Requests().size(), 2u);
}

TEST_F(FileInstance, DeafVendorProgramIsNotReadyAndLeavesNoRequest)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    sim::TFakeVendorBehaviour behaviour;
    behaviour.noAnswer = true;
    vendor.SetBehaviour(behaviour);
    EXPECT_FALSE(instance.Identify());
    EXPECT_FALSE(fs::exists(instance.RequestFilePath()));
}

TEST_F(FileInstance, DocumentGetsTheAnswerAndBothInfoFulCopies)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    vendor.SetCounters(41, 7);
    auto request = FileRequest<TPOSSFM4000Request>("\x1B" "b...\x1B" "e", false, true);
    auto response = instance.Execute(*request, true);
    ASSERT_NE(response, nullptr);
    auto& own = static_cast<TPOSSFM4000Response&>(*response);
    EXPECT_EQ(own.id(), request->id());
    EXPECT_EQ(ReadFile(own.AnswerFileName), "0\r\nUID-1\r\nOKP-1\r\n17\r\n");
    EXPECT_NE(ReadFile(own.InfoFulBeforeFileName).find("\r\n41\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(own.InfoFulAfterFileName).find("\r\n42\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(instance.InfoFilePath()));
    EXPECT_EQ(TempFiles(), 4);  // request and three copies
    response.reset();
    request.reset();
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(FileInstance, DocumentWithoutInfoFulBeforeHasOnlyTheAfterCopy)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    fs::remove(instance.InfoFulFilePath());
    auto request = FileRequest<TPOSSFM4000Request>("\x1B" "d", false, true);
    auto response = instance.Execute(*request, true);
    ASSERT_NE(response, nullptr);
    auto& own = static_cast<TPOSSFM4000Response&>(*response);
    EXPECT_EQ(own.InfoFulBeforeFileName, "");
    EXPECT_TRUE(fs::exists(own.InfoFulAfterFileName));
}

TEST_F(FileInstance, DisplayTextIsPutAndNotWaitedFor)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    sim::TFakeVendorBehaviour behaviour;
    behaviour.takeDelayMs = 300;
    vendor.SetBehaviour(behaviour);
    auto request = FileRequest<TPOSSFM4000Request>("\x1B>Ahoj\x03");
    EXPECT_EQ(instance.Execute(*request, false), nullptr);
    EXPECT_EQ(ReadFile(instance.RequestFilePath()), "\x1B>Ahoj\x03");
}

// The note that the program owes the document cannot be written (its name
// taken by a folder): nothing goes out, and the request's copy, written
// beside blocek.txt meanwhile, is not left there. Both printers alike.
TEST_F(FileInstance, AnOwedNoteThatCannotBeWrittenHandsNothingOver)
{
    for (const bool eft : {false, true}) {
        SCOPED_TRACE(eft ? "eFT4000" : "FM4000");
        const TFreshFolders fresh(*this);
        OnFilePrinter(eft, [&](auto& instance, auto request) {
            fs::create_directory(OwedFile(instance));
            const std::uint64_t sentBefore = devstack::OutgoingCount();
            devstack::ClearNotSentReason();
            EXPECT_EQ(instance.Execute(*request, true), nullptr);
            EXPECT_NE(devstack::NotSentReason().find("nelze zapsat"), std::string::npos)
                << devstack::NotSentReason();
            EXPECT_EQ(devstack::OutgoingCount(), sentBefore);
            for (const auto& entry : fs::directory_iterator(Path("rq")))
                EXPECT_EQ(entry.path().string(), OwedFile(instance));
        });
    }
    EXPECT_TRUE(vendor.Requests().empty());
}

// A document whose answer never comes gives no response (the engine answers
// -1008). One the vendor's program never took is taken back, so that it is
// not printed later, and noted so; one it took (and then
// stopped with it) may have been printed: the instance notes that for the
// engine's answer and its line naming the request. Both printers alike.
TEST_F(Exchange, AnswerThatNeverComes)
{
    // The vendor's pauses and the instance's waits on one simulated clock: exact on a busy machine.
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    const std::string taken = "Program výrobce převzal dokument blocek.txt a nezapsal k němu odpověď, tiskárna ho "
                              "mohla vytisknout: před jeho novým vystavením pod novým id zkontrolujte tiskárnu";
    struct Case {
        const char* name;
        bool eft;
        bool takes;
        std::string noted;
    };
    const std::string back = "Program výrobce nepřevzal dokument blocek.txt během čekání, Lumo ho vzal zpět a tiskárna "
                             "ho nevytiskne";
    for (const Case& c : {Case{"FM4000NeverTaken", false, false, back}, Case{"FM4000TakenUnanswered", false, true, taken},
                          Case{"EFT4000NeverTaken", true, false, back}, Case{"EFT4000TakenUnanswered", true, true, taken}}) {
        SCOPED_TRACE(c.name);
        // What the program owes lies in its folders: each case has its own.
        TFreshFolders fresh(*this);
        sim::TFakeVendorBehaviour behaviour;
        behaviour.neverTake = !c.takes;
        behaviour.noAnswer = c.takes;
        sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), behaviour, &clock);
        auto run = [&](auto& instance, auto request) {
            const std::uint64_t sentBefore = devstack::OutgoingCount();
            devstack::ClearUnansweredNote();
            EXPECT_EQ(instance.Execute(*request, true), nullptr);
            EXPECT_NE(devstack::OutgoingCount(), sentBefore);
            EXPECT_EQ(devstack::UnansweredNote(), c.noted);
            EXPECT_FALSE(fs::exists(instance.RequestFilePath()));
            EXPECT_EQ(vendor.Requests().size(), c.takes ? 1u : 0u);
        };
        OnFilePrinter(c.eft, run);
    }
}

// A program writing through a share or to a slow disk makes info.txt first
// and writes it 0.6 s later: the document is answered with what it writes,
// 2001 with its own answer, never an empty one. Left empty to the wait's
// end, the document is kept as one the program took and did not answer,
// naming the empty file.
TEST_F(Exchange, AnAnswerMadeEmptyIsReadOnceWritten)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    for (const bool eft : {false, true}) {
        for (const int emptyForMs : {600, 60000}) {
            SCOPED_TRACE(std::string(eft ? "eFT4000" : "FM4000") + ", empty for " + std::to_string(emptyForMs));
            Exchange::TFreshFolders fresh(*this);
            devstack::ClearUnansweredNote();
            sim::TFakeVendorBehaviour later;
            later.emptyFirstMs = emptyForMs;
            later.infoText = "0\r\nUID-7\r\nOKP-7\r\n17\r\n";
            sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), later, &clock);
            const auto run = [&](auto& instance, auto request) {
                using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
                auto response = instance.Execute(*request, true);
                if (emptyForMs > 2500) {
                    EXPECT_EQ(response, nullptr);
                    EXPECT_NE(devstack::UnansweredNote().find("Program výrobce převzal dokument blocek.txt a jeho "
                                                              "odpověď info.txt zůstala prázdná"),
                              std::string::npos)
                        << devstack::UnansweredNote();
                    EXPECT_TRUE(fs::exists(OwedFile(instance)));
                    return;
                }
                ASSERT_NE(response, nullptr) << devstack::UnansweredNote();
                EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName), later.infoText);
                EXPECT_FALSE(fs::exists(instance.InfoFilePath()));
                EXPECT_FALSE(fs::exists(OwedFile(instance)));
            };
            OnFilePrinter(eft, run);
        }
    }
}

// What Lumo reads nothing of: the answer to a copy of a document (the copy
// is on paper) and the status file of the readiness test (its being there
// says ready). Made empty and written 0.6 s later, within the wait, the
// copy is answered with what the program wrote; left empty to the wait's
// end, it answers all the same: the copy with its empty answer, the printer
// ready. Either way nothing stays owed.
TEST_F(Exchange, AnEmptyAnswerLumoReadsNothingOfAnswersAtTheWaitsEnd)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    for (const bool eft : {false, true}) {
        for (const int emptyForMs : {600, 60000}) {
            const bool written = emptyForMs < 2500;
            SCOPED_TRACE(std::string(eft ? "eFT4000" : "FM4000") + ", empty for " + std::to_string(emptyForMs));
            sim::TFakeVendorBehaviour later;
            later.emptyFirstMs = emptyForMs;
            later.infoText = "0\r\nUID-7\r\nOKP-7\r\nKópia č. 7 – ľan\r\n";
            const auto copy = [&](auto& instance, auto request) {
                using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
                request->SetAnswerNotRead(true);
                devstack::ClearUnansweredNote();
                auto response = instance.Execute(*request, true);
                ASSERT_NE(response, nullptr) << devstack::UnansweredNote();
                EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName),
                          written ? later.infoText : std::string());
                EXPECT_FALSE(fs::exists(instance.InfoFilePath()));
                EXPECT_FALSE(fs::exists(OwedFile(instance)));
            };
            {
                Exchange::TFreshFolders fresh(*this);
                sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), later, &clock);
                if (eft) {
                    auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file);
                    instance.SetId("PRN2");
                    copy(instance, FileRequest<TPOSSeFT4000Request>("\x1B" "c"));
                } else {
                    copy(AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file),
                         FileRequest<TPOSSFM4000Request>("\x1B" "c"));
                }
            }
            Exchange::TFreshFolders fresh(*this);
            sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), later, &clock);
            auto& instance = eft ? static_cast<TLumoHwInstance&>(AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file))
                                 : AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
            instance.SetId(eft ? "PRN4" : "PRN3");
            EXPECT_TRUE(instance.Identify()) << instance.IdentifyFailureText();
            EXPECT_FALSE(fs::exists(Path("rq/blocek.txt.lumo-held")));
        }
    }
}

// The lock line of a till elsewhere that took the turn over.
const std::string TakenOverLine =
    "lumo-lock token=0123456789abcdef0123456789abcdef pid=4242 start=17 "
    "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held beat=0000000000 host=pokladna-b\n";

// A till stopped (or asleep) past its lease at any step of a receipt on
// the eFT4000's program, while a till elsewhere takes its turn over: the
// lease lapses at every look at the boot's clock in turn. A receipt the program took is the request's answer once Lumo
// judged it its own, else kept as owed (unknown), never answered as one
// that did not go out. Once the turn is lost the till touches nothing more
// of the program's folders: it puts no blocek.txt there, removes no answer
// (info.txt lies there for whoever comes next) and writes no note of what
// is owed or answered.
TEST_F(Exchange, ATurnLapsedAtAnyStepLeavesTheReceiptAnsweredOrKept)
{
    platform::SimulatedClock simulated;
    auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file);
    const auto readIf = [](const std::string& file) { return fs::exists(file) ? ReadFile(file) : std::string(); };
    const std::string owedNote = OwedFile(instance);
    const std::string answeredNote = instance.RequestFilePath() + ".lumo-answered";
    int lapses = 0;
    for (int lapseAt = 1; lapseAt < 3000; ++lapseAt) {
        SCOPED_TRACE("lapsed at look " + std::to_string(lapseAt));
        Exchange::TFreshFolders fresh(*this);
        devstack::ClearNotSentReason();
        devstack::ClearUnansweredNote();
        sim::TFakeVendorBehaviour quick;
        quick.answerDelayMs = 200;
        sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), quick, &simulated);
        struct {
            bool requestThere = false;
            bool answerThere = false;
            std::string owed;
            std::string answered;
            std::size_t taken = 0;
        } then;
        testfiles::LapsingClock clock(simulated, lapseAt, [&] {
            then.requestThere = fs::exists(instance.RequestFilePath());
            then.answerThere = fs::exists(instance.InfoFilePath());
            then.owed = readIf(owedNote);
            then.answered = readIf(answeredNote);
            then.taken = vendor.Requests().size();
                   // A till elsewhere took the turn for ended meanwhile (a stall
            // nobody used costs nothing: the till would go on).
            const std::string lockFile = devcommon::TProgramTurn::LockFileName(instance.RequestFilePath());
            if (fs::exists(lockFile)) {
                fs::remove(lockFile);
                std::ofstream(lockFile) << TakenOverLine;
            }
        });
        platform::ScopedClock use(clock);
        auto request = FileRequest<TPOSSeFT4000Request>("\x1B" "b...\x1B" "e", false, true);
        const auto response = instance.Execute(*request, true);
        if (!clock.Lapsed())
            break;  // the exchange was through before that look
        const bool taken = !vendor.Requests().empty();
        const std::string owed = readIf(owedNote);
        if (taken || fs::exists(instance.RequestFilePath())) {
            EXPECT_EQ(devstack::NotSentReason(), "");
        }
        if (taken && !response) {
            EXPECT_NE(devstack::UnansweredNote(), "");
            EXPECT_NE(owed, "");
        }
        // The turn was lost (a look that began the turn's own time line
        // lapses nothing): nothing touched after the lapse.
        const bool lost = devstack::NotSentReason().find("převzala") != std::string::npos ||
                          devstack::UnansweredNote().find("převzala") != std::string::npos ||
                          (response && !owed.empty());
        if (!lost)
            continue;
        ++lapses;
        EXPECT_EQ(owed, then.owed);
        EXPECT_EQ(readIf(answeredNote), then.answered);
        if (then.answerThere) {
            EXPECT_TRUE(fs::exists(instance.InfoFilePath()));
        }
        if (!then.requestThere && vendor.Requests().size() == then.taken) {
            EXPECT_FALSE(fs::exists(instance.RequestFilePath()));
        }
    }
    EXPECT_GT(lapses, 5);
}

// A till past its lease at a step of a receipt (the lease lapses at every
// look at the boot's clock in turn) wins its turn back, and is held within
// that longer than a break file's span while a till elsewhere takes its
// turn over: takes its break file for a leftover, replaces its lock, and
// settles the receipt's answer lying there as the held till's late answer
// (removes it). The held till does not go on: its receipt is never answered
// empty (-1009 with empty messages) nor with another's answer; it is
// kept as unknown, or answered from what it judged its own before.
TEST_F(Exchange, ATillHeldWithinItsWinBackNeverAnswersItsReceiptEmpty)
{
    platform::SimulatedClock simulated;
    const auto run = [&](auto& instance, auto first) {
        using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
        const std::string lockFile = devcommon::TProgramTurn::LockFileName(instance.RequestFilePath());
        int tookOver = 0;
        for (int lapseAt = 1; lapseAt < 3000; ++lapseAt) {
            SCOPED_TRACE("lapsed at look " + std::to_string(lapseAt));
            Exchange::TFreshFolders fresh(*this);
            devstack::ClearNotSentReason();
            devstack::ClearUnansweredNote();
            sim::TFakeVendorBehaviour quick;
            quick.answerDelayMs = 200;
            sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), quick, &simulated);
            testfiles::LapsingClock clock(simulated, lapseAt);
            platform::ScopedClock use(clock);
            bool taken = false;
            platform::SetShareLockStepHook([&](platform::TShareLockStep step, const std::string& at) {
                if (taken || step != platform::TShareLockStep::WinBackLooked || at != lockFile ||
                    !fs::exists(instance.InfoFilePath()))
                    return;
                taken = true;
                const std::string line = ReadFile(lockFile);
                fs::remove(lockFile + ".break-" + line.substr(line.find("token=") + 6, 32));
                fs::remove(lockFile);
                std::ofstream(lockFile) << TakenOverLine;
                fs::remove(instance.InfoFilePath());
            });
            auto request = std::make_unique<std::remove_reference_t<decltype(*first)>>(Path("tmp"));
            request->SetFileName(Path("tmp") + "/rq-held.tmp");
            std::ofstream(request->FileName, std::ios::binary) << "\x1B" "b...\x1B" "e";
            request->SetDocumentKind(true);
            request->SetReceiptKind(true);
            const auto response = instance.Execute(*request, true);
            platform::SetShareLockStepHook(nullptr);
            fs::remove(lockFile);
            if (!clock.Lapsed())
                break;
            if (!taken)
                continue;
            ++tookOver;
            if (response) {
                const std::string answer = ReadFile(static_cast<TResponse&>(*response).AnswerFileName);
                EXPECT_NE(answer, "") << "never an empty answer";
                EXPECT_NE(answer.find("UID-1"), std::string::npos) << answer;
            } else {
                EXPECT_NE(devstack::UnansweredNote(), "") << "kept as unknown";
            }
        }
        EXPECT_GT(tookOver, 0);
    };
    OnFilePrinter(false, run);
    OnFilePrinter(true, run);
}

// The vendor's program answers no document by name: an answer it writes
// after Lumo stopped waiting is the document's it held, never the next
// one's. Within the wait for a free program it is said, naming that
// document, and removed; the next document then gets its own answer.
TEST_F(Exchange, LateAnswerIsTheHeldDocumentsNeverTheNexts)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    for (const bool eft : {false, true}) {
        SCOPED_TRACE(eft ? "eFT4000" : "FM4000");
        Exchange::TFreshFolders fresh(*this);
        sim::TFakeVendorBehaviour late;
        late.answerDelayMs = 2700;  // after the wait of 2500, within the 1500 for a free program
        sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), late, &clock);
        const auto run = [&](auto& instance, auto first) {
            using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
            instance.checkReadyWaitTime = 1500;
            EXPECT_EQ(instance.Execute(*first, true), nullptr);
            sim::TFakeVendorBehaviour own;
            own.infoText = "0\r\nUID-2\r\nOKP-2\r\n18\r\n";
            vendor.SetBehaviour(own);
            auto second = std::make_unique<std::remove_reference_t<decltype(*first)>>(Path("tmp"));
            second->SetFileName(Path("tmp") + "/rq-second.tmp");
            std::ofstream(second->FileName, std::ios::binary) << "\x1B" "b...\x1B" "e";
            second->SetDocumentKind(true);
            testing::internal::CaptureStderr();
            auto response = instance.Execute(*second, true);
            const std::string said = testing::internal::GetCapturedStderr();
            ASSERT_NE(response, nullptr) << said;
            EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName), own.infoText);
            EXPECT_NE(said.find("Program výrobce odpověděl na dokument blocek.txt až po konci čekání: info.txt: 0 UID-1 "
                                "OKP-1 17; Lumo tu odpověď odstranil"),
                      std::string::npos)
                << said;
            EXPECT_EQ(vendor.Requests().size(), 2u);
            EXPECT_FALSE(fs::exists(devcommon::HeldDocumentsFileName(instance)));
            EXPECT_FALSE(fs::exists(OwedFile(instance)));
        };
        OnFilePrinter(eft, run);
    }
}

// An answer the program writes in the last moments of Lumo's wait (still
// being written, or there for one look only) is the document's own: read
// once it has settled, never deleted as the wait ends, and the document is
// not left owed, so the next one goes at once.
TEST_F(Exchange, AnswerWrittenAsTheWaitEndsIsTheDocumentsOwn)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    // The program takes the document in its turn on the clock, 200 ms after
    // it was handed over: these answers come in the last 300 ms of the wait
    // of 2500, whole or still growing at its end.
    for (const int delay : {2110, 2190, 2260, 2290}) {
        for (const int chunks : {1, 2})
        for (const bool eft : {false, true}) {
            SCOPED_TRACE(std::to_string(delay) + " ms, " + std::to_string(chunks) + (eft ? " eFT4000" : " FM4000"));
            Exchange::TFreshFolders fresh(*this);
            sim::TFakeVendorBehaviour late;
            late.answerDelayMs = delay;
            late.writeChunks = chunks;
            late.chunkGapMs = 50;
            late.infoText = "0\r\nUID-ľ1\r\nOKP-1\r\n17\r\n";
            sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), late, &clock);
            const auto run = [&](auto& instance, auto first) {
                using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
                devstack::ClearUnansweredNote();
                auto response = instance.Execute(*first, true);
                ASSERT_NE(response, nullptr) << devstack::UnansweredNote();
                EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName), late.infoText);
                EXPECT_EQ(devstack::UnansweredNote(), "");
                EXPECT_FALSE(fs::exists(OwedFile(instance)));
                EXPECT_FALSE(fs::exists(instance.InfoFilePath()));
                // The next document is handed over at once and answered.
                sim::TFakeVendorBehaviour quick;
                quick.infoText = "0\r\nUID-ž2\r\nOKP-2\r\n18\r\n";
                vendor.SetBehaviour(quick);
                const auto before = clock.monotonicMs();
                auto second = FileRequest<std::remove_reference_t<decltype(*first)>>("\x1B" "b...\x1B" "e", false, true);
                auto next = instance.Execute(*second, true);
                ASSERT_NE(next, nullptr);
                EXPECT_EQ(ReadFile(static_cast<TResponse&>(*next).AnswerFileName), quick.infoText);
                EXPECT_LT(clock.monotonicMs() - before, 1000);
            };
            OnFilePrinter(eft, run);
        }
    }
}

// A program stopped while it held a document never answers it. While it
// takes nothing (not running, or hung) the next request is refused, not
// kept, with what the technician can do, and nothing of it or of Lumo's
// status request is left for the program. Once it runs again it takes and
// answers Lumo's status request: it has moved past the held document, which
// is said once naming its request, and the request goes, with no file to
// edit. Both printers alike.
TEST_F(Exchange, ProgramThatLostTheHeldDocumentGetsTheTillGoingAgain)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    for (const bool eft : {false, true}) {
        SCOPED_TRACE(eft ? "eFT4000" : "FM4000");
        Exchange::TFreshFolders fresh(*this);
        sim::TFakeVendorBehaviour mute;
        mute.noAnswer = true;
        sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), mute, &clock);
        const auto run = [&](auto& instance, auto first) {
            using TRequest = std::remove_reference_t<decltype(*first)>;
            using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
            devstack::SetRequestInRun("pokladňa.arq: požadavek PRODEJ-č-1");
            EXPECT_EQ(instance.Execute(*first, true), nullptr);
            ASSERT_TRUE(fs::exists(OwedFile(instance)));

            // Killed: it takes nothing.
            sim::TFakeVendorBehaviour stopped;
            stopped.neverTake = true;
            vendor.SetBehaviour(stopped);
            devstack::SetRequestInRun("pokladňa.arq: požadavek PRODEJ-2");
            devstack::ClearNotSentReason();
            const std::uint64_t sentBefore = devstack::OutgoingCount();
            auto refused = FileRequest<TRequest>("\x1B" "b...\x1B" "e", false, true);
            EXPECT_EQ(instance.Execute(*refused, true), nullptr);
            EXPECT_EQ(devstack::OutgoingCount(), sentBefore) << "nothing of it went out";
            EXPECT_NE(devstack::NotSentReason().find("Program výrobce ještě drží dokument blocek.txt "
                                                     "(pokladňa.arq: požadavek PRODEJ-č-1)"),
                      std::string::npos)
                << devstack::NotSentReason();
            EXPECT_NE(devstack::NotSentReason().find("jakmile program na dokument odpoví, Lumo s ním pokračuje samo; "
                                                     "jinak pokračuje samo po "),
                      std::string::npos)
                << devstack::NotSentReason();
            EXPECT_FALSE(fs::exists(instance.RequestFilePath())) << "nothing was handed over within the span";
            EXPECT_FALSE(instance.Identify());
            EXPECT_FALSE(fs::exists(instance.RequestFilePath()));

            // Started again, without the document it held: a status answer
            // alone releases nothing while printing may still be at it...
            sim::TFakeVendorBehaviour again;
            again.infoText = "0\r\nUID-3\r\nOKP-3\r\n19\r\n";
            vendor.SetBehaviour(again);
            devstack::SetRequestInRun("pokladňa.arq: požadavek PRODEJ-3");
            auto early = FileRequest<TRequest>("\x1B" "b...\x1B" "e", false, true);
            EXPECT_EQ(instance.Execute(*early, true), nullptr);
            EXPECT_NE(devstack::NotSentReason().find("ještě drží dokument blocek.txt"), std::string::npos);
            EXPECT_EQ(vendor.Requests().size(), 1u) << "not even a status request before the span has passed";
            // ...and once the span has passed, the till goes on by itself.
            clock.sleepMs(instance.OwedSpanMs());
            auto third = FileRequest<TRequest>("\x1B" "b...\x1B" "e", false, true);
            testing::internal::CaptureStderr();
            auto response = instance.Execute(*third, true);
            const std::string said = testing::internal::GetCapturedStderr();
            ASSERT_NE(response, nullptr) << said;
            EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName), again.infoText);
            EXPECT_NE(said.find("lumo: pokladňa.arq: požadavek PRODEJ-č-1: Program výrobce na dokument blocek.txt "
                                "neodpověděl a už neodpoví"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("PRODEJ-2"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(OwedFile(instance)));
            devstack::SetRequestInRun({});
        };
        OnFilePrinter(eft, run);
    }
}

// A till on another machine shares the program's folders: its boot is
// another, and its wall clock an hour or two minutes ahead or behind. It
// never reads the moment the other till noted: it measures the owed
// document's span from when it first met it, on its own boot's clock. A
// program that still prints the document (8 s, with the waits of 4 s and
// 2 s for a free program) and answers Lumo's status requests at once
// meanwhile: the till is refused, naming the time it goes on on its own
// clock, and then its sale gets its own answer once the late one was said.
// A program that lost the document: the till goes on at the time it named.
TEST_F(Exchange, ATillOnAnotherBootMeasuresTheSpanFromItsFirstLook)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    struct Case {
        const char* name;
        bool eft;
        bool lost;
        int wallOffsetS;
    };
    for (const Case& c : {Case{"eFT4000 printing, an hour ahead", true, false, 3600},
                          Case{"eFT4000 printing, an hour behind", true, false, -3600},
                          Case{"FM4000 printing, two minutes ahead", false, false, 120},
                          Case{"eFT4000 lost, two minutes behind", true, true, -120},
                          Case{"FM4000 lost, an hour ahead", false, true, 3600}}) {
        SCOPED_TRACE(c.name);
        Exchange::TFreshFolders fresh(*this);
        clock.set({2026, 12, 16, 14, 0, 0, 0});
        sim::TFakeVendorBehaviour printing;
        printing.queued = true;
        printing.printMs = {8000, 300};
        printing.ignoreRequests = c.lost ? 1 : 0;
        sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), printing, &clock);
        const auto run = [&](auto& instance, auto first) {
            using TRequest = std::remove_reference_t<decltype(*first)>;
            using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
            instance.responseWaitTime = 4000;
            instance.checkReadyWaitTime = 2000;
            devstack::SetRequestInRun("pokladňa A: požadavek PRODEJ-1");
            EXPECT_EQ(instance.Execute(*first, true), nullptr) << "taken, still printing";

            // The other machine.
            clock.reboot();
            const QDateTime otherWall =
                QDateTime(QDate(2026, 12, 16), QTime(14, 0, 4)).addSecs(c.wallOffsetS);
            clock.set({otherWall.date().year(), otherWall.date().month(), otherWall.date().day(),
                       otherWall.time().hour(), otherWall.time().minute(), otherWall.time().second(), 0});
            devstack::SetRequestInRun("pokladňa B: požadavek PRODEJ-2");
            devstack::ClearNotSentReason();
            const std::int64_t firstLook = clock.monotonicMs();
            auto refused = FileRequest<TRequest>("\x1B" "b...\x1B" "e", false, true);
            EXPECT_EQ(instance.Execute(*refused, true), nullptr);
            const std::string why = devstack::NotSentReason();
            EXPECT_NE(why.find("ještě drží dokument blocek.txt (pokladňa A: požadavek PRODEJ-1)"), std::string::npos)
                << why;
            // Said on this machine's wall clock, which stands still here: the
            // span (8 s) from the first look, less the wait already spent.
            const std::int64_t spent = clock.monotonicMs() - firstLook;
            const QString said = QString::fromStdString(why);
            const int at = said.indexOf(QStringLiteral("pokračuje samo po "));
            ASSERT_GE(at, 0) << why;
            const QTime goesOn = QTime::fromString(said.mid(at + 18, 8), QStringLiteral("HH:mm:ss"));
            ASSERT_TRUE(goesOn.isValid()) << why;
            const qint64 saidMs = otherWall.time().msecsTo(goesOn);
            EXPECT_GE(saidMs, 8000 - spent - 1000) << why;
            EXPECT_LE(saidMs, 8000 - spent + 1000) << why;
            EXPECT_EQ(vendor.Requests().size(), 1u) << "nothing went out meanwhile, not even a status request";

            // At the time said, the sale goes and gets its own answer.
            clock.sleepMs(8000 - spent + 1000);
            devstack::ClearNotSentReason();
            auto again = FileRequest<TRequest>("\x1B" "b...\x1B" "e", false, true);
            testing::internal::CaptureStderr();
            auto response = instance.Execute(*again, true);
            const std::string told = testing::internal::GetCapturedStderr();
            ASSERT_NE(response, nullptr) << devstack::NotSentReason() << told;
            EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName), "0\r\nUID-2\r\nOKP-2\r\n17\r\n");
            const std::string line = c.lost ? "PRODEJ-1: Program výrobce na dokument blocek.txt neodpověděl a už neodpoví"
                                            : "PRODEJ-1: Program výrobce odpověděl na dokument blocek.txt až po konci "
                                              "čekání: info.txt: 0 UID-1 OKP-1 17";
            EXPECT_NE(told.find(line), std::string::npos) << told;
            EXPECT_FALSE(fs::exists(OwedFile(instance)));
            devstack::SetRequestInRun({});
        };
        OnFilePrinter(c.eft, run);
    }
}

// A display text is handed over without waiting for its answer: the
// program owes it all the same, and the sale right after it gets its own
// answer, never the display's.
TEST_F(Exchange, DisplayTextRightBeforeASaleLeavesTheSaleItsOwnAnswer)
{
    platform::SimulatedClock clock;
    platform::ScopedClock use(clock);
    for (const bool eft : {false, true}) {
        SCOPED_TRACE(eft ? "eFT4000" : "FM4000");
        Exchange::TFreshFolders fresh(*this);
        sim::TFakeVendorBehaviour slow;
        slow.takeDelayMs = 100;
        slow.answerDelayMs = 200;
        slow.displayInfoText = "0\r\nDISPLEJ-ô\r\n";
        slow.infoText = "0\r\nUID-ř7\r\nOKP-7\r\n20\r\n";
        sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), slow, &clock);
        const auto run = [&](auto& instance, auto sale) {
            using TRequest = std::remove_reference_t<decltype(*sale)>;
            using TResponse = typename std::remove_reference_t<decltype(instance)>::TResponse;
            auto display = FileRequest<TRequest>("\x1B>Čaj ôsmy\x03");
            EXPECT_EQ(instance.Execute(*display, false), nullptr);
            testing::internal::CaptureStderr();
            auto response = instance.Execute(*sale, true);
            const std::string said = testing::internal::GetCapturedStderr();
            ASSERT_NE(response, nullptr);
            EXPECT_EQ(ReadFile(static_cast<TResponse&>(*response).AnswerFileName), slow.infoText);
            EXPECT_EQ(said, "") << "a display's answer is nothing to tell";
            EXPECT_EQ(vendor.Requests().size(), 2u);
            EXPECT_FALSE(fs::exists(OwedFile(instance)));
        };
        OnFilePrinter(eft, run);
    }
}

TEST_F(FileInstance, PreviousRequestStillThereRefusesTheNext)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    sim::TFakeVendorBehaviour behaviour;
    behaviour.neverTake = true;
    vendor.SetBehaviour(behaviour);
    std::ofstream(instance.RequestFilePath()) << "old";
    auto request = FileRequest<TPOSSFM4000Request>("\x1Bx");
    // Nothing went out and there is no answer (the engine answers -1008);
    // why is noted for the answer, and the request may be sent again.
    const std::uint64_t sentBefore = devstack::OutgoingCount();
    devstack::ClearNotSentReason();
    EXPECT_EQ(instance.Execute(*request, true), nullptr);
    EXPECT_NE(devstack::NotSentReason().find(instance.RequestFilePath()), std::string::npos)
        << devstack::NotSentReason();
    EXPECT_EQ(devstack::OutgoingCount(), sentBefore);
    EXPECT_FALSE(instance.Identify());
    EXPECT_EQ(ReadFile(instance.RequestFilePath()), "old");
}

// The vendor program's pauses and the program's waits on one simulated clock: exact on a busy machine.
class SlowFileInstance : public Exchange {
protected:
    platform::SimulatedClock clock;
    platform::ScopedClock use{clock};
};

// A status request that cannot be written (the temporary folder is gone) is
// said at once: nothing is put for the vendor's program and no answer awaited.
TEST_F(SlowFileInstance, StatusRequestThatCannotBeWrittenIsNotWaitedFor)
{
    auto& fm = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    fs::remove_all(Path("tmp"));
    const auto before = clock.monotonicMs();
    EXPECT_FALSE(fm.Identify());
    EXPECT_EQ(clock.monotonicMs(), before);
    EXPECT_NE(fm.IdentifyFailureText().find("nelze zapsat do " + Path("tmp") + "/"), std::string::npos)
        << fm.IdentifyFailureText();
    EXPECT_FALSE(fs::exists(fm.RequestFilePath()));

    TPOSSeFT4000Request request(Path("tmp"));
    request.SetCommMode(FT4000CommMode::file);
    request.SetFileName(Path("tmp") + "/status.tmp");
    EXPECT_THROW(ft4000dev::BuildStatusRequest<TEFT4000StavovaInfoICommand>(request, "POSSGetInfo"),
                 devcommon::TRequestFileError);
    EXPECT_TRUE(request.IsEmpty());
}

TEST_F(SlowFileInstance, SlowlyWrittenAnswerIsCopiedWhole)
{
    auto& instance = AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file);
    sim::TFakeVendorBehaviour behaviour;
    behaviour.infoText = std::string(400, 'A') + "\r\nEND";
    behaviour.writeChunks = 4;
    behaviour.chunkGapMs = 30;
    sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"), behaviour, &clock);
    auto request = FileRequest<TPOSSFM4000Request>("\x1Bx");
    auto response = instance.Execute(*request, true);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(ReadFile(static_cast<TPOSSFM4000Response&>(*response).AnswerFileName), behaviour.infoText);
}

TEST_F(FileInstance, EFT4000DocumentReadsInfoTxtASecondTime)
{
    auto& instance = AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file);
    auto request = FileRequest<TPOSSeFT4000Request>("\x1B" "b", false, true);
    auto response = instance.Execute(*request, true);
    ASSERT_NE(response, nullptr);
    auto& own = static_cast<TPOSSeFT4000Response&>(*response);
    EXPECT_EQ(ReadFile(own.InfoFileAgainName), "0\r\nUID-1\r\nOKP-1\r\n17\r\n");
    EXPECT_NE(own.InfoFileAgainName, own.AnswerFileName);

    auto plain = FileRequest<TPOSSeFT4000Request>("\x1Bx");
    auto second = instance.Execute(*plain, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<TPOSSeFT4000Response&>(*second).InfoFileAgainName, "");
}

// --- an instance of a configuration file ---

TEST_F(Exchange, ConfiguredInstancesAreIdentifiedAndRunRequestsInBothModes)
{
    RegisterFM4000Family();
    RegisterEFT4000Family();
    TFT4000PrinterSim printer;
    printer.LinkAsPort(Path("ports"), Port);
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x06', 7)});
    sim::TFakeFT4000VendorProgram vendor(Path("rq"), Path("rs"));

    const std::string cfgFile = Path("lumo.cfg");
    {
        TLumoCfg written(TVersionCtrl("3.0.0.0"), Path("in"), Path("out"), Path("tmp"), Path("archive"));
        auto serial = CreateHwInstance(LumoHw::EFT4000, &written);
        ASSERT_NE(serial, nullptr);
        auto& eft = static_cast<TLumoeFT4000HwInstance&>(*serial);
        eft.SetDefaults();
        eft.SetId("EKASA");
        eft.SetActive(true);
        eft.commMode = FT4000CommMode::comPort;
        eft.comPort = Port;
        eft.comPortRsWait = 800;
        written.hwInstances().Add(std::move(serial));
        auto file = CreateHwInstance(LumoHw::FT4000, &written);
        auto& fm = static_cast<TLumoFM4000HwInstance&>(*file);
        fm.SetDefaults();
        fm.SetId("FM");
        fm.SetActive(true);
        fm.fmCommRqDir = Path("rq");
        fm.fmCommRsDir = Path("rs");
        fm.checkReadyRecoveryTimeout = 0;
        written.hwInstances().Add(std::move(file));
        std::string error;
        ASSERT_TRUE(written.SaveToFile(cfgFile, error)) << error;
    }

    TLumoCfg read(TVersionCtrl("3.0.0.0"), "", "", "", "");
    std::string error;
    ASSERT_TRUE(read.LoadFromFile(cfgFile, error)) << error;
    auto* eft = dynamic_cast<TLumoeFT4000HwInstance*>(read.hwInstances().Find("EKASA", true));
    auto* fm = dynamic_cast<TLumoFM4000HwInstance*>(read.hwInstances().Find("FM", true));
    ASSERT_NE(eft, nullptr);
    ASSERT_NE(fm, nullptr);
    EXPECT_TRUE(eft->IsConfigured());
    EXPECT_TRUE(fm->IsConfigured());

    EXPECT_TRUE(eft->Identify());
    auto serialRequest = CreatePOSSRequest(LumoHw::EFT4000, read, *eft);
    auto& eftRequest = static_cast<TPOSSeFT4000Request&>(*serialRequest);
    EXPECT_EQ(eftRequest.CommMode, FT4000CommMode::comPort);
    ft4000dev::BuildStatusRequest<TEFT4000StavovaInfoICommand>(eftRequest, "POSSGetInfo");
    auto serialResponse = eft->Execute(eftRequest, true);
    ASSERT_NE(serialResponse, nullptr);
    bool failed = true, ready = false;
    std::string serialNumber;
    ft4000dev::ReadStatus<TEFT4000StavovaInfoICommandRsData>(static_cast<TPOSSeFT4000Response&>(*serialResponse),
                                                              failed, serialNumber, ready);
    EXPECT_FALSE(failed);
    EXPECT_EQ(serialNumber, "0000000007");

    EXPECT_TRUE(fm->Identify());
    auto fileRequest = CreatePOSSRequest(LumoHw::FT4000, read, *fm);
    auto& fmRequest = static_cast<TPOSSFM4000Request&>(*fileRequest);
    EXPECT_EQ(fmRequest.CommMode, FT4000CommMode::file);
    fmRequest.SetFileName(Path("tmp") + "/status.tmp");
    ft4000dev::BuildStatusRequest<TFT4000StavovaInfoICommand>(fmRequest, "POSSGetInfo");
    auto fileResponse = fm->Execute(fmRequest, true);
    ASSERT_NE(fileResponse, nullptr);
    ft4000dev::ReadStatus<TFT4000StavovaInfoICommandRsData>(static_cast<TPOSSFM4000Response&>(*fileResponse), failed,
                                                             serialNumber, ready);
    EXPECT_TRUE(ready);
    EXPECT_EQ(serialNumber, "0012345678");
    UnregisterHwFamily(LumoHw::FT4000);
    UnregisterHwFamily(LumoHw::EFT4000);
}

}  // namespace

namespace {

// File mode with a folder field left empty, or a folder that is not there:
// the connection test says so at once instead of waiting for the vendor's
// program, on both printers.
struct UnusableFolderCase {
    const char* name;
    bool eft;
    const char* requests;   // "" empty; a name below the test's folder
    const char* answers;
    const char* reason;     // "{dir}" stands for the test's folder
};

class FileModeUnusableFolder : public Exchange, public testing::WithParamInterface<UnusableFolderCase> {};

TEST_P(FileModeUnusableFolder, IsReportedAtOnce)
{
    const UnusableFolderCase& c = GetParam();
    TLumoHwInstance* instance = nullptr;
    const auto setUp = [&](auto& printer) {
        printer.fmCommRqDir = *c.requests ? Path(c.requests) : std::string();
        printer.fmCommRsDir = *c.answers ? Path(c.answers) : std::string();
        printer.responseWaitTime = 60000;
        printer.checkReadyWaitTime = 60000;
        instance = &printer;
    };
    if (c.eft)
        setUp(AddInstance<TLumoeFT4000HwInstance>(FT4000CommMode::file));
    else
        setUp(AddInstance<TLumoFM4000HwInstance>(FT4000CommMode::file));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(instance->Identify());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    std::string reason = c.reason;
    if (const auto at = reason.find("{dir}"); at != std::string::npos)
        reason.replace(at, 5, dir.path().toStdString());
    EXPECT_EQ(instance->IdentifyFailureText(), reason);
    EXPECT_TRUE(fs::is_empty(Path("rq")));
}

INSTANTIATE_TEST_SUITE_P(
    Identify, FileModeUnusableFolder,
    testing::Values(UnusableFolderCase{"FM4000RequestFolderEmpty", false, "", "rs",
                                       "Položka „Cesta blocek.txt“ není vyplněna."},
                    UnusableFolderCase{"EFT4000AnswerFolderEmpty", true, "rq", "",
                                       "Položka „Cesta info adresář“ není vyplněna."},
                    UnusableFolderCase{"FM4000AnswerFolderMissing", false, "rq", "tiskárna",
                                       "Složka {dir}/tiskárna neexistuje."}),
    [](const testing::TestParamInfo<UnusableFolderCase>& info) { return std::string(info.param.name); });

}  // namespace
