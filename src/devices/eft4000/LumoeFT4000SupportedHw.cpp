/*
 * Turns sales, invoice payments and register locations into eFT4000 requests, and the printer's
 * answers into results. A document is written through a TOut, either as commands on a talk or as
 * the text of a request file; the helpers ask out.Com() which one applies, so a change to one
 * branch usually needs its twin in the other. A sale item gets its kind first, then its code and
 * signs, then its rounding, and the rounded amounts add up to the total that the tender lines
 * need. In file mode the result comes from the second copy of the info file.
 */
#include "devices/eft4000/LumoeFT4000SupportedHw.h"

#include "devices/eft4000/eFT4000Consts.h"
#include "library/PREVDtTm.h"
#include "platform/StringResources.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

using namespace ft4000drv;

namespace {

constexpr platform::ResString Texts[] = {
    {TLumoeFT4000SupportedHw::CustomerCaptionId, "Odběratel"},
};

// Indexed by registrationIdType, and the marks are not in ascending order: type 0 gives ^c4 and
// type 3 gives ^c2. Entry 0 also serves types beyond the table.
constexpr const char* IdKindMarks[] = {"^c4", "^c1", "^c3", "^c2"};
// Indexed by nullVatRateReason. Reasons 0 and 1 share N, which GetItemCode also uses for values
// above 6.
constexpr char ReasonLetters[] = {'N', 'N', 'P', 'K', 'T', 'U', 'Z'};

Currency Abs(Currency value)
{
    return value < Currency() ? -value : value;
}

// A request text on its way into an eKasa field: no control bytes, no carets.
std::string FieldText(const std::string& text)
{
    return EFT4000Family::RequestText(text);
}

std::string Coordinate(long double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point on every system. Fifteen
    // significant digits are what a double holds reliably, and trailing zeros are left out: 17.1
    // stays 17.1.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

// The number of the digits of a text, or none without a digit.
bool TailNumber(const std::string& tail, long long& number)
{
    number = 0;
    bool any = false;
    for (char c : tail)
        if (c >= '0' && c <= '9') {
            any = true;
            // Characters other than digits are skipped, not treated as an end, so "A0-12" gives
            // 12. The caller passes at most five characters, which keeps the number far from
            // overflow.
            number = number * 10 + (c - '0');
        }
    return any;
}

}  // namespace


// --- item kinds and codes ---

TEFT4000ItemKind TLumoeFT4000SupportedHw::GetItemKind(const TLumoeFT4000HwInstance&, std::uint8_t vatLevel,
                                                      TPOSOItemKind kind, Currency price, bool& correction)
{
    // Reset on each call, because the caller passes the same flag on to GetItemCode and both sign
    // tests.
    correction = false;
    switch (kind) {
    case TPOSOItemKind::Refund:
        // Levels 4 and 5 are the ones GetVatLevelForRate gives to refunds alone; they lead to
        // refundPs, which has its own VAT digits and reason letter.
        return vatLevel == 4 || vatLevel == 5 ? TEFT4000ItemKind::refundPs : TEFT4000ItemKind::refund;
    case TPOSOItemKind::EmptyPackagesRefund: return TEFT4000ItemKind::refundVo;
    case TPOSOItemKind::Discount: return TEFT4000ItemKind::adjust;
    case TPOSOItemKind::Correction:
        correction = true;
        // The kind names the line being corrected, not the sign of the result. A price of -5
        // corrects a positive line, and the sign tests then make its quantity and amount negative;
        // a price of 5 corrects a refund and stays positive.
        return price < Currency() ? TEFT4000ItemKind::positive : TEFT4000ItemKind::refund;
    case TPOSOItemKind::AdvanceDeduction: return TEFT4000ItemKind::negative;
    default: return TEFT4000ItemKind::positive;
    }
}

// Builds ESC and four characters: VAT digit, kind letter, O for a correction or N, and the reason.
// A plain sale at level 2 with reason 0 gives 2NNN after ESC, a plain refund at level 1 gives
// 4ANN, and a discount at level 3 gives 6BNN.
std::string TLumoeFT4000SupportedHw::GetItemCode(const TLumoeFT4000HwInstance&, std::uint8_t vatLevel,
                                                 std::uint8_t nullVatRateReason, bool correction,
                                                 TEFT4000ItemKind kind)
{
    char vat;
    char letter;
    switch (kind) {
    case TEFT4000ItemKind::positive:
        // Any level other than 2 or 3 counts as level 1 here, level 0 included.
        vat = vatLevel == 2 ? '2' : vatLevel == 3 ? '3' : '1';
        letter = 'N';
        break;
    case TEFT4000ItemKind::refundPs:
        vat = vatLevel == 5 ? '5' : '4';
        letter = 'A';
        break;
    case TEFT4000ItemKind::refundVo:
        vat = '8';
        letter = 'A';
        break;
    default:
        // Refunds, discounts, deductions and voids use the sale digit raised by three, so levels
        // 1, 2 and 3 become 4, 5 and 6.
        vat = vatLevel == 2 ? '5' : vatLevel == 3 ? '6' : '4';
        letter = kind == TEFT4000ItemKind::adjust ? 'B' : kind == TEFT4000ItemKind::negative ? 'C' : 'A';
        break;
    }
    // For refundPs the reason is R whatever nullVatRateReason says. The bounds test keeps an
    // unknown reason from reading past the table.
    const char reason = kind == TEFT4000ItemKind::refundPs ? 'R'
                        : nullVatRateReason < std::size(ReasonLetters) ? ReasonLetters[nullVatRateReason]
                                                                       : 'N';
    return ESC + vat + letter + (correction ? 'O' : 'N') + reason;
}

// Tells whether the quantity is printed negative. Discounts are left out because their quantity is
// shown as a plain 1 and the amount alone carries the minus.
bool TLumoeFT4000SupportedHw::IsQuantityNegated(TEFT4000ItemKind kind, bool correction)
{
    return (!correction && kind != TEFT4000ItemKind::positive && kind != TEFT4000ItemKind::adjust) ||
           (correction && kind == TEFT4000ItemKind::positive);
}

// Differs from IsQuantityNegated for adjust alone: a discount priced 2.00 or -2.00 ends up as
// -2.00, since the caller applies the sign to the absolute value.
bool TLumoeFT4000SupportedHw::IsPriceNegated(TEFT4000ItemKind kind, bool correction)
{
    return (!correction && kind != TEFT4000ItemKind::positive) || (correction && kind == TEFT4000ItemKind::positive);
}

// --- eKasa texts ---

std::string TLumoeFT4000SupportedHw::GetParagonText(const TPOSOParagon& paragon, TLumoCodePage codePage)
{
    std::uint16_t day = 0, month = 0, year = 0;
    DecodeDayNumber(paragon.issueDate, day, month, year);
    std::uint16_t hours = 0, minutes = 0, seconds = 0;
    DecodeTimeValue(paragon.issueTime, tuSeconds, hours, minutes, seconds, false);
    // The fields are zero-padded to fixed widths so that the paragon number can follow without a
    // separator: 5 March 2024, 14:07:09 and number 12 give 2024030514070912. The remainder by 24
    // keeps the hour within 00 to 23.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u%02u%02u%02u%02u%02u", unsigned(year), unsigned(month), unsigned(day),
                  unsigned(hours % 24), unsigned(minutes), unsigned(seconds));
    return buffer + FieldText(NativeText(paragon.number, codePage));
}

