/*
 * Maps typed values to the text fields of FiP frames and back. A caller fills a command's
 * Request(), and GetRqFields writes those values into the list that BuildFrame joins; an answer
 * returns through ParseFrame and SetFields to SetRsFields. Field names serve the log alone: on the
 * line a value is known by its place, so the order of Add calls is part of the protocol.
 * TFiPCommandOf ties a command kind to one request class, one response class and the separator of
 * the answer.
 */
#pragma once
// The FiP commands: one command class per command word, each with its
// request data (the fields sent after the word, in their order) and its
// response data (the result code and, for the data commands, the answer
// fields). Most words carry one value of one form; they share small
// request data templates. FSEKASASEND has no command: it is never sent.
#include "devices/fiskalpro/fip/FiPStack.h"
#include "platform/Currency.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

// A field name as a template argument.
template <std::size_t N>
struct TFiPFieldName {
    // Not explicit, so a literal such as "uid" can stand directly as a template argument. N counts
    // the closing null, 4 for "uid", and copying all N characters leaves value usable as an
    // ordinary C string.
    constexpr TFiPFieldName(const char (&text)[N]) { std::copy_n(text, N, value); }
    // Public because a class used as a template parameter may not have private members. Equal
    // texts give the same instance: the request data of FXREPF and FXREPDF, both TFiPTextRqData
    // with "datumCisloOd", is one type, and only the command kind tells the two apart.
    char value[N];
};

// One text field.
template <TFiPFieldName Name>
class TFiPTextRqData : public TFiPCommandRqData {
public:
    void SetValue(const std::string& value) { Value = value; }
    // An absent field gives an empty string rather than an error, so a missing text and an empty
    // one look the same afterwards.
    void SetRqFields(const TFiPFields& fields) override { Value = GetField(fields, 0); }
    void GetRqFields(TFiPCommandDataList& list) const override { list.Add(Name.value, Value); }
    std::string Value;
};

// One amount, quantity, unit price or rate field with its count of decimals.
template <TFiPFieldName Name, int Decimals>
class TFiPAmountRqData : public TFiPCommandRqData {
public:
    void SetValue(Currency value) { Value = value; }
    void SetRqFields(const TFiPFields& fields) override { Value = TFiPUtils::ParseAmount(GetField(fields, 0), '.'); }
    void GetRqFields(TFiPCommandDataList& list) const override
    {
        // Decimals takes effect only here. Value keeps the full Currency amount, so the object can
        // hold more decimals than were sent. FTOTA and FITEMA ask for 2 decimals, FITEMQ and
        // FITEMP for 3.
        list.Add(Name.value, TFiPUtils::FormatAmount('.', Decimals, Value));
    }
    Currency Value;
};

// One integer field (indexes, tender numbers, VAT indexes, rows, numbers).
template <TFiPFieldName Name>
class TFiPIntRqData : public TFiPCommandRqData {
public:
    void SetValue(std::int64_t value) { Value = value; }
    void SetRqFields(const TFiPFields& fields) override { Value = TFiPUtils::ParseInt(GetField(fields, 0)); }
    void GetRqFields(TFiPCommandDataList& list) const override { list.Add(Name.value, TFiPUtils::FormatInt(Value)); }
    std::int64_t Value = 0;
};

// A table index sent as the table's code (FTOPEN, FTSIGNAL).
template <TFiPFieldName Name, int (*GetCode)(int), bool (*Find)(int, int&), int ParseErrorText>
class TFiPIndexCodeRqData : public TFiPCommandRqData {
public:
    // Takes a position in the table behind GetCode and Find, not the code that goes on the line.
    // Nothing is checked here; the index is first used when the fields are listed.
    void SetValue(int index) { Index = index; }
    void SetRqFields(const TFiPFields& fields) override
    {
        // The search fills a local first, so a code that is not in the table raises TFiPException
        // and leaves the old Index in place.
        int index = 0;
        if (!Find(static_cast<int>(TFiPUtils::ParseInt(GetField(fields, 0))), index))
            throw TFiPException(TFiPUtils::Text(ParseErrorText));
        Index = index;
    }
    void GetRqFields(TFiPCommandDataList& list) const override
    {
        list.Add(Name.value, TFiPUtils::FormatInt(GetCode(Index)));
    }
    int Index = 0;
};

