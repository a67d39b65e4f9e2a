#pragma once
// Turns one step of a FiskalPro document or query into its command talks:
// creates the commands, fills their request data, wraps each in a command
// talk that owns it and appends it to a talk, or inserts it into a talk
// that is already running. Texts of a request reach a text field without
// the bytes the line reads as control: bytes below 0x20 and the backslash
// (the field separator) become blanks. Tender symbols come from the
// configuration and pass unchanged.
#include "devices/fiskalpro/fip/FiPCommands.h"

#include <cstdint>
#include <string>
#include <vector>

class TFiPCommandAssembler {
public:
    using TCheckEvent = TFiPCommandTalk::TCheckEvent;

    static void AppendLastDocumentCopy(TFiPTalk& talk);
    static void AppendDisplayLine(TFiPTalk& talk, std::uint8_t row, const std::string& text);
    static void AppendDkpRead(TFiPTalk& talk);
    static void AppendInfo(TFiPTalk& talk);
    static void AppendPaymentInfo(TFiPTalk& talk, std::uint8_t tenderNumber);
    static void AppendReset(TFiPTalk& talk);
    static void AppendSignal(TFiPTalk& talk, int signalTypeIndex);
    static void AppendXReport(TFiPTalk& talk);
    static void AppendZReport(TFiPTalk& talk);
    static void AppendNumberRangeReport(TFiPTalk& talk, std::int32_t from, std::int32_t to);
    static void AppendDateRangeReport(TFiPTalk& talk, std::uint16_t from, std::uint16_t to);
    static TFiPCommandTalk* AppendUid(TFiPTalk& talk, const std::string& uid);
    static void AppendOpen(TFiPTalk& talk, int documentTypeIndex);
    static void AppendText(TFiPTalk& talk, const std::string& text);
    static TFiPCommandTalk* AppendTotal(TFiPTalk& talk, Currency amount);
    static TFiPCommandTalk* AppendClose(TFiPTalk& talk, TCheckEvent check);
    static void AppendReferenceNumber(TFiPTalk& talk, const std::string& reference);
    static void AppendItem(TFiPTalk& talk, int itemTypeIndex, const std::string& referencedDocumentId,
                           long double amount, const std::string& articleText, Currency quantity, Currency unitPrice,
                           const std::string& unit, std::uint8_t vatIndex, int specialRegulationIndex);
    static TFiPCommandTalk* AppendDocInfo(TFiPTalk& talk);
    static void AppendDiscount(TFiPTalk& talk, const std::string& text, Currency amount, std::uint8_t vatIndex);
    static void AppendEmail(TFiPTalk& talk, const std::string& email);
    static void AppendParagon(TFiPTalk& talk, std::uint32_t number, std::uint16_t date, std::int32_t time);
    static void AppendCustomer(TFiPTalk& talk, const std::string& id, int idTypeIndex);
    static TFiPCommandTalk* AppendVatInfo(TFiPTalk& talk);
    static void AppendPaymentItem(TFiPTalk& talk, const std::string& text, long double amount);
    static void AppendGpsLocation(TFiPTalk& talk, long double latitude, long double longitude);
    static void AppendAddressLocation(TFiPTalk& talk, const std::string& part1, const std::string& part2,
                                      const std::string& part3, const std::string& part4, const std::string& part5);
    static void AppendTextLocation(TFiPTalk& talk, const std::string& text);
    static TFiPCommandTalk* AppendEKasaState(TFiPTalk& talk, TCheckEvent check);
    static TFiPCommandTalk* AppendErrUid(TFiPTalk& talk, TCheckEvent check);

    static TFiPCommandTalk* InsertEKasaState(TFiPTalk& talk, int index, TCheckEvent check);
    static TFiPCommandTalk* InsertErrUid(TFiPTalk& talk, int index, TCheckEvent check);
    static void InsertPaymentGroup(TFiPTalk& talk, int index, const std::string& reference, Currency amount,
                                   std::uint8_t tenderNumber);
    static void InsertPaymentEnd(TFiPTalk& talk, int index);

    static std::unique_ptr<TFiPCommandTalk> CreateEKasaState(TCheckEvent check);
    static std::unique_ptr<TFiPCommandTalk> CreateErrUid(TCheckEvent check);
    static std::unique_ptr<TFiPCommandTalk> CreatePaymentEnd();
    // Appends FPAYR, FPAYI, FPAYA to a list that does not own them.
    static void CreatePaymentGroup(std::uint8_t tenderNumber, const std::string& reference, Currency amount,
                                   std::vector<std::unique_ptr<TFiPCommandTalk>>& list);

    // A floating amount as currency: times 10000, rounded to the nearest
    // (ties to even). A value outside the currency range is refused.
    static Currency CurrencyOfFloat(long double value);
};
