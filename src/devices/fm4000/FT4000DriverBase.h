#pragma once
// What the FM4000 and eFT4000 model drivers share. Both printers take the
// same commands for reports, copies, the drawer and the display, frame every
// fiscal document the same way (document state before and after, begin and
// end, clock and drawer) and pay a document with the same tender lines; the
// eFT4000 adds its eKasa data. On the serial line a request is a talk of
// command talks; for the vendor's program the same commands are written as
// text into the request file that it takes as "blocek.txt".
//
// Traits T provide:
//   Family, Request, Response, Instance, Carrier (the state-check carrier),
//   StatusCommand, StatusRsData, InfoFileCommand, InfoFileRsData and the
//   command classes ReportX, ReportZ, ReportIDateDetail, ReportIDateSummary,
//   ReportINumberDetail, ReportINumberSummary, Display, Drawer, LastBillCopy,
//   BillCopy, ReportZCopy, BeginSale, BeginPayment, BeginCashIn, BeginCashOut,
//   EndDocument, Tender, Text, Total, Clock;
//   static constexpr TLumoHwType HwType; static constexpr const char* TalkPrefix;
//   static char AmountSeparator(); static std::string RequestText(const std::string&).
#include "deviceedge/AmountText.h"
#include "deviceedge/CfgXml.h"
#include "deviceedge/CommandStack.h"
#include "deviceedge/DeviceText.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/RoundCfg.h"
#include "devices/fm4000/FT4000CommMode.h"
#include "devices/fm4000/FT4000StatusExchange.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCaller.h"
#include "framework/LumoCfg.h"
#include "framework/LumoRequestTarget.h"
#include "framework/LumoSupportedHw.h"
#include "framework/POSOResponse.h"
#include "platform/Guid.h"

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TPOSARequest;

namespace ft4000drv {

inline const std::string ESC = "\x1B";
inline const std::string CR = "\r";
inline const std::string CRLF = "\r\n";
inline const std::string ETX = "\x03";

// The item text column of the printer's receipt: a total line starts with this many blanks.
inline constexpr std::size_t TextColumn = 22;

// Helpers of the device edge every family shares.
using devcommon::CutPad;
using devcommon::DigitsNumber;
using devcommon::FirstChars;
using devcommon::LoadLines;
using devcommon::NativeText;
using devcommon::PadLeft;
using devcommon::ReadFirstWord;
using devcommon::StrToInt;
using devcommon::WrapLetters;

// The clock request as request-file text (without the command's CR).
std::string ClockText(const QDateTime& now);
// The name of a device request's file (a new GUID name in the request's
// temporary folder). The builders write it with WriteRequestText: a file the
// system refuses, or cannot take whole, raises devcommon::TRequestFileError
// with the file and the cause, and the request never reaches the printer.
inline std::string NewRequestFileName(const std::string& tmpDir)
{
    return devcommon::NewTempFileName(tmpDir);
}

// Where a document goes: command talks of a talk, or the request-file text.
template <class F>
struct TDocOut {
    devstack::TTalk<F>* talk = nullptr;
    std::string file;
    bool Com() const { return talk != nullptr; }
};

template <class T>
class TFT4000DriverBase : public TLumoSupportedHw {
public:
    using F = typename T::Family;
    using TTalk = devstack::TTalk<F>;
    using TCommandTalk = devstack::TCommandTalk<F>;
    using TCommand = devstack::TCommand<F>;
    using TRequest = typename T::Request;
    using TResponse = typename T::Response;
    using TInstance = typename T::Instance;
    using TCarrier = typename T::Carrier;
    using TInfoRs = typename T::InfoFileRsData;
    using TOut = TDocOut<F>;

    explicit TFT4000DriverBase(TLumoCfg* owner) : TLumoSupportedHw(owner) {}

    TLumoHwType GetHwType() const override { return T::HwType; }
    std::string GetDeviceCodeText(int tenderIndex) const override
    {
        return std::string(1, static_cast<char>('1' + tenderIndex));
    }

