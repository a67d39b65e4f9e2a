/*
 * Builds and reads the data of the PC ONLINE commands. A sub-command fills a block of fixed length
 * whose text and filler widths follow from the model's name width group, and TEEOnlineCommCommand
 * puts the sub-command's number behind that block. On reading it checks this last byte against the
 * sub-command it already holds and passes the rest to SetData, which checks the length before it
 * takes the fields apart. TEEPCOnlineCurrentSaleInfoCommand stands apart from these: it is a row
 * of 8-byte amounts whose order depends on the model.
 */
#include "devices/euro/ee/EEOnlineCommands.h"

#include "library/GlStrProc.h"
#include "library/POSAGlProcs.h"

#include <charconv>

namespace {

// Goes through at(), so an offset behind the end throws std::out_of_range instead of reading
// foreign memory.
std::uint8_t Byte(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes.at(at));
}

// Only cuts; callers that need a full field pad the result themselves.
std::string Text(const std::string& text, int width)
{
    return StrLeft(text, width);
}

// Bytes the register would read as control become blanks; for the texts
// that travel without the letter conversion.
std::string WithoutControls(std::string text)
{
    // The cast matters where char is signed: a byte from 0x80 up would be negative there, count as
    // less than 0x20 and be blanked.
    for (auto& c : text)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return text;
}

// Keeps the first width characters and puts NULs in front of a short text: "AB" at width 4 becomes
// two NULs, then "AB".
std::string ZeroLeftPadded(const std::string& text, int width)
{
    return PadLeftChr(StrLeft(text, width), '\0', width);
}

// Without a precision std::to_chars gives the shortest text that reads back as the same double,
// with a point whatever the locale: 12.5 becomes "12.5". The buffer is ample for that, so "0" is
// just a fallback.
std::string FloatText(double value)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Each SetData calls this first, so the fixed offsets used after it lie inside the block. The
// sub-command number is not part of the length; the PC ONLINE command has cut it off by then.
void CheckSubLength(const TEEOnlineSubCommand& sub, const std::string& bytes)
{
    if (static_cast<int>(bytes.size()) != sub.GetDataLength())
        throw TEEException::Of(EEMsg::CommandDataLength);
}

}  // namespace

// --- sub-command base ---

TEEOnlineSubCommand::TEEOnlineSubCommand(TEEModel model)
    : eeModel_(model), nameWidthGroup_(TEEUtils::GetNameWidthGroup(model))
{
    // ByGroup takes whatever is neither 0 nor 1 for group 2, so a higher group has to be stopped
    // here. The derived constructors can then use ByGroup in their initializers, because the base
    // is complete before their members are set.
    if (nameWidthGroup_ > 2)
        throw TEEException::Of(EEMsg::OnlineGroupBranch);
}

int TEEOnlineSubCommand::ByGroup(int group0, int group1, int group2) const
{
    return nameWidthGroup_ == 0 ? group0 : nameWidthGroup_ == 1 ? group1 : group2;
}

// Length of the block without the number byte. The widths of each sub-command must add up to it in
// all three groups; for an item they are 14, 18 or 24 for the name plus 13 fixed bytes.
int TEEOnlineSubCommand::GetDataLength() const
{
    return ByGroup(27, 31, 37);
}

platform::XmlNode TEEOnlineSubCommand::WriteXml(platform::XmlDocument& document) const
{
    auto element = document.createElement("eeSubCommand");
    // The raw text is encoded anew from the current fields, so it shows what would be sent and not
    // necessarily the bytes that were received.
    element.setAttribute("raw", TEEUtils::TextToLogText(GetData()));
    WriteProperties(element);
    return element;
}

// --- item sale and return ---

TEEItemOnlSubCommand::TEEItemOnlSubCommand(TEEModel model, std::uint8_t priceDecimals, std::uint8_t quantityDecimals)
    : TEEOnlineSubCommand(model), priceDecimals_(priceDecimals), quantityDecimals_(quantityDecimals),
      nameWidth_(ByGroup(14, 18, 24))
{
}

// The scaled result is dropped; the call makes the conversion GetData will need later. It stands
// before the assignment, so if it throws, the old price stays.
void TEEItemOnlSubCommand::SetCena(Currency value)
{
    TEEUtils::ScaleToInt(priceDecimals_, value);
    cena_ = value;
}

