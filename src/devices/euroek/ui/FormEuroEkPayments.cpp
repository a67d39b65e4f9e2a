/*
 * Passes the EuroEk form names to the shared Euro tender dialogs, whose behaviour it keeps.
 */
#include "devices/euroek/ui/FormEuroEkPayments.h"

TEuroEkPaymentForm::TEuroEkPaymentForm() : TEuroTenderForm(QStringLiteral("EuroEkPaymentForm"))
{
    setMinimumSize(380, 220);
}

TEuroEkPaymentsForm::TEuroEkPaymentsForm() : TEuroTenderListFormOf(QStringLiteral("EuroEkPaymentsForm")) {}