    void BuildRequest(const TPOSARequest& request, const TPOSORequest& operation, TPOSSRequest& deviceRequest,
                      std::string& error) override
    {
        (void)request;
        error.clear();
        auto* own = dynamic_cast<TRequest*>(&deviceRequest);
        if (!own)
            return;
        const auto target = FindRequestTarget<TInstance>(owner(), request);
        BuildFor(*own, operation, target.caller, target.instance);
    }

    // The request of one operation for an instance; BuildRequest after its lookups.
    void BuildFor(TRequest& request, const TPOSORequest& operation, const TLumoCaller* caller, TInstance* instance)
    {
        request.SetFileName(NewRequestFileName(request.tmpDir()));
        const TPOSOOperationType kind = operation.GetOperationType();
        if (kind == TPOSOOperationType::Ping || kind == TPOSOOperationType::GetInfo)
            request.SetStatusFileAnswer(true);
        if (IsDocumentKind(kind))
            request.SetDocumentKind(true);
        if (IsReceiptKind(kind))
            request.SetReceiptKind(true);
        if (kind == TPOSOOperationType::LastBillCopy || kind == TPOSOOperationType::BillCopy ||
            kind == TPOSOOperationType::ReportZCopy)
            request.SetAnswerNotRead(true);
        switch (kind) {
        case TPOSOOperationType::Sale:
            if (instance)
                BuildSaleRequest(request, static_cast<const TPOSOSale&>(operation), caller, *instance);
            return;
        case TPOSOOperationType::Payment:
            if (instance)
                BuildPaymentRequest(request, static_cast<const TPOSOPayment&>(operation), caller, *instance);
            return;
        case TPOSOOperationType::CashIn:
            if (instance)
                BuildCashRequest(request, static_cast<const TPOSOCashIn&>(operation).payments, true, *instance);
            return;
        case TPOSOOperationType::CashOut:
            if (instance)
                BuildCashRequest(request, static_cast<const TPOSOCashOut&>(operation).payments, false, *instance);
            return;
        default:
            BuildPlainRequest(request, operation, instance ? instance->codePage() : devcommon::CodePage::CP1250);
            return;
        }
    }

    std::unique_ptr<TPOSOResponse> BuildResponse(const TPOSARequest& request, TPOSSResponse& deviceResponse,
                                                 TPOSOOperationType kind, const std::string& requestId) override
    {
        (void)request;
        (void)requestId;
        if (!ReadsKind(kind))
            return nullptr;
        auto* response = dynamic_cast<TResponse*>(&deviceResponse);
        if (!response)
            return nullptr;
        if (response->CommMode == FT4000CommMode::comPort)
            return ReadTalk(*response, kind);
        return ReadFiles(*response, kind);
    }

    // --- the status exchange (ping, getInfo and the instances' readiness test) ---
    static void BuildPingRequest(TRequest& request)
    {
        ft4000dev::BuildStatusRequest<typename T::StatusCommand>(request, "POSSPing");
    }
    static void BuildGetInfoRequest(TRequest& request)
    {
        ft4000dev::BuildStatusRequest<typename T::StatusCommand>(request, "POSSGetInfo");
    }
    // The request file of an operation in file mode, whole or not at all.
    static void WriteRequestText(const TRequest& request, const std::string& text)
    {
        devcommon::WriteRequiredRequestFile(request.FileName, text);
    }
    static void ReadStatus(const TResponse& response, bool& failed, std::string& serial, bool& ready)
    {
        ft4000dev::ReadStatus<typename T::StatusRsData>(response, failed, serial, ready);
    }
    // The document-state request of the device dialogs' reading of the last documents.
    virtual void BuildInfoFileRequest(TRequest& request) const
    {
        devcommon::WriteRequestFile(request.FileName, typename T::InfoFileCommand().GetRequestText());
    }

