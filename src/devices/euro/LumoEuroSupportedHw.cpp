/*
 * Turns till operations into EE or ET talks on a device request, and turns the executed talks back
 * into operation results. Building starts from the configured instance the request is aimed at;
 * the dynamic type of the device request then picks the protocol. On the way back ResultFor finds
 * the first failed command, fills in the outcome and the error text, and adds receipt and closing
 * numbers or device details after success. The readers at the end pick commands out of a talk by
 * position, so they depend on the order in which the talk was built.
 */
#include "devices/euro/LumoEuroSupportedHw.h"

#include "deviceedge/DeviceText.h"

#include "framework/LumoRequestTarget.h"

#include <charconv>
#include <cstdio>

namespace {

// A text the register sent back, read in its code page.
std::string FromRegister(const std::string& bytes)
{
    return devcommon::DeviceTextToUtf8(bytes, TLumoEuroHwInstance::RegisterCodePage);
}

// The acknowledgement that tells a daily closing is due on the EE protocol.
constexpr TEEAckResult EEAckClosingDue = 26;

// Takes plain C arguments only, so strings must be passed as c_str().
std::string Format(const char* format, auto... args)
{
    // The first pass only measures. The size it returns leaves out the closing zero, so the buffer
    // gets one character more for the second pass and is cut back afterwards.
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// The first failed command talk of an EE talk, -1 when none failed.
int FirstFailed(const TEETalk& talk)
{
    // On EE a missing response counts as a failure as well as an error; the ET overload below
    // looks for errors only.
    for (int i = 0; i < talk.Count(); ++i)
        if (talk.Items(i).result() == TTalkResult::error || talk.Items(i).result() == TTalkResult::missingResponse)
            return i;
    return -1;
}

int FirstFailed(const TETTalk& talk)
{
    for (int i = 0; i < talk.Count(); ++i)
        if (talk.Items(i).result() == TTalkResult::error)
            return i;
    return -1;
}

// The command talk of an ET talk that failed first, null when none did. The
// commands decide; a CONNECT the register refused or left unanswered was
// passed over. Only a talk that failed with no failed command broke off at
// its CONNECT (index -1): nothing was sent after it.
const TETCommandTalk* FirstFailedCommandTalk(const TETTalk& talk, int& index)
{
    index = FirstFailed(talk);
    if (index >= 0)
        return &talk.Items(index);
    if (talk.result() == TTalkResult::error && talk.ConnectTalk().result() == TTalkResult::error)
        return &talk.ConnectTalk();
    return nullptr;
}

// Gives -1 when no packet ended in error, which also happens for a command that failed after its
// packets; callers must test for it before using the index.
int FirstFailedPacket(const TEECommandTalk& command)
{
    for (int i = 0; i < command.GetPacketTalkCount(); ++i)
        if (command.GetPacketTalk(i).result() == TTalkResult::error)
            return i;
    return -1;
}

// The acknowledgement a packet talk received, or none.
const TEEAckPacketData* AckOf(const TEEPacketTalk& packetTalk)
{
    // A packet talk without a response and one with another kind of packet both give null. The
    // pointer refers into the packet talk and must not outlive it.
    auto* ack = dynamic_cast<const TEEAckPacket*>(packetTalk.response());
    return ack ? &ack->Payload() : nullptr;
}

}  // namespace

void TLumoEuroSupportedHw::BuildRequest(const TPOSARequest& request, const TPOSORequest& operation,
                                        TPOSSRequest& deviceRequest, std::string& error)
{
    error.clear();
    // With no matching instance the device request is left as it came and the error stays empty.
    const auto target = FindRequestTarget<TLumoEuroHwInstance>(owner(), request);
    if (!target.instance)
        return;
    BuildFor(deviceRequest, operation, *target.instance, error);
}

void TLumoEuroSupportedHw::BuildFor(TPOSSRequest& request, const TPOSORequest& operation,
                                    TLumoEuroHwInstance& instance, std::string& error)
{
    // The try covers both protocols, so an exception from either builder ends here. A request of
    // neither type passes through unchanged, and exceptions of other types go on to the caller.
    try {
        if (auto* ee = dynamic_cast<TPOSSEuroEERequest*>(&request))
            BuildEE(*ee, operation, instance, error);
        else if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request))
            BuildET(*et, operation, instance, error);
    } catch (const TEEException& e) {
        // A value the protocol cannot carry: nothing goes to the register.
        if (auto* ee = dynamic_cast<TPOSSEuroEERequest*>(&request))
            ee->SetTalk(nullptr);
        else if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request))
            et->SetTalk(nullptr);
        error = e.what();
    }
}

