/*
 * Converts the register's system flags block between packed bytes and separate fields, and logs
 * them. The first four bytes hold several small numbers and flags each, which ReadData splits with
 * Bits and GetData joins with Place using the same positions. Byte 3 has two arrangements, chosen
 * by layoutA_, which the constructor ties to the model. Bits without a known use and the tail of
 * the block are kept in fields too, so that writing settings back does not lose them.
 */
#include "devices/euro/ee/EESystemFlags.h"

#include "library/GlStrProc.h"

namespace {

// Takes count bits starting at bit first, counted from the lowest. For 0x9A, Bits(0, 3) of that
// byte gives 2, Bits(3, 3) gives 3 and Bits(6, 2) gives 2.
std::uint8_t Bits(std::uint8_t byte, int first, int count)
{
    return static_cast<std::uint8_t>((byte >> first) & ((1u << count) - 1));
}

// Reverse of Bits: 2, 3 and 2 placed at 0, 3 and 6 give 2 + 24 + 128 = 0x9A. The mask keeps an
// oversized value out of the neighbouring fields, at the price of its high bits: 9 in three bits
// becomes 1.
std::uint8_t Place(std::uint8_t value, int first, int count)
{
    return static_cast<std::uint8_t>((value & ((1u << count) - 1)) << first);
}

}  // namespace

// Refuses a layout that does not belong to the model, so the methods below can branch on layoutA_
// alone.
TEESystemFlagsCommand::TEESystemFlagsCommand(TEEModel model, bool layoutA) : eeModel_(model), layoutA_(layoutA)
{
    if (TEEUtils::UsesFlagsLayoutA(model) != layoutA)
        throw TEEException::Of(EEMsg::SystemFlagsCommand);
}

// Needs at least seven bytes. Any change of a position here must be repeated in GetData, or a
// block read and written back would change.
void TEESystemFlagsCommand::ReadData(const std::string& bytes)
{
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    desMiestaZobrazovanieCenyADane = Bits(b(0), 0, 3);
    desMiestaZaokruhlovanieCeny = Bits(b(0), 3, 3);
    TEEUtils::FindRoundingType(Bits(b(0), 6, 2), sposobZaokruhlovania);
    desMiestaZaokruhlovanieDane = Bits(b(1), 0, 3);
    desMiestaZaokruhlovanieCenaNakupu = Bits(b(1), 3, 3);
    dummyByte1Bit6to7 = Bits(b(1), 6, 2);
    desMiestMnozstva = Bits(b(2), 0, 2);
    dummyByte2Bit2to7 = Bits(b(2), 2, 6);
    // The same byte means different things by layout: 0x08 sets dummyByte3Bit3 in layout A but
    // tlacDanovychUdajov in the other. Only the fields of the active layout are assigned; the
    // others keep their values.
    if (layoutA_) {
        dummyByte3Bit0to1 = Bits(b(3), 0, 2);
        tlacDanovychUdajov = Bits(b(3), 2, 1) != 0;
        dummyByte3Bit3 = Bits(b(3), 3, 1) != 0;
        byte3Bit4to5 = Bits(b(3), 4, 2);
        dummyByte3Bit6to7 = Bits(b(3), 6, 2);
    } else {
        dummyByte3Bit0to2 = Bits(b(3), 0, 3);
        tlacDanovychUdajov = Bits(b(3), 3, 1) != 0;
        dummyByte3Bit4 = Bits(b(3), 4, 1) != 0;
        desMiestZobrazovanieJednCeny = Bits(b(3), 5, 2);
        dummyByte3Bit7 = Bits(b(3), 7, 1) != 0;
    }
    dummyByte4to5 = bytes.substr(4, 2);
    cisloPokladnice = b(6);
    // Whatever follows byte 6 is kept as it came; a block of exactly seven bytes leaves this
    // empty.
    UnparsedRemains = bytes.substr(7);
}

