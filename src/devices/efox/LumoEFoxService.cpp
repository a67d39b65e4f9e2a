// Service operations of the EFox device dialog: each builds one device
// request in the instance's transport and reads its answer back.
#include "deviceedge/DeviceText.h"
#include "devices/efox/FisRetail.h"
#include "devices/efox/LumoEFoxSupportedHw.h"
#include "framework/LumoAppServices.h"

template <class Command, class Fill, class Write>
void TLumoEFoxSupportedHw::BuildServiceRequest(TPOSSEFoxRequest& request, const char* talkName, Fill fill,
                                               bool resultTalk, Write write) const
{
    if (request.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk(talkName);
        auto command = std::make_unique<Command>();
        fill(*command);
        auto& commandTalk = talk->Add(std::move(command));
        if (resultTalk)
            talk->SetResultCommandTalk(&commandTalk);
        SetTalk(request, std::move(talk));
        return;
    }
    write(request.fileName());
}

namespace {

auto NoFields = [](auto&) {};

}  // namespace

void TLumoEFoxSupportedHw::BuildResetRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request) const
{
    BuildServiceRequest<TPfResetPrinterCommand>(request, "POSSReset", NoFields, true, WriteResetPrinter);
}

void TLumoEFoxSupportedHw::BuildGetTrainingModeRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request) const
{
    BuildServiceRequest<TPfGetPropertyCommand>(
        request, "POSSGetTrainingModeActive",
        [](TPfGetPropertyCommand& c) { c.Fields().propertyID = PfProperty::TrainingModeActive; }, true,
        WriteTrainingModeQuery);
}

void TLumoEFoxSupportedHw::BuildBeginTrainingRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request) const
{
    BuildServiceRequest<TPfBeginTrainingCommand>(request, "POSSBeginTrainingMode", NoFields, true, WriteBeginTraining);
}

void TLumoEFoxSupportedHw::BuildEndTrainingRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request) const
{
    BuildServiceRequest<TPfEndTrainingCommand>(request, "POSSEndTrainingMode", NoFields, true, WriteEndTraining);
}

void TLumoEFoxSupportedHw::BuildExportJournalRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request,
                                                     bool binary) const
{
    if (request.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk(binary ? "POSSExportBINEJ" : "POSSExportTXTEJ");
        AddExportJournalCommand(*talk, binary ? 1 : 0);
        SetTalk(request, std::move(talk));
        return;
    }
    WriteExportJournal(request.fileName(), binary);
}

void TLumoEFoxSupportedHw::BuildClearJournalRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request,
                                                    bool binary) const
{
    if (request.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk(binary ? "POSSClearBINEJ" : "POSSClearTXTEJ");
        AddClearJournalCommand(*talk, binary ? 1 : 0);
        SetTalk(request, std::move(talk));
        return;
    }
    WriteClearJournal(request.fileName(), binary);
}

void TLumoEFoxSupportedHw::BuildGetPaymentsRegistrationRequest(const TLumoEFoxHwInstance&,
                                                               TPOSSEFoxRequest& request) const
{
    BuildServiceRequest<TPfGetPropertyCommand>(
        request, "POSSGetPaymentsRegistrationModeActive",
        [](TPfGetPropertyCommand& c) { c.Fields().propertyID = PfProperty::PaymentsRegistration; }, true,
        WritePaymentsRegistrationQuery);
}

void TLumoEFoxSupportedHw::BuildSetPaymentsRegistrationRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request,
                                                               bool active) const
{
    BuildServiceRequest<TPfSetPropertyCommand>(
        request, "POSSSetPaymentsRegistrationModeActive",
        [active](TPfSetPropertyCommand& c) {
            c.Fields().propertyID = PfProperty::PaymentsRegistration;
            c.Fields().data = PfBoolTexts[active ? 1 : 0];
        },
        true, [active](const std::string& file) { WriteSetPaymentsRegistration(file, active); });
}

void TLumoEFoxSupportedHw::BuildGetRegPaymentsMaxCountRequest(const TLumoEFoxHwInstance&,
                                                              TPOSSEFoxRequest& request) const
{
    BuildServiceRequest<TPfGetPropertyCommand>(
        request, "POSSGetRegPaymentsMaxCount",
        [](TPfGetPropertyCommand& c) { c.Fields().propertyID = PfProperty::NumPayments; }, true, WriteNumPaymentsQuery);
}

void TLumoEFoxSupportedHw::BuildGetPaymentTypesRequest(const TLumoEFoxHwInstance&, TPOSSEFoxRequest& request,
                                                       const std::vector<std::string>& numbers) const
{
    if (request.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSGetPaymentType");
        for (const auto& number : numbers) {
            const std::int32_t argument = TPfUtils::ParseInt(number);
            talk->Add(MakePfCommand<TPfGetDataCommand>([argument](auto& f) {
                f.DataItem = PfDataItem::PaymentType;
                f.OptArg = argument;
            }));
        }
        SetTalk(request, std::move(talk));
        return;
    }
    WriteAccumulatorsQuery(request.fileName(), numbers);
}