// A table index sent as the table's name (FITEMG, FITEMH, FTCUSTID).
template <TFiPFieldName Name, std::string (*GetName)(int), bool (*Find)(const std::string&, int&),
          int ParseErrorText>
class TFiPIndexNameRqData : public TFiPCommandRqData {
public:
    // Callers pass a table position here too; GetName supplies the text when the fields are
    // listed, so both the frame and the log show the name and not the index.
    void SetValue(int index) { Index = index; }
    void SetRqFields(const TFiPFields& fields) override
    {
        int index = 0;
        // A missing field reaches Find as an empty string. When the lookup fails, the exception
        // leaves Index as it was.
        if (!Find(GetField(fields, 0), index))
            throw TFiPException(TFiPUtils::Text(ParseErrorText));
        Index = index;
    }
    void GetRqFields(TFiPCommandDataList& list) const override { list.Add(Name.value, GetName(Index)); }
    int Index = 0;
};

// FSGPS: the location type (index to code) and the expression.
class TFiPFSGPSCommandRqData : public TFiPCommandRqData {
public:
    void SetFsgpsType(int index) { FsgpsType = index; }
    void SetLocationExpression(const std::string& value) { LocationExpression = value; }
    void SetRqFields(const TFiPFields& fields) override;
    void GetRqFields(TFiPCommandDataList& list) const override;
    int FsgpsType = 0;
    std::string LocationExpression;
};

// FTEKASADOCDT: the paragon's date and time of day.
class TFiPFTEKASADOCDTCommandRqData : public TFiPCommandRqData {
public:
    void SetDate(std::uint16_t dayNumber) { Date = dayNumber; }
    // Counted in seconds, so 23:59:59 is 86399, more than 16 bits can hold; this is why Time has a
    // wider type than Date.
    void SetTime(std::int32_t seconds) { Time = seconds; }
    void SetRqFields(const TFiPFields& fields) override;
    void GetRqFields(TFiPCommandDataList& list) const override;
    std::uint16_t Date = 1;
    std::int32_t Time = 0;
};

// --- answer data of the data commands ---

class TFiPFRDPKCommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    // With result code position 0, SetFields hands over the answer whole, so index 0 is the first
    // field on the line. Without a check handler, an answer that has fields counts as success,
    // even when dkp is empty.
    void SetRsFields(const TFiPFields& fields) override { dkp = GetField(fields, 0); }
    void GetRsFields(TFiPCommandDataList& list) const override { list.Add("dkp", dkp); }
    std::string dkp;
};

// The inherited constructor is needed in each response class, because TFiPCommandOf builds the
// response with the check link as its one argument. The FRINFO command is declared with line feed
// answers, so a backslash inside one of these texts does not split it.
class TFiPFRINFOCommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    void SetRsFields(const TFiPFields& fields) override;
    void GetRsFields(TFiPCommandDataList& list) const override;
    std::string serioveCisloTerminalu;
    std::array<std::string, 5> textNastavenyProTypPlatby;  // payment types 1..5
    std::array<Currency, 5> hodnotaDPHProIndex;            // VAT indexes 1..5
    std::string statusFiskalniAplikace;
    std::string verzeFiskalProBezTecky;
};

struct TFiPPaymentSubtype {
    bool lzePreplatitVracetPlatidlo = false;
    std::string textProTiskuNaBoduJmenoPodtypuPlatidla;
    Currency hodnotaKurzu;
    std::string isoKodMeny;
};

class TFiPFRPAYINFOCommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    void SetRsFields(const TFiPFields& fields) override;
    void GetRsFields(TFiPCommandDataList& list) const override;
    std::string textProTiskuNaBoduJmenoPlatidla;
    // Subtype 1 is element 0 and subtype 10 is element 9. A subtype number used directly as the
    // index would read the next entry, and 10 would be out of range. The one-based numbers in the
    // other answers work the same way.
    std::array<TFiPPaymentSubtype, 10> subtypes;  // subtypes 1..10
};

