/*
 * Supplies the eFT4000's share of a generic device dialog: a traits struct names the concrete
 * types, captions and field accesses, and the form class plugs it into ft4000ui::TInstanceForm.
 * Table rows count from 0 while VAT levels count from 1, and the rate accessors do that shift. The
 * form itself adds only its name and the instance it edits.
 */
#pragma once
// The device dialog of an eFT4000 printer.
#include "devices/eft4000/LumoeFT4000SupportedHw.h"
#include "devices/eft4000/LumoeFT4000VisualStyle.h"
#include "devices/eft4000/eFT4000Consts.h"
#include "devices/eft4000/ui/FormEFT4000Payments.h"
#include "devices/fm4000/ui/FT4000InstanceFormBase.h"

struct EFT4000FormTraits {
    using Instance = TLumoeFT4000HwInstance;
    using Driver = TLumoeFT4000SupportedHw;
    using Request = TPOSSeFT4000Request;
    using Style = TLumoeFT4000VisualStyle;
    using Payments = TEFT4000PaymentsForm;
    static constexpr bool HasUnitPriceRound = true;
    // The eFT4000 notes print four characters inside the line.
    static constexpr int LineLengthMinimum = 4;
    static constexpr const char* LineLengthName = "EdnFiscalLineLength";
    static constexpr const char* LineLengthCaption = "Počet znaků řádku";
    static constexpr const char* RateCaption = "Sazba v %";

    static void FillCommModeCaptions(TLumoTextList& list) { TeFT4000Consts::FillCommModeCaptions(list); }
    static std::vector<std::string> VatMeanings()
    {
        return {"Základná", "Znížená", "Oslobodená", "P.s. v zákl hladine", "P.s. v zníženej hladine"};
    }
    // Row 0 reads level 1 and row 4 reads level 5; the level is used directly, so the row must
    // name an existing one.
    static Currency GetRate(const Instance& i, int row)
    {
        return i.vatSetup.Level(static_cast<std::uint8_t>(row + 1))->Rate();
    }
    static void SetRate(Instance& i, int row, Currency rate)
    {
        i.vatSetup.Level(static_cast<std::uint8_t>(row + 1))->SetRate(rate);
    }
    static void CopyRates(const Instance& from, Instance& to)
    {
        // Five rows, one for each entry of VatMeanings; the two counts have to change together.
        for (int row = 0; row < 5; ++row)
            SetRate(to, row, GetRate(from, row));
    }
    static std::int32_t LineLength(const Instance& i) { return i.fiscalLineLength; }
    static void SetLineLength(Instance& i, std::int32_t value) { i.fiscalLineLength = value; }
};

class TEFT4000InstanceForm : public ft4000ui::TInstanceForm<EFT4000FormTraits> {
public:
    TEFT4000InstanceForm() : TInstanceForm("EFT4000InstanceForm") {}

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override
    {
        return std::make_unique<TLumoeFT4000HwInstance>(Cfg());
    }
};
