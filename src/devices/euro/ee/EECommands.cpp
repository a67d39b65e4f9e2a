#include "devices/euro/ee/EECommands.h"

#include "library/GlStrProc.h"

namespace {

// A device text of a fixed width: cut, padded on the right with blanks, converted.
std::string DeviceText(const std::string& text, int width)
{
    return TEEUtils::EncodeText(PadRightChr(StrLeft(text, width), ' ', width));
}

std::string LeftBlankPadded(const std::string& text, int width)
{
    return PadLeftChr(StrLeft(text, width), ' ', width);
}

// The last `width` bytes, padded on the right with zero bytes.
std::string TailZeroPadded(const std::string& text, int width)
{
    return PadRightChr(StrRight(text, width), '\0', width);
}

}  // namespace

// --- daily closing ---

void TEEDennaUzavierkaCommand::ReadData(const std::string& bytes)
{
    typUzavierky_ = static_cast<unsigned char>(bytes[0]);
}

void TEEDennaUzavierkaCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "typUzavierky", typUzavierky_);
}

// --- drawer ---

std::string TEEOtvorenieZasuvkyCommand::GetData() const
{
    return TEEUtils::ByteToChar(dummy1_) + TEEUtils::ByteToChar(dummy2_);
}

void TEEOtvorenieZasuvkyCommand::ReadData(const std::string& bytes)
{
    dummy1_ = static_cast<unsigned char>(bytes[0]);
    dummy2_ = static_cast<unsigned char>(bytes[1]);
}

void TEEOtvorenieZasuvkyCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "dummy1", dummy1_);
    AddProperty(element, "dummy2", dummy2_);
}

// --- interval closing ---

std::string TEEIntervalovaUzavierkaCommand::GetData() const
{
    return TEEUtils::ByteToChar(TEEUtils::GetIntervalClosingTypeByte(typUzavierky_)) +
           TEEUtils::ByteToChar(TEEUtils::GetRangeTypeByte(typRozsahu_)) + LeftBlankPadded(dolnaHranica_, 6) +
           LeftBlankPadded(hornaHranica_, 6);
}

void TEEIntervalovaUzavierkaCommand::ReadData(const std::string& bytes)
{
    typUzavierky_ = static_cast<unsigned char>(bytes[0]);
    typRozsahu_ = static_cast<unsigned char>(bytes[1]);
    dolnaHranica_ = bytes.substr(2, 6);
    hornaHranica_ = bytes.substr(8, 6);
}

void TEEIntervalovaUzavierkaCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "typUzavierky", typUzavierky_);
    AddProperty(element, "typRozsahu", typRozsahu_);
    AddProperty(element, "dolnaHranica", TEEUtils::LogText(dolnaHranica_));
    AddProperty(element, "hornaHranica", TEEUtils::LogText(hornaHranica_));
}

// --- cash in or out ---

void TEEVkladVyberCommand::SetTypMeny(TEECurrencyType value)
{
    const std::uint8_t decimals = value != 0 ? secondaryDecimals_ : baseDecimals_;
    TEEUtils::ScaleToInt(decimals, suma_);
    typMeny_ = value;
}

void TEEVkladVyberCommand::SetSuma(Currency value)
{
    TEEUtils::ScaleToInt(Decimals(), value);
    suma_ = value;
}

std::string TEEVkladVyberCommand::GetData() const
{
    return TEEUtils::ByteToChar(TEEUtils::GetCashOperationByte(typOperacie_)) + DeviceText(menoAutora_, 24) +
           DeviceText(dovod_, 24) + TEEUtils::ByteToChar(TEEUtils::GetCurrencyTypeByte(typMeny_)) +
           TEEUtils::ByteToChar(TEEUtils::GetPaymentMeansByte(druhPlatidla_)) +
           TEEUtils::EncodeU32(TEEUtils::ScaleToInt(Decimals(), suma_));
}

