// The service operations of the EFox device dialog, each built, run on the
// simulated printer or the fake VeriFi, and read back.
#include "EFoxFixture.h"

#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "sim/EFoxProFisSim.h"

#include <cstdlib>
#include <functional>

namespace fs = std::filesystem;

namespace {

using namespace efoxtest;

// Runs the driver's service requests end to end over two transports: the simulated ProFis printer
// on a linked serial port and the fake VeriFi working in a folder. A test passes a build lambda to
// Run, which fills a fresh request, notes its wire text and talk name, executes it through the
// instance and returns the response for the driver's matching Read method. Run overwrites those
// two notes, so a test checks them before its next Run. One table of simple cases serves both
// transports.
constexpr int Port = 8;

class Service : public EFoxFixture {
protected:
    // Builds with `build`, runs, and hands the response to `read`.
    template <class Build>
    std::unique_ptr<TPOSSEFoxResponse> Run(Build build)
    {
        auto request = std::make_unique<TPOSSEFoxRequest>(tmpDir);
        request->SetCommMode(instance->commMode);
        request->SetFileName(tmpDir + "service.tmp");
        build(*request);
        // Taken before Execute, so these show the request as built; a request without a talk gives
        // two empty strings instead of a null dereference.
        lastWire = request->talk() ? Wire(*request->talk()) : std::string();
        lastName = request->talk() ? request->talk()->Name : std::string();
        auto response = instance->Execute(*request, true);
        // The fixture takes the request over, so it outlives the response, which a test holds only
        // as a local variable.
        requests.push_back(std::move(request));
        // The cast is unchecked: Execute has to return a TPOSSEFoxResponse or null here. A null
        // stays null, which is why some tests assert the response before reading it.
        return std::unique_ptr<TPOSSEFoxResponse>(static_cast<TPOSSEFoxResponse*>(response.release()));
    }
    std::vector<std::unique_ptr<TPOSSEFoxRequest>> requests;
    std::string lastWire;
    std::string lastName;
};

class ProFisService : public Service {
protected:
    // The port linked for the printer and the one set on the instance have to be the same number,
    // or the instance would not reach the simulator.
    ProFisService()
    {
        printer.LinkAsPort(tmpDir + "ports", Port);
        printer.UseClock(clock);
        instance->commMode = EFoxCommMode::ProFis;
        instance->comPort = Port;
        instance->comPortRsWait = 2000;
    }
    // The link folder is set through a free function and belongs to no object, so it is emptied
    // here for the tests that follow.
    ~ProFisService() override { platform::SetSerialPortLinkFolder({}); }
    // The printer keeps the program's time: its answer waits are the same however busy the machine is.
    platform::SimulatedClock clock;
    // Member order matters: the clock has to exist before it is installed, and destruction runs
    // backwards, so the printer goes first and the clock last.
    platform::ScopedClock installed{clock};
    sim::TEFoxProFisSim printer;
};

// A row states one operation for both transports: ProFisSimple checks talkName and wire,
// VeriFiSimple checks veriFiCommand. The name becomes the suffix of the test name, so it has to be
// unique and made of letters, digits or underscores.
struct SimpleCase {
    const char* name;
    std::function<void(const TLumoEFoxSupportedHw&, const TLumoEFoxHwInstance&, TPOSSEFoxRequest&)> build;
    const char* talkName;
    // The part before the first tab also serves as the mnemonic for which a failing reply is
    // queued, so a row needs a tab after its command.
    const char* wire;
    const char* veriFiCommand;
};

// Text and binary journal rows differ on the wire (1 for text, 2 for binary) but name the same
// VeriFi command, so only the ProFis test tells them apart. SetPaymentType is built with the name
// first and the code second, while the wire carries 2 before Karta.
const SimpleCase SimpleCases[] = {
    {"Reset", [](auto& d, auto& i, auto& r) { d.BuildResetRequest(i, r); }, "POSSReset", "rP\tREQ\n",
     "FS_CMND_RESET_PRINTER"},
    {"BeginTraining", [](auto& d, auto& i, auto& r) { d.BuildBeginTrainingRequest(i, r); }, "POSSBeginTrainingMode",
     "bT\tREQ\n", "FS_CMND_BEGIN_TRAINING"},
    {"EndTraining", [](auto& d, auto& i, auto& r) { d.BuildEndTrainingRequest(i, r); }, "POSSEndTrainingMode",
     "eT\tREQ\n", "FS_CMND_END_TRAINING"},
    {"ExportTextJournal", [](auto& d, auto& i, auto& r) { d.BuildExportJournalRequest(i, r, false); },
     "POSSExportTXTEJ", "eJ\tREQ\t1\t0\n", "FS_CMND_EXPORT_JOURNAL"},
    {"ExportBinaryJournal", [](auto& d, auto& i, auto& r) { d.BuildExportJournalRequest(i, r, true); },
     "POSSExportBINEJ", "eJ\tREQ\t2\t0\n", "FS_CMND_EXPORT_JOURNAL"},
    {"ClearTextJournal", [](auto& d, auto& i, auto& r) { d.BuildClearJournalRequest(i, r, false); },
     "POSSClearTXTEJ", "cJ\tREQ\t1\n", "FS_CMND_CLEAR_JOURNAL"},
    {"ClearBinaryJournal", [](auto& d, auto& i, auto& r) { d.BuildClearJournalRequest(i, r, true); },
     "POSSClearBINEJ", "cJ\tREQ\t2\n", "FS_CMND_CLEAR_JOURNAL"},
    {"SetRegistration", [](auto& d, auto& i, auto& r) { d.BuildSetPaymentsRegistrationRequest(i, r, true); },
     "POSSSetPaymentsRegistrationModeActive", "sP\tREQ\t35\t1\n", "FS_CMND_SET_PROPERTY"},
    {"SetPaymentType", [](auto& d, auto& i, auto& r) { d.BuildSetPaymentTypeRequest(i, r, "Karta", "2"); },
     "POSSSetPaymentType", "sPT\tREQ\t2\tKarta\n", "FS_CMND_SET_PAYMENT_TYPES"},
};

class ProFisSimple : public ProFisService, public testing::WithParamInterface<SimpleCase> {};

// Each row runs twice, each time from a newly built request: first with the simulator's own
// answer, which has to read as success, then with a queued error.
TEST_P(ProFisSimple, RunsItsOneCommand)
{
    const auto& c = GetParam();
    auto response = Run([&](TPOSSEFoxRequest& r) { c.build(driver, *instance, r); });
    EXPECT_EQ(lastName, c.talkName);
    EXPECT_EQ(lastWire, c.wire);
    ASSERT_TRUE(response);
    EXPECT_FALSE(driver.ReadSimpleResponse(*response).failed);

    // Cuts the mnemonic off the expected wire text: for SetPaymentType the first tab is at 3,
    // which gives sPT. The reply is queued only after the first Run, which would otherwise take
    // the error.
    printer.QueueReply(std::string(c.wire).substr(0, std::string(c.wire).find('\t')), sim::TProFisReply::Code(505));
    auto failed = Run([&](TPOSSEFoxRequest& r) { c.build(driver, *instance, r); });
    ASSERT_TRUE(failed);
    const auto texts = driver.ReadSimpleResponse(*failed);
    EXPECT_TRUE(texts.failed);
    EXPECT_NE(texts.deviceText.find(std::string("PfTalk(1/1):") + c.talkName + "=error; PfCommand(1/1)"),
              std::string::npos)
        << texts.deviceText;
    // Code 505 brings this export text for every row, even for those that export nothing, such as
    // Reset.
    EXPECT_EQ(texts.detailText, "Export dát na záložné médium sa nepodaril");
}

INSTANTIATE_TEST_SUITE_P(EFox, ProFisSimple, testing::ValuesIn(SimpleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProFisService, TrainingAndRegistrationModesAreRead)
{
    printer.SetProperty(4, "1");
    printer.SetProperty(35, "2");
    bool active = false;
    auto training = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetTrainingModeRequest(*instance, r); });
    EXPECT_EQ(lastWire, "gP\tREQ\t4\n");
    EXPECT_FALSE(driver.ReadGetTrainingModeResponse(*training, active).failed);
    EXPECT_TRUE(active);
    auto registration = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetPaymentsRegistrationRequest(*instance, r); });
    EXPECT_EQ(lastName, "POSSGetPaymentsRegistrationModeActive");
    driver.ReadGetPaymentsRegistrationResponse(*registration, active);
    EXPECT_TRUE(active);  // anything but "0" is active
    // The flag is still true from the read before, so the false below shows that the reader writes
    // its result both ways.
    printer.SetProperty(35, "0");
    auto off = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetPaymentsRegistrationRequest(*instance, r); });
    driver.ReadGetPaymentsRegistrationResponse(*off, active);
    EXPECT_FALSE(active);
}

