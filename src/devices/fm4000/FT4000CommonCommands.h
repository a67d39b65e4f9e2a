/*
 * Supplies the request data of the printer commands: each class gives a command number, sometimes
 * a suffix to the code, and adds its fields in sending order. A field is added as name, text to
 * send, terminator and readable text. Numbers that depend on the family come from the traits F or
 * from the Kind parameter. The macros at the end turn the templates into a family's class names,
 * and their order matters: FT4000_SHARED_RQ_DATA comes before the command macros, which refer to
 * its names. The family must itself define its SumaPolozky request data and its NoneCommandRsData
 * before FT4000_SHARED_NONE_COMMANDS.
 */
#pragma once
// The commands the FM4000 and eFT4000 printers share, written once over the
// family traits; each family names them with its own class names.
#include "deviceedge/AmountText.h"
#include "deviceedge/CommandStack.h"
#include "library/PREVDtTm.h"
#include "platform/Currency.h"

#include <cstdint>
#include <string>

namespace ft4000cmd {

// These serve as terminators, the third argument of list.Add; an empty {} there means that the
// next field follows directly.
inline const std::string CR = "\r";
inline const std::string CRLF = "\r\n";
inline const std::string ETX = "\x03";

// A command that is its code alone.
template <class F, std::uint8_t Kind>
class TCodeOnlyRqData : public devstack::TCommandRqData<F> {
public:
    // Kind is a template argument, so two commands with different numbers are different types
    // although they share this body.
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList&) const override {}
};

// Interval report between two days.
template <class F, std::uint8_t Kind>
class TReportIDateRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // The device form of the date is sent, while DayNumberToStr only supplies the readable
        // text. Each date is closed by its own CR.
        list.Add("dateFrom", devstack::FormatDeviceDate(DateFrom), CR, DayNumberToStr(DateFrom));
        list.Add("dateTo", devstack::FormatDeviceDate(DateTo), CR, DayNumberToStr(DateTo));
    }
    // Day numbers, not calendar fields; both stay 0 until the caller sets them.
    std::uint16_t DateFrom = 0;
    std::uint16_t DateTo = 0;
};

// Interval report between two document numbers.
template <class F, std::uint8_t Kind>
class TReportINumberRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return Kind; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // The numbers are sent without padding, so their length varies and the CR marks where each
        // one ends: 7 and 120 go out as "7" CR "120" CR.
        list.Add("numberFrom", std::to_string(NumberFrom), CR, std::to_string(NumberFrom));
        list.Add("numberTo", std::to_string(NumberTo), CR, std::to_string(NumberTo));
    }
    std::int32_t NumberFrom = 0;
    std::int32_t NumberTo = 0;
};

// Copy of receipt BillId of Z report ReportZId.
template <class F>
class TKopiaDokladuRqData : public devstack::TCommandRqData<F> {
public:
    // The copy of a Z report uses number 9 as well; only the suffix, "b" here and "D" there, tells
    // the two commands apart. The number is written out here, so it is the same for each family
    // that uses the template.
    std::uint8_t GetCommandKind() const override { return 9; }
    std::string GetCodeSuffix() const override { return "b"; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // The Z report number goes first and the receipt number second; swapping the two lines
        // would ask for a different receipt.
        list.Add("ReportZId", std::to_string(ReportZId), CR, std::to_string(ReportZId));
        list.Add("BillId", std::to_string(BillId), CR, std::to_string(BillId));
    }
    std::int32_t ReportZId = 0;
    std::int32_t BillId = 0;
};

// Copy of a Z report.
template <class F>
class TKopiaDennejUzavierkyRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return 9; }
    std::string GetCodeSuffix() const override { return "D"; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // The eight zeros have no terminator, so they run straight into the report number: report
        // 12 is sent as "0000000012" and CR.
        list.Add("Dummy", "00000000", {}, "00000000");
        list.Add("ReportZId", std::to_string(ReportZId), CR, std::to_string(ReportZId));
    }
    std::int32_t ReportZId = 0;
};

