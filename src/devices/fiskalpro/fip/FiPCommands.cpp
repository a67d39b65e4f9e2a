/*
 * Translates the data of the larger FiskalPro commands between the separated fields of the line
 * and typed members. The Set methods read fields by fixed position, and the Get methods write the
 * members as a list of named texts. For the two request types that list carries the values in the
 * order in which the Set method reads them, so both directions have to be changed together.
 * Amounts use a point as decimal separator, and the types held as an index are translated through
 * the tables of TFiPUtils, where an unknown value raises a TFiPException.
 */
#include "devices/fiskalpro/fip/FiPCommands.h"

#include "library/PREVDtTm.h"

namespace {

// Two decimals suit money amounts; a caller with finer values, such as a rate, passes its own
// count.
std::string Amount(Currency value, int decimals = 2)
{
    return TFiPUtils::FormatAmount('.', decimals, value);
}

Currency ReadAmount(const TFiPFields& fields, std::size_t index)
{
    return TFiPUtils::ParseAmount(TFiPCommandData::GetField(fields, index), '.');
}

std::int64_t ReadInt(const TFiPFields& fields, std::size_t index)
{
    return TFiPUtils::ParseInt(TFiPCommandData::GetField(fields, index));
}

}  // namespace

// Reads back what GetRqFields writes: the type code in field 0 and the expression in everything
// after it.
void TFiPFSGPSCommandRqData::SetRqFields(const TFiPFields& fields)
{
    int index = 0;
    // The line carries a code while the member holds an index, so the code is looked up first. An
    // unknown code is refused before any member has changed.
    if (!TFiPUtils::FindFsgpsType(static_cast<int>(TFiPUtils::ParseInt(GetField(fields, 0))), index))
        throw TFiPException(TFiPUtils::Text(FiPText::FsgpsTypeParse));
    FsgpsType = index;
    // The expression may itself hold separators: the rest of the body is one field.
    std::string expression;
    // Puts back the separators that splitting removed, empty fields included: the fields "1", "A",
    // "", "B" give the expression A\\B. A body with only the type gives an empty expression.
    for (std::size_t i = 1; i < fields.size(); ++i)
        expression += (i > 1 ? "\\" : "") + fields[i];
    LocationExpression = expression;
}

void TFiPFSGPSCommandRqData::GetRqFields(TFiPCommandDataList& list) const
{
    // Turns the index back into its code, the reverse of the lookup in SetRqFields.
    list.Add("fsgpsType", TFiPUtils::FormatInt(TFiPUtils::GetFsgpsCode(FsgpsType)));
    list.Add("locationExpression", LocationExpression);
}

// Date and time share one field without a separator: the first 8 characters are the date and the
// rest is the time. Of 14 characters, the last 6 go to ParseTime.
void TFiPFTEKASADOCDTCommandRqData::SetRqFields(const TFiPFields& fields)
{
    const std::string text = GetField(fields, 0);
    Date = TFiPUtils::ParseDate(text.substr(0, 8));
    // The length test is needed because substr(8) throws on a text shorter than 8 characters. A
    // field with no time part hands ParseTime an empty string.
    Time = TFiPUtils::ParseTime(text.size() > 8 ? text.substr(8) : std::string());
}

void TFiPFTEKASADOCDTCommandRqData::GetRqFields(TFiPCommandDataList& list) const
{
    // Nothing separates the two parts, so reading them back depends on FormatDate giving exactly 8
    // characters.
    list.Add("DatumParagonu", TFiPUtils::FormatDate(Date) + TFiPUtils::FormatTime(Time));
}

// The answer has 13 fields: one single value, two blocks of five and two more single values. A
// change in the size of a block shifts the positions of all that follows it.
void TFiPFRINFOCommandRsData::SetRsFields(const TFiPFields& fields)
{
    serioveCisloTerminalu = GetField(fields, 0);
    // Takes fields 1 to 5.
    for (std::size_t k = 0; k < 5; ++k)
        textNastavenyProTypPlatby[k] = GetField(fields, 1 + k);
    // Takes fields 6 to 10, read as amounts.
    for (std::size_t k = 0; k < 5; ++k)
        hodnotaDPHProIndex[k] = ReadAmount(fields, 6 + k);
    statusFiskalniAplikace = GetField(fields, 11);
    verzeFiskalProBezTecky = GetField(fields, 12);
}

