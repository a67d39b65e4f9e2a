// The communication log of one FT4000 talk, byte for byte: the status asked
// and answered, a document begun and ended without answers, with a Slovak
// tender text, and a drawer command that never went out after the status
// query of a second round stayed silent, stamped by a fixed clock.
#include "common/ReferenceLog.h"
#include "devices/fm4000/FT4000Commands.h"
#include "devices/fm4000/FT4000Communicator.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"
#include "sim/FT4000PrinterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 7;

TEST(FT4000ReferenceLog, DocumentWithASilentStatusIsLoggedExactlyAsBefore)
{
    QTemporaryDir dir;
    sim::TFT4000PrinterSim printer;
    printer.LinkAsPort(dir.filePath("ports").toStdString(), Port);
    printer.QueueReply(sim::TFT4000PrinterSim::StatusCommand, {sim::TFT4000PrinterSim::FT4000Status(12345678)});
    printer.QueueReply(sim::TFT4000PrinterSim::StatusCommand, {"", 0, 0, 0, true});
    platform::ScopedFixedClock clock({2026, 3, 5, 10, 20, 30, 40});

    TFT4000Talk talk;
    talk.SetName("POSSSale");
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000StavovaInfoICommand>()));
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000ZaciatokPokladnicnehoDokladuCommand>()));
    auto tender = std::make_unique<TFT4000UhradaPlatidlomCommand>();
    tender->Request().PaymentCode = "1";
    tender->Request().Suma = Currency::fromRaw(125000);
    tender->Request().PostText = platform::Utf8ToCp1250("Hotovosť ž ô ľ");
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::move(tender)));
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000KoniecPokladnicnehoDokladuCommand>()));
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000StavovaInfoICommand>()));
    talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<TFT4000OtvoreniePenaznejZasuvkyCommand>()));

    TFT4000Communicator communicator(Port, 7, 800);
    EXPECT_THROW(communicator.Execute(talk), TFT4000Exception);

    const std::string file = dir.filePath("talk.xml").toStdString();
    ASSERT_TRUE(talk.SaveToFile(file));
    EXPECT_TRUE(testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/ft4000-sale.log.xml"));
}

}  // namespace