    // --- talk results ---
    static void DescribeTalkResult(const TTalk& talk, bool& failed, std::string& talkText, std::string& returnText)
    {
        returnText.clear();
        int failedAt = -1;
        for (int i = 0; i < talk.Count() && failedAt < 0; ++i)
            if (talk.Items(i).Result == devstack::TTalkResult::error)
                failedAt = i;
        failed = failedAt >= 0;
        std::string commandName, commandResult, answer;
        if (failed) {
            const TCommandTalk& item = talk.Items(failedAt);
            commandName = item.GetTalkName();
            commandResult = devstack::GetTalkResultName(item.Result);
            if (const TCommand* command = item.Command()) {
                answer = command->RsData().GetReturnCodeText();
                if (!command->RsData().ExtendedReturnInfo.empty())
                    answer += "; " + command->RsData().ExtendedReturnInfo;
            }
        }
        talkText = std::string(T::TalkPrefix) + "Talk(1/1):" + talk.Name + "=" +
                   devstack::GetTalkResultName(talk.Result) + "; " + T::TalkPrefix + "Command(" +
                   std::to_string(failedAt + 1) + "/" + std::to_string(talk.Count()) + "):" + commandName + "=" +
                   commandResult + "(" + answer + ")";
    }
    // The talk's text holds the printer's own bytes: read in its code page.
    static void SetResultFromTalk(const TTalk& talk, TPOSOResponse& result,
                                  std::uint8_t codePage = devcommon::CodePage::CP1250)
    {
        bool failed = false;
        std::string text, returnText;
        DescribeTalkResult(talk, failed, text, returnText);
        result.result = failed ? TPOSOResult::DeviceError : TPOSOResult::Ok;
        result.deviceMessage = devcommon::DeviceTextToUtf8(text, codePage);
        result.detailMessage = returnText;
    }

    // --- pieces of the documents ---
    std::string GetTenderCodeText(std::uint8_t code) const { return GetDeviceCodeText(code); }
    static std::string FormatDocumentAmount(Currency amount, int decimals)
    {
        return devstack::FormatFixedAmount(decimals, amount, T::AmountSeparator());
    }

    // Tender lines of a sale or invoice payment for its total after the final
    // rounding: the cash tender takes what the payments leave open, and gives
    // back what they overpay.
    void AddTenderLines(TOut& out, Currency total, const TPOSOSalePayments& payments, const TInstance& instance) const
    {
        const int sign = total < Currency() ? -1 : 1;
        Currency paid, cash, change;
        for (int i = 0; i < payments.Count(); ++i) {
            const auto& payment = *payments.Items(i);
            if (!instance.paymentsSetup.FindById(payment.paymentId))
                continue;
            paid += payment.amount;
            if (payment.paymentId == 0)
                cash += payment.amount;
        }
        if ((total * sign) > (paid * sign))
            cash += total - paid;
        else if ((total * sign) < (paid * sign))
            change = paid - total;
        const bool hasCash = instance.paymentsSetup.FindById(0) != nullptr;
        if (cash != Currency() && hasCash)
            AddTenderLine(out, 0, cash, instance, true);
        for (int i = 0; i < payments.Count(); ++i) {
            const auto& payment = *payments.Items(i);
            if (payment.paymentId != 0 && instance.paymentsSetup.FindById(payment.paymentId))
                AddTenderLine(out, payment.paymentId, payment.amount, instance, true);
        }
        if (change != Currency() && hasCash)
            AddTenderLine(out, 0, -change, instance, true);
    }

    // One tender line; a document's lines name the tender after the amount, cash documents do not.
    void AddTenderLine(TOut& out, std::uint8_t code, Currency amount, const TInstance& instance, bool named) const
    {
        std::string name;
        if (named)
            if (const auto* tender = instance.paymentsSetup.FindById(code))
                name = " " + devcommon::ToDeviceCodePage(tender->Name, instance.codePage());
        if (out.Com()) {
            auto& rq = Add<typename T::Tender>(*out.talk);
            rq.PaymentCode = GetTenderCodeText(code);
            rq.Suma = amount;
            rq.PostText = name;
        } else {
            out.file += ESC + "P" + GetTenderCodeText(code) + FormatDocumentAmount(amount, 2) + name + CRLF;
        }
    }

