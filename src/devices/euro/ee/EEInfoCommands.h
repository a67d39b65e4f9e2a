/*
 * Both classes are holders of public fields that can be filled by hand before GetData or from
 * received bytes through ReadData. Each one names its command kind and a fixed data length, which
 * its layout has to fill exactly.
 */
#pragma once
// What the register tells about itself: its identification parameters
// (command 0xFF) and the numbers of its last Z closing and last fiscal
// receipt (command 0x9B). Texts are kept byte for byte as received.
#include "devices/euro/ee/EECommand.h"

class TEEReadIdentificationDataCommand : public TEECommand {
public:
    TEECommandKind GetCommandKind() const override { return EECmd::ReadIdentificationData; }
    // The last field starts at offset 64 and takes 20 bytes, so a field added or widened changes
    // this number too.
    int GetDataLength() const override { return 84; }
    std::string GetData() const override;

    // The five texts take 3, 10, 3, 4 and 12 bytes on the wire; after reading they still carry
    // their padding.
    std::string kodKrajiny;
    std::string nazovPokladnice;
    std::string typTlaciarne;
    std::string typDispleja;
    std::string fisNefisVerzia;
    std::uint16_t verziaFirmware = 0;
    std::uint16_t verziaKomProtokolu = 0;
    std::uint16_t pocetPokladnikov = 0;
    std::uint16_t pocetPLU = 0;
    std::uint16_t pocetDPT = 0;
    std::uint16_t pocetDanHladin = 0;
    std::uint16_t dlzkaNazvuTovarovejPolozky = 0;
    std::uint16_t dlzkaNazvuTovarovejSkupiny = 0;
    std::uint16_t dlzkaCiarovehoKodu = 0;
    std::uint16_t podporaEZurnalu = 0;
    std::int32_t celkovaVelkostEZurnalu = 0;
    std::int32_t volnaVelkostEZurnalu = 0;
    std::uint16_t verziaFirmwareSerFisModulu = 0;
    std::uint16_t obsahujeIDPreTypPokladnice = 0;
    // The 20 bytes that close the block, kept so that it can be written back unchanged.
    std::string dummy;

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;
};

class TEEReadFiscalSaleDataCommand : public TEECommand {
public:
    TEECommandKind GetCommandKind() const override { return EECmd::ReadFiscalSaleData; }
    int GetDataLength() const override { return 32; }
    std::string GetData() const override;

    std::uint16_t cisloPoslednejZUzavierky = 0;
    std::uint16_t cisloPoslednejFiskalnejUctenky = 0;
    // The 28 bytes after the two numbers, kept as received.
    std::string dummy;

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;
};
