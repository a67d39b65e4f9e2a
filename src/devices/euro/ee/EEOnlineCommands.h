#pragma once
// PC ONLINE receipt entry on the EE registers: command 0x12 carries one
// sub-command per receipt step (item sale or return, surcharge or discount,
// non-fiscal text, payment, end of sale, void, invoice payment), and command
// 0x94 reads the running totals of the open receipt. Text widths, and with
// them every sub-command's length, follow the model's name width group.
#include "devices/euro/ee/EECommand.h"

#include <array>
#include <memory>

class TEEOnlineSubCommand {
public:
    // Fails for a model whose name width group is none of 0, 1, 2.
    explicit TEEOnlineSubCommand(TEEModel model);
    TEEOnlineSubCommand(const TEEOnlineSubCommand&) = delete;
    TEEOnlineSubCommand& operator=(const TEEOnlineSubCommand&) = delete;
    virtual ~TEEOnlineSubCommand() = default;

    TEEModel eeModel() const { return eeModel_; }
    std::uint8_t nameWidthGroup() const { return nameWidthGroup_; }

    // 27, 31 or 37 bytes in the groups 0, 1, 2.
    int GetDataLength() const;
    virtual TEESubCommandKind GetSubCommandKind() const = 0;
    // Reads the fields back from a block of the sub-command's length.
    virtual void SetData(const std::string& bytes) = 0;
    virtual std::string GetData() const = 0;
    // `eeSubCommand` with its data as `raw` and its fields.
    platform::XmlNode WriteXml(platform::XmlDocument& document) const;

protected:
    // Width of a field by group.
    int ByGroup(int group0, int group1, int group2) const;
    virtual void WriteProperties(platform::XmlNode element) const = 0;

private:
    TEEModel eeModel_;
    std::uint8_t nameWidthGroup_;
};

// Item sale (Predaj) and item return (Vrátenie) share their layout.
class TEEItemOnlSubCommand : public TEEOnlineSubCommand {
public:
    TEEItemOnlSubCommand(TEEModel model, std::uint8_t priceDecimals, std::uint8_t quantityDecimals);

    const std::string& nazov() const { return nazov_; }
    bool vratnyObal() const { return vratnyObal_; }
    TEESalesUnit indexPredajnejJednotky() const { return indexPredajnejJednotky_; }
    std::uint8_t indexTovarovejSkupiny() const { return indexTovarovejSkupiny_; }
    std::uint8_t indexDanovejHladiny() const { return indexDanovejHladiny_; }
    Currency cena() const { return cena_; }
    Currency mnozstvo() const { return mnozstvo_; }
    int NameWidth() const { return nameWidth_; }

    void SetNazov(const std::string& value) { nazov_ = value; }
    void SetVratnyObal(bool value) { vratnyObal_ = value; }
    void SetIndexPredajnejJednotky(TEESalesUnit value) { indexPredajnejJednotky_ = value; }
    void SetIndexTovarovejSkupiny(std::uint8_t value) { indexTovarovejSkupiny_ = value; }
    void SetIndexDanovejHladiny(std::uint8_t value) { indexDanovejHladiny_ = value; }
    // A price or quantity its field cannot carry fails here (TEEException).
    void SetCena(Currency value);
    void SetMnozstvo(Currency value);

    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlNode element) const override;

private:
    std::uint8_t priceDecimals_;
    std::uint8_t quantityDecimals_;
    int nameWidth_;
    std::string nazov_;
    bool vratnyObal_ = false;
    TEESalesUnit indexPredajnejJednotky_ = 0;
    std::uint8_t indexTovarovejSkupiny_ = 0;
    std::uint8_t indexDanovejHladiny_ = 0;
    Currency cena_;
    Currency mnozstvo_;
};

class TEEPredajOnlSubCommand : public TEEItemOnlSubCommand {
public:
    using TEEItemOnlSubCommand::TEEItemOnlSubCommand;
    TEESubCommandKind GetSubCommandKind() const override { return EESub::Predaj; }
};

