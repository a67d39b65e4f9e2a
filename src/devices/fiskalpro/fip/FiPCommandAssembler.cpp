/*
 * Builds the command talks of a FiskalPro document or query: a public method creates one or more
 * commands, fills their request data, wraps them and hands them to the caller's TFiPTalk. The
 * class keeps no state, so the document is defined by the order in which the caller makes its
 * calls and by the order of commands inside a step. Nearly everything passes through the small
 * templates at the top, which append at the end of the talk. The Create methods build detached
 * command talks, which the Insert methods place at an index and two Append methods add at the end.
 */
#include "devices/fiskalpro/fip/FiPCommandAssembler.h"

#include "platform/ConvertError.h"

#include <cmath>
#include <memory>

namespace {

template <class C>
std::unique_ptr<C> New()
{
    return std::make_unique<C>();
}

// Wraps the command in a command talk that owns it.
template <class C>
std::unique_ptr<TFiPCommandTalk> Make(std::unique_ptr<C> command, TFiPCommandAssembler::TCheckEvent check = {})
{
    // A check left out arrives as an empty TCheckEvent, so the command talk is then built without
    // a decision of its own.
    return std::make_unique<TFiPCommandTalk>(std::move(command), std::move(check));
}

// Ownership passes from the command to its command talk and on to the talk. The returned pointer
// is only a view of the entry, for callers that want to reach that step later.
template <class C>
TFiPCommandTalk* Append(TFiPTalk& talk, std::unique_ptr<C> command, TFiPCommandAssembler::TCheckEvent check = {})
{
    return talk.Add(Make(std::move(command), std::move(check)));
}

// The type of the value selects the SetValue overload or conversion of the command. That is why
// callers widen a std::uint8_t to std::int64_t first: it is a character type and would otherwise
// be passed on as one.
template <class C, class V>
TFiPCommandTalk* AppendValue(TFiPTalk& talk, const V& value)
{
    auto command = New<C>();
    command->Request().SetValue(value);
    return Append(talk, std::move(command));
}

std::string Clean(const std::string& text)
{
    return TFiPUtils::CleanRequestText(text);
}

}  // namespace

// Yields the raw value of a Currency, which counts ten-thousandths. With the default rounding mode
// 0.03125 scales to 312.5 and becomes raw 312 (0.0312), while 0.09375 scales to 937.5 and becomes
// raw 938 (0.0938).
Currency TFiPCommandAssembler::CurrencyOfFloat(long double value)
{
    const long double scaled = std::nearbyint(value * 10000.0L);
    // The test must come before the cast, because converting a value that does not fit
    // std::int64_t is undefined. NaN needs the isfinite test, since both comparisons are false for
    // it. The limit 9.2e18 lies just below the largest 64-bit value, so amounts up to about 9.2e14
    // pass.
    if (!std::isfinite(scaled) || scaled > 9.2e18L || scaled < -9.2e18L)
        platform::RaiseInvalidOp();
    return Currency::fromRaw(static_cast<std::int64_t>(scaled));
}

void TFiPCommandAssembler::AppendLastDocumentCopy(TFiPTalk& talk)
{
    Append(talk, New<TFiPFDCOPYCommand>());
}

// One line takes two commands: the row goes first, then the text for it.
void TFiPCommandAssembler::AppendDisplayLine(TFiPTalk& talk, std::uint8_t row, const std::string& text)
{
    AppendValue<TFiPFDISPRCommand>(talk, std::int64_t{row});
    AppendValue<TFiPFDISPTCommand>(talk, Clean(text));
}

void TFiPCommandAssembler::AppendDkpRead(TFiPTalk& talk)
{
    Append(talk, New<TFiPFRDPKCommand>());
}

void TFiPCommandAssembler::AppendInfo(TFiPTalk& talk)
{
    Append(talk, New<TFiPFRINFOCommand>());
}

void TFiPCommandAssembler::AppendPaymentInfo(TFiPTalk& talk, std::uint8_t tenderNumber)
{
    AppendValue<TFiPFRPAYINFOCommand>(talk, std::int64_t{tenderNumber});
}

void TFiPCommandAssembler::AppendReset(TFiPTalk& talk)
{
    Append(talk, New<TFiPFSRSTCommand>());
}

