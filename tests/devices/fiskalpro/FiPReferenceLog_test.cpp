// The communication log of one FiP talk, byte for byte: a receipt with
// Slovak texts, a refused close, a command that never went out, stamped by a
// fixed clock.
#include "common/ReferenceLog.h"
#include "devices/fiskalpro/fip/FiPCommandAssembler.h"
#include "devices/fiskalpro/fip/FiPCommunicator.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"
#include "sim/FiPRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 5;

TEST(FiPReferenceLog, ReceiptWithARefusedCloseIsLoggedExactlyAsBefore)
{
    QTemporaryDir dir;
    sim::TFiPRegisterSim reg;
    reg.LinkAsPort(dir.path().toStdString() + "/ports", Port);
    // One refusal is queued, for the close; the commands before it get the simulator's usual
    // answers.
    reg.QueueCode("FTCLOSE", 0x25);
    // The clock must stand still before the talk runs, because the stamps in the log are taken
    // during it.
    platform::ScopedFixedClock clock({2026, 3, 5, 10, 20, 30, 40});

    TFiPTalk talk;
    talk.SetName("POSSSale");
    TFiPCommandAssembler::AppendInfo(talk);
    TFiPCommandAssembler::AppendOpen(talk, 0);
    // The talk takes its texts in windows-1250, so the UTF-8 literals are converted first.
    TFiPCommandAssembler::AppendItem(talk, 0, "", 25.0L, platform::Utf8ToCp1250("Čučoriedky ľadové ž ř ů"),
                                     Currency::fromInt(2), Currency::fromRaw(125000), "ks", 1, 0);
    TFiPCommandAssembler::AppendText(talk, platform::Utf8ToCp1250("Ďakujeme, ôsmy kôš €"));
    // 25 is two pieces at 12.50, the raw 125000 above.
    TFiPCommandAssembler::AppendTotal(talk, Currency::fromInt(25));
    TFiPCommandAssembler::AppendClose(talk, {});
    // This command stands behind the refused close, so it is logged without having been sent.
    TFiPCommandAssembler::AppendDocInfo(talk);

    TFiPCommunicator communicator("COM" + std::to_string(Port), 13, 1500);
    // The exception is expected; the talk still holds all that happened and can be saved
    // afterwards.
    EXPECT_THROW(communicator.Execute(talk), TFiPException);

    const std::string file = dir.path().toStdString() + "/talk.srq";
    ASSERT_TRUE(talk.SaveToFile(file));
    EXPECT_TRUE(testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/fip-sale.log.xml"));
}

}  // namespace