    // Note lines in the print mode; each line cut to the width and ended by CR LF.
    static void AddNoteLines(const std::vector<std::string>& lines, TLumoItemTextPrintMode mode, TOut& out, int width,
                             TLumoCodePage codePage)
    {
        // Notes go on unconverted (UTF-8 on the UTF-8 page, else windows-1250),
        // encoded before they are wrapped and cut by letters.
        std::vector<std::string> native, printed;
        for (const auto& line : lines)
            native.push_back(NativeText(line, codePage));
        if (mode == 1)
            printed = std::move(native);
        else if (mode == 2)
            WrapLetters(native, width, codePage, printed);
        else
            return;
        const std::size_t limit = width > 0 ? static_cast<std::size_t>(width) : 0;
        for (const auto& line : printed)
            AddRaw(out, FirstChars(T::RequestText(line), limit, codePage) + CRLF);
    }
    // A printed line as it stands (template lines of the administrator) and CR LF.
    static void AddTextLine(TOut& out, const std::string& line) { AddRaw(out, line + CRLF); }
    static void AddTextLines(TOut& out, const std::vector<std::string>& lines)
    {
        for (const auto& line : lines)
            AddTextLine(out, line);
    }
    // A non-fiscal print of exactly these bytes.
    static void AddRaw(TOut& out, const std::string& text)
    {
        if (out.Com())
            Add<typename T::Text>(*out.talk).Text = text;
        else
            out.file += text;
    }
    // The title wrapped to the print width; it comes from the request, so its
    // lines reach the printer without control bytes.
    static void AddTitleLines(TOut& out, const std::string& title, int width, TLumoCodePage codePage)
    {
        if (title.empty())
            return;
        std::vector<std::string> lines;
        WrapLetters({title}, width, codePage, lines);
        for (const auto& line : lines)
            AddTextLine(out, T::RequestText(line));
    }

    static std::unique_ptr<typename T::Clock> CreateClockCommand(const QDateTime& now = devstack::DeviceNow())
    {
        auto command = std::make_unique<typename T::Clock>();
        auto& rq = command->Request();
        rq.Day = static_cast<std::uint8_t>(now.date().day());
        rq.Month = static_cast<std::uint8_t>(now.date().month());
        rq.Year = static_cast<std::uint16_t>(now.date().year());
        rq.Hour = static_cast<std::uint8_t>(now.time().hour());
        rq.Minute = static_cast<std::uint8_t>(now.time().minute());
        return command;
    }
    static std::string GetClockText() { return ClockText(devstack::DeviceNow()); }
    static std::string GetDrawerText() { return ESC + "o"; }

    template <class Command>
    static auto& Add(TTalk& talk)
    {
        auto command = std::make_unique<Command>();
        auto& rq = command->Request();
        talk.Add(std::make_unique<TCommandTalk>(std::move(command)));
        return rq;
    }