void TFiPCommandAssembler::AppendSignal(TFiPTalk& talk, int signalTypeIndex)
{
    AppendValue<TFiPFTSIGNALCommand>(talk, signalTypeIndex);
}

void TFiPCommandAssembler::AppendXReport(TFiPTalk& talk)
{
    // The same command opens a number range report; here it goes out alone, with no FXREPT behind
    // it.
    AppendValue<TFiPFXREPFCommand>(talk, std::string());
}

void TFiPCommandAssembler::AppendZReport(TFiPTalk& talk)
{
    Append(talk, New<TFiPFZREPCommand>());
}

void TFiPCommandAssembler::AppendNumberRangeReport(TFiPTalk& talk, std::int32_t from, std::int32_t to)
{
    AppendValue<TFiPFXREPFCommand>(talk, TFiPUtils::FormatInt(from));
    AppendValue<TFiPFXREPTCommand>(talk, TFiPUtils::FormatInt(to));
}

// The bounds are day numbers and become text through FormatDate, whereas the number range uses
// FXREPF and FXREPT with plain integers.
void TFiPCommandAssembler::AppendDateRangeReport(TFiPTalk& talk, std::uint16_t from, std::uint16_t to)
{
    AppendValue<TFiPFXREPDFCommand>(talk, TFiPUtils::FormatDate(from));
    AppendValue<TFiPFXREPDTCommand>(talk, TFiPUtils::FormatDate(to));
}

TFiPCommandTalk* TFiPCommandAssembler::AppendUid(TFiPTalk& talk, const std::string& uid)
{
    return AppendValue<TFiPFTUIDCommand>(talk, Clean(uid));
}

void TFiPCommandAssembler::AppendOpen(TFiPTalk& talk, int documentTypeIndex)
{
    AppendValue<TFiPFTOPENCommand>(talk, documentTypeIndex);
}

void TFiPCommandAssembler::AppendText(TFiPTalk& talk, const std::string& text)
{
    AppendValue<TFiPFTEXTCommand>(talk, Clean(text));
}

// The returned command talk lets the caller get back to this step after the rest of the document
// has been appended.
TFiPCommandTalk* TFiPCommandAssembler::AppendTotal(TFiPTalk& talk, Currency amount)
{
    return AppendValue<TFiPFTOTACommand>(talk, amount);
}

TFiPCommandTalk* TFiPCommandAssembler::AppendClose(TFiPTalk& talk, TCheckEvent check)
{
    return Append(talk, New<TFiPFTCLOSECommand>(), std::move(check));
}

void TFiPCommandAssembler::AppendReferenceNumber(TFiPTalk& talk, const std::string& reference)
{
    AppendValue<TFiPFTREFNRCommand>(talk, Clean(reference));
}

// An item is spread over seven to nine commands, one value each. FITEMV stands last here as in
// AppendPaymentItem, so an optional command has to be added before it.
void TFiPCommandAssembler::AppendItem(TFiPTalk& talk, int itemTypeIndex, const std::string& referencedDocumentId,
                                      long double amount, const std::string& articleText, Currency quantity,
                                      Currency unitPrice, const std::string& unit, std::uint8_t vatIndex,
                                      int specialRegulationIndex)
{
    // Converted before the first append, so an amount that CurrencyOfFloat refuses leaves no
    // half-built item in the talk.
    const Currency lineAmount = CurrencyOfFloat(amount);
    AppendValue<TFiPFITEMACommand>(talk, lineAmount);
    AppendValue<TFiPFITEMPCommand>(talk, unitPrice);
    AppendValue<TFiPFITEMTCommand>(talk, Clean(articleText));
    AppendValue<TFiPFITEMQCommand>(talk, quantity);
    AppendValue<TFiPFITEMUCommand>(talk, Clean(unit));
    AppendValue<TFiPFITEMHCommand>(talk, itemTypeIndex);
    // An item without a referenced document sends no FITEMO at all, rather than an empty one.
    if (!referencedDocumentId.empty())
        AppendValue<TFiPFITEMOCommand>(talk, Clean(referencedDocumentId));
    // Index 0 stands for no special regulation and is not sent.
    if (specialRegulationIndex != 0)
        AppendValue<TFiPFITEMGCommand>(talk, specialRegulationIndex);
    AppendValue<TFiPFITEMVCommand>(talk, std::int64_t{vatIndex});
}

