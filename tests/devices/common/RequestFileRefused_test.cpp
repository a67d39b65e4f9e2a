// A vendor request file that the temporary folder does not take: the
// request is a failure with its cause (the file and the system's reason,
// which the engine answers -1000), never an empty request that the engine
// would answer as an operation the printer does not know, and no file is
// left for the vendor's program. The same for every family that talks
// through files, for a document and for the status request.
#include "devices/eft4000/LumoeFT4000Family.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000Family.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "devices/fpt88/LumoFPT88Family.h"
#include "devices/fpt88/LumoFPT88HwInstance.h"
#include "devices/fpt88/LumoFPT88SupportedHw.h"
#include "devices/pegasfm06/LumoPegasFM06Family.h"
#include "devices/pegasfm06/LumoPegasFM06HwInstance.h"
#include "devices/pegasfm06/LumoPegasFM06SupportedHw.h"
#include "deviceedge/FileExchange.h"
#include "framework/LumoFactories.h"
#include "framework/POSORequest.h"
#include "posa/POSARequest.h"
#include "common/FullDisk.h"
#include "common/LumoProgramCfg.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Runs one scenario against four printer drivers that exchange requests as files. Each TFamily
// bundles what differs between them: registration, an instance pointed at a vendor folder, and the
// driver. A TRefusedCase pairs a family with an operation, a way for the disk to refuse and the
// errno expected from it. The test prepares everything while the disk still takes files, then
// makes it refuse, and only then calls BuildRequest, so that the failure comes from writing the
// request and not from the setup.
constexpr const char* InstanceId = "PRN";

// The family's driver, with its instance PRN set up to talk through files in `folder`.
struct TFamily {
    // Called once for every case, so it has to stand repetition when one process runs the whole
    // suite.
    std::function<void()> registerFamily;
    // The reference is used after the call returns, so it must name an object that outlives the
    // call, never a local one.
    std::function<TLumoHwInstance&(TLumoCfg&, const std::string& folder)> addInstance;
    // The driver is given a bare pointer to the configuration, which therefore has to live longer
    // than the driver.
    std::function<std::unique_ptr<TLumoSupportedHw>(TLumoCfg*)> driver;
};

template <class Instance>
Instance& Add(TLumoCfg& cfg)
{
    return programtest::AddInstance<Instance>(cfg, InstanceId);
}

// The lambda spells out its reference return type, because a deduced one would return the instance
// by value. File names are appended directly to `folder`, so it must end with a slash.
const TFamily FPT88{RegisterFPT88Family,
                    [](TLumoCfg& cfg, const std::string& folder) -> TLumoHwInstance& {
                        auto& instance = Add<TLumoFPT88HwInstance>(cfg);
                        instance.FPConnectorInputFileName = folder + "fpc_req.txt";
                        instance.FPConnectorOutputFileName = folder + "fpc_resp.txt";
                        return instance;
                    },
                    [](TLumoCfg* cfg) { return std::make_unique<TLumoFPT88SupportedHw>(cfg); }};
const TFamily PegasFM06{RegisterPegasFM06Family,
                        [](TLumoCfg& cfg, const std::string& folder) -> TLumoHwInstance& {
                            auto& instance = Add<TLumoPegasFM06HwInstance>(cfg);
                            instance.PegasServerInputFileDir = folder;
                            instance.PegasServerOutputFileDir = folder;
                            return instance;
                        },
                        [](TLumoCfg* cfg) { return std::make_unique<TLumoPegasFM06SupportedHw>(cfg); }};
// Serves both families whose instances share these field names. Requests and answers get the same
// folder, so one look at it covers both directions.
template <class Instance>
TLumoHwInstance& AddFileModePrinter(TLumoCfg& cfg, const std::string& folder)
{
    auto& instance = Add<Instance>(cfg);
    instance.commMode = FT4000CommMode::file;
    instance.fmCommRqDir = folder;
    instance.fmCommRsDir = folder;
    return instance;
}
const TFamily FM4000{RegisterFM4000Family, AddFileModePrinter<TLumoFM4000HwInstance>,
                     [](TLumoCfg* cfg) { return std::make_unique<TLumoFM4000SupportedHw>(cfg); }};
const TFamily EFT4000{RegisterEFT4000Family, AddFileModePrinter<TLumoeFT4000HwInstance>,
                      [](TLumoCfg* cfg) { return std::make_unique<TLumoeFT4000SupportedHw>(cfg); }};

// "Rožok s maslom" for 1.20 in cash.
std::unique_ptr<TPOSORequest> Sale()
{
    auto sale = std::make_unique<TPOSOSale>();
    auto item = std::make_unique<TPOSOSaleItem>();
    // The bytes C5 BE are ž in UTF-8. The escape ends by itself because the following "o" is no
    // hex digit.
    item->description.mainLine = "Ro\xC5\xBEok s maslom";
    // The raw value counts ten-thousandths: 12000 / 10000 = 1.20. Quantity 1 at that unit price
    // gives the same total, and the payment below matches it.
    item->price = Currency::fromRaw(12000);
    item->unitPrice = item->price;
    item->quantity = Currency::fromInt(1);
    item->vatLevel = 1;
    item->unitName = "ks";
    // The item is handed over here, so its fields have to be filled in before this line.
    sale->items.Add(std::move(item));
    auto payment = std::make_unique<TPOSOSalePayment>();
    payment->amount = Currency::fromRaw(12000);
    sale->payments.Add(std::move(payment));
    return sale;
}
std::unique_ptr<TPOSORequest> Ping()
{
    return std::make_unique<TPOSOPing>();
}