void TLumoEuroSupportedHw::BuildPingTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request)
{
    // Uses the ordinary build path, so a ping follows the same rules as any operation. The error
    // text stays here; after a refused value the caller finds a request without a talk.
    TPOSOPing ping;
    std::string error;
    BuildFor(request, ping, instance, error);
}

void TLumoEuroSupportedHw::BuildGetInfoTalk(TLumoEuroHwInstance& instance, TPOSSRequest& request)
{
    TPOSOGetInfo info;
    std::string error;
    BuildFor(request, info, instance, error);
}

std::unique_ptr<TPOSOResponse> TLumoEuroSupportedHw::BuildResponse(const TPOSARequest&, TPOSSResponse& deviceResponse,
                                                                   TPOSOOperationType kind, const std::string&)
{
    // The result depends on the executed response and the operation kind alone; the other two
    // arguments play no part.
    return ResultFor(deviceResponse, kind);
}

// Gives null when the response is of neither protocol, has no talk, or the kind has no result on
// that protocol. The two protocols differ here: EE lists the kinds it leaves out, ET the kinds it
// accepts, so a new kind yields a result on EE, if one can be created, but none on ET until it is
// added below.
std::unique_ptr<TPOSOResponse> TLumoEuroSupportedHw::ResultFor(TPOSSResponse& response, TPOSOOperationType kind)
{
    using K = TPOSOOperationType;
    if (auto* ee = dynamic_cast<TPOSSEuroEEResponse*>(&response)) {
        if (!ee->Talk)
            return nullptr;
        switch (kind) {
        case K::DisplayText:
        case K::LastBillCopy:
        case K::BillCopy:
        case K::ReportZCopy:
        case K::RegisterLocation: return nullptr;
        default: break;
        }
        auto result = CreatePOSOResponse(kind);
        if (!result)
            return nullptr;
        result->id = ee->Talk->id();
        // Must run before the outcome is read below, since it is what sets result->result.
        FillResultFromEETalk(*ee->Talk, *result);
        const bool ok = result->result == TPOSOResult::Ok;
        if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get()))
            info->ready = ok;
        // Numbers are added only after success and only when the talk ended with the fiscal data
        // read; otherwise the result goes out without them.
        if (ok && (kind == K::Sale || kind == K::Payment))
            if (auto* fiscal = FindFiscalSaleData(&response)) {
                const std::string billId = std::to_string(fiscal->cisloPoslednejFiskalnejUctenky);
                // The receipt belongs to the closing still to come, so the id is one above the
                // last closing: 41 gives "42".
                const std::string reportZId = std::to_string(fiscal->cisloPoslednejZUzavierky + 1);
                SetResultIds(*result, &billId, &reportZId);
            }
        return result;
    }
    auto* et = dynamic_cast<TPOSSEuroETResponse*>(&response);
    if (!et || !et->Talk)
        return nullptr;
    switch (kind) {
    case K::Ping:
    case K::GetInfo:
    case K::Sale:
    case K::Payment:
    case K::ReportZ:
    case K::LastBillCopy:  // a refused copy is a device error like any other
        break;
    default: return nullptr;
    }
    auto result = CreatePOSOResponse(kind);
    if (!result)
        return nullptr;
    result->id = et->Talk->id();
    // A closing gets a report id before its outcome is known; the register's number replaces it
    // further down only after success and when the fiscal information was read.
    if (kind == K::ReportZ)
        SetResultReportZId(*result, std::string());
    FillResultFromETTalk(*et->Talk, *result);
    const bool ok = result->result == TPOSOResult::Ok;
    if (auto* info = dynamic_cast<TPOSORsGetInfo*>(result.get())) {
        info->ready = ok;
        // The init statement only finds the command; the condition after it also wants success, so
        // a failed talk leaves the serial number unset even if the command is there.
        if (auto* command = FindDeviceInfoCommand(&response); ok && command)
            info->serialNumber = FromRegister(command->Response().serialNum);
    }
    if (ok && (kind == K::Sale || kind == K::Payment))
        if (auto* fiscal = FindFiscalInfo(&response)) {
            const std::string reportNum = FromRegister(fiscal->Response().reportNum);
            int number = 0;
            const char* end = reportNum.data() + reportNum.size();
            // The whole text must be one number that fits an int. "0041" is read as 41, while "41
            // " fails because a character is left over, and a value too large fails through the
            // error code.
            const auto [at, error] = std::from_chars(reportNum.data(), end, number);
            if (reportNum.empty() || error != std::errc() || at != end) {
                // The receipt was printed, but its numbers cannot be told: a device error, not a success.
                result->result = TPOSOResult::DeviceError;
                result->deviceMessage = "GETFISCALINFO: reportNum '" + reportNum + "' is not a number";
                return result;
            }
            // Widened before adding, because 2147483647 + 1 would overflow an int. As on EE, the
            // receipt counts towards the next closing, so 41 gives "42".
            const std::string reportZId = std::to_string(static_cast<std::int64_t>(number) + 1);
            const std::string billId = FromRegister(fiscal->Response().receiptNum);
            SetResultIds(*result, &billId, &reportZId);
        }
    // After a closing the number read is that of the closing itself, so it is passed on as text
    // with nothing added; "0041" stays "0041".
    if (ok && kind == K::ReportZ)
        if (auto* fiscal = FindFiscalInfo(&response))
            SetResultReportZId(*result, FromRegister(fiscal->Response().reportNum));
    return result;
}

