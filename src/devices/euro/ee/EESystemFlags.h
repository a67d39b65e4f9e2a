#pragma once
// The register's system flags: decimal places of prices, taxes and
// quantities, the rounding rule, printing of the tax data and the register
// number. Layout B (40 bytes) serves the models 0 to 3, layout A (34 bytes)
// the models 4 to 9; each layout has a read (0x81) and a write (0x01) command.
#include "devices/euro/ee/EECommand.h"

class TEESystemFlagsCommand : public TEECommand {
public:
    int GetDataLength() const override { return layoutA_ ? 34 : 40; }
    std::string GetData() const override;
    TEEModel eeModel() const { return eeModel_; }
    bool IsLayoutA() const { return layoutA_; }

    // Shared by both layouts.
    std::uint8_t desMiestaZobrazovanieCenyADane = 0;
    std::uint8_t desMiestaZaokruhlovanieCeny = 0;
    TEERoundingType sposobZaokruhlovania = 0;
    std::uint8_t desMiestaZaokruhlovanieDane = 0;
    std::uint8_t desMiestaZaokruhlovanieCenaNakupu = 0;
    std::uint8_t dummyByte1Bit6to7 = 0;
    std::uint8_t desMiestMnozstva = 0;
    std::uint8_t dummyByte2Bit2to7 = 0;
    bool tlacDanovychUdajov = false;
    std::string dummyByte4to5;
    std::uint8_t cisloPokladnice = 0;
    std::string UnparsedRemains;
    // Layout A only.
    std::uint8_t dummyByte3Bit0to1 = 0;
    bool dummyByte3Bit3 = false;
    std::uint8_t byte3Bit4to5 = 0;
    std::uint8_t dummyByte3Bit6to7 = 0;
    // Layout B only.
    std::uint8_t dummyByte3Bit0to2 = 0;
    bool dummyByte3Bit4 = false;
    std::uint8_t desMiestZobrazovanieJednCeny = 0;
    bool dummyByte3Bit7 = false;

    void SetTlacDanovychUdajov(bool value) { tlacDanovychUdajov = value; }
    // Decimal places of shown unit prices: their own field in layout B, the
    // shown prices' field in layout A.
    std::uint8_t UnitPriceDecimals() const
    {
        return layoutA_ ? desMiestaZobrazovanieCenyADane : desMiestZobrazovanieJednCeny;
    }

protected:
    // Fails with 65225 when the model belongs to the other layout.
    TEESystemFlagsCommand(TEEModel model, bool layoutA);
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    int RemainsLength() const { return layoutA_ ? 27 : 33; }

    TEEModel eeModel_;
    bool layoutA_;
};

class TEESystemFlagsAltACommand : public TEESystemFlagsCommand {
protected:
    explicit TEESystemFlagsAltACommand(TEEModel model) : TEESystemFlagsCommand(model, true) {}
};

class TEESystemFlagsAltBCommand : public TEESystemFlagsCommand {
protected:
    explicit TEESystemFlagsAltBCommand(TEEModel model) : TEESystemFlagsCommand(model, false) {}
};

class TEEReadSystemFlagsAltACommand : public TEESystemFlagsAltACommand {
public:
    explicit TEEReadSystemFlagsAltACommand(TEEModel model) : TEESystemFlagsAltACommand(model) {}
    TEECommandKind GetCommandKind() const override { return EECmd::SystemFlagsRead; }
};

class TEEWriteSystemFlagsAltACommand : public TEESystemFlagsAltACommand {
public:
    explicit TEEWriteSystemFlagsAltACommand(TEEModel model) : TEESystemFlagsAltACommand(model) {}
    TEECommandKind GetCommandKind() const override { return EECmd::SystemFlagsWrite; }
};

class TEEReadSystemFlagsAltBCommand : public TEESystemFlagsAltBCommand {
public:
    explicit TEEReadSystemFlagsAltBCommand(TEEModel model) : TEESystemFlagsAltBCommand(model) {}
    TEECommandKind GetCommandKind() const override { return EECmd::SystemFlagsRead; }
};

class TEEWriteSystemFlagsAltBCommand : public TEESystemFlagsAltBCommand {
public:
    explicit TEEWriteSystemFlagsAltBCommand(TEEModel model) : TEESystemFlagsAltBCommand(model) {}
    TEECommandKind GetCommandKind() const override { return EECmd::SystemFlagsWrite; }
};