void TFiPFRINFOCommandRsData::GetRsFields(TFiPCommandDataList& list) const
{
    list.Add("serioveCisloTerminalu", serioveCisloTerminalu);
    // The listed names count from 1 while the array counts from 0, so element 0 appears with the
    // suffix 1. The other numbered lists here do the same.
    for (std::size_t k = 0; k < 5; ++k)
        list.Add("textNastavenyProTypPlatby" + std::to_string(k + 1), textNastavenyProTypPlatby[k]);
    for (std::size_t k = 0; k < 5; ++k)
        list.Add("hodnotaDPHProIndex" + std::to_string(k + 1), Amount(hodnotaDPHProIndex[k]));
    list.Add("statusFiskalniAplikace", statusFiskalniAplikace);
    list.Add("verzeFiskalProBezTecky", verzeFiskalProBezTecky);
}

// After the name in field 0 come groups of four fields, one group for each entry of subtypes; the
// size of that array decides how far the answer is read.
void TFiPFRPAYINFOCommandRsData::SetRsFields(const TFiPFields& fields)
{
    textProTiskuNaBoduJmenoPlatidla = GetField(fields, 0);
    for (std::size_t k = 0; k < subtypes.size(); ++k) {
        // The first field of group k: k = 0 covers fields 1 to 4, and k = 2 covers fields 9 to 12.
        const std::size_t at = 1 + 4 * k;
        auto& subtype = subtypes[k];
        subtype.lzePreplatitVracetPlatidlo = TFiPUtils::IntToBool(ReadInt(fields, at));
        subtype.textProTiskuNaBoduJmenoPodtypuPlatidla = GetField(fields, at + 1);
        subtype.hodnotaKurzu = ReadAmount(fields, at + 2);
        subtype.isoKodMeny = GetField(fields, at + 3);
    }
}

void TFiPFRPAYINFOCommandRsData::GetRsFields(TFiPCommandDataList& list) const
{
    list.Add("textProTiskuNaBoduJmenoPlatidla", textProTiskuNaBoduJmenoPlatidla);
    for (std::size_t k = 0; k < subtypes.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        const auto& subtype = subtypes[k];
        list.Add("lzePreplatitVracetPlatidloPropodtyp" + n,
                 TFiPUtils::FormatInt(TFiPUtils::BoolToInt(subtype.lzePreplatitVracetPlatidlo)));
        list.Add("textProTiskuNaBoduJmenoPodtypuPlatidlaProPodtyp" + n, subtype.textProTiskuNaBoduJmenoPodtypuPlatidla);
        // Four decimals keep the full precision of a Currency: a rate of 25.1234 would be listed
        // as 25.12 with the default two.
        list.Add("hodnotaKurzuProPodtyp" + n, Amount(subtype.hodnotaKurzu, 4));
        list.Add("isoKodMenyProPodtyp" + n, subtype.isoKodMeny);
    }
}

void TFiPFTDOCINFOCommandRsData::SetRsFields(const TFiPFields& fields)
{
    journaloveCisloDokladu = ReadInt(fields, 0);
    cisloFiskalniDne = ReadInt(fields, 1);
    // The date is kept as a day number, unlike the certificate date of FTEKASASTATE, which stays
    // text.
    fiskalniDatum = TFiPUtils::ParseDate(GetField(fields, 2));
    cisloDokladuEkasa = ReadInt(fields, 3);
    okp = GetField(fields, 4);
    uid = GetField(fields, 5);
}

void TFiPFTDOCINFOCommandRsData::GetRsFields(TFiPCommandDataList& list) const
{
    list.Add("journaloveCisloDokladu", TFiPUtils::FormatInt(journaloveCisloDokladu));
    list.Add("cisloFiskalniDne", TFiPUtils::FormatInt(cisloFiskalniDne));
    // The third argument adds a display form of the day number beside the text in the format of
    // the line.
    list.Add("fiskalniDatum", TFiPUtils::FormatDate(fiskalniDatum), DayNumberToStr(fiskalniDatum));
    list.Add("cisloDokladuEkasa", TFiPUtils::FormatInt(cisloDokladuEkasa));
    list.Add("okp", okp);
    list.Add("uid", uid);
}

