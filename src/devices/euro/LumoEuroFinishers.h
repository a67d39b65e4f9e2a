#pragma once
// What completes an EE receipt while its talk runs. The register computes
// the receipt's total itself, and whether it prints the tax data is a flag
// that must be read first; so the sale and invoice-payment talks carry
// small data objects on some of their command talks, and events that read
// what the register answered and add the command talks that follow: the
// payments (or the end of sale) fitted to the register's total, the fiscal
// data read, a flags write when the print-VAT flag differs and the pause
// after it. An acknowledgement check refuses to start a receipt while
// another one is open.
#include "devices/euro/EuroTenders.h"
#include "devices/euro/ee/EEOnlineCommands.h"
#include "devices/euro/ee/EESystemFlags.h"
#include "devices/euro/ee/EETalks.h"

class TLumoEuroHwInstance;

// Data of the finishing read of a sale.
class TLumoEuroSaleFinisher : public TEETalkData {
public:
    TLumoEuroSaleFinisher(TEETalk* talk, TLumoEuroHwInstance* instance, const TEuroTenderAmounts& amounts)
        : talk(talk), hwInstance(instance), amounts(amounts)
    {
    }
    TEETalk* talk;
    TLumoEuroHwInstance* hwInstance;
    TEuroTenderAmounts amounts;
};

// Data of the finishing read of an invoice payment; flagsCommand is the
// flags read before the receipt when the invoice is sold as an item.
class TLumoEuroPaymentFinisher : public TLumoEuroSaleFinisher {
public:
    TLumoEuroPaymentFinisher(TEETalk* talk, TLumoEuroHwInstance* instance, const TEuroTenderAmounts& amounts,
                             TEESystemFlagsCommand* flagsCommand)
        : TLumoEuroSaleFinisher(talk, instance, amounts), flagsCommand(flagsCommand)
    {
    }
    TEESystemFlagsCommand* flagsCommand;
};

// Data of a system flags read: the print-VAT flag the receipt needs.
class TLumoEuroShowVatChecker : public TEETalkData {
public:
    TLumoEuroShowVatChecker(TEETalk* talk, TLumoEuroHwInstance* instance, bool showVat)
        : talk(talk), hwInstance(instance), showVat(showVat)
    {
    }
    TEETalk* talk;
    TLumoEuroHwInstance* hwInstance;
    bool showVat;
};

// Data of an inserted flags write.
class TLumoEuroVatShowSetter : public TEETalkData {
public:
    explicit TLumoEuroVatShowSetter(TLumoEuroHwInstance* instance) : hwInstance(instance) {}
    TLumoEuroHwInstance* hwInstance;
};

namespace euro_finishers {

// The acknowledgement check of the open-receipt probe: the register number
// must be taken (0), the announcement must be refused with 16 (no receipt
// is open), which also ends the probe.
void CheckNoOpenSale(TEECommandTalk& talk, TEEAckPacket& packet, TEEAckPacketData& payload, bool& ok, bool& stop);
// After a flags read: a flags write with the wanted print-VAT flag, inserted
// right after it, when the register's flag differs.
void CheckShowVat(TEECommandTalk& sender);
// After an inserted flags write: the register's recovery pause.
void WaitAfterFlagsWrite(TEECommandTalk& sender);
// After the finishing read of a sale: payments or the end of sale, then the fiscal data read.
void FinishSale(TEECommandTalk& sender);
// The same for an invoice payment, with the flags written back (tax data printed) where they were read.
void FinishPayment(TEECommandTalk& sender);
// Two acknowledgements received together: only the second is kept.
void TrimDoubleAck(std::string& received);
// A write command talk of one payment in the tender.
std::unique_ptr<TEECommandTalk> MakePlatbaTalk(std::uint8_t tender, const TLumoEuroHwInstance& instance, Currency amount);
// An empty write command of the instance's flags layout.
std::unique_ptr<TEESystemFlagsCommand> NewWriteFlags(TEEModel model);
std::unique_ptr<TEESystemFlagsCommand> NewReadFlags(TEEModel model);
// A write command talk of one PC ONLINE sub-command.
std::unique_ptr<TEECommandTalk> OnlineTalk(const TLumoEuroHwInstance& instance,
                                           std::unique_ptr<TEEOnlineSubCommand> subCommand);

}  // namespace euro_finishers