void TLumoEuroSupportedHw::FillResultFromEETalk(const TEETalk& talk, TPOSOResponse& result)
{
    const int failed = FirstFailed(talk);
    result.result = failed >= 0 ? TPOSOResult::DeviceError : TPOSOResult::Ok;
    // The text is set after success too. With three commands and no failure its command part reads
    // "EECommand(0/3):=" and its packet part "EEPacket(0/0):=()".
    result.deviceMessage = GetEETalkErrorText(talk);
    result.detailMessage.clear();
    if (failed < 0)
        return;
    const auto& command = talk.Items(failed);
    const int packet = FirstFailedPacket(command);
    // Without a failed packet there is no acknowledgement to look at, so the detail stays empty
    // and the device message alone tells the reason.
    if (packet < 0)
        return;
    if (const auto* ack = AckOf(command.GetPacketTalk(packet)); ack && ack->result() == EEAckClosingDue)
        result.detailMessage = ClosingDueText;
}

void TLumoEuroSupportedHw::FillResultFromETTalk(const TETTalk& talk, TPOSOResponse& result)
{
    int failed = -1;
    const TETCommandTalk* failedTalk = FirstFailedCommandTalk(talk, failed);
    result.result = failedTalk ? TPOSOResult::DeviceError : TPOSOResult::Ok;
    result.deviceMessage = GetETTalkErrorText(talk);
    result.detailMessage.clear();
    if (!failedTalk)
        return;
    // The failed talk may be the CONNECT or may carry no command, so the pointer is tested before
    // its return code is read.
    const TETCommand* command = failedTalk->command();
    if (command && command->RsData().ReturnCodeIndex() == ETReturnCodeClosingDue)
        result.detailMessage = ClosingDueText;
}