// Same order as in SetCena, but with the decimals of the quantity, which are set apart from those
// of the price.
void TEEItemOnlSubCommand::SetMnozstvo(Currency value)
{
    TEEUtils::ScaleToInt(quantityDecimals_, value);
    mnozstvo_ = value;
}

std::string TEEItemOnlSubCommand::GetData() const
{
    // One byte carries two things: the top bit is the vratnyObal flag and the unit code lies below
    // it. The mask makes bit 0 go out as 0.
    const std::uint8_t flags =
        static_cast<std::uint8_t>((vratnyObal_ ? 0x80 : 0) | (TEEUtils::GetSalesUnitByte(indexPredajnejJednotky_) & 0xFE));
    // After the name come the flags, group and tax level at one byte each, price and quantity at
    // four each and a 16-bit PLU that is sent as 0.
    return TEEUtils::EncodeText(PadRightChr(Text(nazov_, nameWidth_), ' ', nameWidth_)) + TEEUtils::ByteToChar(flags) +
           TEEUtils::ByteToChar(indexTovarovejSkupiny_) + TEEUtils::ByteToChar(indexDanovejHladiny_) +
           TEEUtils::EncodeU32(TEEUtils::ScaleToInt(priceDecimals_, cena_)) +
           TEEUtils::EncodeU32(TEEUtils::ScaleToInt(quantityDecimals_, mnozstvo_)) + TEEUtils::EncodeU16(0);
}

void TEEItemOnlSubCommand::SetData(const std::string& bytes)
{
    CheckSubLength(*this, bytes);
    const auto w = static_cast<std::size_t>(nameWidth_);
    // The PLU sits behind the name and 11 further bytes, at offset 25 when the name is 14 wide. It
    // is tested before the fields are assigned, so a block with a PLU other than 0 leaves the
    // object as it was.
    if (TEEUtils::DecodeU16(bytes.substr(w + 11, 2)) != 0)
        throw TEEException::Of(EEMsg::UnexpectedPLU);
    nazov_ = TEEUtils::DecodeText(bytes.substr(0, w));
    vratnyObal_ = (Byte(bytes, w) & 0x80) != 0;
    indexPredajnejJednotky_ = Byte(bytes, w) & 0x7E;
    indexTovarovejSkupiny_ = Byte(bytes, w + 1);
    indexDanovejHladiny_ = Byte(bytes, w + 2);
    // Decoded with the decimals given to the constructor; they do not travel in the block, so both
    // ends must agree on them.
    cena_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU32(bytes.substr(w + 3, 4)), priceDecimals_);
    mnozstvo_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU32(bytes.substr(w + 7, 4)), quantityDecimals_);
}

void TEEItemOnlSubCommand::WriteProperties(platform::XmlNode element) const
{
    TEECommand::AddProperty(element, "nazov", TEEUtils::LogText(nazov_));
    TEECommand::AddProperty(element, "vratnyObal", vratnyObal_ ? 1 : 0);
    TEECommand::AddProperty(element, "indexPredajnejJednotky", indexPredajnejJednotky_);
    TEECommand::AddProperty(element, "indexTovarovejSkupiny", indexTovarovejSkupiny_);
    TEECommand::AddProperty(element, "indexDanovejHladiny", indexDanovejHladiny_);
    TEECommand::AddAmountProperty(element, "cena", cena_);
    TEECommand::AddAmountProperty(element, "mnozstvo", mnozstvo_);
    TEECommand::AddProperty(element, "PLU", 0);
}

// --- surcharge or discount ---

namespace {

// Called inside the argument of the base constructor, so a model without this sub-command is
// refused before anything is built. The withFlag output is required by the call but not used here.
TEEModel AdjustModel(TEEModel model)
{
    bool withFlag = false;
    if (!TEEUtils::SupportsAdjustSubCommand(model, withFlag))
        throw TEEException::Of(EEMsg::UnexpectedEEType);
    return model;
}

}  // namespace

// The filler takes what the ten fixed bytes leave: 17, 21 or 27 bytes for totals of 27, 31 or 37.
TEEPrirazkaZlavaAltBCommand::TEEPrirazkaZlavaAltBCommand(TEEModel model, std::uint8_t decimals)
    : TEEOnlineSubCommand(AdjustModel(model)), decimals_(decimals), dummyWidth_(ByGroup(17, 21, 27))
{
}

