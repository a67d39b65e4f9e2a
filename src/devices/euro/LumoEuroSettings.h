#pragma once
// Settings of a Euro cash register: its four VAT levels, the ET price
// rounding, the ET register models and the combined model list of the
// instance dialog (the ten EE models, then the four ET models).
#include "framework/LumoStoredChoices.h"
#include "devices/euro/EuroETCodes.h"
#include "devices/euro/ee/EEConsts.h"
#include "framework/LumoHwTypes.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TLumoEuroVatLevel {
public:
    explicit TLumoEuroVatLevel(std::uint8_t id) : id_(id) {}

    // 1 to 4: the VAT level number the register's requests carry.
    std::uint8_t id() const { return id_; }
    Currency rate() const { return rate_; }
    TETTaxGroupType etType() const { return etType_; }
    void SetRate(Currency value) { rate_ = value; }
    void SetEtType(TETTaxGroupType value) { etType_ = value; }

private:
    std::uint8_t id_;
    Currency rate_;
    TETTaxGroupType etType_ = 0;
};

class TLumoEuroVatSetup {
public:
    static constexpr int LevelCount = 4;
    // Level 4 is reserved on the EE protocol.
    static constexpr std::uint8_t ReservedEELevel = 4;

    // The key under which a level's kind keeps a stored text it does not know.
    static std::string EtTypeKey(int id);

    TLumoEuroVatSetup();
    TLumoEuroVatSetup(const TLumoEuroVatSetup&) = delete;
    TLumoEuroVatSetup& operator=(const TLumoEuroVatSetup&) = delete;

    // The level of id 1 to 4, nothing for any other id.
    TLumoEuroVatLevel* Level(std::uint8_t id) const;
    // Every rate becomes 0; the tax group types stay.
    void ResetRates();
    // Rates and tax group types of another setup.
    void Assign(const TLumoEuroVatSetup& source);

    // `level` children with `id`, `rate` (percent, dot decimal) and an
    // optional `etType`; a level without id or rate, or with another id, is skipped.
    // A level's etType the table lacks is kept in `kept` and written back.
    void LoadFromXml(const platform::XmlNode& element, TLumoStoredChoices& kept);
    // The four levels in the order 1 to 4.
    void SaveToXml(platform::XmlNode element, const TLumoStoredChoices& kept) const;

private:
    std::array<std::unique_ptr<TLumoEuroVatLevel>, LevelCount> levels_;
};

class TLumoEuroETRoundCfg {
public:
    std::uint8_t priceRoundPlace() const { return priceRoundPlace_; }
    TETPriceRoundType priceRoundType() const { return priceRoundType_; }
    std::uint8_t unitPriceScale() const { return unitPriceScale_; }
    void SetPriceRoundPlace(std::uint8_t value) { priceRoundPlace_ = value; }
    void SetPriceRoundType(TETPriceRoundType value) { priceRoundType_ = value; }
    void SetUnitPriceScale(std::uint8_t value) { unitPriceScale_ = value; }
    void Assign(const TLumoEuroETRoundCfg& source) { *this = source; }

    // Children `unitPriceScale`, `priceRoundType` ("0" to "4", any other
    // text is 4) and `priceRoundPlace`, each only when present.
    void LoadFromXml(const platform::XmlNode& element);
    void SaveToXml(platform::XmlNode element) const;

private:
    std::uint8_t priceRoundPlace_ = 0;
    TETPriceRoundType priceRoundType_ = 0;
    std::uint8_t unitPriceScale_ = 0;
};

// --- register models ---
int GetEEModelCount();
// Configuration id ("Euro50TMini" ...), display name and ET device type of an ET model.
std::string GetETModelId(TETModel model);
std::string GetETModelName(TETModel model);
TETDeviceType GetETDeviceType(TETModel model);
// Exact, case-sensitive match of the configuration id; any other id gives model 3. Always true.
bool FindETModel(const std::string& id, TETModel& model);

// The combined list of the dialog: values 0 to 9 the EE models, 10 to 13 the ET models.
inline constexpr int EuroETModelBase = 10;
void FillDeviceTypes(TLumoTextList& list);
// Position of the combined value, -1 when none.
int IndexOfDeviceType(int value, const TLumoTextList& list);
int IndexOfEEModel(TEEModel model, const TLumoTextList& list);
int IndexOfETModel(TETModel model, const TLumoTextList& list);
// The protocol and models of a list position; the model of the other protocol comes back as 0.
void DeviceTypeAt(int position, const TLumoTextList& list, bool& isEE, TETModel& etModel, TEEModel& eeModel);
int ETModelAt(const TLumoTextList& list, int position);

// --- ET price rounding ---
// Step (a currency value), whether the border rounds away and the border
// (in currency units) of a price round type at a number of decimal places.
void GetETRoundParams(TETPriceRoundType type, std::uint8_t place, Currency& step, bool& inclusive, double& border);
Currency RoundETPrice(TETPriceRoundType type, std::uint8_t place, Currency amount);