TEST_F(ProFisService, TenderCountAndNames)
{
    printer.SetProperty(36, "3");
    // Tender 2 gets no name here: it has to come back as an item with an empty name and not be
    // dropped, so three ids still give three items.
    printer.SetTenderName(1, "Hotovost");
    printer.SetTenderName(3, "Karta");
    std::int32_t count = 0;
    auto max = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetRegPaymentsMaxCountRequest(*instance, r); });
    EXPECT_EQ(lastWire, "gP\tREQ\t36\n");
    EXPECT_FALSE(driver.ReadGetRegPaymentsMaxCountResponse(*max, count).failed);
    EXPECT_EQ(count, 3);
    auto names = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetPaymentTypesRequest(*instance, r, {"1", "2", "3"}); });
    EXPECT_EQ(lastWire, "gD\tREQ\t26\t1\ngD\tREQ\t26\t2\ngD\tREQ\t26\t3\n");
    // Every Run opens and closes its own connection, while the three gD commands share one.
    EXPECT_EQ(printer.Mnemonics(),
              (std::vector<std::string>{"CONNECT", "gP", "DISCONNECT", "CONNECT", "gD", "gD", "gD", "DISCONNECT"}));
    TLumoEFoxHwPaymentsSetup tenders;
    EXPECT_FALSE(driver.ReadGetPaymentTypesResponse(*names, tenders).failed);
    ASSERT_EQ(tenders.Count(), 3);
    EXPECT_EQ(tenders.Items(0).Name, "Hotovost");
    EXPECT_EQ(tenders.Items(1).Name, "");
    EXPECT_EQ(tenders.Items(2).Code, 3);
    EXPECT_EQ(tenders.Items(2).Name, "Karta");
}