// A tender line: the tender's one-character code, the amount and a text.
template <class F>
class TUhradaPlatidlomRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return 15; }
    // The tender's code becomes part of the command code instead of a field, which is why
    // GetRqFields does not list it.
    std::string GetCodeSuffix() const override { return PaymentCode; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // Asked for at each call, so the amount follows the decimal separator of the system at
        // that moment. The same character is used for the sent and the readable text.
        const char separator = devstack::SystemDecimalSeparator();
        // Sent with two decimals: 12.5 becomes "12,50" where the separator is a comma. There is no
        // terminator, so PostText follows the last digit directly and must bring its own leading
        // space if one is wanted; its CRLF ends the line.
        list.Add("Suma", devstack::FormatFixedAmount(2, Suma, separator), {},
                 devstack::FormatGeneralAmount(Suma, separator));
        list.Add("PostText", PostText, CRLF, PostText);
    }
    std::string PaymentCode;
    Currency Suma;
    std::string PostText;
};

// Non-fiscal print: the text goes out exactly as given.
template <class F>
class TNefiskalnaTlacRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return F::NefiskalnaTlac; }
    // No terminator is added, so line breaks have to be part of Text.
    void GetRqFields(devstack::TCommandDataList& list) const override { list.Add("Text", Text, {}, Text); }
    std::string Text;
};

// The closing total line. Unlike the tender line, its amount arrives as finished text, so the
// caller decides on decimals and separator. The three pieces are joined without gaps and one CRLF
// ends them: "Spolu ", "12.50" and " EUR" go out as "Spolu 12.50 EUR".
template <class F>
class TKonecnaSumaRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return F::KonecnaSuma; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        list.Add("preText", PreText, {}, PreText);
        list.Add("sumaStr", SumaStr, {}, SumaStr);
        list.Add("postText", PostText, CRLF, PostText);
    }
    std::string PreText;
    std::string SumaStr;
    std::string PostText;
};

// Customer display; an empty text sends the code alone.
template <class F>
class TTextNaDisplejRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return F::TextNaDisplej; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // The family converts the text first, and the test for emptiness looks at the converted
        // text. ETX is therefore also left out when the conversion leaves nothing, not only when
        // Text itself is empty.
        const std::string text = F::RequestText(Text);
        list.Add("text", text, text.empty() ? std::string() : ETX, text);
    }
    std::string Text;
};

// The printer's internal clock. Each number goes out as its two last digits,
// each digit behind a fixed character the printer expects.
template <class F>
class TNastavenieDatumuACasuRqData : public devstack::TCommandRqData<F> {
public:
    std::uint8_t GetCommandKind() const override { return F::NastavenieDatumuACasu; }
    void GetRqFields(devstack::TCommandDataList& list) const override
    {
        // The five pieces form one unbroken run, and only the minute brings the closing CR, so
        // their order is part of the format. Day 7 is sent as "111117067", month 12 as "9182" and
        // minute 30 as "3320".
        list.Add("den", Encode("111117", Day, '6'), {}, std::to_string(Day));
        list.Add("mesiac", Encode("9", Month, '8'), {}, std::to_string(Month));
        // Only the last two digits travel: 2024 gives ";2:4", while the readable text keeps the
        // full year.
        list.Add("rok", Encode(";", Year, ':'), {}, std::to_string(Year));
        list.Add("hodina", Encode("5", Hour, '4'), {}, std::to_string(Hour));
        list.Add("minuta", Encode("3", Minute, '2'), CR, std::to_string(Minute));
    }
    std::uint8_t Minute = 0;
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
    // Wider than the other fields because it holds the full year, which would not fit in eight
    // bits.
    std::uint16_t Year = 0;
    std::uint8_t Hour = 0;

private:
    // Value is 16 bits wide to take the year as well as the smaller fields. The sum must start
    // with lead: being a string, it makes each + append a character, whereas adding tens, middle
    // and units among themselves first would add their character codes as integers.
    static std::string Encode(const std::string& lead, std::uint16_t value, char middle)
    {
        char tens, units;
        devstack::SplitTwoDigits(value, tens, units);
        return lead + tens + middle + units;
    }
};

}  // namespace ft4000cmd

