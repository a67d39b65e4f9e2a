/*
 * Turns commands for the print manager into XML request files and its answer files back into plain
 * values. The Write functions fill a TFisRetailRequest, whose constructor lays down the common
 * frame, add one request element and end in SaveToFile. On the way back, ReadFisRetailResponse
 * loads and checks an answer file, and the other answer readers take the code, the description and
 * the property or tender values from its result. Calls share no state: a query and its answer are
 * tied together only by the files and the property name the caller uses.
 */
#include "devices/efox/FisRetail.h"

#include "deviceedge/DeviceText.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/StackTypes.h"
#include "library/CZCnvStr.h"
#include "library/POSAGlProcs.h"
#include "library/PREVDtTm.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdio>
#include <stdexcept>

namespace {

// For commands without parameters: body is the name of the request element, which is written
// empty. The command text and the element name are passed separately and nothing checks that they
// belong together.
void WriteDocument(const std::string& fileName, const std::string& command, const std::string& device,
                   const std::string& body)
{
    TFisRetailRequest request(command, device);
    request.AddBody(body);
    request.SaveToFile(fileName);
}

// The name written here is the one to pass to FindAnsweredProperty when the answer comes back,
// since the answer is matched by exactly this text.
void WritePropertyQuery(const std::string& fileName, const std::string& name)
{
    TFisRetailRequest request("FS_CMND_GET_PROPERTY", FisRetailDevice::FiscalPrinter);
    auto property = request.AddBody("GetPropertyReq").appendElement("Property");
    TFisRetailRequest::Add(property, "Name", name);
    request.SaveToFile(fileName);
}

// Booleans travel as "1" and "0", the same form AnsweredValueIsOne accepts when a property is
// read.
void WritePropertySet(const std::string& fileName, const std::string& name, bool value)
{
    TFisRetailRequest request("FS_CMND_SET_PROPERTY", FisRetailDevice::FiscalPrinter);
    auto property = request.AddBody("SetPropertyReq").appendElement("Property");
    TFisRetailRequest::Add(property, "Name", name);
    TFisRetailRequest::Add(property, "Value", value ? "1" : "0");
    request.SaveToFile(fileName);
}

// Reads a whole text as one decimal number. stoll skips leading white space and takes a sign and
// leading zeros; it throws on a text without digits or a number beyond long long, which gives
// false here. For " 1\r\n" it stops after two characters, the loop passes the CR and LF, and the
// position equals the size, so the result is true. "1x" stops at the x and gives false, but value
// has already been set to 1, so callers must use value only after true.
bool ParseInt(const std::string& text, long long& value)
{
    std::size_t used = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        return false;
    }
    while (used < text.size() && (text[used] == ' ' || text[used] == '\r' || text[used] == '\n'))
        ++used;
    return used == text.size();
}

}  // namespace

// Control bytes are blanked before decoding, because XML 1.0 cannot carry most control characters.
std::string FisRetailText(const std::string& deviceText, std::uint8_t codePage)
{
    // The print manager reads the document's own encoding: the device bytes
    // go back to UTF-8 by the one decoder of device texts.
    return devcommon::DeviceTextToUtf8(devstack::BlankControlBytes(deviceText), codePage);
}

// The order matters: Command, then Device, then the element the caller adds with AddBody.
// ReadFisRetailDocumentName finds the request element as the sibling that follows Device, so
// nothing may be inserted between them.
TFisRetailRequest::TFisRetailRequest(const std::string& command, const std::string& device)
{
    request_ = document_.createRoot("Request");
    request_.setAttribute("xmlns", FisRetailNamespace);
    request_.setAttribute("xmlns:xsi", FisRetailSchemaInstance);
    // schemaLocation holds a pair parted by a blank: the namespace, then the schema file that
    // describes it.
    request_.setAttribute("xsi:schemaLocation", std::string(FisRetailNamespace) + " FisRetail.xsd");
    request_.appendElement("Command", command);
    request_.appendElement("Device", device);
}

