#pragma once
// EE commands for the reports, the drawer and the cash movements, and the
// read of the register's sales by VAT level.
#include "devices/euro/ee/EECommand.h"

#include <array>

// Daily closing: 0 X report, 1 Z report.
class TEEDennaUzavierkaCommand : public TEECommand {
public:
    TEECommandKind GetCommandKind() const override { return EECmd::DennaUzavierka; }
    int GetDataLength() const override { return 1; }
    std::string GetData() const override { return TEEUtils::ByteToChar(typUzavierky_); }
    TEEDailyClosingType typUzavierky() const { return typUzavierky_; }
    void SetTypUzavierky(TEEDailyClosingType value) { typUzavierky_ = value; }

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    TEEDailyClosingType typUzavierky_ = 0;
};

// Opens the cash drawer; both bytes are sent as 0.
class TEEOtvorenieZasuvkyCommand : public TEECommand {
public:
    TEECommandKind GetCommandKind() const override { return EECmd::OtvorenieZasuvky; }
    int GetDataLength() const override { return 2; }
    std::string GetData() const override;
    std::uint8_t dummy1() const { return dummy1_; }
    std::uint8_t dummy2() const { return dummy2_; }
    void SetDummy1(std::uint8_t value) { dummy1_ = value; }
    void SetDummy2(std::uint8_t value) { dummy2_ = value; }

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    std::uint8_t dummy1_ = 0;
    std::uint8_t dummy2_ = 0;
};

// Interval closing by dates (ddmmyy) or by closing numbers; each bound is
// six characters, right-aligned with blanks.
class TEEIntervalovaUzavierkaCommand : public TEECommand {
public:
    TEECommandKind GetCommandKind() const override { return EECmd::IntervalovaUzavierka; }
    int GetDataLength() const override { return 14; }
    std::string GetData() const override;
    TEEIntervalClosingType typUzavierky() const { return typUzavierky_; }
    TEERangeType typRozsahu() const { return typRozsahu_; }
    const std::string& dolnaHranica() const { return dolnaHranica_; }
    const std::string& hornaHranica() const { return hornaHranica_; }
    void SetTypUzavierky(TEEIntervalClosingType value) { typUzavierky_ = value; }
    void SetTypRozsahu(TEERangeType value) { typRozsahu_ = value; }
    void SetDolnaHranica(const std::string& value) { dolnaHranica_ = value; }
    void SetHornaHranica(const std::string& value) { hornaHranica_ = value; }

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    TEEIntervalClosingType typUzavierky_ = 0;
    TEERangeType typRozsahu_ = 0;
    std::string dolnaHranica_;
    std::string hornaHranica_;
};

// Cash put in (vklad) or taken out (výber).
class TEEVkladVyberCommand : public TEECommand {
public:
    TEEVkladVyberCommand(std::uint8_t baseDecimals, std::uint8_t secondaryDecimals)
        : baseDecimals_(baseDecimals), secondaryDecimals_(secondaryDecimals)
    {
    }
    TEECommandKind GetCommandKind() const override { return EECmd::VkladVyber; }
    int GetDataLength() const override { return 55; }
    std::string GetData() const override;

    TEECashOperation typOperacie() const { return typOperacie_; }
    const std::string& menoAutora() const { return menoAutora_; }
    const std::string& dovod() const { return dovod_; }
    TEECurrencyType typMeny() const { return typMeny_; }
    TEEPaymentMeans druhPlatidla() const { return druhPlatidla_; }
    Currency suma() const { return suma_; }
    void SetTypOperacie(TEECashOperation value) { typOperacie_ = value; }
    void SetMenoAutora(const std::string& value) { menoAutora_ = value; }
    void SetDovod(const std::string& value) { dovod_ = value; }
    // The amount must fit its field with the currency's decimals (TEEException).
    void SetTypMeny(TEECurrencyType value);
    void SetDruhPlatidla(TEEPaymentMeans value) { druhPlatidla_ = value; }
    void SetSuma(Currency value);

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    std::uint8_t Decimals() const { return typMeny_ != 0 ? secondaryDecimals_ : baseDecimals_; }

    std::uint8_t baseDecimals_;
    std::uint8_t secondaryDecimals_;
    TEECashOperation typOperacie_ = 0;
    std::string menoAutora_;
    std::string dovod_;
    TEECurrencyType typMeny_ = 0;
    TEEPaymentMeans druhPlatidla_ = 0;
    Currency suma_;
};

// One VAT level of the register's sales.
struct TEEVatLevelRecord {
    std::string popis;
    Currency sadzba;  // percent, 20 % is 20.0000
    Currency zdanitelnaHodnota;
    Currency hodnotaBezDane;
    Currency hodnotaDane;
    std::string dummy1, dummy2, dummy3, dummy4, dummy5;
};

// Reads the VAT levels A to D with their rates and turnover.
class TEEReadVATSettingsCommand : public TEECommand {
public:
    static constexpr int LevelCount = 4;
    static constexpr int RecordLength = 68;

    explicit TEEReadVATSettingsCommand(std::uint8_t decimals) : decimals_(decimals) {}
    TEECommandKind GetCommandKind() const override { return EECmd::ReadVATSettings; }
    int GetDataLength() const override { return LevelCount * RecordLength; }
    std::string GetData() const override;

    // Level 0 to 3 (A to D).
    const TEEVatLevelRecord& Level(int index) const { return levels_.at(static_cast<std::size_t>(index)); }
    TEEVatLevelRecord& Level(int index) { return levels_.at(static_cast<std::size_t>(index)); }

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    std::uint8_t decimals_;
    std::array<TEEVatLevelRecord, LevelCount> levels_;
};