void TLumoEFoxSupportedHw::BuildSetPaymentTypeRequest(const TLumoEFoxHwInstance& instance, TPOSSEFoxRequest& request,
                                                      const std::string& name, const std::string& number) const
{
    if (request.commMode() == EFoxCommMode::ProFis) {
        auto talk = NewTalk("POSSSetPaymentType");
        const std::int32_t id = TPfUtils::ParseInt(number);
        talk->Add(MakePfCommand<TPfSetPaymentTypeCommand>([&](auto& f) {
            f.PaymentID = id;
            f.PaymentName = devcommon::ToDeviceCodePage(name, instance.codePage());
        }));
        SetTalk(request, std::move(talk));
        return;
    }
    WriteSetPaymentTypes(request.fileName(), number, name);
}

// ---------------------------------------------------------------- readers

TEFoxResultTexts TLumoEFoxSupportedHw::ReadSimpleResponse(const TPOSSEFoxResponse& response) const
{
    if (response.commMode() == EFoxCommMode::ProFis)
        return response.talk() ? GetTalkErrorText(*response.talk()) : TEFoxResultTexts{};
    int code = -1;
    std::string description;
    ReadSimpleAnswer(response.fileName(), code, description);
    auto texts = EFoxAnswerTexts(code, description);
    texts.detailText.clear();
    return texts;
}

namespace {

const TPfCommandTalk* ResultOf(const TPOSSEFoxResponse& response)
{
    return response.talk() ? response.talk()->ResultCommandTalk() : nullptr;
}

}  // namespace

TEFoxResultTexts TLumoEFoxSupportedHw::ReadActiveResponse(const TPOSSEFoxResponse& response, const char* propertyName,
                                                          bool& active, bool numericValue) const
{
    active = false;
    if (response.commMode() == EFoxCommMode::ProFis) {
        auto texts = ReadSimpleResponse(response);
        if (!texts.failed)
            if (const auto* commandTalk = ResultOf(response))
                if (const auto* query = commandTalk->CommandAs<TPfGetPropertyCommand>())
                    active = query->Answer().data != PfBoolTexts[0];
        return texts;
    }
    const auto answer = ReadFisRetailResponse(response.fileName());
    auto texts = EFoxAnswerTexts(answer.code, answer.description);
    texts.detailText.clear();
    if (const auto property = FindAnsweredProperty(answer, propertyName))
        active = numericValue ? AnsweredValueIsOne(property) : property.firstChild("Value").text() == "1";
    return texts;
}

TEFoxResultTexts TLumoEFoxSupportedHw::ReadGetRegPaymentsMaxCountResponse(const TPOSSEFoxResponse& response,
                                                                          std::int32_t& count) const
{
    count = 0;
    const auto parse = [&](const std::string& text, const char* source, TEFoxResultTexts& texts) {
        std::int32_t answered = 0;
        try {
            answered = TPfUtils::ParseInt(text);
        } catch (const TPfException&) {
            texts.failed = true;
            texts.deviceText = "Neočakávaná odpoveď tlačiarne.";
            return;
        }
        // A garbled count must not make the dialog create millions of tenders.
        if (const std::string fault = EFoxRegPaymentsMaxCountFault(answered, source); !fault.empty()) {
            texts.failed = true;
            texts.deviceText = fault;
            return;
        }
        count = answered;
    };
    if (response.commMode() == EFoxCommMode::ProFis) {
        auto texts = ReadSimpleResponse(response);
        if (!texts.failed)
            if (const auto* commandTalk = ResultOf(response))
                if (const auto* query = commandTalk->CommandAs<TPfGetPropertyCommand>())
                    parse(query->Answer().data, "odpoveď tlačiarne gP 36", texts);
        return texts;
    }
    const auto answer = ReadFisRetailResponse(response.fileName());
    auto texts = EFoxAnswerTexts(answer.code, answer.description);
    texts.detailText.clear();
    if (const auto property = FindAnsweredProperty(answer, "NumPayments"))
        if (const auto value = property.firstChild("Value"))
            parse(value.text(), "odpoveď tlačiarne NumPayments", texts);
    return texts;
}

TEFoxResultTexts TLumoEFoxSupportedHw::ReadGetPaymentTypesResponse(const TPOSSEFoxResponse& response,
                                                                   TLumoEFoxHwPaymentsSetup& tenders) const
{
    if (response.commMode() == EFoxCommMode::ProFis) {
        auto texts = ReadSimpleResponse(response);
        if (texts.failed || !response.talk())
            return texts;
        const TPfTalk& talk = *response.talk();
        for (int i = 0; i < talk.Count(); ++i)
            if (const auto* query = talk.Items(i).CommandAs<TPfGetDataCommand>()) {
                auto tender = std::make_unique<TLumoEFoxHwPaymentsSetupItem>();
                tender->Code = static_cast<std::uint8_t>(query->Fields().OptArg);
                tender->Name = devcommon::DeviceTextToUtf8(query->Answer().data, talk.Items(i).DeviceCodePage());
                tenders.Add(std::move(tender));
            }
        return texts;
    }
    const auto answer = ReadFisRetailResponse(response.fileName());
    auto texts = EFoxAnswerTexts(answer.code, answer.description);
    texts.detailText.clear();
    tenders.Clear();
    for (const auto& read : ReadAccumulators(answer)) {
        auto tender = std::make_unique<TLumoEFoxHwPaymentsSetupItem>();
        tender->Code = static_cast<std::uint8_t>(read.id);
        tender->Name = read.name;
        tenders.Add(std::move(tender));
    }
    return texts;
}
