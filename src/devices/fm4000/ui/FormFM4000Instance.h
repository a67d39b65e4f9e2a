/*
 * Fits the shared instance dialog template to the FM4000. The traits struct supplies the types and
 * captions and connects the dialog's VAT rows and line length to the instance's own data; its
 * functions are static and work on the instance passed in.
 */
#pragma once
// The device dialog of an FM4000 printer.
#include "devices/fm4000/FM4000Consts.h"
#include "devices/fm4000/LumoFM4000SupportedHw.h"
#include "devices/fm4000/LumoFM4000VisualStyle.h"
#include "devices/fm4000/ui/FT4000InstanceFormBase.h"
#include "devices/fm4000/ui/FormFM4000Payments.h"

struct FM4000FormTraits {
    using Instance = TLumoFM4000HwInstance;
    using Driver = TLumoFM4000SupportedHw;
    using Request = TPOSSFM4000Request;
    using Style = TLumoFM4000VisualStyle;
    using Payments = TFM4000PaymentsForm;
    static constexpr bool HasUnitPriceRound = false;
    static constexpr int LineLengthMinimum = 0;
    static constexpr const char* LineLengthName = "EdnNonFiscalLineLength";
    static constexpr const char* LineLengthCaption = "Počet znaků nefiskálního řádku";
    static constexpr const char* RateCaption = "Sazba hladiny v %";
    // Rows DPH1 to DPH5 show the VAT codes 1, 2, 3, 7 and 0; each refund code shares its rate.
    static constexpr std::uint8_t VatCodes[5] = {1, 2, 3, 7, 0};

    static void FillCommModeCaptions(TLumoTextList& list) { TFM4000Consts::FillCommModeCaptions(list); }
    static std::vector<std::string> VatMeanings() { return {}; }
    // The row is an index into VatCodes and must be 0 to 4, as it is not checked here. Row and
    // code differ: row 0 reads code 1, row 3 code 7 and row 4 code 0.
    static Currency GetRate(const Instance& i, int row) { return i.vatSetup.SaleLevel(VatCodes[row])->Rate(); }
    static void SetRate(Instance& i, int row, Currency rate) { i.vatSetup.SaleLevel(VatCodes[row])->SetRate(rate); }
    // Copies the rates of the five listed codes and nothing else from vatSetup.
    static void CopyRates(const Instance& from, Instance& to)
    {
        for (std::uint8_t code : VatCodes)
            to.vatSetup.SaleLevel(code)->SetRate(from.vatSetup.SaleLevel(code)->Rate());
    }
    static std::int32_t LineLength(const Instance& i) { return i.nonFiscalLineLength; }
    static void SetLineLength(Instance& i, std::int32_t value) { i.nonFiscalLineLength = value; }
};

class TFM4000InstanceForm : public ft4000ui::TInstanceForm<FM4000FormTraits> {
public:
    TFM4000InstanceForm() : TInstanceForm("FM4000InstanceForm") {}

protected:
    std::unique_ptr<TLumoHwInstance> CreateEditCopy() override
    {
        // Builds a new instance from Cfg() alone and hands its ownership to the caller. Its type
        // must match Instance in the traits, which their functions take.
        return std::make_unique<TLumoFM4000HwInstance>(Cfg());
    }
};