TEST_F(ProFisService, ANonNumericCountIsAFailure)
{
    printer.SetProperty(36, "many");
    // Preset to 7 so that the 0 below shows a failed read clearing the count rather than leaving
    // it alone.
    std::int32_t count = 7;
    auto max = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetRegPaymentsMaxCountRequest(*instance, r); });
    EXPECT_TRUE(driver.ReadGetRegPaymentsMaxCountResponse(*max, count).failed);
    EXPECT_EQ(count, 0);
}

// The printer's count of registrable tenders past the last tender id (99) is
// a failure naming the value and the answer, and no count is taken.
TEST_F(ProFisService, ACountPastTheLastTenderIdIsAFailure)
{
    // 100 is the first value past the limit of 99. 2000000000 still fits a signed 32-bit integer,
    // whose top is 2147483647, so it is turned down for its size and not for being unreadable.
    for (const char* answered : {"100", "2000000000"}) {
        printer.SetProperty(36, answered);
        std::int32_t count = 7;
        auto max = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetRegPaymentsMaxCountRequest(*instance, r); });
        const auto texts = driver.ReadGetRegPaymentsMaxCountResponse(*max, count);
        EXPECT_TRUE(texts.failed) << answered;
        EXPECT_EQ(count, 0) << answered;
        EXPECT_NE(texts.deviceText.find(std::string(answered) + " (odpoveď tlačiarne gP 36)"), std::string::npos)
            << texts.deviceText;
    }
}

class VeriFiService : public Service {
protected:
    // The fake learns its folder from FAKE_VERIFI_DIR, so this has to be set before a Run. The
    // path ends in a slash since file names are appended to it directly.
    VeriFiService()
    {
        fake = tmpDir + "verifi/";
        fs::create_directories(fake);
        setenv("FAKE_VERIFI_DIR", fake.c_str(), 1);
        instance->verifiFileName = FAKE_VERIFI;
    }
    ~VeriFiService() override { unsetenv("FAKE_VERIFI_DIR"); }
    // Walks the numbered files until one is missing and returns the last text read. With two
    // documents it stops at n = 3 and gives the second; with none it returns an empty string.
    std::string LastRequest()
    {
        std::string last;
        for (int n = 1;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "requests/%04d.xml", n);
            if (!fs::exists(fake + name))
                return last;
            last = ReadFile(fake + name);
        }
    }
    std::string fake;
};

class VeriFiSimple : public VeriFiService, public testing::WithParamInterface<SimpleCase> {};