// The rate travels in two bytes and therefore takes the 16-bit scaling, while the value in
// SetHodnota has four.
void TEEPrirazkaZlavaAltBCommand::SetSadzba(Currency value)
{
    TEEUtils::ScaleToU16(decimals_, value);
    sadzba_ = value;
}

void TEEPrirazkaZlavaAltBCommand::SetHodnota(Currency value)
{
    TEEUtils::ScaleToInt(decimals_, value);
    hodnota_ = value;
}

// The type, object and source codes stand at offsets 0 to 2, the rate at 3, the value at 5, the
// mode code at 9 and the filler from 10. The mode comes after the amounts, not beside the other
// codes.
std::string TEEPrirazkaZlavaAltBCommand::GetData() const
{
    return TEEUtils::ByteToChar(TEEUtils::GetAdjustTypeByte(adjustType_)) +
           TEEUtils::ByteToChar(TEEUtils::GetAdjustObjectByte(adjustObject_)) +
           TEEUtils::ByteToChar(TEEUtils::GetAdjustSourceByte(adjustSource_)) +
           TEEUtils::EncodeU16(TEEUtils::ScaleToU16(decimals_, sadzba_)) +
           TEEUtils::EncodeU32(TEEUtils::ScaleToInt(decimals_, hodnota_)) +
           TEEUtils::ByteToChar(TEEUtils::GetAdjustModeByte(adjustMode_)) + ZeroLeftPadded(dummy_, dummyWidth_);
}

void TEEPrirazkaZlavaAltBCommand::SetData(const std::string& bytes)
{
    CheckSubLength(*this, bytes);
    // The four codes are looked up into locals first and copied to the fields once all are known,
    // so an unknown code throws its own message and changes nothing.
    TEEAdjustType type = 0;
    TEEAdjustObject object = 0;
    TEEAdjustSource source = 0;
    TEEAdjustMode mode = 0;
    if (!TEEUtils::FindAdjustType(Byte(bytes, 0), type))
        throw TEEException::Of(EEMsg::AdjustType);
    if (!TEEUtils::FindAdjustObject(Byte(bytes, 1), object))
        throw TEEException::Of(EEMsg::AdjustObject);
    if (!TEEUtils::FindAdjustSource(Byte(bytes, 2), source))
        throw TEEException::Of(EEMsg::AdjustSource);
    if (!TEEUtils::FindAdjustMode(Byte(bytes, 9), mode))
        throw TEEException::Of(EEMsg::AdjustMode);
    adjustType_ = type;
    adjustObject_ = object;
    adjustSource_ = source;
    adjustMode_ = mode;
    sadzba_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU16(bytes.substr(3, 2)), decimals_);
    hodnota_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU32(bytes.substr(5, 4)), decimals_);
    dummy_ = bytes.substr(10);
}

void TEEPrirazkaZlavaAltBCommand::WriteProperties(platform::XmlNode element) const
{
    TEECommand::AddProperty(element, "adjustType", TEEUtils::GetAdjustTypeName(adjustType_));
    TEECommand::AddProperty(element, "adjustObject", TEEUtils::GetAdjustObjectName(adjustObject_));
    TEECommand::AddProperty(element, "adjustSource", TEEUtils::GetAdjustSourceName(adjustSource_));
    TEECommand::AddAmountProperty(element, "sadzba", sadzba_);
    TEECommand::AddAmountProperty(element, "hodnota", hodnota_);
    TEECommand::AddProperty(element, "adjustMode", TEEUtils::GetAdjustModeName(adjustMode_));
    TEECommand::AddProperty(element, "dummy", TEEUtils::LogText(dummy_));
}

// --- non-fiscal text ---

TEETlacNefiskalnehoTextuOnlSubCommand::TEETlacNefiskalnehoTextuOnlSubCommand(TEEModel model)
    : TEEOnlineSubCommand(model), textWidth_(ByGroup(14, 16, 22)), dummyWidth_(ByGroup(13, 15, 15))
{
}