// ReadOnly already refuses to create the file. On a Full disk the file can be created and the
// write fail afterwards, which is where a partial file could stay behind.
enum class TDisk { ReadOnly, Full };

struct TRefusedCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const TFamily* family;
    // A factory and not a finished request, since the case has to be copyable and a unique_ptr is
    // not.
    std::function<std::unique_ptr<TPOSORequest>()> operation;
    TDisk disk;
    // Has to agree with `disk`: EROFS for ReadOnly, ENOSPC for Full.
    int reason;  // the errno the system gives
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TRefusedCase.
void PrintTo(const TRefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestFileRefused : public testing::TestWithParam<TRefusedCase> {};

TEST_P(RequestFileRefused, IsAFailureNamingTheFileAndTheReason)
{
    const TRefusedCase& c = GetParam();
    // Declared first and so destroyed last, after the configuration, driver and request that work
    // with its folder.
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    const std::string tmp = disk.Sub("Tmp");
    const std::string vendor = root + "vendor/";
    // The folder must exist even if nobody writes to it, because is_empty at the end throws on a
    // missing path.
    fs::create_directories(vendor);
    c.family->registerFamily();
    // Only the temporary folder lies on the refusing disk. The other folders are under `root`,
    // which stays writable.
    TLumoCfg cfg(TVersionCtrl(ProgramVersionText()), root + "In/", root + "Out/", tmp, root + "Archive/");
    programtest::AddCaller(cfg, "LEDRA", InstanceId);
    TLumoHwInstance& instance = c.family->addInstance(cfg, vendor);
    auto driver = c.family->driver(&cfg);
    TPOSARequest posa;
    posa.AuthorMessage = std::make_unique<TPOSAAuthorMessage>();
    // The same name as the caller added to the configuration above, which ties the request to
    // instance PRN.
    posa.AuthorMessage->SetAuthorId("LEDRA");
    auto request = CreatePOSSRequest(driver->GetHwType(), cfg, instance);
    // Fatal, because the request is dereferenced below.
    ASSERT_NE(request, nullptr);
    if (c.disk == TDisk::ReadOnly)
        ASSERT_TRUE(disk.MakeReadOnly());
    else
        ASSERT_TRUE(disk.Fill());

    const auto operation = c.operation();
    std::string error;
    try {
        // Reaching the next line is itself the failure, even if `error` was filled in: the refusal
        // has to arrive as an exception. That failure is not fatal, so the folders are still
        // checked afterwards. An exception of another type is not caught here and fails the test.
        driver->BuildRequest(posa, *operation, *request, error);
        ADD_FAILURE() << "the request was built; error text: \"" << error << "\"";
    } catch (const devcommon::TRequestFileError& e) {
        // For a folder ending with a slash, parent_path strips just the slash: "/a/Tmp/" and
        // "/a/Tmp/x.txt" both give "/a/Tmp".
        EXPECT_EQ(fs::path(e.FileName()).parent_path(), fs::path(tmp).parent_path()) << e.FileName();
        // The expected text is derived from the errno, so the test doesn't depend on the system's
        // wording.
        EXPECT_EQ(e.Reason(), std::generic_category().message(c.reason));
        const std::string what = e.what();
        EXPECT_NE(what.find(e.FileName()), std::string::npos) << what;
        EXPECT_NE(what.find(e.Reason()), std::string::npos) << what;
    }
    // Nothing for the vendor's program, nothing half-written left behind.
    for (const auto& entry : fs::directory_iterator(tmp))
        ADD_FAILURE() << "left behind: " << entry.path();
    // This folder could still take files, so its being empty shows that nothing was put there, not
    // that nothing could be.
    EXPECT_TRUE(fs::is_empty(vendor));
}

// Each family gets a sale and a status request on a read-only disk and a sale on a full one, 4 × 3
// = 12 cases. For EFT4000 the status request is TPOSOGetInfo instead of a ping.
INSTANTIATE_TEST_SUITE_P(
    FileFamilies, RequestFileRefused,
    testing::Values(TRefusedCase{"FPT88SaleReadOnly", &FPT88, Sale, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"FPT88PingReadOnly", &FPT88, Ping, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"FPT88SaleFullDisk", &FPT88, Sale, TDisk::Full, ENOSPC},
                    TRefusedCase{"PegasFM06SaleReadOnly", &PegasFM06, Sale, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"PegasFM06PingReadOnly", &PegasFM06, Ping, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"PegasFM06SaleFullDisk", &PegasFM06, Sale, TDisk::Full, ENOSPC},
                    TRefusedCase{"FM4000SaleReadOnly", &FM4000, Sale, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"FM4000PingReadOnly", &FM4000, Ping, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"FM4000SaleFullDisk", &FM4000, Sale, TDisk::Full, ENOSPC},
                    TRefusedCase{"EFT4000SaleReadOnly", &EFT4000, Sale, TDisk::ReadOnly, EROFS},
                    TRefusedCase{"EFT4000GetInfoReadOnly", &EFT4000,
                                 [] { return std::unique_ptr<TPOSORequest>(std::make_unique<TPOSOGetInfo>()); },
                                 TDisk::ReadOnly, EROFS},
                    TRefusedCase{"EFT4000SaleFullDisk", &EFT4000, Sale, TDisk::Full, ENOSPC}),
    [](const testing::TestParamInfo<TRefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