// The starting values 0, 1 and empty text are what a caller sees when no answer came. IsEmpty
// tells that case from an answer that really carries a zero.
class TFiPFTDOCINFOCommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    void SetRsFields(const TFiPFields& fields) override;
    void GetRsFields(TFiPCommandDataList& list) const override;
    std::int64_t journaloveCisloDokladu = 0;
    std::int64_t cisloFiskalniDne = 0;
    std::uint16_t fiskalniDatum = 1;
    std::int64_t cisloDokladuEkasa = 0;
    std::string okp;
    std::string uid;
};

// The two arrays differ in length: index 5 has an entry in cenaSDphProIndex only. A loop over both
// must stop at element 3 for dphProIndex, since element 4 lies outside it.
class TFiPFTVATINFOCommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    void SetRsFields(const TFiPFields& fields) override;
    void GetRsFields(TFiPCommandDataList& list) const override;
    std::array<Currency, 5> cenaSDphProIndex;  // indexes 1..5
    std::array<Currency, 4> dphProIndex;       // indexes 1..4
};

// Split at backslashes, the default, unlike the answers of FRINFO, FRPAYINFO, FTDOCINFO and
// FTVATINFO. The class has no result code, so cisloChybyEKasa is plain data that the success check
// in SetFields does not look at.
class TFiPFTERRUIDCommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    void SetRsFields(const TFiPFields& fields) override;
    void GetRsFields(TFiPCommandDataList& list) const override;
    std::string uidChybnehoDokladu;
    std::int64_t cisloChybyEKasa = 0;
};

// SetFields does not weigh these values when it decides success. A talk that must fail or stop on
// a certain state needs a check handler, which can already read them because SetRsFields runs
// first.
class TFiPFTEKASASTATECommandRsData : public TFiPNoneResultCommandRsData {
public:
    using TFiPNoneResultCommandRsData::TFiPNoneResultCommandRsData;
    void SetRsFields(const TFiPFields& fields) override;
    void GetRsFields(TFiPCommandDataList& list) const override;
    std::int64_t statusEKasy = 0;
    std::int64_t pocetDnuDoKoncePlatnostiCertifikatu = 0;
    std::string datumCasKoncePlatnostiCertifikatu;
    std::string dicUlozeneVCertifikatu;
    int mobilityType = 0;
    std::int64_t pocetDokladuVOfflineFronte = 0;
    std::int64_t pocetVolnychBlokuNaChdu = 0;
};

// --- request data of every word ---

using TFiPFRDPKCommandRqData = TFiPNoFieldsRqData;
using TFiPFRINFOCommandRqData = TFiPNoFieldsRqData;
using TFiPFSRSTCommandRqData = TFiPNoFieldsRqData;
using TFiPFRPAYINFOCommandRqData = TFiPIntRqData<"indexPlatby">;
using TFiPFTUIDCommandRqData = TFiPTextRqData<"uid">;
using TFiPFTOPENCommandRqData =
    TFiPIndexCodeRqData<"ftopenType", &TFiPUtils::GetFtopenCode, &TFiPUtils::FindFtopenType, FiPText::FtopenTypeParse>;