std::string TFisRetailRequest::Bytes() const
{
    // The declaration is written by hand, with its own CR LF, and XML_SAVE_NO_DECL below keeps
    // libxml2 from adding a second one.
    std::string result = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!save) {
        // The buffer is not owned by any object, so it has to be freed by hand before the
        // exception leaves.
        xmlBufferFree(buffer);
        throw std::runtime_error("The FisRetail document cannot be written");
    }
    xmlSaveTree(save, xmlDocGetRootElement(document_.raw()));
    // Closing the context flushes what it still holds into the buffer. The content may be read
    // only after this and has to be copied before the buffer is freed.
    xmlSaveClose(save);
    result.append(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return result + "\r\n";
}

void TFisRetailRequest::SaveToFile(const std::string& fileName) const
{
    // The whole text is built first, so a document that cannot be serialized raises before the
    // file is touched.
    const std::string bytes = Bytes();
    devcommon::WriteRequiredRequestFile(fileName, bytes);
}

std::string GetFisRetailDateText(std::uint16_t dayNumber)
{
    // DecodeDayNumber fills day, month, year in that order, while the text below runs year, month,
    // day. Three 16-bit numbers take at most five digits each, so with two dashes and the end mark
    // 18 characters are enough and the buffer cannot overflow.
    std::uint16_t day = 0, month = 0, year = 0;
    DecodeDayNumber(dayNumber, day, month, year);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u", year, month, day);
    return buffer;
}

std::string GetDetailScaleText(bool detailed)
{
    return detailed ? "FP_RT_DETAILED" : "FP_RT_SUMMARY";
}

std::string FisRetailAmount(Currency value)
{
    return CurrToStrDot(value);
}

// Only code 224 has a text here; for other failures the caller has the answer's own description.
std::string GetResponseErrorText(int code)
{
    return code == 224 ? "Neprovedena denní závěrka." : "";
}

void WriteSerialNumberQuery(const std::string& fileName)
{
    WritePropertyQuery(fileName, "SerialNumber");
}

void WriteTrainingModeQuery(const std::string& fileName)
{
    WritePropertyQuery(fileName, "TrainingModeActive");
}

void WriteBeginTraining(const std::string& fileName)
{
    WriteDocument(fileName, "FS_CMND_BEGIN_TRAINING", FisRetailDevice::FiscalPrinter, "BeginTrainingReq");
}

void WriteEndTraining(const std::string& fileName)
{
    WriteDocument(fileName, "FS_CMND_END_TRAINING", FisRetailDevice::FiscalPrinter, "EndTrainingReq");
}

void WriteResetPrinter(const std::string& fileName)
{
    WriteDocument(fileName, "FS_CMND_RESET_PRINTER", FisRetailDevice::FiscalPrinter, "ResetPrinterReq");
}

// The journal kind is the text of the request element itself, not of a child. That is what lets
// ReadFisRetailDocumentName append it to the command.
void WriteExportJournal(const std::string& fileName, bool binary)
{
    TFisRetailRequest request("FS_CMND_EXPORT_JOURNAL", FisRetailDevice::ElectronicJournal);
    request.AddBody("ExportJournalReq").setText(binary ? "EJ_TP_BINARY" : "EJ_TP_TEXT");
    request.SaveToFile(fileName);
}

void WriteClearJournal(const std::string& fileName, bool binary)
{
    TFisRetailRequest request("FS_CMND_CLEAR_JOURNAL", FisRetailDevice::ElectronicJournal);
    request.AddBody("ClearJournalReq").setText(binary ? "EJ_TP_BINARY" : "EJ_TP_TEXT");
    request.SaveToFile(fileName);
}

void WriteAutomaticDrawerOpening(const std::string& fileName, bool value)
{
    WritePropertySet(fileName, "AutomaticDrawerOpening", value);
}

void WriteOpenDrawer(const std::string& fileName, std::uint8_t drawerNumber)
{
    TFisRetailRequest request("FS_CMND_OPEN_DRAWER", FisRetailDevice::FiscalPrinter);
    // to_string takes the 8-bit number as an integer, so drawer 1 is written as the digit "1" and
    // not as the character with code 1.
    TFisRetailRequest::Add(request.AddBody("OpenDrawerReq"), "Number", std::to_string(drawerNumber));
    request.SaveToFile(fileName);
}