void TEEVkladVyberCommand::ReadData(const std::string& bytes)
{
    TEECashOperation operation = 0;
    TEECurrencyType currency = 0;
    TEEPaymentMeans means = 0;
    const bool operationKnown = TEEUtils::FindCashOperation(static_cast<unsigned char>(bytes[0]), operation);
    const bool currencyKnown = TEEUtils::FindCurrencyType(static_cast<unsigned char>(bytes[49]), currency);
    const bool meansKnown = TEEUtils::FindPaymentMeans(static_cast<unsigned char>(bytes[50]), means);
    if (!operationKnown)
        throw TEEException::Of(EEMsg::VkladVyberOperation);
    if (!currencyKnown)
        throw TEEException::Of(EEMsg::TypMeny);
    if (!meansKnown)
        throw TEEException::Of(EEMsg::DruhPlatidla);
    typOperacie_ = operation;
    menoAutora_ = TEEUtils::DecodeText(bytes.substr(1, 24));
    dovod_ = TEEUtils::DecodeText(bytes.substr(25, 24));
    typMeny_ = currency;
    druhPlatidla_ = means;
    suma_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU32(bytes.substr(51, 4)), Decimals());
}

void TEEVkladVyberCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    AddProperty(element, "typOperacie", TEEUtils::GetCashOperationName(typOperacie_));
    AddProperty(element, "menoAutora", TEEUtils::LogText(menoAutora_));
    AddProperty(element, "dovod", TEEUtils::LogText(dovod_));
    AddProperty(element, "typMeny", TEEUtils::GetCurrencyTypeName(typMeny_));
    AddProperty(element, "druhPlatidla", TEEUtils::GetPaymentMeansName(druhPlatidla_));
    AddAmountProperty(element, "suma", suma_);
}

// --- sales by VAT level ---

std::string TEEReadVATSettingsCommand::GetData() const
{
    std::string out;
    for (const auto& level : levels_) {
        out += DeviceText(level.popis, 10);
        out += TEEUtils::EncodeU16(TEEUtils::ScaleToU16(2, level.sadzba));
        for (Currency value : {level.zdanitelnaHodnota, level.hodnotaBezDane, level.hodnotaDane})
            out += TEEUtils::EncodeAmount(decimals_, static_cast<double>(value.raw()) / Currency::Scale);
        out += TailZeroPadded(level.dummy1, 4);
        out += TailZeroPadded(level.dummy2, 8);
        out += TailZeroPadded(level.dummy3, 8);
        out += TailZeroPadded(level.dummy4, 8);
        out += TailZeroPadded(level.dummy5, 4);
    }
    return out;
}

void TEEReadVATSettingsCommand::ReadData(const std::string& bytes)
{
    for (int i = 0; i < LevelCount; ++i) {
        const std::string record = bytes.substr(static_cast<std::size_t>(i * RecordLength), RecordLength);
        auto& level = levels_[static_cast<std::size_t>(i)];
        level.popis = TEEUtils::DecodeText(record.substr(0, 10));
        level.sadzba = TEEUtils::ScaleFromInt(TEEUtils::DecodeU16(record.substr(10, 2)), 2);
        level.zdanitelnaHodnota = TEEUtils::AmountToCurr(TEEUtils::DecodeAmount(record.substr(12, 8), decimals_));
        level.hodnotaBezDane = TEEUtils::AmountToCurr(TEEUtils::DecodeAmount(record.substr(20, 8), decimals_));
        level.hodnotaDane = TEEUtils::AmountToCurr(TEEUtils::DecodeAmount(record.substr(28, 8), decimals_));
        level.dummy1 = record.substr(36, 4);
        level.dummy2 = record.substr(40, 8);
        level.dummy3 = record.substr(48, 8);
        level.dummy4 = record.substr(56, 8);
        level.dummy5 = record.substr(64, 4);
    }
}

void TEEReadVATSettingsCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    const char letters[LevelCount] = {'A', 'B', 'C', 'D'};
    for (int i = 0; i < LevelCount; ++i) {
        const auto& level = levels_[static_cast<std::size_t>(i)];
        const std::string x(1, letters[i]);
        AddProperty(element, "popis" + x, TEEUtils::LogText(level.popis));
        AddAmountProperty(element, "sadzba" + x, level.sadzba);
        AddAmountProperty(element, "zdanitelnaHodnota" + x, level.zdanitelnaHodnota);
        AddAmountProperty(element, "hodnotaBezDane" + x, level.hodnotaBezDane);
        AddAmountProperty(element, "hodnotaDane" + x, level.hodnotaDane);
        AddProperty(element, "dummy1" + x, TEEUtils::LogText(level.dummy1));
        AddProperty(element, "dummy2" + x, TEEUtils::LogText(level.dummy2));
        AddProperty(element, "dummy3" + x, TEEUtils::LogText(level.dummy3));
        AddProperty(element, "dummy4" + x, TEEUtils::LogText(level.dummy4));
        AddProperty(element, "dummy5" + x, TEEUtils::LogText(level.dummy5));
    }
}
