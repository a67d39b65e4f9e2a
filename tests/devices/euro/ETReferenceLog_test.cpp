// The communication log of one ET talk, byte for byte: CONNECT, an item with
// a Slovak name, a refused item (the talk goes on), the fiscal numbers and
// DISCONNECT, stamped by a fixed clock.
#include "common/ReferenceLog.h"
#include "devices/euro/et/ETCommunicator.h"
#include "devices/euro/et/ETTalks.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "platform/XmlDom.h"
#include "sim/ETRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 9;

TEST(ETReferenceLog, ReceiptWithARefusedItemIsLoggedExactlyAsBefore)
{
    QTemporaryDir dir;
    sim::TETRegisterSim reg;
    reg.LinkAsPort(dir.path().toStdString(), Port);
    reg.QueueReturnCode("RETURNITEM", -2147221481);
    platform::ScopedFixedClock clock({2026, 3, 5, 10, 20, 30, 40});

    TETTalk talk;
    talk.SetName("POSSSale");
    auto& sale = talk.AddCommand<TETSaleItemCommand>();
    sale.Request().description = platform::Utf8ToCp1250("Čučoriedky ľadové ž ř ů €");
    sale.Request().unitPrice = 125000;
    sale.Request().quantity = 20000;
    sale.Request().vatID = 1;
    sale.Request().unitName = "ks";
    auto& back = talk.AddCommand<TETReturnItemCommand>();
    back.Request().description = platform::Utf8ToCp1250("Pečivo ôsme");
    back.Request().unitPrice = 3500;
    back.Request().quantity = 10000;
    talk.AddCommand<TETGetFiscalInfoCommand>();

    TETCommunicator communicator(Port, 7, 2000);
    communicator.Execute(talk);
    platform::SetSerialPortLinkFolder({});

    const std::string file = dir.path().toStdString() + "/talk.xml";
    ASSERT_TRUE(talk.SaveToFile(file));
    EXPECT_TRUE(testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/et-sale.log.xml"));
}

}  // namespace
