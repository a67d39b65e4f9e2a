/*
 * Holds the VAT levels and ET price rounding of a Euro register, moves both to and from
 * configuration XML, and translates between register models and rows of one combined model list.
 * The kinds of the VAT levels pass through the caller's store of kept texts on load and on save,
 * so both calls need the same store for an unknown text to survive. The list functions rely on the
 * order FillDeviceTypes gives: the EE models first, then the ET models from position 10. The
 * rounding arithmetic is left to the shared devcfg helpers.
 */
#include "devices/euro/LumoEuroSettings.h"

#include "deviceedge/CfgXml.h"
#include "deviceedge/RoundCfg.h"
#include "devices/euro/LumoEuroPaymentsSetup.h"
#include "framework/LumoAppServices.h"
#include "library/POSAGlProcs.h"

#include <cmath>

// --- VAT levels ---

TLumoEuroVatSetup::TLumoEuroVatSetup()
{
    // Slot i holds id i + 1 for the whole life of the setup; Level() relies on this when it
    // subtracts one.
    for (int i = 0; i < LevelCount; ++i)
        levels_[static_cast<std::size_t>(i)] = std::make_unique<TLumoEuroVatLevel>(static_cast<std::uint8_t>(i + 1));
}

TLumoEuroVatLevel* TLumoEuroVatSetup::Level(std::uint8_t id) const
{
    // Id 0 must be turned away here, because the unsigned subtraction below would wrap round to a
    // huge index.
    if (id < 1 || id > LevelCount)
        return nullptr;
    return levels_[id - 1u].get();
}

void TLumoEuroVatSetup::ResetRates()
{
    for (const auto& level : levels_)
        level->SetRate(Currency());
}

void TLumoEuroVatSetup::Assign(const TLumoEuroVatSetup& source)
{
    // Values are copied into the existing level objects, so pointers handed out earlier by Level()
    // stay valid.
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        levels_[i]->SetRate(source.levels_[i]->rate());
        levels_[i]->SetEtType(source.levels_[i]->etType());
    }
}

// Id 2 gives "vatSetup/level2/etType". Loading and saving both build the key here, so they meet on
// the same entry.
std::string TLumoEuroVatSetup::EtTypeKey(int id) { return "vatSetup/level" + std::to_string(id) + "/etType"; }

void TLumoEuroVatSetup::LoadFromXml(const platform::XmlNode& element, TLumoStoredChoices& kept)
{
    for (const auto& node : element.children("level")) {
        if (!node.hasAttribute("id") || !node.hasAttribute("rate"))
            continue;
        const std::int32_t id = devcfg::TextToInt(node.attribute("id"));
        // The rate is converted before the id is checked, so even a level about to be skipped,
        // such as id 7, has its rate text read.
        const Currency rate = StrDotToCurr(node.attribute("rate"));
        if (id < 1 || id > LevelCount)
            continue;
        auto* level = Level(static_cast<std::uint8_t>(id));
        // A repeated id overwrites the earlier rate, and a level the element does not name keeps
        // the rate it had.
        level->SetRate(rate);
        // Without the attribute the level keeps its present kind; it is not set back to 0.
        if (node.hasAttribute("etType")) {
            TETTaxGroupType type = 0;
            const std::string text = node.attribute("etType");
            TEuroETCodes::FindTaxGroupType(text, type);
            level->SetEtType(kept.Read(EtTypeKey(id), text, type, TEuroETCodes::GetTaxGroupTypeLetter(type)));
        }
    }
}

void TLumoEuroVatSetup::SaveToXml(platform::XmlNode element, const TLumoStoredChoices& kept) const
{
    for (const auto& level : levels_) {
        auto node = element.appendElement("level");
        node.setAttribute("id", std::to_string(level->id()));
        node.setAttribute("rate", CurrToStrDot(level->rate()));
        node.setAttribute("etType", kept.Write(EtTypeKey(level->id()), level->etType(),
                                               TEuroETCodes::GetTaxGroupTypeLetter(level->etType())));
    }
}

// --- ET price rounding settings ---

void TLumoEuroETRoundCfg::LoadFromXml(const platform::XmlNode& element)
{
    devcfg::IfChild(element, "unitPriceScale", [&](const std::string& v) {
        // The cast keeps the low byte only: 300 is stored as 44.
        unitPriceScale_ = static_cast<std::uint8_t>(devcfg::TextToInt(v));
    });
    devcfg::IfChild(element, "priceRoundType",
                    [&](const std::string& v) { TEuroETCodes::FindPriceRoundType(v, priceRoundType_); });
    devcfg::IfChild(element, "priceRoundPlace", [&](const std::string& v) {
        priceRoundPlace_ = static_cast<std::uint8_t>(devcfg::TextToInt(v));
    });
}