void WritePrintDuplicateReceipt(const std::string& fileName)
{
    WriteDocument(fileName, "FS_CMND_PRINT_DUPLICATE_RECEIPT", FisRetailDevice::FiscalPrinter,
                  "PrintDuplicateReceiptReq");
}

void WritePrintXReport(const std::string& fileName)
{
    WriteDocument(fileName, "FS_CMND_PRINT_XREPORT", FisRetailDevice::FiscalPrinter, "PrintXReportReq");
}

void WritePrintZReport(const std::string& fileName)
{
    WriteDocument(fileName, "FS_CMND_PRINT_ZREPORT", FisRetailDevice::FiscalPrinter, "PrintZReportReq");
}

namespace {

// Shared by both report forms. The interval ends arrive as finished text, and reference tells the
// reader whether they are dates or numbers, so the two must agree. The ends are written as given,
// without a check of their order.
void WritePrintReport(const std::string& fileName, const char* reference, bool detailed, const std::string& from,
                      const std::string& to)
{
    TFisRetailRequest request("FS_CMND_PRINT_REPORT", FisRetailDevice::FiscalPrinter);
    auto body = request.AddBody("PrintReportReq");
    TFisRetailRequest::Add(body, "IntervalReference", reference);
    TFisRetailRequest::Add(body, "DetailScale", GetDetailScaleText(detailed));
    TFisRetailRequest::Add(body, "StartPoint", from);
    TFisRetailRequest::Add(body, "EndPoint", to);
    request.SaveToFile(fileName);
}

}  // namespace

void WritePrintReportByDate(const std::string& fileName, bool detailed, std::uint16_t dateFrom, std::uint16_t dateTo)
{
    WritePrintReport(fileName, "ByDate", detailed, GetFisRetailDateText(dateFrom), GetFisRetailDateText(dateTo));
}

void WritePrintReportByNumber(const std::string& fileName, bool detailed, std::int32_t numberFrom, std::int32_t numberTo)
{
    WritePrintReport(fileName, "ByNumber", detailed, std::to_string(numberFrom), std::to_string(numberTo));
}

void WriteDisplayText(const std::string& fileName, const std::string& line1, const std::string& line2)
{
    TFisRetailRequest request("FS_CMND_DISPLAY_TEXT", FisRetailDevice::CustomerLineDisplay);
    auto body = request.AddBody("DisplayReq");
    // Both rows are written even when a text is empty: line1 gets Row 1 and line2 Row 2, each
    // starting at Column 1.
    int row = 1;
    for (const auto* text : {&line1, &line2}) {
        auto line = TFisRetailRequest::Add(body, "Line", *text);
        line.setAttribute("Row", std::to_string(row++));
        line.setAttribute("Column", "1");
    }
    request.SaveToFile(fileName);
}

// The one flag chooses the command, the request element and the receipt type, so the three cannot
// disagree. The children follow the course of a receipt: begin, cash amount, end. The amount is
// written with the sign it came with; the direction is told by the names alone.
void WriteCashReceipt(const std::string& fileName, bool cashIn, Currency amount)
{
    TFisRetailRequest request(cashIn ? "FS_CMND_PRINT_CASHIN_RECEIPT" : "FS_CMND_PRINT_CASHOUT_RECEIPT",
                              FisRetailDevice::FiscalPrinter);
    auto body = request.AddBody(cashIn ? "PrintCashInReceiptReq" : "PrintCashOutReceiptReq");
    TFisRetailRequest::Add(body.appendElement("BeginFiscalReceiptReq"), "Type",
                           cashIn ? "FP_RT_CASH_IN" : "FP_RT_CASH_OUT");
    TFisRetailRequest::Add(body, "PrintRecCashReq", FisRetailAmount(amount));
    TFisRetailRequest::Add(body.appendElement("EndFiscalReceiptReq"), "DocSeparation", "1");
    request.SaveToFile(fileName);
}

