/*
 * Builds the tender id captions; a count of 3 gives "1 (primární)", "2", "3", zero or less none.
 */
#include "framework/ui/LumoTenderForms.h"

std::vector<QString> NumberedTenderIdCaptions(int count)
{
    std::vector<QString> captions;
    if (count <= 0)
        return captions;
    captions.push_back(QStringLiteral("1 (primární)"));
    for (int i = 2; i <= count; ++i)
        captions.push_back(QString::number(i));
    return captions;
}