std::string TLumoEuroSupportedHw::GetEETalkErrorText(const TEETalk& talk)
{
    const int failed = FirstFailed(talk);
    std::string commandName, commandResult, packetName, ackText, packetResult;
    // These starting values print as 0/0 when no command failed; positions are counted from 0 here
    // and shown from 1.
    int packet = -1, packets = 0;
    if (failed >= 0) {
        const auto& command = talk.Items(failed);
        commandName = command.GetTalkName();
        commandResult = devstack::GetTalkResultName(command.result());
        packets = command.GetPacketTalkCount();
        packet = FirstFailedPacket(command);
        // The packet's own acknowledgement or report comes first; the command's report is used
        // only when no packet can be blamed.
        if (packet >= 0) {
            const auto& packetTalk = command.GetPacketTalk(packet);
            packetName = packetTalk.GetTalkName();
            const auto* ack = AckOf(packetTalk);
            // A refusing acknowledgement tells its code (one missing from the
            // table keeps its own number); a frame that never came or never
            // parsed tells why, as the talk recorded it, never the text of success.
            if (ack && ack->code() != TEEUtils::GetAckCode(0))
                ackText = TEEUtils::GetAckCodeText(ack->code());
            else
                ackText = packetTalk.report();
            packetResult = devstack::GetTalkResultName(packetTalk.result());
        } else {
            // Every packet went well and the command failed after them (a
            // payment its field cannot carry): that reason.
            ackText = command.report();
        }
    }
    // The first pair is fixed at 1/1, as one request holds one talk. If the second of three
    // commands failed on its first and only packet, the rest reads "EECommand(2/3)" and
    // "EEPacket(1/1)".
    return Format("EETalk(%d/%d):%s=%s; EECommand(%d/%d):%s=%s; EEPacket(%d/%d):%s=%s(%s)", 1, 1,
                  talk.GetTalkName().c_str(), devstack::GetTalkResultName(talk.result()), failed + 1,
                  talk.Count(), commandName.c_str(), commandResult.c_str(), packet + 1, packets, packetName.c_str(),
                  ackText.c_str(), packetResult.c_str());
}

std::string TLumoEuroSupportedHw::GetETTalkErrorText(const TETTalk& talk)
{
    int failed = -1;
    // A talk that broke off at its CONNECT comes back with index -1, so with three commands it
    // prints as "ETCommand(0/3)" but, unlike success, with a name and a reason.
    const TETCommandTalk* failedTalk = FirstFailedCommandTalk(talk, failed);
    std::string word, result, text;
    if (failedTalk) {
        const auto& commandTalk = *failedTalk;
        word = commandTalk.GetTalkName();
        result = devstack::GetTalkResultName(commandTalk.result());
        const TETCommand* command = commandTalk.command();
        // A refused answer tells its return code; an answer that never
        // parsed (or never came) tells why, not the text of success.
        if (command && !command->RsData().IsSuccess())
            text = command->RsData().ReturnCodeText();
        else
            text = commandTalk.report();
    }
    return Format("ETTalk(%d/%d):%s=%s; ETCommand(%d/%d):%s=%s(%s)", 1, 1, talk.GetTalkName().c_str(),
                  devstack::GetTalkResultName(talk.result()), failed + 1, talk.Count(), word.c_str(),
                  result.c_str(), text.c_str());
}

// --- readers of executed responses ---

namespace {

TEETalk* EETalkOf(const TPOSSResponse* response)
{
    // A null response casts to null, so every reader built on this helper or its ET twin accepts
    // null and answers that nothing was found.
    auto* ee = dynamic_cast<const TPOSSEuroEEResponse*>(response);
    return ee && !ee->IsEmpty() ? ee->Talk : nullptr;
}

TETTalk* ETTalkOf(const TPOSSResponse* response)
{
    auto* et = dynamic_cast<const TPOSSEuroETResponse*>(response);
    return et && !et->IsEmpty() ? et->Talk : nullptr;
}

TETGetRecordCommandRsData* RecordOf(const TETTalk& talk, int index)
{
    // Null when the command at this place is not a record read. The pointer leads into the
    // command, so it is good only as long as the talk lives; the index must be below Count().
    auto* command = dynamic_cast<TETGetRecordCommand*>(talk.Items(index).command());
    return command ? &command->Response() : nullptr;
}

}  // namespace