TEST_P(VeriFiSimple, SendsItsDocument)
{
    const auto& c = GetParam();
    auto response = Run([&](TPOSSEFoxRequest& r) { c.build(driver, *instance, r); });
    ASSERT_TRUE(response);
    EXPECT_NE(LastRequest().find(std::string("<Command>") + c.veriFiCommand + "</Command>"), std::string::npos);
    EXPECT_FALSE(driver.ReadSimpleResponse(*response).failed);
    // From here the fake refuses this command: the file name picks the command and the content
    // gives a code and a text. Only the text behind 505 reaches deviceText.
    WriteFile(fake + "fail_" + c.veriFiCommand, "505 Export sa nepodaril");
    auto failed = Run([&](TPOSSEFoxRequest& r) { c.build(driver, *instance, r); });
    const auto texts = driver.ReadSimpleResponse(*failed);
    EXPECT_TRUE(texts.failed);
    EXPECT_EQ(texts.deviceText, "Export sa nepodaril");
    EXPECT_EQ(texts.detailText, "");
}

INSTANTIATE_TEST_SUITE_P(EFox, VeriFiSimple, testing::ValuesIn(SimpleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VeriFiService, ModesCountAndTenderNames)
{
    bool active = true;
    auto training = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetTrainingModeRequest(*instance, r); });
    driver.ReadGetTrainingModeResponse(*training, active);
    EXPECT_FALSE(active);
    // The fake keeps its training mode between runs, so this command changes what the second read
    // gets.
    Run([&](TPOSSEFoxRequest& r) { driver.BuildBeginTrainingRequest(*instance, r); });
    auto again = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetTrainingModeRequest(*instance, r); });
    driver.ReadGetTrainingModeResponse(*again, active);
    EXPECT_TRUE(active);

    auto registration = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetPaymentsRegistrationRequest(*instance, r); });
    EXPECT_NE(LastRequest().find("<Name>PaymentsRegistration</Name>"), std::string::npos);
    driver.ReadGetPaymentsRegistrationResponse(*registration, active);
    EXPECT_FALSE(active);

    std::int32_t count = 0;
    auto max = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetRegPaymentsMaxCountRequest(*instance, r); });
    driver.ReadGetRegPaymentsMaxCountResponse(*max, count);
    EXPECT_EQ(count, 4);

    auto names = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetPaymentTypesRequest(*instance, r, {"1", "2"}); });
    TLumoEFoxHwPaymentsSetup tenders;
    EXPECT_FALSE(driver.ReadGetPaymentTypesResponse(*names, tenders).failed);
    ASSERT_EQ(tenders.Count(), 2);
    EXPECT_EQ(tenders.Items(1).Code, 2);
    EXPECT_EQ(tenders.Items(1).Name, "Platidlo 2");
}

TEST_F(VeriFiService, ACountPastTheLastTenderIdIsAFailure)
{
    WriteFile(fake + "property_NumPayments", "2000000000");
    std::int32_t count = 7;
    auto max = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetRegPaymentsMaxCountRequest(*instance, r); });
    const auto texts = driver.ReadGetRegPaymentsMaxCountResponse(*max, count);
    EXPECT_TRUE(texts.failed);
    EXPECT_EQ(count, 0);
    EXPECT_NE(texts.deviceText.find("2000000000 (odpoveď tlačiarne NumPayments)"), std::string::npos)
        << texts.deviceText;
}

struct TrainingValueCase {
    const char* name;
    const char* value;  // the Value VeriFi answers for TrainingModeActive
    bool active;
};

// "01" and " 1" count as 1, which a text comparison would miss. "2" is inactive here, although the
// registration mode on ProFis takes "2" as active, and a value that is no number reads as inactive
// without being a failure.
const TrainingValueCase TrainingValueCases[] = {
    {"One", "1", true},
    {"OneWithALeadingBlank", " 1", true},
    {"OneWithALeadingZero", "01", true},
    {"Zero", "0", false},
    {"Two", "2", false},
    {"NoNumber", "áno", false},
};

class VeriFiTrainingValue : public VeriFiService, public testing::WithParamInterface<TrainingValueCase> {};

// The training mode answer is a number, whatever blanks or zeros the printer puts before it.
TEST_P(VeriFiTrainingValue, IsComparedAsANumber)
{
    WriteFile(fake + "property_TrainingModeActive", GetParam().value);
    // Preset to the opposite of the expected value, so a reader that left the flag alone would
    // fail every row.
    bool active = !GetParam().active;
    auto training = Run([&](TPOSSEFoxRequest& r) { driver.BuildGetTrainingModeRequest(*instance, r); });
    EXPECT_FALSE(driver.ReadGetTrainingModeResponse(*training, active).failed);
    EXPECT_EQ(active, GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(EFox, VeriFiTrainingValue, testing::ValuesIn(TrainingValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
