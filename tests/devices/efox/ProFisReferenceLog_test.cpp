// The communication log of one ProFis talk, byte for byte: a receipt with
// Slovak texts, a refused command, the commands that never went out and
// DISCONNECT after the failure, stamped by a fixed clock.
#include "common/ReferenceLog.h"
#include "devices/efox/profis/PfCommands.h"
#include "devices/efox/profis/PfCommunicator.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "platform/XmlDom.h"
#include "sim/EFoxProFisSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 7;

// The talk goes through a real communicator and the simulated printer, so the file shows the
// states that an exchange leaves behind. The reference comparison covers the whole file: any
// change in attribute order, escaping or encoding breaks it.
TEST(ProFisReferenceLog, ReceiptWithARefusedCommandIsLoggedExactlyAsBefore)
{
    QTemporaryDir dir;
    sim::TEFoxProFisSim printer;
    printer.LinkAsPort(dir.path().toStdString(), Port);
    // Has to be queued before Execute. The refusal hits the fourth of five commands, so three are
    // answered normally and eFR stays unsent.
    printer.QueueReply("pRT", sim::TProFisReply::Code(203));
    // Without a standing clock the request and answer stamps would differ on every run.
    platform::ScopedFixedClock clock({2026, 3, 5, 10, 20, 30, 40});

    TPfTalk talk;
    talk.SetName("POSSSale");
    talk.Add(MakePfCommand<TPfBeginFiscalReceiptCommand>([](auto& f) { f.FiscalReceiptType = 1; }));
    talk.Add(MakePfCommand<TPfPrintRecItemCommand>([](auto& f) {
        // Fields take bytes in the printer's code page, so UTF-8 literals are converted before
        // they are assigned.
        f.Description = platform::Utf8ToCp1250("Čučoriedky ľadové ž ř ů");
        f.Price = Currency::fromInt(25);
        f.Quantity = Currency::fromInt(2);
        f.VatID = 1;
        // Raw 125000 is 12.5, which fits the price of 25 for a quantity of 2.
        f.UnitPrice = Currency::fromRaw(125000);
        f.UnitName = "ks";
    }));
    talk.Add(MakePfCommand<TPfPrintRecMessageCommand>([](auto& f) { f.Message = platform::Utf8ToCp1250("Ďakujeme €"); }));
    talk.Add(MakePfCommand<TPfPrintRecTotalCommand>([](auto& f) { f.Total = Currency::fromInt(25); }));
    talk.Add(MakePfCommand<TPfEndFiscalReceiptCommand>([](auto&) {}));

    TPfCommunicator communicator(Port, 7, 2000);
    EXPECT_THROW(communicator.Execute(talk), TPfException);
    // The link folder is a setting of the whole process and would otherwise still point into the
    // temporary folder after that is deleted.
    platform::SetSerialPortLinkFolder({});

    const std::string file = dir.path().toStdString() + "/talk.xml";
    talk.SaveToFile(file);
    EXPECT_TRUE(testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/profis-sale.log.xml"));
}

}  // namespace