TFiPCommandTalk* TFiPCommandAssembler::AppendDocInfo(TFiPTalk& talk)
{
    return Append(talk, New<TFiPFTDOCINFOCommand>());
}

// A discount has its own commands for amount, text and VAT index but shares FITEMH with
// AppendItem, so the 4 below is an index into the same item types. The amount goes out with the
// sign the caller gave it.
void TFiPCommandAssembler::AppendDiscount(TFiPTalk& talk, const std::string& text, Currency amount,
                                          std::uint8_t vatIndex)
{
    AppendValue<TFiPFIDISACommand>(talk, amount);
    AppendValue<TFiPFIDISTCommand>(talk, Clean(text));
    AppendValue<TFiPFITEMHCommand>(talk, 4);  // "Z": a discount line
    AppendValue<TFiPFIDISVCommand>(talk, std::int64_t{vatIndex});
}

void TFiPCommandAssembler::AppendEmail(TFiPTalk& talk, const std::string& email)
{
    AppendValue<TFiPFTEKASAEMAILCommand>(talk, Clean(email));
}

void TFiPCommandAssembler::AppendParagon(TFiPTalk& talk, std::uint32_t number, std::uint16_t date, std::int32_t time)
{
    AppendValue<TFiPFTEKASADOCNRCommand>(talk, std::int64_t{number});
    // Date and time travel in one field of one command, so both are set before the command is
    // appended.
    auto command = New<TFiPFTEKASADOCDTCommand>();
    command->Request().SetDate(date);
    command->Request().SetTime(time);
    Append(talk, std::move(command));
}

void TFiPCommandAssembler::AppendCustomer(TFiPTalk& talk, const std::string& id, int idTypeIndex)
{
    AppendValue<TFiPFTCUSTOMERCommand>(talk, Clean(id));
    AppendValue<TFiPFTCUSTIDCommand>(talk, idTypeIndex);
}

TFiPCommandTalk* TFiPCommandAssembler::AppendVatInfo(TFiPTalk& talk)
{
    return Append(talk, New<TFiPFTVATINFOCommand>());
}

// A reduced item: amount, text and the closing FITEMV, without price, quantity, unit or type. The
// fixed 5 goes where AppendItem sends its VAT index.
void TFiPCommandAssembler::AppendPaymentItem(TFiPTalk& talk, const std::string& text, long double amount)
{
    AppendValue<TFiPFITEMACommand>(talk, CurrencyOfFloat(amount));
    AppendValue<TFiPFITEMTCommand>(talk, Clean(text));
    AppendValue<TFiPFITEMVCommand>(talk, std::int64_t{5});
}

void TFiPCommandAssembler::AppendGpsLocation(TFiPTalk& talk, long double latitude, long double longitude)
{
    auto command = New<TFiPFSGPSCommand>();
    command->Request().SetFsgpsType(0);
    // Longitude is written first, although the parameters start with latitude. The backslash
    // between them is a real separator, so this expression must not go through Clean, which would
    // blank it.
    command->Request().SetLocationExpression(TFiPUtils::FormatAmount('.', 6, CurrencyOfFloat(longitude)) + "\\" +
                                             TFiPUtils::FormatAmount('.', 6, CurrencyOfFloat(latitude)));
    Append(talk, std::move(command));
}

// Joins the five parts with four separators, whatever is empty, so that a part keeps its position.
// The parts "A", "", "12", "", "" give A\\12\\.
void TFiPCommandAssembler::AppendAddressLocation(TFiPTalk& talk, const std::string& part1, const std::string& part2,
                                                 const std::string& part3, const std::string& part4,
                                                 const std::string& part5)
{
    auto command = New<TFiPFSGPSCommand>();
    command->Request().SetFsgpsType(1);
    std::string expression;
    for (const std::string* part : {&part1, &part2, &part3, &part4, &part5}) {
        // Compares addresses, not texts: the separator is left out only before the first part,
        // even if that part is empty or another one has the same text.
        if (part != &part1)
            expression += "\\";
        // Each part is cleaned before it is joined; cleaning the finished expression would turn
        // the separators into blanks.
        expression += Clean(TFiPUtils::SanitizeText(*part));
    }
    command->Request().SetLocationExpression(expression);
    Append(talk, std::move(command));
}