// Text and filler widths are paired so that they fill the block: 14 and 13, 16 and 15, 22 and 15.
// Here the filler goes through the letter conversion too, and SetData reverses it for both parts.
std::string TEETlacNefiskalnehoTextuOnlSubCommand::GetData() const
{
    return TEEUtils::EncodeText(PadRightChr(Text(nefiskalnyText_, textWidth_), ' ', textWidth_)) +
           TEEUtils::EncodeText(ZeroLeftPadded(dummy_, dummyWidth_));
}

void TEETlacNefiskalnehoTextuOnlSubCommand::SetData(const std::string& bytes)
{
    CheckSubLength(*this, bytes);
    nefiskalnyText_ = TEEUtils::DecodeText(bytes.substr(0, static_cast<std::size_t>(textWidth_)));
    dummy_ = TEEUtils::DecodeText(bytes.substr(static_cast<std::size_t>(textWidth_)));
}

void TEETlacNefiskalnehoTextuOnlSubCommand::WriteProperties(platform::XmlNode element) const
{
    TEECommand::AddProperty(element, "nefiskalnyText", TEEUtils::LogText(nefiskalnyText_));
    TEECommand::AddProperty(element, "dummy", TEEUtils::LogText(dummy_));
}

// --- payment ---

TEEPlatbaOnlSubCommand::TEEPlatbaOnlSubCommand(TEEModel model, std::uint8_t decimals)
    : TEEOnlineSubCommand(model), decimals_(decimals), dummyWidth_(ByGroup(1, 5, 11))
{
}

void TEEPlatbaOnlSubCommand::SetSuma(Currency value)
{
    TEEUtils::ScaleToInt(decimals_, value);
    suma_ = value;
}

// The amount, two code bytes and 20 bytes of card number make 26, and the filler takes the
// remaining 1, 5 or 11. The card number is set to the right, so "1234" goes out behind 16 blanks.
// It skips EncodeText, which is why its control bytes are blanked here.
std::string TEEPlatbaOnlSubCommand::GetData() const
{
    return TEEUtils::EncodeU32(TEEUtils::ScaleToInt(decimals_, suma_)) +
           TEEUtils::ByteToChar(TEEUtils::GetPaymentMeansByte(sposobPlatby_)) +
           TEEUtils::ByteToChar(TEEUtils::GetCurrencyTypeByte(typMeny_)) +
           PadLeftChr(WithoutControls(Text(cisloKarty_, 20)), ' ', 20) + ZeroLeftPadded(dummy_, dummyWidth_);
}

void TEEPlatbaOnlSubCommand::SetData(const std::string& bytes)
{
    CheckSubLength(*this, bytes);
    // Both codes are resolved before a field is touched, so an unknown payment means or currency
    // leaves the old payment in place.
    TEEPaymentMeans means = 0;
    TEECurrencyType currency = 0;
    if (!TEEUtils::FindPaymentMeans(Byte(bytes, 4), means))
        throw TEEException::Of(EEMsg::DruhPlatidla);
    if (!TEEUtils::FindCurrencyType(Byte(bytes, 5), currency))
        throw TEEException::Of(EEMsg::TypMeny);
    suma_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU32(bytes.substr(0, 4)), decimals_);
    sposobPlatby_ = means;
    typMeny_ = currency;
    // Leading blanks of the field are kept, so a number of fewer than 20 characters does not read
    // back as it was set.
    cisloKarty_ = bytes.substr(6, 20);
    dummy_ = bytes.substr(26);
}

void TEEPlatbaOnlSubCommand::WriteProperties(platform::XmlNode element) const
{
    TEECommand::AddAmountProperty(element, "suma", suma_);
    TEECommand::AddProperty(element, "sposobPlatby", TEEUtils::GetPaymentMeansName(sposobPlatby_));
    TEECommand::AddProperty(element, "typMeny", TEEUtils::GetCurrencyTypeName(typMeny_));
    TEECommand::AddProperty(element, "cisloKarty", TEEUtils::LogText(cisloKarty_));
    TEECommand::AddProperty(element, "dummy", TEEUtils::LogText(dummy_));
}

// --- end of sale, void ---

std::string TEEReservedOnlSubCommand::GetData() const
{
    // The whole block is filler, so its width is the full data length of the model; a short dummy
    // gets NULs in front.
    return ZeroLeftPadded(dummy_, GetDataLength());
}