    // --- the state checks around a document ---
    // Before: remembers the number the printer shows; after: the document
    // counts as printed only when that number moved on by exactly one.
    template <class Select>
    static std::unique_ptr<TCommandTalk> CreatePreCheck(TTalk& talk, Select select)
    {
        auto check = std::make_unique<TCommandTalk>(std::make_unique<typename T::InfoFileCommand>());
        auto carrier = std::make_unique<TCarrier>();
        carrier->Talk = &talk;
        check->SetData(std::move(carrier));
        check->SetOnAfterExchange([select](TCommandTalk& sender) { RememberNumber(sender, select); });
        return check;
    }
    template <class Select, class IsNext>
    static std::unique_ptr<TCommandTalk> CreatePostCheck(TTalk& talk, Select select, IsNext isNext)
    {
        auto check = std::make_unique<TCommandTalk>(
            std::make_unique<typename T::InfoFileCommand>(),
            [select, isNext](TCommandTalk& commandTalk, TCommand& command, bool& success) {
                CheckCounted(commandTalk, command, success, select, isNext);
            });
        auto carrier = std::make_unique<TCarrier>();
        carrier->Talk = &talk;
        check->SetData(std::move(carrier));
        return check;
    }
    template <class Select>
    static void RememberNumber(TCommandTalk& sender, Select select)
    {
        auto* carrier = dynamic_cast<TCarrier*>(sender.Data.get());
        if (!carrier || !sender.Command())
            return;
        if (auto* rs = dynamic_cast<TInfoRs*>(&sender.Command()->RsData()))
            carrier->ObjectNo = select(*rs);
    }
    template <class Select, class IsNext>
    static void CheckCounted(TCommandTalk& commandTalk, TCommand& command, bool& success, Select select,
                             IsNext isNext)
    {
        success = false;
        auto* rs = dynamic_cast<TInfoRs*>(&command.RsData());
        if (!rs || !rs->IsSuccess())
            return;
        auto* post = dynamic_cast<TCarrier*>(commandTalk.Data.get());
        if (!post || !post->Talk || !post->Talk->PreCheckCommandTalk)
            return;
        auto* pre = dynamic_cast<TCarrier*>(post->Talk->PreCheckCommandTalk->Data.get());
        if (!pre)
            return;
        post->ObjectNo = select(*rs);
        success = isNext(pre->ObjectNo, post->ObjectNo);
        if (!success)
            rs->ExtendedReturnInfo = "PreObjectNo= " + NumberText(pre->ObjectNo) +
                                     ", PostObjectNo= " + NumberText(post->ObjectNo);
    }

protected:
    virtual bool ReadsKind(TPOSOOperationType kind) const = 0;
    // Kinds whose file exchange takes the printer's document-state copies.
    // The Z report takes them as well: without them a Z report in file mode
    // would count as printed on the vendor's word alone.
    static bool IsDocumentKind(TPOSOOperationType kind)
    {
        switch (kind) {
        case TPOSOOperationType::Sale:
        case TPOSOOperationType::Payment:
        case TPOSOOperationType::CashIn:
        case TPOSOOperationType::CashOut:
        case TPOSOOperationType::ReportZ: return true;
        default: return false;
        }
    }
    // The document kinds that are receipts: each gets an eKasa document of
    // its own (a Z report's answer names the last one).
    static bool IsReceiptKind(TPOSOOperationType kind)
    {
        return IsDocumentKind(kind) && kind != TPOSOOperationType::ReportZ;
    }
    // One item of a sale (its lines, and its amount added to the total).
    virtual void AddSaleItem(TOut& out, const TPOSOSaleItem& item, const TInstance& instance,
                             const std::string& currencySymbol, Currency& total) const = 0;

    // The header lines, the items and the footer lines of a sale; its total after the final rounding.
    Currency AddSaleLines(TOut& out, const TPOSOSale& sale, const TInstance& instance,
                          const std::string& currencySymbol) const
    {
        AddTextLines(out, sale.description.headerLines);
        Currency total;
        for (int i = 0; i < sale.items.Count(); ++i)
            AddSaleItem(out, *sale.items.Items(i), instance, currencySymbol, total);
        AddTextLines(out, sale.description.footerLines);
        return devcfg::RoundBy(total, instance.totalRound);
    }

