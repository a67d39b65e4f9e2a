// The communication logs of a sale on the serial line, byte for byte, for
// both printers: the talk the driver builds for an item with Slovak letters
// (in the printer's windows-1250) and a cash tender, run by the hardware instance against the simulated
// printer, stamped by a fixed clock. The document-state queries around the
// document are answered, the commands between them get no answer.
#include "common/ReferenceLog.h"
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "framework/LumoCfg.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"
#include "common/ConfiguredWaits.h"
#include "sim/FT4000PrinterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using sim::TFT4000PrinterSim;

namespace {

constexpr int Port = 6;

class SaleLog : public testing::Test {
protected:
    SaleLog() { printer.LinkAsPort(Tmp() + "/ports", Port); }
    std::string Tmp() const { return dir.path().toStdString(); }

    template <class Instance>
    Instance& AddInstance()
    {
        auto* instance = static_cast<Instance*>(cfg.hwInstances().Add(std::make_unique<Instance>(&cfg)));
        instance->SetDefaults();
        instance->SetId("PRN");
        instance->commMode = FT4000CommMode::comPort;
        instance->comPort = Port;
        instance->comPortRsWait = instancetest::UnhurriedAnswerWaitMs;
        return *instance;
    }
    static std::unique_ptr<TPOSOSale> Sale()
    {
        auto sale = std::make_unique<TPOSOSale>();
        auto item = std::make_unique<TPOSOSaleItem>();
        // As the convertor hands item texts on: in the printer's code page.
        item->description.mainLine = platform::Utf8ToCp1250("Čučoriedky ľadové");
        item->price = Currency::fromRaw(24000);
        item->unitPrice = Currency::fromRaw(12000);
        item->quantity = Currency::fromInt(2);
        item->unitName = "ks";
        item->vatLevel = 1;
        sale->items.Add(std::move(item));
        auto payment = std::make_unique<TPOSOSalePayment>();
        payment->amount = Currency::fromRaw(24000);
        sale->payments.Add(std::move(payment));
        return sale;
    }
    // Runs the request's talk on the instance and compares its log with the reference.
    template <class Request, class Driver, class Instance>
    testing::AssertionResult RunAndCompare(Driver& driver, Instance& instance, const std::string& reference)
    {
        Request request(Tmp());
        request.SetCommMode(FT4000CommMode::comPort);
        driver.BuildFor(request, *Sale(), nullptr, &instance);
        auto response = instance.Execute(request, true);
        if (!response)
            return testing::AssertionFailure() << "no device response";
        const std::string file = Tmp() + "/talk.xml";
        if (!request.Talk->SaveToFile(file))
            return testing::AssertionFailure() << "the log was not written";
        return testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/" + reference);
    }

    QTemporaryDir dir;
    TLumoCfg cfg{TVersionCtrl("3.0.0.0"), Tmp() + "/in", Tmp() + "/out", Tmp(), Tmp() + "/archive"};
    TFT4000PrinterSim printer;
    platform::ScopedFixedClock clock{{2026, 3, 5, 10, 20, 30, 40}};
};

TEST_F(SaleLog, FM4000SaleIsLoggedExactlyAsBefore)
{
    TLumoFM4000SupportedHw driver(&cfg);
    auto& instance = AddInstance<TLumoFM4000HwInstance>();
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "41", "10"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand, {TFT4000PrinterSim::InfoFileAnswer(23, {"FT1", "42", "10"})});
    EXPECT_TRUE((RunAndCompare<TPOSSFM4000Request>(driver, instance, "fm4000-sale.log.xml")));
}

TEST_F(SaleLog, EFT4000SaleIsLoggedExactlyAsBefore)
{
    TLumoeFT4000SupportedHw driver(&cfg);
    auto& instance = AddInstance<TLumoeFT4000HwInstance>();
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand,
                       {TFT4000PrinterSim::InfoFileAnswer(17, {"0", "O-1", "OKP-1", "ABCDEF00009"})});
    printer.QueueReply(TFT4000PrinterSim::InfoFileCommand,
                       {TFT4000PrinterSim::InfoFileAnswer(17, {"0", "O-E5F6", "OKP-2", "ABCDEF00010"})});
    EXPECT_TRUE((RunAndCompare<TPOSSeFT4000Request>(driver, instance, "eft4000-sale.log.xml")));
}

}  // namespace