void WritePaymentsRegistrationQuery(const std::string& fileName)
{
    WritePropertyQuery(fileName, "PaymentsRegistration");
}

void WriteSetPaymentsRegistration(const std::string& fileName, bool active)
{
    WritePropertySet(fileName, "PaymentsRegistration", active);
}

void WriteNumPaymentsQuery(const std::string& fileName)
{
    WritePropertyQuery(fileName, "NumPayments");
}

void WriteSetPaymentTypes(const std::string& fileName, const std::string& number, const std::string& name)
{
    TFisRetailRequest request("FS_CMND_SET_PAYMENT_TYPES", FisRetailDevice::FiscalPrinter);
    auto payment = request.AddBody("SetPaymentTypesReq").appendElement("Payment");
    TFisRetailRequest::Add(payment, "Type", number);
    // The name is expected in UTF-8 already, so it is only blanked here and not decoded again as
    // FisRetailText would do.
    TFisRetailRequest::Add(payment, "Description", devstack::BlankControlBytes(name));
    request.SaveToFile(fileName);
}

// Each number gets an element of its own, with the number as DataSpec; ReadAccumulators takes the
// tender's id from the DataSpec of the answer. An empty list still writes a document, with an
// empty request element.
void WriteAccumulatorsQuery(const std::string& fileName, const std::vector<std::string>& numbers)
{
    TFisRetailRequest request("FS_CMND_GET_ACCUMULATORS", FisRetailDevice::FiscalPrinter);
    auto body = request.AddBody("GetAccumulatorReq");
    for (const auto& number : numbers) {
        auto data = body.appendElement("Acumulator").appendElement("Data");
        TFisRetailRequest::Add(data, "Name", "FP_GD_TENDER");
        TFisRetailRequest::Add(data, "DataSpec", number);
    }
    request.SaveToFile(fileName);
}

// ---------------------------------------------------------------- answers

TFisRetailAnswer ReadFisRetailResponse(const std::string& fileName)
{
    // Starts with the code -1 and a null response, so the early returns below hand back a result
    // that already says "no answer".
    TFisRetailAnswer answer;
    // The answer as VeriFi wrote it: a link or anything but a regular file is no answer.
    std::string bytes;
    if (!devcommon::ReadVendorFile(fileName, bytes))
        return answer;
    if (!answer.document.loadFromBytes(bytes))
        return answer;
    const auto root = answer.document.root();
    if (root.isNull() || root.name() != "Response")
        return answer;
    // Set before Result is looked for, so HasResponse stays true for a Response without one, while
    // the code remains -1. The node belongs to answer.document and is usable only as long as that
    // document lives.
    answer.response = root;
    const auto result = root.firstChild("Result");
    if (result.isNull())
        return answer;
    if (const auto code = result.firstChild("Code")) {
        long long value = 0;
        // The range is checked before the cast: 2147483648 parses as a long long but does not fit
        // an int, so the code stays -1 instead of wrapping to a negative number.
        if (ParseInt(code.text(), value) && value >= INT32_MIN && value <= INT32_MAX)
            answer.code = static_cast<int>(value);
    }
    if (const auto description = result.firstChild("Description"))
        answer.description = description.text();
    return answer;
}

namespace {

// The Request root of a request document; null when the file holds none.
platform::XmlNode LoadRequestRoot(const std::string& fileName, platform::XmlDocument& document)
{
    // The document comes from the caller because the returned node belongs to it and is still read
    // after this function ends.
    std::string bytes;
    if (!devcommon::ReadVendorFile(fileName, bytes) || !document.loadFromBytes(bytes))
        return {};
    const auto root = document.root();
    return !root.isNull() && root.name() == "Request" ? root : platform::XmlNode();
}

}  // namespace

std::string ReadFisRetailCommand(const std::string& fileName)
{
    platform::XmlDocument document;
    const auto root = LoadRequestRoot(fileName, document);
    return root ? root.firstChild("Command").text() : std::string();
}