void TLumoEuroETRoundCfg::SaveToXml(platform::XmlNode element) const
{
    devcfg::AppendInt(element, "unitPriceScale", unitPriceScale_);
    devcfg::AppendText(element, "priceRoundType", TEuroETCodes::GetPriceRoundTypeLetter(priceRoundType_));
    devcfg::AppendInt(element, "priceRoundPlace", priceRoundPlace_);
}

// --- tenders ---

std::uint8_t EuroTenderIdOf(const std::string& text)
{
    // An id outside 0 to 255 wraps instead of failing: 258 becomes 2 and -1 becomes 255.
    return static_cast<std::uint8_t>(devcfg::TextToInt(text));
}

// --- register models ---

namespace {

struct TETModelRow {
    const char* id;
    const char* name;
    TETDeviceType deviceType;
};

const TETModelRow ETModelTable[ETModelCount] = {
    {"Euro50TMini", "Euro-50T Mini", ETDeviceE50T},
    {"Euro50TEMini", "Euro-50TE Mini", ETDeviceE50T},
    {"Euro50TECash", "Euro-50TE Cash", ETDeviceE50TE},
    {"Euro150TEFlexy", "Euro-150 Flexy", ETDeviceE150TE},
};

const TETModelRow& ETRow(TETModel model)
{
    // A number past the table falls back to the last row, the same model FindETModel gives for an
    // unknown id.
    return ETModelTable[model < ETModelCount ? model : ETModelCount - 1];
}

}  // namespace

int GetEEModelCount()
{
    return EEModelCount;
}

std::string GetETModelId(TETModel model)
{
    return ETRow(model).id;
}

std::string GetETModelName(TETModel model)
{
    return ETRow(model).name;
}

TETDeviceType GetETDeviceType(TETModel model)
{
    return ETRow(model).deviceType;
}

bool FindETModel(const std::string& id, TETModel& model)
{
    model = ETModelCount - 1;
    for (int i = 0; i < ETModelCount; ++i)
        if (id == ETModelTable[i].id) {
            model = static_cast<TETModel>(i);
            break;
        }
    return true;
}

void FillDeviceTypes(TLumoTextList& list)
{
    list.clear();
    for (int i = 0; i < EEModelCount; ++i)
        list.push_back({EEModelTable[i].name, i, nullptr});
    for (int i = 0; i < ETModelCount; ++i)
        list.push_back({ETModelTable[i].name, EuroETModelBase + i, nullptr});
}

int IndexOfDeviceType(int value, const TLumoTextList& list)
{
    return ListIndexOfCode(value, list);
}

int IndexOfEEModel(TEEModel model, const TLumoTextList& list)
{
    // EE models open the combined list at 0, so a model number is its own combined value; ET model
    // 2 has to be looked up as 12.
    return ListIndexOfCode(model, list);
}

int IndexOfETModel(TETModel model, const TLumoTextList& list)
{
    return ListIndexOfCode(EuroETModelBase + model, list);
}

void DeviceTypeAt(int position, const TLumoTextList& list, bool& isEE, TETModel& etModel, TEEModel& eeModel)
{
    // The protocol follows from the position, not from the row's code, so the list must be as
    // FillDeviceTypes fills it. Position 3 is EE model 3, position 12 is ET model 12 - 10 = 2.
    isEE = position < EuroETModelBase;
    etModel = 0;
    eeModel = 0;
    if (isEE)
        eeModel = static_cast<TEEModel>(ListCodeAt(position, list));
    else
        etModel = static_cast<TETModel>(position - EuroETModelBase);
}

int ETModelAt(const TLumoTextList& list, int position)
{
    return ListCodeAt(position, list);
}

// --- ET price rounding ---

void GetETRoundParams(TETPriceRoundType type, std::uint8_t place, Currency& step, bool& inclusive, double& border)
{
    devcfg::GetPriceRoundParams(type, place, step, inclusive, border);
}

Currency RoundETPrice(TETPriceRoundType type, std::uint8_t place, Currency amount)
{
    return devcfg::RoundPrice(type, place, amount);
}