    // Sale and cash documents open the vendor's answer with the printed document's number.
    static bool OpensWithDocumentNumber(TPOSOOperationType kind)
    {
        return kind == TPOSOOperationType::Sale || kind == TPOSOOperationType::CashIn ||
               kind == TPOSOOperationType::CashOut;
    }
    // The answer's first word; an answer that cannot be read makes the result a device error.
    static bool ReadDocumentNumberWord(const TResponse& response, TPOSOResponse& result, std::string& word)
    {
        if (ReadFirstWord(response.AnswerFileName, word))
            return true;
        result.result = TPOSOResult::DeviceError;
        return false;
    }
    virtual void BuildSaleRequest(TRequest& request, const TPOSOSale& sale, const TLumoCaller* caller,
                                  TInstance& instance) = 0;
    virtual void BuildPaymentRequest(TRequest& request, const TPOSOPayment& payment, const TLumoCaller* caller,
                                     TInstance& instance) = 0;
    // Kinds beyond the shared ones (the eFT4000's register location).
    virtual void BuildMoreRequest(TRequest&, const TPOSORequest&, TLumoCodePage) {}
    // The eFT4000 asks for the paper receipt of a cash document.
    virtual void AddCashReceiptRequest(TOut&) const {}
    virtual std::string CashBeginSuffix() const { return {}; }
    // The check pair of a document, and of the Z report.
    virtual std::unique_ptr<TCommandTalk> DocumentPreCheck(TTalk& talk) const = 0;
    virtual std::unique_ptr<TCommandTalk> DocumentPostCheck(TTalk& talk) const = 0;
    virtual std::unique_ptr<TCommandTalk> ReportZPreCheck(TTalk& talk) const = 0;
    virtual std::unique_ptr<TCommandTalk> ReportZPostCheck(TTalk& talk) const = 0;
    // What a document and the Z report take from the post-check answer (serial line).
    // The document's numbers from the post-check answer; its texts read in `codePage`, the printer's.
    virtual void SetComDocumentFields(const TInfoRs& postCheck, TPOSOResponse& result,
                                      std::uint8_t codePage) const = 0;
    // A document or the Z report judged from the answer files (file mode).
    virtual void ReadFileDocument(TResponse& response, TPOSOResponse& result) const = 0;

    // --- the document frame ---
    template <class Begin, class Body>
    void BuildDocument(TRequest& request, const char* talkName, const std::string& beginText, bool drawerBeforePost,
                       const TInstance& instance, Body body) const
    {
        TOut out;
        if (request.CommMode == FT4000CommMode::comPort) {
            auto talk = std::make_unique<TTalk>();
            talk->SetName(talkName);
            out.talk = talk.get();
            talk->SetPreCheckCommandTalk(talk->Add(DocumentPreCheck(*talk)));
            Add<Begin>(*talk);
            body(out);
            Add<typename T::EndDocument>(*talk);
            if (instance.SystemTimeToInternalClockAfterReceipt)
                talk->Add(std::make_unique<TCommandTalk>(CreateClockCommand()));
            if (drawerBeforePost && instance.openDrawerAfterReceipt)
                Add<typename T::Drawer>(*talk);
            talk->SetPostCheckCommandTalk(talk->Add(DocumentPostCheck(*talk)));
            if (!drawerBeforePost && instance.openDrawerAfterReceipt)
                Add<typename T::Drawer>(*talk);
            request.SetTalk(std::move(talk));
            return;
        }
        out.file = beginText;
        body(out);
        out.file += ESC + "e";
        if (instance.SystemTimeToInternalClockAfterReceipt)
            out.file += GetClockText();
        if (instance.openDrawerAfterReceipt)
            out.file += GetDrawerText();
        WriteRequestText(request, out.file);
    }

    // Cash in and cash out: one tender line per known tender with an amount,
    // the amounts as the operation holds them.
    void BuildCashRequest(TRequest& request, const TPOSOSalePayments& payments, bool cashIn,
                          const TInstance& instance) const
    {
        auto body = [&](TOut& out) {
            if (out.Com())
                AddCashReceiptRequest(out);
            for (int i = 0; i < payments.Count(); ++i) {
                const auto& payment = *payments.Items(i);
                if (payment.amount == Currency() || !instance.paymentsSetup.FindById(payment.paymentId))
                    continue;
                AddTenderLine(out, payment.paymentId, payment.amount, instance, false);
            }
        };
        if (cashIn)
            BuildDocument<typename T::BeginCashIn>(request, "POSSCashIn", ESC + "V" + CashBeginSuffix(), false,
                                                  instance, body);
        else
            BuildDocument<typename T::BeginCashOut>(request, "POSSCashOut", ESC + "v" + CashBeginSuffix(), false,
                                                   instance, body);
    }