std::string ReadFisRetailDocumentName(const std::string& fileName)
{
    platform::XmlDocument document;
    const auto root = LoadRequestRoot(fileName, document);
    if (!root)
        return {};
    std::string name = root.firstChild("Command").text();
    // The request element follows Device; a text of its own names what the
    // command works on (the journal an export or a clearing takes).
    const auto body = root.firstChild("Device").nextSibling();
    // Elements with children, such as GetPropertyReq with its Property, and empty ones, such as
    // BeginTrainingReq, add nothing, and the command stands alone.
    if (!name.empty() && body && body.children().empty() && !body.text().empty())
        name += " " + body.text();
    return name;
}

void ReadSimpleAnswer(const std::string& fileName, int& code, std::string& description)
{
    const auto answer = ReadFisRetailResponse(fileName);
    code = answer.code;
    description = answer.description;
}

// Only the first Property is looked at, and its Name must match exactly, including case. The
// lookup also runs for an answer without a Response, so it relies on firstChild of a null node
// giving a null node again.
platform::XmlNode FindAnsweredProperty(const TFisRetailAnswer& answer, const std::string& name)
{
    const auto property = answer.response.firstChild("GetPropertyRsp").firstChild("Property");
    if (property.isNull() || property.firstChild("Name").isNull() || property.firstChild("Name").text() != name)
        return {};
    return property;
}

bool AnsweredValueIsOne(const platform::XmlNode& property)
{
    const auto value = property.firstChild("Value");
    long long number = 0;
    // The value is compared as a number, so " 1" and "01" count as 1, while "2", "true" or an
    // empty text give false.
    return !value.isNull() && ParseInt(value.text(), number) && number == 1;
}

void ReadSerialNumberAnswer(const std::string& fileName, int& code, std::string& description, std::string& detail,
                            bool& ready, std::string& serialNumber)
{
    description.clear();
    serialNumber.clear();
    ready = false;
    const auto answer = ReadFisRetailResponse(fileName);
    code = answer.code;
    description = answer.description;
    // Ready depends on the code alone. An answer with code 0 but no SerialNumber property gives
    // ready with an empty serial number, and an unreadable file gives -1 and so not ready.
    ready = code == 0;
    if (const auto property = FindAnsweredProperty(answer, "SerialNumber"))
        if (const auto value = property.firstChild("Value"))
            serialNumber = value.text();
    detail = GetResponseErrorText(code);
}

void ReadTrainingModeAnswer(const std::string& fileName, int& code, std::string& description, bool& active)
{
    const auto answer = ReadFisRetailResponse(fileName);
    code = answer.code;
    description = answer.description;
    // Stays false when the file is unreadable or the property is absent, so false means "not in
    // training" only together with a code that reports success.
    active = false;
    if (const auto property = FindAnsweredProperty(answer, "TrainingModeActive"))
        active = AnsweredValueIsOne(property);
}

// Keeps the order of the answer and does not merge repeated ids. An answer without a
// GetAccumulatorRsp gives an empty list.
std::vector<TFisRetailTender> ReadAccumulators(const TFisRetailAnswer& answer)
{
    std::vector<TFisRetailTender> tenders;
    for (const auto& accumulator : answer.response.firstChild("GetAccumulatorRsp").children("Accumulator")) {
        const auto data = accumulator.firstChild("Data");
        if (data.isNull() || data.firstChild("Name").text() != "FP_GD_TENDER")
            continue;
        const auto dataSpec = data.firstChild("DataSpec");
        const auto value = data.firstChild("Value");
        long long id = 0;
        // A tender needs both elements and a numeric DataSpec: DataSpec "3" with Value "Karta"
        // becomes id 3 named "Karta", while DataSpec "A3" is skipped and the loop goes on with the
        // next entry.
        if (dataSpec.isNull() || value.isNull() || !ParseInt(dataSpec.text(), id))
            continue;
        tenders.push_back({static_cast<std::int32_t>(id), value.text()});
    }
    return tenders;
}