void TFiPCommandAssembler::AppendTextLocation(TFiPTalk& talk, const std::string& text)
{
    auto command = New<TFiPFSGPSCommand>();
    // Type 2 is free text, beside 0 for coordinates and 1 for an address. These are indexes; the
    // request data translates them to the code that is sent.
    command->Request().SetFsgpsType(2);
    command->Request().SetLocationExpression(Clean(text));
    Append(talk, std::move(command));
}

TFiPCommandTalk* TFiPCommandAssembler::AppendEKasaState(TFiPTalk& talk, TCheckEvent check)
{
    return talk.Add(CreateEKasaState(std::move(check)));
}

TFiPCommandTalk* TFiPCommandAssembler::AppendErrUid(TFiPTalk& talk, TCheckEvent check)
{
    return talk.Add(CreateErrUid(std::move(check)));
}

TFiPCommandTalk* TFiPCommandAssembler::InsertEKasaState(TFiPTalk& talk, int index, TCheckEvent check)
{
    return talk.Insert(index, CreateEKasaState(std::move(check)));
}

TFiPCommandTalk* TFiPCommandAssembler::InsertErrUid(TFiPTalk& talk, int index, TCheckEvent check)
{
    return talk.Insert(index, CreateErrUid(std::move(check)));
}

// Puts the three commands of one payment into the talk as a block that starts at the index. A
// caller adding a further payment behind it has to move its index on by three.
void TFiPCommandAssembler::InsertPaymentGroup(TFiPTalk& talk, int index, const std::string& reference,
                                              Currency amount, std::uint8_t tenderNumber)
{
    std::vector<std::unique_ptr<TFiPCommandTalk>> group;
    CreatePaymentGroup(tenderNumber, reference, amount, group);
    // Inserting backwards at one fixed index restores the order. With index 7, FPAYA goes to 7,
    // FPAYI pushes it to 8, and FPAYR pushes both on, which leaves FPAYR at 7, FPAYI at 8 and
    // FPAYA at 9.
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        talk.Insert(index, std::move(*it));
}

// If this is inserted before the payment groups, groups inserted later at the same index land in
// front of it.
void TFiPCommandAssembler::InsertPaymentEnd(TFiPTalk& talk, int index)
{
    talk.Insert(index, CreatePaymentEnd());
}

std::unique_ptr<TFiPCommandTalk> TFiPCommandAssembler::CreateEKasaState(TCheckEvent check)
{
    return Make(New<TFiPFTEKASASTATECommand>(), std::move(check));
}

std::unique_ptr<TFiPCommandTalk> TFiPCommandAssembler::CreateErrUid(TCheckEvent check)
{
    return Make(New<TFiPFTERRUIDCommand>(), std::move(check));
}

std::unique_ptr<TFiPCommandTalk> TFiPCommandAssembler::CreatePaymentEnd()
{
    return Make(New<TFiPFPAYECommand>());
}

// Entries already in the list stay. The list holds the new command talks by unique_ptr until
// InsertPaymentGroup moves them into the talk.
void TFiPCommandAssembler::CreatePaymentGroup(std::uint8_t tenderNumber, const std::string& reference,
                                              Currency amount, std::vector<std::unique_ptr<TFiPCommandTalk>>& list)
{
    auto fpayr = New<TFiPFPAYRCommand>();
    fpayr->Request().SetValue(reference);
    auto fpayi = New<TFiPFPAYICommand>();
    fpayi->Request().SetValue(std::int64_t{tenderNumber});
    auto fpaya = New<TFiPFPAYACommand>();
    fpaya->Request().SetValue(amount);
    // The order of these three lines is the order in which the commands of a payment stand in the
    // talk.
    list.push_back(Make(std::move(fpayr)));
    list.push_back(Make(std::move(fpayi)));
    list.push_back(Make(std::move(fpaya)));
}