TEESystemFlagsCommand* TLumoEuroSupportedHw::GetSystemFlagsCommand(const TPOSSResponse* response)
{
    TEETalk* talk = EETalkOf(response);
    if (!talk || talk->Count() == 0 || !dynamic_cast<TEEReadCommandTalk*>(&talk->Items(0)))
        return nullptr;
    auto* flags = dynamic_cast<TEESystemFlagsCommand*>(&talk->Items(0).command());
    // The type alone is not enough: the same class can carry another command kind, and only the
    // reading one is handed out.
    return flags && flags->GetCommandKind() == EECmd::SystemFlagsRead ? flags : nullptr;
}

TEEReadVATSettingsCommand* TLumoEuroSupportedHw::GetVatSettingsCommand(const TPOSSResponse* response)
{
    TEETalk* talk = EETalkOf(response);
    if (!talk || talk->Count() == 0 || !dynamic_cast<TEEReadCommandTalk*>(&talk->Items(0)))
        return nullptr;
    return dynamic_cast<TEEReadVATSettingsCommand*>(&talk->Items(0).command());
}

// True means only that the talk has the expected two commands. The record can still be null when
// the second is not a record read, so callers must test both.
bool TLumoEuroSupportedHw::GetPriceConfigRecord(const TPOSSResponse* response, TETGetRecordCommandRsData*& record)
{
    record = nullptr;
    TETTalk* talk = ETTalkOf(response);
    if (!talk || talk->Count() != 2)
        return false;
    record = RecordOf(*talk, 1);
    return true;
}

bool TLumoEuroSupportedHw::GetTaxGroupRecords(const TPOSSResponse* response,
                                              std::array<TETGetRecordCommandRsData*, 4>& records)
{
    records.fill(nullptr);
    TETTalk* talk = ETTalkOf(response);
    // One leading command and four record reads are expected: commands 1 to 4 fill records 0 to 3,
    // and command 0 is passed over. An entry whose command is no record read stays null although
    // the result is true.
    if (!talk || talk->Count() != 5)
        return false;
    for (int i = 0; i < 4; ++i)
        records[static_cast<std::size_t>(i)] = RecordOf(*talk, i + 1);
    return true;
}

bool TLumoEuroSupportedHw::GetTaxPrintModeRecord(const TPOSSResponse* response, TETGetRecordCommandRsData*& record)
{
    // The two talks have the same shape, with the record in the second of two commands, so a
    // change to that reader changes this one too.
    return GetPriceConfigRecord(response, record);
}

TETGetDeviceInfoCommand* TLumoEuroSupportedHw::FindDeviceInfoCommand(const TPOSSResponse* response)
{
    TETTalk* talk = ETTalkOf(response);
    if (!talk || talk->Count() == 0)
        return nullptr;
    // Looks at the first command only; device information read later in a talk is not found.
    return dynamic_cast<TETGetDeviceInfoCommand*>(talk->Items(0).command());
}

TEEReadFiscalSaleDataCommand* TLumoEuroSupportedHw::FindFiscalSaleData(const TPOSSResponse* response)
{
    TEETalk* talk = EETalkOf(response);
    // The read is expected last, behind at least one other command. In a talk of three that is
    // index 2; a talk holding the read alone gives null, and so does one with a command added
    // after it.
    if (!talk || talk->Count() < 2)
        return nullptr;
    return dynamic_cast<TEEReadFiscalSaleDataCommand*>(&talk->Items(talk->Count() - 1).command());
}

TETGetFiscalInfoCommand* TLumoEuroSupportedHw::FindFiscalInfo(const TPOSSResponse* response)
{
    TETTalk* talk = ETTalkOf(response);
    // Same rule as on EE: the last of at least two commands. ResultFor takes the receipt and
    // closing numbers from here, so a talk that ends with another command loses them.
    if (!talk || talk->Count() < 2)
        return nullptr;
    return dynamic_cast<TETGetFiscalInfoCommand*>(talk->Items(talk->Count() - 1).command());
}