    // The currency symbol after the amounts of a document in file mode.
    static std::string CurrencySymbolText(TRequest& request, TInstance& instance, std::uint8_t currencyPaymentId)
    {
        if (request.CommMode == FT4000CommMode::comPort)
            return {};
        std::string name;
        instance.GetPaymentName(currencyPaymentId, name);
        return NativeText(name, instance.codePage());
    }

    static TTalk* NewTalk(TRequest& request, const char* name)
    {
        auto talk = std::make_unique<TTalk>();
        talk->SetName(name);
        TTalk* made = talk.get();
        request.SetTalk(std::move(talk));
        return made;
    }

private:
    static std::string NumberText(std::int32_t n) { return std::to_string(n); }
    static std::string NumberText(const std::string& s) { return s; }

    // One command, or its text in the request file.
    template <class Command, class Fill>
    static void BuildSingle(TRequest& request, const char* talkName, Fill fill, const std::string& fileEnd = {})
    {
        auto command = std::make_unique<Command>();
        fill(command->Request());
        if (request.CommMode == FT4000CommMode::comPort) {
            NewTalk(request, talkName)->Add(std::make_unique<TCommandTalk>(std::move(command)));
            return;
        }
        WriteRequestText(request, command->GetRequestText() + fileEnd);
    }

    void BuildPlainRequest(TRequest& request, const TPOSORequest& operation, TLumoCodePage codePage)
    {
        auto none = [](auto&) {};
        switch (operation.GetOperationType()) {
        case TPOSOOperationType::Ping: BuildPingRequest(request); return;
        case TPOSOOperationType::GetInfo: BuildGetInfoRequest(request); return;
        case TPOSOOperationType::ReportX: BuildSingle<typename T::ReportX>(request, "ReportX", none); return;
        case TPOSOOperationType::ReportZ: BuildReportZ(request); return;
        case TPOSOOperationType::ReportIDate: {
            const auto& report = static_cast<const TPOSOReportIDate&>(operation);
            auto dates = [&](auto& rq) {
                rq.DateFrom = report.dateFrom;
                rq.DateTo = report.dateTo;
            };
            if (report.reportType == 1)
                BuildSingle<typename T::ReportIDateDetail>(request, "ReportIDate", dates);
            else
                BuildSingle<typename T::ReportIDateSummary>(request, "ReportIDate", dates);
            return;
        }
        case TPOSOOperationType::ReportINumber: {
            const auto& report = static_cast<const TPOSOReportINumber&>(operation);
            auto numbers = [&](auto& rq) {
                rq.NumberFrom = report.numberFrom;
                rq.NumberTo = report.numberTo;
            };
            if (report.reportType == 1)
                BuildSingle<typename T::ReportINumberDetail>(request, "ReportINumber", numbers);
            else
                BuildSingle<typename T::ReportINumberSummary>(request, "ReportINumber", numbers);
            return;
        }
        case TPOSOOperationType::DisplayText: {
            const auto& display = static_cast<const TPOSODisplayText&>(operation);
            const std::string line = display.lines.empty() ? std::string() : display.lines.front();
            if (request.CommMode == FT4000CommMode::comPort)
                BuildSingle<typename T::Display>(request, "DisplayText", [&](auto& rq) { rq.Text = line; });
            else
                WriteRequestText(request, ESC + ">" + T::RequestText(line) + ETX);
            return;
        }
        case TPOSOOperationType::OpenDrawer:
            BuildSingle<typename T::Drawer>(request, "POSSOpenDrawer", none);
            return;
        case TPOSOOperationType::LastBillCopy:
            BuildSingle<typename T::LastBillCopy>(request, "POSSLastBillCopy", none);
            return;
        case TPOSOOperationType::BillCopy: {
            const auto& copy = static_cast<const TPOSOBillCopy&>(operation);
            const std::int32_t reportZId = StrToInt(copy.reportZId);
            const std::int32_t billId = StrToInt(copy.billId);
            BuildSingle<typename T::BillCopy>(request, "POSSBillCopy", [&](auto& rq) {
                rq.ReportZId = reportZId;
                rq.BillId = billId;
            });
            return;
        }
        case TPOSOOperationType::ReportZCopy: {
            const std::int32_t reportZId = StrToInt(static_cast<const TPOSOReportZCopy&>(operation).reportZId);
            BuildSingle<typename T::ReportZCopy>(request, "POSSReportZCopy",
                                                 [&](auto& rq) { rq.ReportZId = reportZId; });
            return;
        }
        default: BuildMoreRequest(request, operation, codePage); return;
        }
    }