std::string TEESystemFlagsCommand::GetData() const
{
    // The parts cover separate bits, so joining them with OR cannot mix them.
    const std::uint8_t byte0 = Place(desMiestaZobrazovanieCenyADane, 0, 3) | Place(desMiestaZaokruhlovanieCeny, 3, 3) |
                               Place(TEEUtils::GetRoundingTypeByte(sposobZaokruhlovania), 6, 2);
    const std::uint8_t byte1 = Place(desMiestaZaokruhlovanieDane, 0, 3) |
                               Place(desMiestaZaokruhlovanieCenaNakupu, 3, 3) | Place(dummyByte1Bit6to7, 6, 2);
    const std::uint8_t byte2 = Place(desMiestMnozstva, 0, 2) | Place(dummyByte2Bit2to7, 2, 6);
    std::uint8_t byte3 = 0;
    if (layoutA_)
        byte3 = Place(dummyByte3Bit0to1, 0, 2) | Place(tlacDanovychUdajov, 2, 1) | Place(dummyByte3Bit3, 3, 1) |
                Place(byte3Bit4to5, 4, 2) | Place(dummyByte3Bit6to7, 6, 2);
    else
        byte3 = Place(dummyByte3Bit0to2, 0, 3) | Place(tlacDanovychUdajov, 3, 1) | Place(dummyByte3Bit4, 4, 1) |
                Place(desMiestZobrazovanieJednCeny, 5, 2) | Place(dummyByte3Bit7, 7, 1);
    // Both text parts are cut and padded to a fixed width, which keeps cisloPokladnice at byte 6
    // and the whole block at 7 + RemainsLength() bytes even when the fields were never filled.
    return TEEUtils::ByteToChar(byte0) + TEEUtils::ByteToChar(byte1) + TEEUtils::ByteToChar(byte2) +
           TEEUtils::ByteToChar(byte3) + PadLeftChr(StrLeft(dummyByte4to5, 2), ' ', 2) +
           TEEUtils::ByteToChar(cisloPokladnice) +
           PadLeftChr(StrLeft(UnparsedRemains, RemainsLength()), '\0', RemainsLength());
}

void TEESystemFlagsCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "desMiestaZobrazovanieCenyADane", desMiestaZobrazovanieCenyADane);
    AddProperty(element, "desMiestaZaokruhlovanieCeny", desMiestaZaokruhlovanieCeny);
    AddProperty(element, "sposobZaokruhlovania", TEEUtils::GetRoundingTypeName(sposobZaokruhlovania));
    AddProperty(element, "desMiestaZaokruhlovanieDane", desMiestaZaokruhlovanieDane);
    AddProperty(element, "desMiestaZaokruhlovanieCenaNakupu", desMiestaZaokruhlovanieCenaNakupu);
    AddProperty(element, "dummyByte1Bit6to7", dummyByte1Bit6to7);
    AddProperty(element, "desMiestMnozstva", desMiestMnozstva);
    AddProperty(element, "dummyByte2Bit2to7", dummyByte2Bit2to7);
    // Follows the same branch as ReadData, so the log shows no leftover values from the inactive
    // layout.
    if (layoutA_) {
        AddProperty(element, "dummyByte3Bit0to1", dummyByte3Bit0to1);
        AddProperty(element, "tlacDanovychUdajov", tlacDanovychUdajov ? 1 : 0);
        AddProperty(element, "dummyByte3Bit3", dummyByte3Bit3 ? 1 : 0);
        AddProperty(element, "dummyByte3Bit6to7", dummyByte3Bit6to7);
    } else {
        AddProperty(element, "dummyByte3Bit0to2", dummyByte3Bit0to2);
        AddProperty(element, "tlacDanovychUdajov", tlacDanovychUdajov ? 1 : 0);
        AddProperty(element, "dummyByte3Bit4", dummyByte3Bit4 ? 1 : 0);
        AddProperty(element, "desMiestZobrazovanieJednCeny", desMiestZobrazovanieJednCeny);
        AddProperty(element, "dummyByte3Bit7", dummyByte3Bit7 ? 1 : 0);
    }
    // Raw bytes may be unprintable, so they pass through LogText before entering the XML.
    AddProperty(element, "dummyByte4to5", TEEUtils::LogText(dummyByte4to5));
    AddProperty(element, "cisloPokladnice", cisloPokladnice);
    AddProperty(element, "UnparsedRemains", TEEUtils::LogText(UnparsedRemains));
}
