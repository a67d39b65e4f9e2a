#pragma once
// FisRetail documents: the request documents the program hands to VeriFi,
// the EFox printers' print manager, and the readers of its answers. Request
// documents are UTF-8 (the only documents of the system that are); texts
// taken from a request come in the instance's code page and are decoded
// from it.
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <string>
#include <vector>

// The vendor's namespace of the request documents.
inline constexpr const char* FisRetailNamespace = "urn:efox:fisretail";
inline constexpr const char* FisRetailSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

namespace FisRetailDevice {
inline constexpr const char* FiscalPrinter = "FiscalPrinter";
inline constexpr const char* ElectronicJournal = "ElectronicJournal";
inline constexpr const char* CustomerLineDisplay = "CustomerLineDisplay";
}  // namespace FisRetailDevice

// A text of the instance's code page (0 none, 1 MJK, 2 852, 3 1250, 4 UTF-8)
// as the document's UTF-8 text; control bytes become blanks.
std::string FisRetailText(const std::string& deviceText, std::uint8_t codePage);

// One request document being built: the frame (declaration, Request with
// its namespace attributes, Command, Device); the caller adds its request element.
class TFisRetailRequest {
public:
    TFisRetailRequest(const std::string& command, const std::string& device);

    platform::XmlNode Request() const { return request_; }
    // The request element of the command, appended to Request.
    platform::XmlNode AddBody(const std::string& name) { return request_.appendElement(name); }
    static platform::XmlNode Add(platform::XmlNode parent, const std::string& name, const std::string& text)
    {
        return parent.appendElement(name, text);
    }

    // The document as its file holds it.
    std::string Bytes() const;
    // Writes the file, replacing one of that name; raises std::runtime_error on failure.
    void SaveToFile(const std::string& fileName) const;

private:
    platform::XmlDocument document_;
    platform::XmlNode request_;
};

// Values of the documents.
std::string GetFisRetailDateText(std::uint16_t dayNumber);  // 2024-03-05
std::string GetDetailScaleText(bool detailed);             // FP_RT_DETAILED / FP_RT_SUMMARY
std::string FisRetailAmount(Currency value);                // shortest text with "."
// "Neprovedena denní závěrka." for the answer code 224, else empty.
std::string GetResponseErrorText(int code);

// --- request documents ---
void WriteSerialNumberQuery(const std::string& fileName);
void WriteTrainingModeQuery(const std::string& fileName);
void WriteBeginTraining(const std::string& fileName);
void WriteEndTraining(const std::string& fileName);
void WriteResetPrinter(const std::string& fileName);
void WriteExportJournal(const std::string& fileName, bool binary);
void WriteClearJournal(const std::string& fileName, bool binary);
void WriteAutomaticDrawerOpening(const std::string& fileName, bool value);
void WriteOpenDrawer(const std::string& fileName, std::uint8_t drawerNumber);
void WritePrintDuplicateReceipt(const std::string& fileName);
void WritePrintXReport(const std::string& fileName);
void WritePrintZReport(const std::string& fileName);
void WritePrintReportByDate(const std::string& fileName, bool detailed, std::uint16_t dateFrom, std::uint16_t dateTo);
void WritePrintReportByNumber(const std::string& fileName, bool detailed, std::int32_t numberFrom, std::int32_t numberTo);
// Two lines of the customer display, already in UTF-8.
void WriteDisplayText(const std::string& fileName, const std::string& line1, const std::string& line2);
void WriteCashReceipt(const std::string& fileName, bool cashIn, Currency amount);
void WritePaymentsRegistrationQuery(const std::string& fileName);
void WriteSetPaymentsRegistration(const std::string& fileName, bool active);
void WriteNumPaymentsQuery(const std::string& fileName);
// The tender name in UTF-8.
void WriteSetPaymentTypes(const std::string& fileName, const std::string& number, const std::string& name);
void WriteAccumulatorsQuery(const std::string& fileName, const std::vector<std::string>& numbers);

// --- answers ---
struct TFisRetailAnswer {
    platform::XmlDocument document;
    platform::XmlNode response;  // null: no answer document
    int code = -1;               // -1 when the answer holds no usable code
    std::string description;

    bool HasResponse() const { return !response.isNull(); }
};

// A missing file, one that does not load or whose root is not Response
// gives no Response; a missing Result or Code, or a Code that is not a
// number, gives the code -1.
TFisRetailAnswer ReadFisRetailResponse(const std::string& fileName);
// The command a request document asks for ("FS_CMND_GET_PROPERTY"); empty
// when the file holds no such document.
std::string ReadFisRetailCommand(const std::string& fileName);
// The command and, where its request element holds a text alone, that text
// ("FS_CMND_EXPORT_JOURNAL EJ_TP_TEXT"): how a document is named to the
// user; empty when the file holds no request document.
std::string ReadFisRetailDocumentName(const std::string& fileName);
void ReadSimpleAnswer(const std::string& fileName, int& code, std::string& description);
void ReadSerialNumberAnswer(const std::string& fileName, int& code, std::string& description, std::string& detail,
                            bool& ready, std::string& serialNumber);
void ReadTrainingModeAnswer(const std::string& fileName, int& code, std::string& description, bool& active);

struct TFisRetailTender {
    std::int32_t id = 0;
    std::string name;
};
// The property answered under GetPropertyRsp/Property with this Name, null when none.
platform::XmlNode FindAnsweredProperty(const TFisRetailAnswer& answer, const std::string& name);
// True when the property's Value is the number 1, however the printer writes
// it (" 1", "01"); false without a Value or for a text that is no number.
bool AnsweredValueIsOne(const platform::XmlNode& property);
// Tender names of a GetAccumulatorRsp; entries that are not numbers are skipped.
std::vector<TFisRetailTender> ReadAccumulators(const TFisRetailAnswer& answer);