    void BuildReportZ(TRequest& request)
    {
        if (request.CommMode != FT4000CommMode::comPort) {
            WriteRequestText(request, typename T::ReportZ().GetRequestText());
            return;
        }
        TTalk* talk = NewTalk(request, "ReportZ");
        talk->SetPreCheckCommandTalk(talk->Add(ReportZPreCheck(*talk)));
        Add<typename T::ReportZ>(*talk);
        talk->SetPostCheckCommandTalk(talk->Add(ReportZPostCheck(*talk)));
    }

    // --- results ---
    std::unique_ptr<TPOSOResponse> ReadTalk(TResponse& response, TPOSOOperationType kind) const
    {
        auto result = CreatePOSOResponse(kind);
        if (!result)
            return nullptr;
        if (!response.Talk) {
            result->result = TPOSOResult::DeviceError;
            return result;
        }
        const TTalk& talk = *response.Talk;
        result->id = talk.Id;
        SetResultFromTalk(talk, *result, response.CodePage);
        if (result->result != TPOSOResult::Ok)
            return result;
        if (kind == TPOSOOperationType::GetInfo) {
            auto& info = static_cast<TPOSORsGetInfo&>(*result);
            bool failed = true;
            ReadStatus(response, failed, info.serialNumber, info.ready);
        } else if (IsDocumentResult(kind) && talk.PostCheckCommandTalk && talk.PostCheckCommandTalk->Command()) {
            if (auto* rs = dynamic_cast<const TInfoRs*>(&talk.PostCheckCommandTalk->Command()->RsData()))
                SetComDocumentFields(*rs, *result, response.CodePage);
        }
        return result;
    }

    static bool IsDocumentResult(TPOSOOperationType kind)
    {
        return kind == TPOSOOperationType::Sale || kind == TPOSOOperationType::Payment ||
               kind == TPOSOOperationType::CashIn || kind == TPOSOOperationType::CashOut ||
               kind == TPOSOOperationType::ReportZ;
    }

    // The vendor's program answered with a file: without it (or when it cannot
    // be read) nothing shows that the printer did the work, so the result is
    // a device error rather than no result, which the engine would answer as done.
    std::unique_ptr<TPOSOResponse> ReadFiles(TResponse& response, TPOSOOperationType kind) const
    {
        auto result = CreatePOSOResponse(kind);
        if (!result)
            return nullptr;
        const bool present = ft4000dev::FileExists(response.AnswerFileName);
        if (!present) {
            result->result = TPOSOResult::DeviceError;
            return result;
        }
        switch (kind) {
        case TPOSOOperationType::Ping:
        case TPOSOOperationType::GetInfo: {
            bool failed = true, ready = false;
            std::string serial;
            ReadStatus(response, failed, serial, ready);
            result->result = failed ? TPOSOResult::DeviceError : TPOSOResult::Ok;
            if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get())) {
                info->ready = ready;
                info->serialNumber = serial;
            }
            break;
        }
        case TPOSOOperationType::OpenDrawer: {
            // The drawer gives no number to check: the vendor's program must
            // at least have answered with a file that can be read.
            std::string word;
            result->result = ReadFirstWord(response.AnswerFileName, word) ? TPOSOResult::Ok : TPOSOResult::DeviceError;
            break;
        }
        default:
            if (IsDocumentResult(kind))
                ReadFileDocument(response, *result);
            else
                result->result = TPOSOResult::Ok;
            break;
        }
        return result;
    }
};

}  // namespace ft4000drv