void TEEReservedOnlSubCommand::SetData(const std::string& bytes)
{
    CheckSubLength(*this, bytes);
    dummy_ = bytes;
}

void TEEReservedOnlSubCommand::WriteProperties(platform::XmlNode element) const
{
    TEECommand::AddProperty(element, "dummy", TEEUtils::LogText(dummy_));
}

// --- invoice payment ---

TEEUhradaFakturyOnlSubCommand::TEEUhradaFakturyOnlSubCommand(TEEModel model, std::uint8_t decimals)
    : TEEOnlineSubCommand(model), decimals_(decimals), numberWidth_(ByGroup(16, 17, 23)), dummyWidth_(ByGroup(6, 9, 9))
{
}

void TEEUhradaFakturyOnlSubCommand::SetSuma(Currency value)
{
    TEEUtils::ScaleToInt(decimals_, value);
    suma_ = value;
}

// One flag byte and four of amount come before the invoice number, which is 16, 17 or 23 wide; the
// filler of 6, 9 or 9 bytes completes the block. Both texts are padded and then cut, so they fit
// whatever their length.
std::string TEEUhradaFakturyOnlSubCommand::GetData() const
{
    return TEEUtils::ByteToChar(vratenie_ ? 1 : 0) + TEEUtils::EncodeU32(TEEUtils::ScaleToInt(decimals_, suma_)) +
           TEEUtils::EncodeText(StrLeft(PadRightChr(cisloFa_, ' ', numberWidth_), numberWidth_)) +
           TEEUtils::EncodeText(StrLeft(PadRightChr(dummy_, ' ', dummyWidth_), dummyWidth_));
}

void TEEUhradaFakturyOnlSubCommand::SetData(const std::string& bytes)
{
    CheckSubLength(*this, bytes);
    // A byte other than 0 counts as a return, though GetData writes just 0 or 1; a received 2
    // would thus go out again as 1.
    vratenie_ = Byte(bytes, 0) != 0;
    suma_ = TEEUtils::ScaleFromInt(TEEUtils::DecodeU32(bytes.substr(1, 4)), decimals_);
    cisloFa_ = TEEUtils::DecodeText(bytes.substr(5, static_cast<std::size_t>(numberWidth_)));
    dummy_ = TEEUtils::DecodeText(bytes.substr(5 + static_cast<std::size_t>(numberWidth_)));
}

void TEEUhradaFakturyOnlSubCommand::WriteProperties(platform::XmlNode element) const
{
    TEECommand::AddProperty(element, "vratenie", vratenie_ ? 1 : 0);
    TEECommand::AddAmountProperty(element, "suma", suma_);
    TEECommand::AddProperty(element, "cisloFa", TEEUtils::LogText(cisloFa_));
    TEECommand::AddProperty(element, "dummy", TEEUtils::LogText(dummy_));
}

// --- PC ONLINE command ---

TEEOnlineCommCommand::TEEOnlineCommCommand(bool fast, std::unique_ptr<TEEOnlineSubCommand> subCommand)
    : fast_(fast), subCommand_(std::move(subCommand))
{
}

// The number follows the block instead of leading it, which makes 28, 32 or 38 bytes in all. The
// sub-command is used without a null test here and in the other methods, so the constructor must
// be given one.
std::string TEEOnlineCommCommand::GetData() const
{
    return subCommand_->GetData() +
           TEEUtils::ByteToChar(TEEUtils::GetSubCommandNumber(subCommand_->GetSubCommandKind()));
}

std::string TEEOnlineCommCommand::GetName() const
{
    return TEECommand::GetName() + " - " + TEEUtils::GetSubCommandName(subCommand_->GetSubCommandKind());
}

void TEEOnlineCommCommand::ReadData(const std::string& bytes)
{
    // The held sub-command decides how the block is read, so one of the right kind and model must
    // be in place beforehand. The lookup result is tested before kind is compared, because the
    // starting value 0 is itself a valid kind, Predaj.
    TEESubCommandKind kind = 0;
    if (!TEEUtils::FindSubCommandByNumber(static_cast<unsigned char>(bytes.back()), kind) ||
        kind != subCommand_->GetSubCommandKind())
        throw TEEException::Of(EEMsg::OnlineSubCommandType);
    // Without the number byte the rest is exactly what the length check in SetData expects.
    subCommand_->SetData(bytes.substr(0, bytes.size() - 1));
}