class TEEVratenieOnlSubCommand : public TEEItemOnlSubCommand {
public:
    using TEEItemOnlSubCommand::TEEItemOnlSubCommand;
    TEESubCommandKind GetSubCommandKind() const override { return EESub::Vratenie; }
};

// Surcharge or discount; not for the models 4 and 6.
class TEEPrirazkaZlavaAltBCommand : public TEEOnlineSubCommand {
public:
    TEEPrirazkaZlavaAltBCommand(TEEModel model, std::uint8_t decimals);
    TEESubCommandKind GetSubCommandKind() const override { return EESub::PrirazkaZlava; }

    TEEAdjustType adjustType() const { return adjustType_; }
    TEEAdjustObject adjustObject() const { return adjustObject_; }
    TEEAdjustSource adjustSource() const { return adjustSource_; }
    TEEAdjustMode adjustMode() const { return adjustMode_; }
    Currency sadzba() const { return sadzba_; }
    Currency hodnota() const { return hodnota_; }
    const std::string& dummy() const { return dummy_; }
    void SetAdjustType(TEEAdjustType value) { adjustType_ = value; }
    void SetAdjustObject(TEEAdjustObject value) { adjustObject_ = value; }
    void SetAdjustSource(TEEAdjustSource value) { adjustSource_ = value; }
    void SetAdjustMode(TEEAdjustMode value) { adjustMode_ = value; }
    // The rate travels in 16 unsigned bits, the value in 32 signed bits (TEEException).
    void SetSadzba(Currency value);
    void SetHodnota(Currency value);
    void SetDummy(const std::string& value) { dummy_ = value; }

    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlNode element) const override;

private:
    std::uint8_t decimals_;
    int dummyWidth_;
    TEEAdjustType adjustType_ = 0;
    TEEAdjustObject adjustObject_ = 0;
    TEEAdjustSource adjustSource_ = 0;
    TEEAdjustMode adjustMode_ = 0;
    Currency sadzba_;
    Currency hodnota_;
    std::string dummy_;
};

class TEETlacNefiskalnehoTextuOnlSubCommand : public TEEOnlineSubCommand {
public:
    explicit TEETlacNefiskalnehoTextuOnlSubCommand(TEEModel model);
    TEESubCommandKind GetSubCommandKind() const override { return EESub::TlacNefiskalnehoTextu; }

    // Characters of one printed line: 14, 16 or 22.
    int TextWidth() const { return textWidth_; }
    const std::string& nefiskalnyText() const { return nefiskalnyText_; }
    const std::string& dummy() const { return dummy_; }
    void SetNefiskalnyText(const std::string& value) { nefiskalnyText_ = value; }
    void SetDummy(const std::string& value) { dummy_ = value; }

    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlNode element) const override;

private:
    int textWidth_;
    int dummyWidth_;
    std::string nefiskalnyText_;
    std::string dummy_;
};

class TEEPlatbaOnlSubCommand : public TEEOnlineSubCommand {
public:
    TEEPlatbaOnlSubCommand(TEEModel model, std::uint8_t decimals);
    TEESubCommandKind GetSubCommandKind() const override { return EESub::Platba; }

    Currency suma() const { return suma_; }
    TEEPaymentMeans sposobPlatby() const { return sposobPlatby_; }
    TEECurrencyType typMeny() const { return typMeny_; }
    const std::string& cisloKarty() const { return cisloKarty_; }
    const std::string& dummy() const { return dummy_; }
    void SetSuma(Currency value);
    void SetSposobPlatby(TEEPaymentMeans value) { sposobPlatby_ = value; }
    void SetTypMeny(TEECurrencyType value) { typMeny_ = value; }
    void SetCisloKarty(const std::string& value) { cisloKarty_ = value; }
    void SetDummy(const std::string& value) { dummy_ = value; }

    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlNode element) const override;

private:
    std::uint8_t decimals_;
    int dummyWidth_;
    Currency suma_;
    TEEPaymentMeans sposobPlatby_ = 0;
    TEECurrencyType typMeny_ = 0;
    std::string cisloKarty_;
    std::string dummy_;
};