std::string TLumoeFT4000SupportedHw::KeepIdCharacters(const std::string& text, TLumoCodePage codePage)
{
    std::string out;
    for (const char c : text) {
        // In UTF-8 the continuation bytes are dropped, so a letter of two or more bytes becomes
        // one blank, not several. In other code pages each byte outside the digits and the plain
        // Latin letters becomes a blank.
        if (codePage == devcommon::CodePage::UTF8 && (static_cast<unsigned char>(c) & 0xC0) == 0x80)
            continue;
        out += (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : ' ';
    }
    return out;
}

std::string TLumoeFT4000SupportedHw::GetCustomerLineText(const std::string& registrationId,
                                                         std::uint8_t registrationIdType, TLumoCodePage codePage)
{
    const char* mark = registrationIdType < std::size(IdKindMarks) ? IdKindMarks[registrationIdType] : IdKindMarks[0];
    // This is the file form of the line; AddCustomer sends the same caption and id as two
    // commands. The id needs no FieldText because KeepIdCharacters has already turned carets and
    // control bytes into blanks.
    return NativeText(platform::LoadResString(Texts, CustomerCaptionId), codePage) + ": " + mark +
           KeepIdCharacters(NativeText(registrationId, codePage), codePage) + "^k" + CRLF;
}

// Chooses one form in a fixed order: coordinates win over an address, and an address wins over the
// free text. kind returns the letter that also stands in the marks, since the command for the COM
// port takes it as a separate field.
void TLumoeFT4000SupportedHw::BuildLocationText(const TPOSORegisterLocation& location, TLumoCodePage codePage,
                                                std::string& text, char& kind)
{
    const TPOSORegisterAddress& address = location.address;
    auto part = [codePage](char kindLetter, const std::string& partLetter, const std::string& value) {
        return std::string("^") + kindLetter + partLetter + FieldText(NativeText(value, codePage)) + "^k";
    };
    if (address.gps.present) {
        kind = 'G';
        // X carries the longitude and Y the latitude, in that order.
        text = CRLF + std::string("^GX") + Coordinate(address.gps.longitude) + "^k" + CRLF + "^GY" +
               Coordinate(address.gps.latitude) + "^k" + CRLF;
        return;
    }
    // One filled field is enough to choose the address form. All five parts are then written, and
    // an empty one appears as its mark followed directly by ^k.
    if (!address.city.empty() || !address.street.name.empty() || !address.street.localNum.empty() ||
        !address.street.globalNum.empty() || !address.postalCode.empty()) {
        kind = 'A';
        text = CRLF + part('A', "M", address.city) + CRLF + part('A', "B", address.street.localNum) + CRLF +
               part('A', "P", address.postalCode) + CRLF + part('A', "N", address.street.globalNum) + CRLF +
               part('A', "S", address.street.name);
        return;
    }
    // The last resort is taken even when misc is empty, which gives ^O^k.
    kind = 'O';
    text = CRLF + part('O', "", location.misc);
}

// Compares the first six characters as a head and the last five as a running number. With equal
// heads the number must grow by one, as from AAAAAA00012 to AAAAAA00013; with a new head it must
// start again at 1, as in BBBBBB00001.
bool TLumoeFT4000SupportedHw::IsNextBillNumber(const std::string& before, const std::string& after)
{
    auto head = [](const std::string& s) { return s.substr(0, 6); };
    auto tail = [](const std::string& s) { return s.size() > 5 ? s.substr(s.size() - 5) : s; };
    long long numberBefore = 0, numberAfter = 0;
    // A number without a digit in its tail, such as an empty one, cannot be compared, so the
    // answer is false.
    if (!TailNumber(tail(before), numberBefore) || !TailNumber(tail(after), numberAfter))
        return false;
    if (head(before) == head(after))
        return numberAfter == numberBefore + 1;
    return numberAfter == 1;
}

// Drops an opening line that starts with FM5, so that callers find the state, the UID, the control
// code and the number line at indexes 0 to 3 with or without it.
std::vector<std::string> TLumoeFT4000SupportedHw::EKasaInfoLines(std::vector<std::string> lines)
{
    if (!lines.empty() && lines.front().rfind("FM5", 0) == 0)
        lines.erase(lines.begin());
    return lines;
}

// Returns -102 when the file is missing or has fewer than four lines, -104 when the document has
// no id (NONE), and 0 otherwise. state and billId are cleared first, so after -102 they are 0 and
// empty.
int TLumoeFT4000SupportedHw::CheckEKasaInfoFile(const std::string& fileName, TLumoCodePage codePage,
                                                std::int32_t& state, std::string& billId)
{
    state = 0;
    billId.clear();
    if (!ft4000dev::FileExists(fileName))
        return -102;
    bool opened = false;
    const auto lines = EKasaInfoLines(LoadLines(fileName, opened));
    if (lines.size() < 4)
        return -102;
    state = StrToInt(lines[0]);
    // The eKasa ids are the printer's text, in its code page.
    const std::string uid = devcommon::DeviceTextToUtf8(lines[1], codePage);
    // The UID is preferred; while it is empty, OFFLINE or NONE, the control code on the next line
    // takes its place.
    const std::string documentId =
        uid.empty() || uid == "OFFLINE" || uid == "NONE" ? devcommon::DeviceTextToUtf8(lines[2], codePage) : uid;
    // The words OFFLINE and NONE are not ids and must not reach billId. OFFLINE still returns 0,
    // so a caller can see success with an empty id.
    if (documentId != "OFFLINE" && documentId != "NONE")
        billId = documentId;
    return documentId == "NONE" ? -104 : 0;
}

// --- documents ---

std::string TLumoeFT4000SupportedHw::ReceiptAndParagonText(std::uint8_t receiptRequestType,
                                                           const std::string& receiptRequest,
                                                           const TPOSOParagon& paragon, TLumoCodePage codePage)
{
    // Type 1 asks for the receipt by e-mail and wraps the address in ^e and ^k. Every other type
    // gives the bare ^t, which has no text to close.
    std::string text = receiptRequestType == 1 ? "^e" + FieldText(NativeText(receiptRequest, codePage)) + "^k" : "^t";
    if (!paragon.number.empty())
        text += "^P" + GetParagonText(paragon, codePage) + "^k";
    return text;
}

void TLumoeFT4000SupportedHw::AddReceiptAndParagon(TOut& out, std::uint8_t receiptRequestType,
                                                   const std::string& receiptRequest, const TPOSOParagon& paragon,
                                                   TLumoCodePage codePage)
{
    // In file mode these texts are already part of the document's opening, built by
    // ReceiptAndParagonText, and adding them here would repeat them.
    if (!out.Com())
        return;
    if (receiptRequestType == 1)
        Add<TEFT4000EmailReceiptRequestCommand>(*out.talk).ReceiptRequestAddress = NativeText(receiptRequest, codePage);
    else
        Add<TEFT4000BillReceiptRequestCommand>(*out.talk);
    if (!paragon.number.empty()) {
        auto& rq = Add<TEFT4000ParagonCommand>(*out.talk);
        rq.IssueDate = paragon.issueDate;
        rq.IssueTime = paragon.issueTime;
        rq.Number = NativeText(paragon.number, codePage);
    }
}

void TLumoeFT4000SupportedHw::AddCustomer(TOut& out, const std::string& registrationId,
                                          std::uint8_t registrationIdType, TLumoCodePage codePage)
{
    // Without an id the whole line is left out, caption included.
    if (registrationId.empty())
        return;
    if (!out.Com()) {
        out.file += GetCustomerLineText(registrationId, registrationIdType, codePage);
        return;
    }
    AddRaw(out, NativeText(platform::LoadResString(Texts, CustomerCaptionId), codePage) + ": ");
    auto& rq = Add<TEFT4000SaleOdberatelCommand>(*out.talk);
    rq.OdberatelId = NativeText(registrationId, codePage);
    // Types above 3 become 0 before the cast, the same fallback GetCustomerLineText uses for its
    // mark.
    rq.OdberatelIdType = static_cast<TPOSARegistrationIdType>(registrationIdType <= 3 ? registrationIdType : 0);
}

// Adds one item with its text lines and notes, and adds its rounded amount to total. Lines must be
// added in print order, as both outputs only append.
void TLumoeFT4000SupportedHw::AddSaleItem(TOut& out, const TPOSOSaleItem& item,
                                          const TLumoeFT4000HwInstance& instance, const std::string& currencySymbol,
                                          Currency& total) const
{
    AddTextLines(out, item.description.preLines);
    bool correction = false;
    const TEFT4000ItemKind kind = GetItemKind(instance, item.vatLevel, item.kind, item.price, correction);
    const std::string itemCode = GetItemCode(instance, item.vatLevel, item.nullVatRateReason, correction, kind);
    const bool priceNegated = IsPriceNegated(kind, correction);
    const Currency quantity = IsQuantityNegated(kind, correction) ? -Abs(item.quantity) : Abs(item.quantity);
    // The sign comes from the item kind and not from the request, hence the absolute values. It is
    // applied before rounding, so RoundBy sees the signed value.
    const Currency unitPrice =
        devcfg::RoundBy(priceNegated ? -Abs(item.unitPrice) : Abs(item.unitPrice), instance.itemUnitPriceRound);
    const Currency amount = devcfg::RoundBy(priceNegated ? -Abs(item.price) : Abs(item.price), instance.itemRound);
    // The total takes the rounded amount, not item.price, so that it follows the amounts printed
    // on the lines.
    total += amount;
    const std::string unitName = FieldText(item.unitName);
    const TLumoCodePage codePage = instance.codePage();
    const std::string reference = FieldText(NativeText(item.referenceReceiptId, codePage));
    if (out.Com()) {
        TEFT4000PolozkaPredajaDataStruct line;
        // The reference goes in as extraText1, the item code as extraText2 and the currency symbol
        // as vatText; they come back as texts 7, 9 and 11.
        TEFT4000Utils::FormatReceiptLine(instance.fiscalLineLength, kind, reference, quantity, itemCode, unitPrice,
                                         unitName, amount, currencySymbol, item.description.mainLine, codePage, line);
        const auto& t = line.Texts;
        TEFT4000Talk& talk = *out.talk;
        // The description is sent on its own, cut to 120 characters like text 0, which is
        // therefore not read below.
        Add<TEFT4000PopisPolozkyCommand>(talk).Popis = FirstChars(item.description.mainLine, 120, codePage);
        Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = t[1];
        Add<TEFT4000MnozstvoPolozkyCommand>(talk).MnozstvoStr = t[2];
        Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = t[3];
        // Empty texts get no command. For a discount this drops the unit, the sign and the unit
        // price.
        if (!t[4].empty())
            Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = t[4];
        if (!t[5].empty())
            Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = t[5];
        if (!t[6].empty())
            Add<TEFT4000JednotkovaCenaPolozkyCommand>(talk).JednotkovaCenaStr = t[6];
        if (!t[7].empty())
            Add<TEFT4000ReferenceIdPolozkyCommand>(talk).ReferenceId = t[7];
        if (!t[8].empty())
            Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = t[8];
        // Item code and amount travel in one command, so texts 9 and 10 are set together.
        auto& sum = Add<TEFT4000SumaPolozkyCommand>(talk);
        sum.ItemCode = t[9];
        sum.SumaStr = t[10];
        Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = t[11];
        Add<TEFT4000NefiskalnaTlacCommand>(talk).Text = CRLF;
    } else {
        const std::string description = FirstChars(FieldText(item.description.mainLine), 120, codePage);
        // An empty description still writes its field, but without a line break, so the amounts
        // follow on the same line.
        out.file += description.empty() ? std::string("^D^k") : "^D" + description + "^k" + CRLF;
        const bool adjust = kind == TEFT4000ItemKind::adjust;
        const std::string quantityText = adjust ? "1" : FormatDocumentAmount(quantity, 4);
        const std::string unit = adjust ? std::string() : unitName;
        const std::string sign = adjust ? std::string() : " x ";
        const std::string unitPriceText = adjust ? std::string() : FormatDocumentAmount(Abs(unitPrice), 2);
        const std::string amountText = FormatDocumentAmount(amount, 2);
        // "-20%" stands for the VAT mark the printer adds to the line.
        const std::string measured = "  " + quantityText + " " + unit + sign + unitPriceText + " " + "-20%" + " " +
                                     amountText + " " + currencySymbol;
        // measured holds the visible text without the field marks and the item code, which would
        // make the line seem longer. With a line length of 40 and 34 letters measured, the padding
        // is 6 blanks; the lower bound of 0 keeps the cast to size_t from seeing a negative
        // number.
        const int padding =
            std::max(0, instance.fiscalLineLength - static_cast<int>(devcommon::LetterCount(measured, codePage)));
        out.file += "  ^Q" + quantityText + "^k " + unit + sign +
                    (adjust ? std::string() : "^J" + unitPriceText + "^k") + " " +
                    (reference.empty() ? std::string() : "^R" + reference + "^k") +
                    std::string(static_cast<std::size_t>(padding), ' ') + itemCode + " " + amountText + " " +
                    currencySymbol + CRLF;
    }
    AddTextLines(out, item.description.postLines);
    AddNoteLines(item.notes, instance.itemNotePrintMode, out, instance.fiscalLineLength - 4, codePage);
}

void TLumoeFT4000SupportedHw::BuildSaleRequest(TPOSSeFT4000Request& request, const TPOSOSale& sale,
                                               const TLumoCaller*, TLumoeFT4000HwInstance& instance)
{
    const std::string currencySymbol = CurrencySymbolText(request, instance, sale.currencyPaymentId);
    // Used as the document's opening text in file mode; for the COM port AddReceiptAndParagon adds
    // the same content as commands.
    const std::string begin =
        ESC + "b" + ReceiptAndParagonText(sale.receiptRequestType, sale.receiptRequest, sale.paragon, instance.codePage());
    // The lambda holds references to locals and parameters of this method, so it must not be kept
    // beyond this call.
    BuildDocument<TEFT4000ZaciatokPokladnicnehoDokladuCommand>(
        request, "POSSSale", begin, true, instance, [&](TOut& out) {
            AddReceiptAndParagon(out, sale.receiptRequestType, sale.receiptRequest, sale.paragon, instance.codePage());
            AddTitleLines(out, sale.title, instance.fiscalLineLength - 4, instance.codePage());
            // Must come before the total and the tender lines, which both need the sum it returns.
            const Currency total = AddSaleLines(out, sale, instance, currencySymbol);
            if (out.Com()) {
                auto& rq = Add<TEFT4000KonecnaSumaCommand>(*out.talk);
                rq.PreText = std::string(TextColumn, ' ');
                // Right-aligned in 13 characters: a five-character total gets eight blanks in
                // front.
                rq.SumaStr = PadLeft(FormatDocumentAmount(total, 2), 13);
                rq.PostText = " ";
            } else {
                out.file += ESC + "k " + FormatDocumentAmount(total, 2) + CRLF;
            }
            AddTenderLines(out, total, sale.payments, instance);
            AddCustomer(out, sale.registrationId, sale.registrationIdType, instance.codePage());
            AddNoteLines(sale.notes, instance.notePrintMode, out, instance.fiscalLineLength - 4, instance.codePage());
        });
}

void TLumoeFT4000SupportedHw::BuildPaymentRequest(TPOSSeFT4000Request& request, const TPOSOPayment& payment,
                                                  const TLumoCaller*, TLumoeFT4000HwInstance& instance)
{
    const std::string currencySymbol = CurrencySymbolText(request, instance, payment.currencyPaymentId);
    const std::string begin =
        ESC + "B" +
        ReceiptAndParagonText(payment.receiptRequestType, payment.receiptRequest, payment.paragon, instance.codePage());
    const std::string invoiceNumber = NativeText(payment.number, instance.codePage());
    BuildDocument<TEFT4000ZaciatokUhradyFakturyCommand>(
        request, "POSSPayment", begin, false, instance, [&](TOut& out) {
            AddReceiptAndParagon(out, payment.receiptRequestType, payment.receiptRequest, payment.paragon,
                                 instance.codePage());
            if (out.Com())
                Add<TEFT4000CisloFakturyCommand>(*out.talk).CisloFaktury = invoiceNumber;
            else
                out.file += "^I" + FieldText(invoiceNumber) + "^k" + CRLF;
            Currency total;
            // The payment's header and footer lines are inside the loop, so they are printed
            // around each item, not once for the document.
            for (int i = 0; i < payment.items.Count(); ++i) {
                const TPOSOPaymentItem& item = *payment.items.Items(i);
                AddTextLines(out, payment.description.headerLines);
                AddTextLines(out, item.description.preLines);
                const std::string itemCode = GetPaymentItemCode(item.isRefund);
                // isRefund alone decides the sign: a refund given as 5 or as -5 is booked as -5
                // either way.
                const Currency amount = item.isRefund ? -Abs(item.amount) : Abs(item.amount);
                total += amount;
                // The blank in front is part of the text before padding, so an amount too long for
                // the ten characters still stands apart from the item code.
                const std::string amountText = PadLeft(" " + FormatDocumentAmount(amount, 2), 10);
                const std::string reference = FieldText(NativeText(item.referenceReceiptId, instance.codePage()));
                if (out.Com()) {
                    if (!reference.empty())
                        Add<TEFT4000ReferenceIdPolozkyCommand>(*out.talk).ReferenceId = reference;
                    auto& sum = Add<TEFT4000SumaPolozkyCommand>(*out.talk);
                    sum.ItemCode = itemCode;
                    sum.SumaStr = amountText;
                    AddRaw(out, " " + CRLF);
                } else {
                    out.file += std::string(TextColumn, ' ') +
                                (reference.empty() ? std::string() : "^R" + reference + "^k") + itemCode +
                                amountText + " " + currencySymbol + CRLF;
                }
                AddTextLines(out, item.description.postLines);
                AddTextLines(out, payment.description.footerLines);
            }
            // Items are added up unrounded and the sum is rounded once. The tender lines below get
            // this rounded total, the same value that is printed.
            total = devcfg::RoundBy(total, instance.totalRound);
            const std::string total13 = PadLeft(FormatDocumentAmount(total, 2), 13);
            if (out.Com()) {
                auto& rq = Add<TEFT4000KonecnaSumaCommand>(*out.talk);
                rq.PreText = std::string(TextColumn, ' ');
                rq.SumaStr = total13;
                rq.PostText = " ";
            } else {
                out.file += ESC + "k" + std::string(TextColumn, ' ') + total13 + " " + currencySymbol + CRLF;
            }
            AddTenderLines(out, total, payment.payments, instance);
            AddCustomer(out, payment.registrationId, payment.registrationIdType, instance.codePage());
            if (out.Com()) {
                auto& rq = Add<TEFT4000KonecnaSumaCommand>(*out.talk);
                rq.PreText = std::string(TextColumn, ' ');
                rq.SumaStr = PadLeft(FormatDocumentAmount(total, 2), 10);
                rq.PostText = " ";
            }
        });
}

void TLumoeFT4000SupportedHw::BuildMoreRequest(TPOSSeFT4000Request& request, const TPOSORequest& operation,
                                               TLumoCodePage codePage)
{
    // Other operation types return without building a request. The check also makes the
    // static_cast below valid.
    if (operation.GetOperationType() != TPOSOOperationType::RegisterLocation)
        return;
    std::string text;
    char kind = 'O';
    BuildLocationText(static_cast<const TPOSORegisterLocation&>(operation), codePage, text, kind);
    if (request.CommMode == FT4000CommMode::comPort) {
        // The command needs the location letter beside the text, while the request file carries it
        // in the text's marks alone.
        auto& rq = Add<TEFT4000RegisterLocationCommand>(*NewTalk(request, "POSSRegisterLocation"));
        rq.AddressExpression = text;
        rq.LocationKind = kind;
        return;
    }
    // After the location come the codes the command table lists as KoniecPokladnicnehoDokladu and
    // FileInfoI.
    WriteRequestText(request, ESC + "G" + text + ESC + "e" + ESC + "I");
}

// --- state checks ---

namespace {

// Gives both document checks the same reader, so that they compare the same field of the printer's
// answer.
std::string BillNumber(const TEFT4000InfoFileICommandRsData& rs)
{
    return rs.BillNumber;
}

}  // namespace

std::unique_ptr<TEFT4000CommandTalk> TLumoeFT4000SupportedHw::DocumentPreCheck(TEFT4000Talk& talk) const
{
    return CreatePreCheck(talk, BillNumber);
}

std::unique_ptr<TEFT4000CommandTalk> TLumoeFT4000SupportedHw::DocumentPostCheck(TEFT4000Talk& talk) const
{
    // Unlike the pre-check, this one also takes the rule for consecutive numbers, with which a new
    // bill number is told from the previous one.
    return CreatePostCheck(talk, BillNumber, IsNextBillNumber);
}

// --- results ---

void TLumoeFT4000SupportedHw::SetComDocumentFields(const TEFT4000InfoFileICommandRsData& postCheck,
                                                   TPOSOResponse& result, std::uint8_t codePage) const
{
    // The id is still in the printer's code page here and is converted before it goes into the
    // result.
    const std::string billId = devcommon::DeviceTextToUtf8(postCheck.GetDocumentId(), codePage);
    SetResultBillId(result, billId);
}

void TLumoeFT4000SupportedHw::ReadFileDocument(TPOSSeFT4000Response& response, TPOSOResponse& result) const
{
    const TPOSOOperationType kind = result.GetOperationType();
    // Kinds that open with a document number need that word first. If it cannot be read, the info
    // file is not looked at and the fields below are left as they are.
    if (OpensWithDocumentNumber(kind)) {
        std::string word;
        if (!ReadDocumentNumberWord(response, result, word))
            return;
    }
    std::int32_t state = 0;
    std::string billId;
    // Reads the copy made after the document by TakeAfterCopies, not the printer's own file, which
    // may be written again meanwhile.
    const int code = CheckEKasaInfoFile(response.InfoFileAgainName, response.CodePage, state, billId);
    // Both -102 and -104 become DeviceError, and the message text tells them apart. The bill id is
    // set in every case, and after either error it is empty.
    result.result = code == 0 ? TPOSOResult::Ok : TPOSOResult::DeviceError;
    result.deviceMessage = TeFT4000Consts::GetProcessingResultText(code, 0, state);
    SetResultBillId(result, billId);
}