void TFiPFTVATINFOCommandRsData::SetRsFields(const TFiPFields& fields)
{
    for (std::size_t k = 0; k < cenaSDphProIndex.size(); ++k)
        cenaSDphProIndex[k] = ReadAmount(fields, k);
    // The second block starts at the fixed field 5, which fits only as long as cenaSDphProIndex
    // has five entries. A change in its size has to be carried over to this offset.
    for (std::size_t k = 0; k < dphProIndex.size(); ++k)
        dphProIndex[k] = ReadAmount(fields, 5 + k);
}

void TFiPFTVATINFOCommandRsData::GetRsFields(TFiPCommandDataList& list) const
{
    for (std::size_t k = 0; k < cenaSDphProIndex.size(); ++k)
        list.Add("cenaSDphProIndex" + std::to_string(k + 1), Amount(cenaSDphProIndex[k]));
    for (std::size_t k = 0; k < dphProIndex.size(); ++k)
        list.Add("dphProIndex" + std::to_string(k + 1), Amount(dphProIndex[k]));
}

// The two values that the blocking message of the eKasa checks is made from: a text kept as
// received and an error number.
void TFiPFTERRUIDCommandRsData::SetRsFields(const TFiPFields& fields)
{
    uidChybnehoDokladu = GetField(fields, 0);
    cisloChybyEKasa = ReadInt(fields, 1);
}

void TFiPFTERRUIDCommandRsData::GetRsFields(TFiPCommandDataList& list) const
{
    list.Add("uidChybnehoDokladu", uidChybnehoDokladu);
    list.Add("cisloChybyEKasa", TFiPUtils::FormatInt(cisloChybyEKasa));
}

// Reads seven fields, of which only the mobility type is checked against a table.
void TFiPFTEKASASTATECommandRsData::SetRsFields(const TFiPFields& fields)
{
    statusEKasy = ReadInt(fields, 0);
    pocetDnuDoKoncePlatnostiCertifikatu = ReadInt(fields, 1);
    // Kept as the text received; no date is parsed here, so its format is not checked.
    datumCasKoncePlatnostiCertifikatu = GetField(fields, 2);
    dicUlozeneVCertifikatu = GetField(fields, 3);
    int index = 0;
    // The type is matched by its text, not by a number. If it is unknown, the exception leaves
    // fields 0 to 3 already stored and the last two members unset by this call.
    if (!TFiPUtils::FindMobilityType(GetField(fields, 4), index))
        throw TFiPException(TFiPUtils::Text(FiPText::MobilityTypeParse));
    mobilityType = index;
    pocetDokladuVOfflineFronte = ReadInt(fields, 5);
    pocetVolnychBlokuNaChdu = ReadInt(fields, 6);
}

void TFiPFTEKASASTATECommandRsData::GetRsFields(TFiPCommandDataList& list) const
{
    list.Add("statusEKasy", TFiPUtils::FormatInt(statusEKasy));
    list.Add("pocetDnuDoKoncePlatnostiCertifikatu", TFiPUtils::FormatInt(pocetDnuDoKoncePlatnostiCertifikatu));
    list.Add("datumCasKoncePlatnostiCertifikatu", datumCasKoncePlatnostiCertifikatu);
    list.Add("dicUlozeneVCertifikatu", dicUlozeneVCertifikatu);
    // The member is an index, so the list gets the name that belongs to it.
    list.Add("mobilityType", TFiPUtils::GetMobilityTypeName(mobilityType));
    list.Add("pocetDokladuVOfflineFronte", TFiPUtils::FormatInt(pocetDokladuVOfflineFronte));
    list.Add("pocetVolnychBlokuNaChdu", TFiPUtils::FormatInt(pocetVolnychBlokuNaChdu));
}