// End of sale and void of the open receipt: reserved zero bytes only.
class TEEReservedOnlSubCommand : public TEEOnlineSubCommand {
public:
    explicit TEEReservedOnlSubCommand(TEEModel model) : TEEOnlineSubCommand(model) {}
    const std::string& dummy() const { return dummy_; }
    void SetDummy(const std::string& value) { dummy_ = value; }
    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlNode element) const override;

private:
    std::string dummy_;
};

class TEEUkonceniePredajaOnlSubCommand : public TEEReservedOnlSubCommand {
public:
    using TEEReservedOnlSubCommand::TEEReservedOnlSubCommand;
    TEESubCommandKind GetSubCommandKind() const override { return EESub::UkonceniePredaja; }
};

class TEEAnulaciaUctenkyOnlSubCommand : public TEEReservedOnlSubCommand {
public:
    using TEEReservedOnlSubCommand::TEEReservedOnlSubCommand;
    TEESubCommandKind GetSubCommandKind() const override { return EESub::AnulaciaUctenky; }
};

class TEEUhradaFakturyOnlSubCommand : public TEEOnlineSubCommand {
public:
    TEEUhradaFakturyOnlSubCommand(TEEModel model, std::uint8_t decimals);
    TEESubCommandKind GetSubCommandKind() const override { return EESub::UhradaFaktury; }

    bool vratenie() const { return vratenie_; }
    Currency suma() const { return suma_; }
    const std::string& cisloFa() const { return cisloFa_; }
    const std::string& dummy() const { return dummy_; }
    void SetVratenie(bool value) { vratenie_ = value; }
    void SetSuma(Currency value);
    void SetCisloFa(const std::string& value) { cisloFa_ = value; }
    void SetDummy(const std::string& value) { dummy_ = value; }

    void SetData(const std::string& bytes) override;
    std::string GetData() const override;

protected:
    void WriteProperties(platform::XmlNode element) const override;

private:
    std::uint8_t decimals_;
    int numberWidth_;
    int dummyWidth_;
    bool vratenie_ = false;
    Currency suma_;
    std::string cisloFa_;
    std::string dummy_;
};

// Command 0x12 (0x51 in fast mode) carrying one sub-command, which it owns.
class TEEOnlineCommCommand : public TEECommand {
public:
    TEEOnlineCommCommand(bool fast, std::unique_ptr<TEEOnlineSubCommand> subCommand);

    bool fast() const { return fast_; }
    TEEOnlineSubCommand& subCommand() const { return *subCommand_; }
    TEECommandKind GetCommandKind() const override { return fast_ ? EECmd::OnlineCommFast : EECmd::OnlineComm; }
    int GetDataLength() const override { return subCommand_->GetDataLength() + 1; }
    // The sub-command's data and its number.
    std::string GetData() const override;
    std::string GetName() const override;

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    bool fast_;
    std::unique_ptr<TEEOnlineSubCommand> subCommand_;
};

// Command 0x94: the totals and taxes of the receipt that is open.
class TEEPCOnlineCurrentSaleInfoCommand : public TEECommand {
public:
    TEEPCOnlineCurrentSaleInfoCommand(TEEModel model, std::uint8_t decimals) : eeModel_(model), decimals_(decimals) {}
    TEECommandKind GetCommandKind() const override { return EECmd::PCOnlineCurrentSaleInfo; }
    int GetDataLength() const override { return 120; }
    std::string GetData() const override;

    double celkovaSumaPredaja = 0;
    std::array<double, 4> zdanitelnaCiastkaHladina = {0, 0, 0, 0};  // levels 0 to 3
    std::array<double, 4> danHladina = {0, 0, 0, 0};                // levels 1 to 3 (index 0 unused)
    std::array<double, 6> dummyAmounts = {0, 0, 0, 0, 0, 0};
    std::string dummy7;

protected:
    void ReadData(const std::string& bytes) override;
    void WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const override;

private:
    // The eight leading amounts in the order of the model's answer.
    std::array<double*, 8> Order();
    std::array<const double*, 8> Order() const;

    TEEModel eeModel_;
    std::uint8_t decimals_;
};
