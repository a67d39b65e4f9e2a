// The communication log of one EkET talk as the register's service reads it,
// byte for byte: a receipt with a Slovak item name, a refused item, the
// commands that never went out, the trailing state query and DISCONNECT,
// stamped by a fixed clock.
#include "common/ReferenceLog.h"
#include "devices/euroek/eket/EkETCommands.h"
#include "devices/euroek/eket/EkETCommunicator.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"
#include "sim/EkETRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 7;

TEST(EkETReferenceLog, ReceiptWithARefusedItemIsLoggedExactlyAsBefore)
{
    QTemporaryDir dir;
    sim::TEkETRegisterSim reg;
    reg.LinkAsPort(dir.path().toStdString() + "/ports", Port);
    reg.SetFiscalInfo({"R", "15", "O-15"});
    reg.QueueReply("SALEITEM", sim::TEkETReply::Code(0));
    reg.QueueReply("SALEITEM", sim::TEkETReply::Code(-2147221481LL));
    platform::ScopedFixedClock clock({2026, 3, 5, 10, 20, 30, 40});

    TEkETTalk talk(false, true);
    talk.SetName("POSSSale");
    talk.AddCommand(std::make_unique<TEkETBeginReceiptCommand>());
    auto& first = talk.AddCommand(std::make_unique<TEkETSaleItemCommand>());
    first.Request().SetDescription(platform::Utf8ToCp1250("Čučoriedky ľadové, ôsmy kôš ž ř ů"));
    first.Request().SetUnitPrice(Currency::fromRaw(125000));
    first.Request().SetQuantity(Currency::fromInt(2));
    auto& second = talk.AddCommand(std::make_unique<TEkETSaleItemCommand>());
    second.Request().SetDescription(platform::Utf8ToCp1250("Pečivo €"));
    second.Request().SetUnitPrice(Currency::fromRaw(3500));
    second.Request().SetQuantity(Currency::fromInt(1));
    talk.AddCommand(std::make_unique<TEkETPaymentAlt2Command>());

    TEkETCommunicator communicator("COM" + std::to_string(Port), 7, 2000);
    EXPECT_THROW(communicator.Execute(talk), TEkETException);

    const std::string file = dir.path().toStdString() + "/talk.xml";
    ASSERT_TRUE(talk.SaveToFile(file));
    EXPECT_TRUE(testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/eket-sale.log.xml"));
}

}  // namespace