using TFiPFTOTACommandRqData = TFiPAmountRqData<"hodnotaDokladuNapoctenaRidiciAplikaci", 2>;
using TFiPFTCLOSECommandRqData = TFiPNoFieldsRqData;
using TFiPFTREFNRCommandRqData = TFiPTextRqData<"ReferencniCisloDokladu">;
using TFiPFTEXTCommandRqData = TFiPTextRqData<"volnyRadekTextu">;
using TFiPFITEMTCommandRqData = TFiPTextRqData<"textArtiklu">;
using TFiPFITEMQCommandRqData = TFiPAmountRqData<"mnozstviArtiklu", 3>;
using TFiPFITEMPCommandRqData = TFiPAmountRqData<"jednotkovaCenaSDph", 3>;
using TFiPFITEMACommandRqData = TFiPAmountRqData<"celkovaCenaPolozkySDph", 2>;
using TFiPFITEMVCommandRqData = TFiPIntRqData<"indexDph">;
using TFiPFITEMUCommandRqData = TFiPTextRqData<"merneJednotky">;
using TFiPFIDISTCommandRqData = TFiPTextRqData<"text">;
using TFiPFIDISACommandRqData = TFiPAmountRqData<"hodnotaSlevy", 2>;
using TFiPFIDISVCommandRqData = TFiPIntRqData<"vazbaNaDph">;
using TFiPFPAYICommandRqData = TFiPIntRqData<"indexTypuPlatby">;
using TFiPFPAYACommandRqData = TFiPAmountRqData<"hodnotaDokladuNapoctenaRidiciAplikaci", 2>;
using TFiPFPAYRCommandRqData = TFiPTextRqData<"reference">;
using TFiPFPAYECommandRqData = TFiPNoFieldsRqData;
using TFiPFTDOCINFOCommandRqData = TFiPNoFieldsRqData;
using TFiPFTVATINFOCommandRqData = TFiPNoFieldsRqData;
using TFiPFDCOPYCommandRqData = TFiPNoFieldsRqData;
using TFiPFXREPFCommandRqData = TFiPTextRqData<"datumCisloOd">;
using TFiPFXREPTCommandRqData = TFiPTextRqData<"datumCisloDo">;
using TFiPFXREPDFCommandRqData = TFiPTextRqData<"datumCisloOd">;
using TFiPFXREPDTCommandRqData = TFiPTextRqData<"datumCisloDo">;
using TFiPFZREPCommandRqData = TFiPNoFieldsRqData;
using TFiPFDISPRCommandRqData = TFiPIntRqData<"radek">;
using TFiPFDISPTCommandRqData = TFiPTextRqData<"textProDisplej">;
using TFiPFTSIGNALCommandRqData =
    TFiPIndexCodeRqData<"signalType", &TFiPUtils::GetSignalCode, &TFiPUtils::FindSignalType, FiPText::SignalTypeParse>;
using TFiPFITEMOCommandRqData = TFiPTextRqData<"identifikatorPuvodnihoDokladu">;
using TFiPFITEMGCommandRqData =
    TFiPIndexNameRqData<"specialRegulation", &TFiPUtils::GetSpecialRegulationName, &TFiPUtils::FindSpecialRegulation,
                        FiPText::SpecialRegulationParse>;
using TFiPFITEMHCommandRqData = TFiPIndexNameRqData<"typPolozky", &TFiPUtils::GetItemTypeName,
                                                    &TFiPUtils::FindItemType, FiPText::ItemTypeParse>;
using TFiPFTCUSTIDCommandRqData = TFiPIndexNameRqData<"ftcusidType", &TFiPUtils::GetCustomerIdTypeName,
                                                      &TFiPUtils::FindCustomerIdType, FiPText::CustomerIdTypeParse>;
using TFiPFTCUSTOMERCommandRqData = TFiPTextRqData<"identifikaceZakaznika">;
using TFiPFTEKASADOCNRCommandRqData = TFiPIntRqData<"cisloParagonu">;
using TFiPFTEKASAEMAILCommandRqData = TFiPTextRqData<"emailZakaznika">;
using TFiPFTERRUIDCommandRqData = TFiPNoFieldsRqData;
using TFiPFTEKASASTATECommandRqData = TFiPNoFieldsRqData;

// --- the commands ---

#define FIP_CODE_COMMAND(W) \
    using TFiP##W##CommandRsData = TFiPResultedCommandRsData; \
    using TFiP##W##Command = TFiPCommandOf<TFiPCommandKind::W, TFiP##W##CommandRqData, TFiP##W##CommandRsData>;

