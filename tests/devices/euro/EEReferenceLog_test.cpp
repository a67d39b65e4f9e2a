// The communication log of one EE talk, byte for byte: a read sequence, a
// write sequence whose data block is refused, and a command that never went
// out, stamped by a fixed clock.
#include "common/ReferenceLog.h"
#include "devices/euro/ee/EECommands.h"
#include "devices/euro/ee/EECommunicator.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "platform/XmlDom.h"
#include "sim/EERegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 7;

TEST(EEReferenceLog, ReadThenRefusedWriteIsLoggedExactlyAsBefore)
{
    QTemporaryDir dir;
    sim::TEERegisterSim reg;
    reg.LinkAsPort(dir.path().toStdString(), Port);
    reg.SetIdentity('M', 1);
    reg.SetDataAck(0x41, 70);
    platform::ScopedFixedClock clock({2026, 3, 5, 10, 20, 30, 40});

    TEETalk talk;
    talk.SetName("POSSOpenDrawer");
    talk.Add(std::make_unique<TEEReadCommandTalk>(6, 1, std::make_unique<TEEReadFiscalSaleDataCommand>()));
    talk.Add(std::make_unique<TEEWriteCommandTalk>(6, 1, std::make_unique<TEEOtvorenieZasuvkyCommand>()));
    talk.Add(std::make_unique<TEEReadCommandTalk>(6, 1, std::make_unique<TEEReadFiscalSaleDataCommand>()));

    TEECommunicator communicator(Port, 7, 2000);
    EXPECT_THROW(communicator.Execute(talk), TEEException);
    platform::SetSerialPortLinkFolder({});

    const std::string file = dir.path().toStdString() + "/talk.xml";
    ASSERT_TRUE(talk.SaveToFile(file));
    EXPECT_TRUE(testfiles::SameAsReferenceLog(file, std::string(LUMO_TEST_DATA_DIR) + "/ee-drawer.log.xml"));
}

}  // namespace
