/*
 * Converts two replies of the register, its identification data and its last closing and receipt
 * numbers, between byte blocks and typed fields. ReadData takes each field from a fixed place,
 * GetData lays the same fields out again in the same order, and WriteProperties lists them as XML
 * properties. The two directions share no layout table, so a changed width or order has to be made
 * in both.
 */
#include "devices/euro/ee/EEInfoCommands.h"

#include "library/GlStrProc.h"

namespace {

// Cuts first and pads after, so long and short texts both come out exactly width characters: "SK"
// at width 3 becomes "SK" and one blank.
std::string Fixed(const std::string& text, int width)
{
    return PadRightChr(StrLeft(text, width), ' ', width);
}

// Position counts from 1, unlike the substr calls for the texts: 33 reads the bytes at offsets 32
// and 33. It must be at least 1, since 0 would wrap the unsigned subtraction.
std::uint16_t U16At(const std::string& bytes, std::size_t position)
{
    return TEEUtils::DecodeU16(bytes.substr(position - 1, 2));
}

// Counts from 1 as well; position 53 covers offsets 52 to 55, so the next field starts at 57.
std::int32_t U32At(const std::string& bytes, std::size_t position)
{
    return TEEUtils::DecodeU32(bytes.substr(position - 1, 4));
}

}  // namespace

// The parts add up to 84 bytes: 32 of text, ten 16-bit numbers, two 32-bit sizes, two more 16-bit
// numbers and 20 of dummy.
std::string TEEReadIdentificationDataCommand::GetData() const
{
    std::string out = Fixed(kodKrajiny, 3) + Fixed(nazovPokladnice, 10) + Fixed(typTlaciarne, 3) +
                      Fixed(typDispleja, 4) + Fixed(fisNefisVerzia, 12);
    // The order of this list is the order on the wire; ReadData expects these ten values at
    // positions 33 to 51, two apart.
    for (std::uint16_t value : {verziaFirmware, verziaKomProtokolu, pocetPokladnikov, pocetPLU, pocetDPT, pocetDanHladin,
                                dlzkaNazvuTovarovejPolozky, dlzkaNazvuTovarovejSkupiny, dlzkaCiarovehoKodu,
                                podporaEZurnalu})
        out += TEEUtils::EncodeU16(value);
    out += TEEUtils::EncodeU32(celkovaVelkostEZurnalu);
    out += TEEUtils::EncodeU32(volnaVelkostEZurnalu);
    out += TEEUtils::EncodeU16(verziaFirmwareSerFisModulu);
    out += TEEUtils::EncodeU16(obsahujeIDPreTypPokladnice);
    // Filled with NULs in front, not with blanks behind as the texts above; a dummy of 20 bytes
    // passes unchanged.
    out += PadLeftChr(StrLeft(dummy, 20), '\0', 20);
    return out;
}

// Expects the full block, as no length is checked here. Padding stays in the texts, so GetData can
// rebuild them as they came.
void TEEReadIdentificationDataCommand::ReadData(const std::string& bytes)
{
    kodKrajiny = bytes.substr(0, 3);
    nazovPokladnice = bytes.substr(3, 10);
    typTlaciarne = bytes.substr(13, 3);
    typDispleja = bytes.substr(16, 4);
    fisNefisVerzia = bytes.substr(20, 12);
    verziaFirmware = U16At(bytes, 33);
    verziaKomProtokolu = U16At(bytes, 35);
    pocetPokladnikov = U16At(bytes, 37);
    pocetPLU = U16At(bytes, 39);
    pocetDPT = U16At(bytes, 41);
    pocetDanHladin = U16At(bytes, 43);
    dlzkaNazvuTovarovejPolozky = U16At(bytes, 45);
    dlzkaNazvuTovarovejSkupiny = U16At(bytes, 47);
    dlzkaCiarovehoKodu = U16At(bytes, 49);
    podporaEZurnalu = U16At(bytes, 51);
    celkovaVelkostEZurnalu = U32At(bytes, 53);
    volnaVelkostEZurnalu = U32At(bytes, 57);
    verziaFirmwareSerFisModulu = U16At(bytes, 61);
    obsahujeIDPreTypPokladnice = U16At(bytes, 63);
    dummy = bytes.substr(64, 20);
}

void TEEReadIdentificationDataCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "kodKrajiny", TEEUtils::LogText(kodKrajiny));
    AddProperty(element, "nazovPokladnice", TEEUtils::LogText(nazovPokladnice));
    AddProperty(element, "typTlaciarne", TEEUtils::LogText(typTlaciarne));
    AddProperty(element, "typDispleja", TEEUtils::LogText(typDispleja));
    AddProperty(element, "fisNefisVerzia", TEEUtils::LogText(fisNefisVerzia));
    AddProperty(element, "verziaFirmware", verziaFirmware);
    AddProperty(element, "verziaKomProtokolu", verziaKomProtokolu);
    AddProperty(element, "pocetPokladnikov", pocetPokladnikov);
    AddProperty(element, "pocetPLU", pocetPLU);
    AddProperty(element, "pocetDPT", pocetDPT);
    AddProperty(element, "pocetDanHladin", pocetDanHladin);
    AddProperty(element, "dlzkaNazvuTovarovejPolozky", dlzkaNazvuTovarovejPolozky);
    AddProperty(element, "dlzkaNazvuTovarovejSkupiny", dlzkaNazvuTovarovejSkupiny);
    AddProperty(element, "dlzkaCiarovehoKodu", dlzkaCiarovehoKodu);
    AddProperty(element, "podporaEZurnalu", podporaEZurnalu);
    AddProperty(element, "celkovaVelkostEZurnalu", celkovaVelkostEZurnalu);
    AddProperty(element, "volnaVelkostEZurnalu", volnaVelkostEZurnalu);
    AddProperty(element, "verziaFirmwareSerFisModulu", verziaFirmwareSerFisModulu);
    AddProperty(element, "obsahujeIDPreTypPokladnice", obsahujeIDPreTypPokladnice);
    AddProperty(element, "dummy", TEEUtils::LogText(dummy));
}

std::string TEEReadFiscalSaleDataCommand::GetData() const
{
    // A dummy that is too long keeps its last 28 characters, a short one gets blanks behind; with
    // the two numbers that makes 32 bytes.
    return TEEUtils::EncodeU16(cisloPoslednejZUzavierky) + TEEUtils::EncodeU16(cisloPoslednejFiskalnejUctenky) +
           PadRightChr(StrRight(dummy, 28), ' ', 28);
}

void TEEReadFiscalSaleDataCommand::ReadData(const std::string& bytes)
{
    cisloPoslednejZUzavierky = U16At(bytes, 1);
    cisloPoslednejFiskalnejUctenky = U16At(bytes, 3);
    dummy = bytes.substr(4, 28);
}

void TEEReadFiscalSaleDataCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "cisloPoslednejZUzavierky", cisloPoslednejZUzavierky);
    AddProperty(element, "cisloPoslednejFiskalnejUctenky", cisloPoslednejFiskalnejUctenky);
    AddProperty(element, "dummy", TEEUtils::LogText(dummy));
}