// Each line declares two aliases, here TFiPFSRSTCommandRsData and TFiPFSRSTCommand, for a command
// whose answer starts with a result code and is split at backslashes. The macro pastes the word
// into names, so TFiPCommandKind::FSRST and TFiPFSRSTCommandRqData must exist before it is used. A
// word whose answer carries data or is split by line feeds cannot go through it and is written out
// below.
FIP_CODE_COMMAND(FSRST)
FIP_CODE_COMMAND(FTUID)
FIP_CODE_COMMAND(FTOPEN)
FIP_CODE_COMMAND(FTOTA)
FIP_CODE_COMMAND(FTCLOSE)
FIP_CODE_COMMAND(FTEXT)
FIP_CODE_COMMAND(FITEMT)
FIP_CODE_COMMAND(FITEMQ)
FIP_CODE_COMMAND(FITEMP)
FIP_CODE_COMMAND(FITEMA)
FIP_CODE_COMMAND(FITEMV)
FIP_CODE_COMMAND(FITEMU)
FIP_CODE_COMMAND(FIDIST)
FIP_CODE_COMMAND(FIDISA)
FIP_CODE_COMMAND(FIDISV)
FIP_CODE_COMMAND(FPAYI)
FIP_CODE_COMMAND(FPAYA)
FIP_CODE_COMMAND(FPAYR)
FIP_CODE_COMMAND(FPAYE)
FIP_CODE_COMMAND(FDCOPY)
FIP_CODE_COMMAND(FXREPF)
FIP_CODE_COMMAND(FXREPT)
FIP_CODE_COMMAND(FXREPDF)
FIP_CODE_COMMAND(FXREPDT)
FIP_CODE_COMMAND(FZREP)
FIP_CODE_COMMAND(FDISPR)
FIP_CODE_COMMAND(FDISPT)
FIP_CODE_COMMAND(FTSIGNAL)
FIP_CODE_COMMAND(FITEMO)
FIP_CODE_COMMAND(FITEMG)
FIP_CODE_COMMAND(FITEMH)
FIP_CODE_COMMAND(FTCUSTID)
FIP_CODE_COMMAND(FTCUSTOMER)
FIP_CODE_COMMAND(FTEKASADOCNR)
FIP_CODE_COMMAND(FTEKASAEMAIL)
#undef FIP_CODE_COMMAND

using TFiPFSGPSCommandRsData = TFiPResultedCommandRsData;
using TFiPFSGPSCommand = TFiPCommandOf<TFiPCommandKind::FSGPS, TFiPFSGPSCommandRqData, TFiPFSGPSCommandRsData>;
using TFiPFTEKASADOCDTCommandRsData = TFiPResultedCommandRsData;
using TFiPFTEKASADOCDTCommand =
    TFiPCommandOf<TFiPCommandKind::FTEKASADOCDT, TFiPFTEKASADOCDTCommandRqData, TFiPFTEKASADOCDTCommandRsData>;
// FTREFNR answers with a result code, its fields split by line feeds.
using TFiPFTREFNRCommandRsData = TFiPResultedCommandRsData;
using TFiPFTREFNRCommand =
    TFiPCommandOf<TFiPCommandKind::FTREFNR, TFiPFTREFNRCommandRqData, TFiPFTREFNRCommandRsData, true>;

using TFiPFRDPKCommand = TFiPCommandOf<TFiPCommandKind::FRDPK, TFiPFRDPKCommandRqData, TFiPFRDPKCommandRsData>;
using TFiPFRINFOCommand = TFiPCommandOf<TFiPCommandKind::FRINFO, TFiPFRINFOCommandRqData, TFiPFRINFOCommandRsData, true>;
using TFiPFRPAYINFOCommand =
    TFiPCommandOf<TFiPCommandKind::FRPAYINFO, TFiPFRPAYINFOCommandRqData, TFiPFRPAYINFOCommandRsData, true>;
using TFiPFTDOCINFOCommand =
    TFiPCommandOf<TFiPCommandKind::FTDOCINFO, TFiPFTDOCINFOCommandRqData, TFiPFTDOCINFOCommandRsData, true>;
using TFiPFTVATINFOCommand =
    TFiPCommandOf<TFiPCommandKind::FTVATINFO, TFiPFTVATINFOCommandRqData, TFiPFTVATINFOCommandRsData, true>;
using TFiPFTERRUIDCommand =
    TFiPCommandOf<TFiPCommandKind::FTERRUID, TFiPFTERRUIDCommandRqData, TFiPFTERRUIDCommandRsData>;
using TFiPFTEKASASTATECommand =
    TFiPCommandOf<TFiPCommandKind::FTEKASASTATE, TFiPFTEKASASTATECommandRqData, TFiPFTEKASASTATECommandRsData>;