// The request data of the commands both printers know, named with the family's
// class prefix P (T<P><Name>CommandRqData), on its traits F and its command
// kinds k<Name>.
#define FT4000_SHARED_RQ_DATA(P, F, k) \
    using T##P##StavovaInfoICommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##StavovaInfoI>; \
    using T##P##InfoFileICommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##FileInfoI>; \
    using T##P##ReportXCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##ReportX>; \
    using T##P##ReportZCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##ReportZ>; \
    using T##P##ReportIDateDetailCommandRqData = ft4000cmd::TReportIDateRqData<F, k##ReportIDateDetail>; \
    using T##P##ReportIDateSummaryCommandRqData = ft4000cmd::TReportIDateRqData<F, k##ReportIDateSummary>; \
    using T##P##ReportINumberDetailCommandRqData = ft4000cmd::TReportINumberRqData<F, k##ReportINumberDetail>; \
    using T##P##ReportINumberSummaryCommandRqData = ft4000cmd::TReportINumberRqData<F, k##ReportINumberSummary>; \
    using T##P##KopiaPoslednehoDokladuCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##KopiaPoslednehoDokladu>; \
    using T##P##KopiaDokladuCommandRqData = ft4000cmd::TKopiaDokladuRqData<F>; \
    using T##P##KopiaDennejUzavierkyCommandRqData = ft4000cmd::TKopiaDennejUzavierkyRqData<F>; \
    using T##P##ZaciatokPokladnicnehoDokladuCommandRqData = \
        ft4000cmd::TCodeOnlyRqData<F, k##ZaciatokPokladnicnehoDokladu>; \
    using T##P##ZaciatokUhradyFakturyCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##ZaciatokUhradyFaktury>; \
    using T##P##VkladDoPokladneCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##VkladDoPokladne>; \
    using T##P##VyberZPokladneCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##VyberZPokladne>; \
    using T##P##KoniecPokladnicnehoDokladuCommandRqData = \
        ft4000cmd::TCodeOnlyRqData<F, k##KoniecPokladnicnehoDokladu>; \
    using T##P##UhradaPlatidlomCommandRqData = ft4000cmd::TUhradaPlatidlomRqData<F>; \
    using T##P##NefiskalnaTlacCommandRqData = ft4000cmd::TNefiskalnaTlacRqData<F>; \
    using T##P##KonecnaSumaCommandRqData = ft4000cmd::TKonecnaSumaRqData<F>; \
    using T##P##TextNaDisplejCommandRqData = ft4000cmd::TTextNaDisplejRqData<F>; \
    using T##P##NastavenieDatumuACasuVnutornehoCasovacaCommandRqData = ft4000cmd::TNastavenieDatumuACasuRqData<F>; \
    using T##P##OtvoreniePenaznejZasuvkyCommandRqData = ft4000cmd::TCodeOnlyRqData<F, k##OtvoreniePenaznejZasuvky>;

// One command class of a family: T<P><X>Command on its request data and the
// answer data RsData (also named T<P><X>CommandRsData).
#define FT4000_COMMAND_OF(P, F, X, RsData) \
    using T##P##X##CommandRsData = RsData; \
    using T##P##X##Command = devstack::TCommandOf<F, T##P##X##CommandRqData, RsData>;

// The shared commands whose answer is not read (T<P>NoneCommandRsData).
#define FT4000_SHARED_NONE_COMMANDS(P, F) \
    FT4000_COMMAND_OF(P, F, ReportX, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ReportZ, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ReportIDateDetail, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ReportIDateSummary, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ReportINumberDetail, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ReportINumberSummary, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, KopiaPoslednehoDokladu, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, KopiaDokladu, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, KopiaDennejUzavierky, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ZaciatokPokladnicnehoDokladu, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, ZaciatokUhradyFaktury, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, VkladDoPokladne, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, VyberZPokladne, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, KoniecPokladnicnehoDokladu, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, UhradaPlatidlom, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, NefiskalnaTlac, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, SumaPolozky, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, KonecnaSuma, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, TextNaDisplej, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, NastavenieDatumuACasuVnutornehoCasovaca, T##P##NoneCommandRsData) \
    FT4000_COMMAND_OF(P, F, OtvoreniePenaznejZasuvky, T##P##NoneCommandRsData)