void TEEOnlineCommCommand::WriteProperties(platform::XmlDocument& document, platform::XmlNode element) const
{
    // The property is created with an empty text and serves as parent for the XML of the
    // sub-command.
    AddProperty(element, "subCommand", std::string()).appendChild(subCommand_->WriteXml(document));
    AddProperty(element, "subCommandType", TEEUtils::GetSubCommandName(subCommand_->GetSubCommandKind()));
}

// --- current sale info ---

std::array<double*, 8> TEEPCOnlineCurrentSaleInfoCommand::Order()
{
    auto& z = zdanitelnaCiastkaHladina;
    auto& d = danHladina;
    // Models from 4 up send zdanitelnaCiastkaHladina[0] right after the total, at offset 8; models
    // 0 to 3 send it as the last of the eight, at offset 56. danHladina[0] is in neither order, so
    // it does not travel. Reading and writing both walk this list, which keeps them in step.
    if (eeModel_ >= 4)
        return {&celkovaSumaPredaja, &z[0], &z[1], &d[1], &z[2], &d[2], &z[3], &d[3]};
    return {&celkovaSumaPredaja, &z[1], &d[1], &z[2], &d[2], &z[3], &d[3], &z[0]};
}

std::array<const double*, 8> TEEPCOnlineCurrentSaleInfoCommand::Order() const
{
    // The cast lets both versions share one order. It does no harm to a const object, as the other
    // Order just takes addresses and they are handed on as pointers to const.
    auto order = const_cast<TEEPCOnlineCurrentSaleInfoCommand*>(this)->Order();
    std::array<const double*, 8> out{};
    for (std::size_t i = 0; i < order.size(); ++i)
        out[i] = order[i];
    return out;
}

std::string TEEPCOnlineCurrentSaleInfoCommand::GetData() const
{
    std::string out;
    for (const double* amount : Order())
        out += TEEUtils::EncodeAmount(decimals_, *amount);
    for (double amount : dummyAmounts)
        out += TEEUtils::EncodeAmount(decimals_, amount);
    // A longer dummy7 keeps its last 8 characters, a shorter one gets blanks behind.
    out += PadRightChr(StrRight(dummy7, 8), ' ', 8);
    return out;
}

void TEEPCOnlineCurrentSaleInfoCommand::ReadData(const std::string& bytes)
{
    // The offset runs on through both loops, 8 bytes an amount, so dummy7 starts right behind the
    // last dummy amount however many there are.
    std::size_t at = 0;
    for (double* amount : Order()) {
        *amount = TEEUtils::DecodeAmount(bytes.substr(at, 8), decimals_);
        at += 8;
    }
    for (double& amount : dummyAmounts) {
        amount = TEEUtils::DecodeAmount(bytes.substr(at, 8), decimals_);
        at += 8;
    }
    dummy7 = bytes.substr(at, 8);
}

void TEEPCOnlineCurrentSaleInfoCommand::WriteProperties(platform::XmlDocument&, platform::XmlNode element) const
{
    // The XML lists the amounts in one fixed order for all models, which for models 0 to 3 is not
    // the order of the bytes.
    const auto& z = zdanitelnaCiastkaHladina;
    const auto& d = danHladina;
    AddProperty(element, "celkovaSumaPredaja", FloatText(celkovaSumaPredaja));
    AddProperty(element, "zdanitelnaCiastkaHladina0", FloatText(z[0]));
    AddProperty(element, "zdanitelnaCiastkaHladina1", FloatText(z[1]));
    AddProperty(element, "danHladina1", FloatText(d[1]));
    AddProperty(element, "zdanitelnaCiastkaHladina2", FloatText(z[2]));
    AddProperty(element, "danHladina2", FloatText(d[2]));
    AddProperty(element, "zdanitelnaCiastkaHladina3", FloatText(z[3]));
    AddProperty(element, "danHladina3", FloatText(d[3]));
    // Names count from 1, so dummyAmounts[0] appears as dummy1.
    for (std::size_t i = 0; i < dummyAmounts.size(); ++i)
        AddProperty(element, "dummy" + std::to_string(i + 1), FloatText(dummyAmounts[i]));
    AddProperty(element, "dummy7", TEEUtils::LogText(dummy7));
}
