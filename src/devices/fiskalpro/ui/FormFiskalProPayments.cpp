#include "devices/fiskalpro/ui/FormFiskalProPayments.h"

namespace {

// The register numbers its tenders 1 to 10; position n of the id list shows tender n + 1.
std::vector<QString> TenderIdCaptions()
{
    std::vector<QString> captions;
    for (int id = 1; id <= 10; ++id)
        captions.push_back(QString::number(id));
    return captions;
}

}  // namespace

TFiskalProPaymentForm::TFiskalProPaymentForm()
    : TTenderForm(QStringLiteral("FiskalProPaymentForm"), TenderIdCaptions())
{
    SetEditReadOnly(*ebSymbol, true);
    SetFirstListedId(1);
}

// A tender without a number (ID 0) leads the list once it was edited; the
// register's own primary tender 1 is marked in its line.
TFiskalProPaymentsForm::TFiskalProPaymentsForm()
    : TTenderListForm(QStringLiteral("FiskalProPaymentsForm"), 0,
                      [](const TLumoFiskalProPaymentsSetupItem& tender, bool) {
                          return FiskalProTenderCaption(tender.Code, tender.Name);
                      })
{
}
