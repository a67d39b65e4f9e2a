#pragma once
// The steps of a FiskalPro document that are decided while its talk runs:
// the eKasa state check at the start (is the register blocked by another
// erroneous document?), the total taken from the register's own VAT sums,
// the payment groups worked out after the total, and the check of the
// close (a document the eKasa system refused blocks the register).
#include "devices/fiskalpro/fip/FiPCommandAssembler.h"
#include "framework/POSORequest.h"

class TLumoFiskalProHwInstance;

class TLumoFiskalProCommandTalkHolder : public TFiPTalkHolder {
public:
    explicit TLumoFiskalProCommandTalkHolder(TFiPTalk& talk) : talk_(talk) {}

protected:
    // What every check starts with: success on result code 0x06, stop otherwise.
    static void BeginCheck(TFiPCommand& command, bool& success, int& code, bool& stop, std::string& message);
    // "UID chybného dokladu: %s; chyba: %d  %s" of an FTERRUID answer.
    static std::string BlockingMessage(const TFiPCommand& errUid);

    TFiPTalk& talk_;
};

class TLumoFiskalProFTEKASASTATECommandTalkResultChecker : public TLumoFiskalProCommandTalkHolder {
public:
    using TLumoFiskalProCommandTalkHolder::TLumoFiskalProCommandTalkHolder;
    TFiPCommandTalk::TCheckEvent CheckEvent();
    void Check(TFiPCommandTalk& sender, TFiPCommand& command, bool& success, int& code, bool& stop,
               std::string& message);
    void CheckErrUid(TFiPCommandTalk& sender, TFiPCommand& command, bool& success, int& code, bool& stop,
                     std::string& message);
};

class TLumoFiskalProFTVATINFOCommandTalkResultProcessor : public TLumoFiskalProCommandTalkHolder {
public:
    using TLumoFiskalProCommandTalkHolder::TLumoFiskalProCommandTalkHolder;
    void SetRefund(bool value) { refund_ = value; }
    TFiPCommandTalk::TExchangeEvent ProcessEvent();
    void Process(TFiPCommandTalk& commandTalk);

private:
    bool refund_ = false;
};

class TLumoFiskalProFTOTACommandTalkPaymentsProcessor : public TLumoFiskalProCommandTalkHolder {
public:
    // Keeps its own copy of the payments.
    TLumoFiskalProFTOTACommandTalkPaymentsProcessor(TFiPTalk& talk, const TLumoFiskalProHwInstance& instance,
                                                    const TPOSOSalePayments& payments);
    TFiPCommandTalk::TExchangeEvent ProcessEvent();
    void Process(TFiPCommandTalk& commandTalk);

private:
    const TLumoFiskalProHwInstance& instance_;
    std::vector<TPOSOSalePayment> payments_;
};

class TLumoFiskalProFTCLOSECommandTalkResultChecker : public TLumoFiskalProCommandTalkHolder {
public:
    using TLumoFiskalProCommandTalkHolder::TLumoFiskalProCommandTalkHolder;
    TFiPCommandTalk::TCheckEvent CheckEvent();
    void Check(TFiPCommandTalk& sender, TFiPCommand& command, bool& success, int& code, bool& stop,
               std::string& message);
    void CheckErrUid(TFiPCommandTalk& sender, TFiPCommand& command, bool& success, int& code, bool& stop,
                     std::string& message);
};
